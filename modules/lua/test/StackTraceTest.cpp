// The "luasym" stack trace: frame lines, the stack dump and prototype hashes.
#include "LuaTestSupport.h"

#include <sstream>

#include "lobject.h"
#include "lstate.h"

#include <lua/LuaException.h>
#include <lua/StackTrace.h>

namespace lua {
namespace test {
namespace {

// The tests get a trace from the message of a failed call or from a native function that records
// it in a shared string, then split it at its rule lines into frames and dumped values. Others
// call the value dump and the prototype hash directly on the core's own value structures. This
// rule line occurs three times in a trace: before the frames, between frames and dump, and after
// the dump.
const std::string RULE(40, '*');

struct Trace {
    // Holds the raw lines between the second and third rule, so a dumped table that spans several
    // lines fills several entries.
    std::vector<std::string> frames;
    std::vector<std::string> slots;
};

// Splits a trace text into its frame lines and its "= " lines.
Trace parse(const std::string& text) {
    Trace trace;
    const std::string head = "\nluasym stack trace:\n";
    size_t start = text.find(head);
    EXPECT_NE(start, std::string::npos) << text;
    std::istringstream lines(text.substr(start + head.size()));
    std::string line;
    // The number of rules passed so far names the section: 1 means frames, 2 means dump, and lines
    // after the third are ignored.
    int rules = 0;
    while (std::getline(lines, line)) {
        if (line == RULE) {
            ++rules;
            continue;
        }
        if (rules == 1) trace.frames.push_back(line);
        if (rules == 2) trace.slots.push_back(line);
    }
    EXPECT_EQ(rules, 3) << text;
    return trace;
}

// A lua_CFunction carries no C++ context of its own here, so the trace leaves captureTrace through
// this variable. A test must call capture before reading it.
std::string captured;

int captureTrace(lua_State* L) {
    captured = stackTrace(L);
    return 0;
}

class StackTraceTest : public LuaTest {};

TEST_F(StackTraceTest, ErrorInsideLuaFunction) {
    run("function f(a)\n  local b = a .. '!'\n  error(b)\nend");
    pushGlobal("f");
    state->pushString("hi");
    const std::string message = callError(1);
    Trace trace = parse(message);
    // Frames run from the innermost outwards: handler, error, f. The handler is listed because the
    // trace is taken while it runs, before the stack unwinds.
    ASSERT_EQ(trace.frames.size(), 3u) << message;
    EXPECT_EQ(trace.frames[0].rfind("C/C++ 0x", 0), 0u) << "the message handler";
    // Native frames have the same trailing fields as Lua frames, pc and base, but both are 0.
    EXPECT_EQ(trace.frames[0].substr(trace.frames[0].size() - 4), " 0 0");
    EXPECT_EQ(trace.frames[1].rfind("C/C++ 0x", 0), 0u) << "error";
    std::istringstream lua(trace.frames[2]);
    std::string kind, hash;
    // The starting values of pc and base fail the checks below, so a line with too few fields
    // cannot pass.
    unsigned pc = 0;
    int base = -1;
    lua >> kind >> hash >> pc >> base;
    EXPECT_EQ(kind, "Lua");
    EXPECT_EQ(hash.size(), 8u);
    EXPECT_GT(pc, 0u);
    EXPECT_GE(base, 1);
    // The dump shows the frame's values: the argument and the local.
    bool sawArgument = false, sawLocal = false;
    for (const auto& s : trace.slots) {
        sawArgument |= s == "= \"hi\"";
        sawLocal |= s == "= \"hi!\"";
        EXPECT_EQ(s.rfind("= ", 0), 0u);
    }
    EXPECT_TRUE(sawArgument && sawLocal) << message;
}

TEST_F(StackTraceTest, NativeFramesOnlyHaveNoDump) {
    setGlobalFunction("capture", captureTrace);
    pushGlobal("capture");
    state->call(0, 0);
    Trace trace = parse(captured);
    // The only frame is capture itself; no error was raised, so there is no handler frame. parse
    // still requires all three rules around the empty dump.
    EXPECT_EQ(trace.frames.size(), 1u) << captured;
    EXPECT_TRUE(trace.slots.empty()) << captured;
}

TEST_F(StackTraceTest, DumpsValuesAndStopsAtDepthTwo) {
    setGlobalFunction("capture", captureTrace);
    run("function f()\n"
        "  local t = {{{1}}, 'a\\tb\\0', true, nil, 1.5}\n"
        "  capture()\n"
        "end");
    pushGlobal("f");
    state->call(0, 0);
    // The outer table is depth 0, {{1}} is depth 1 and {1} is depth 2, where only { ... } is
    // written. The tab and the zero byte come out escaped, and the nil keeps its place between its
    // neighbours.
    const std::string expected =
        "= {\n"
        "  {\n"
        "    { ... },\n"
        "  },\n"
        "  \"a\\tb\\x00\",\n"
        "  true,\n"
        "  nil,\n"
        "  1.500000,\n"
        "}\n";
    EXPECT_NE(captured.find(expected), std::string::npos) << captured;
}

TEST_F(StackTraceTest, DumpsEveryKindOfValue) {
    std::string out;
    // This value lives outside the Lua stack, so filling it leaves the stack height alone.
    TValue v;
    setnilvalue(&v);
    dumpValue(L, &v, out, 0);
    out += '|';
    setbvalue(&v, 0);
    dumpValue(L, &v, out, 0);
    out += '|';
    setnvalue(&v, 2.0f);
    dumpValue(L, &v, out, 0);
    out += '|';
    setthvalue(L, &v, L);
    dumpValue(L, &v, out, 0);
    EXPECT_EQ(out, "nil|false|2.000000|<thread: main>");

    lang::Ptr<LuaState> thread = state->newThread();
    out.clear();
    setthvalue(L, &v, thread->getLuaState());
    dumpValue(L, &v, out, 0);
    EXPECT_EQ(out, "<thread: coroutine>");

    out.clear();
    // The address is only printed, so it need not point at anything.
    setpvalue(&v, reinterpret_cast<void*>(0x10));
    dumpValue(L, &v, out, 0);
    EXPECT_EQ(out, "<light userdata: 0x10>");

    out.clear();
    lua_pushcfunction(L, captureTrace);
    // L->top is one past the last value, so the function just pushed is at top - 1. It is dumped
    // in place and popped afterwards.
    dumpValue(L, L->top - 1, out, 0);
    lua_pop(L, 1);
    char expected[64];
    // The text of %p depends on platform and build, so the expected string is made the same way at
    // run time.
    std::snprintf(expected, sizeof expected, "C/C++ %p", reinterpret_cast<void*>(captureTrace));
    EXPECT_EQ(out, expected);
}

// The prototype hash of the chunk compiled from code.
uint32_t chunkHash(lua_State* L, const std::string& code) {
    EXPECT_EQ(luaL_loadbuffer(L, code.data(), code.size(), "=chunk"), 0);
    // The prototype is reached through the loaded closure, which must stay on the stack until the
    // hash is done, or the collector could free both.
    uint32_t h = hashPrototype(clvalue(L->top - 1)->l.p, PROTOTYPE_HASH_SEED);
    lua_pop(L, 1);
    return h;
}

// The prototype hash of the function that the chunk compiled from code returns.
uint32_t returnedFunctionHash(lua_State* L, const std::string& code) {
    EXPECT_EQ(luaL_loadbuffer(L, code.data(), code.size(), "=chunk"), 0);
    // Running the chunk replaces it with the inner function, whose own line range can then be
    // tested.
    lua_call(L, 0, 1);
    uint32_t h = hashPrototype(clvalue(L->top - 1)->l.p, PROTOTYPE_HASH_SEED);
    lua_pop(L, 1);
    return h;
}

TEST_F(StackTraceTest, PrototypeHashIdentifiesCompiledCode) {
    const uint32_t a = chunkHash(L, "local x = 1 return x + 2");
    EXPECT_EQ(a, chunkHash(L, "local x = 1 return x + 2")) << "same code, same hash";
    EXPECT_NE(a, chunkHash(L, "local x = 1 return x - 2")) << "one instruction differs";
    EXPECT_NE(a, chunkHash(L, "local x = 1 return x + 3")) << "one constant differs";
    EXPECT_NE(chunkHash(L, "return 'a'"), chunkHash(L, "return 'b'"));
    EXPECT_NE(chunkHash(L, "return true"), chunkHash(L, "return false"));
    EXPECT_NE(returnedFunctionHash(L, "return function() return 1 end"),
              returnedFunctionHash(L, "\nreturn function() return 1 end"))
        << "the line range is hashed";
    EXPECT_NE(returnedFunctionHash(L, "return function() return 1 end"),
              returnedFunctionHash(L, "return function() return 1\n end"));
}

TEST_F(StackTraceTest, AppendStackTraceReplacesTheTop) {
    state->pushString("oops");
    appendStackTrace(L, 0);
    std::string text = state->toString(-1);
    EXPECT_EQ(text.rfind("oops\nluasym stack trace:\n" + RULE + "\n", 0), 0u) << text;
    // One pop restores the height, which shows that the text replaced the message instead of being
    // pushed above it.
    state->pop(1);
}

}  // namespace
}  // namespace test
}  // namespace lua
