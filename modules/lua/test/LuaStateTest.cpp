// The error bridge, protected calls, chunk execution, panics and the number
// configuration of the core.
#include "LuaTestSupport.h"

#include <cstring>
#include <memory>

#include <lang/NestedException.h>
#include <io/IOException.h>
#include <lua/LuaException.h>
#include <lua/PanicException.h>
#include <lua/StackTrace.h>

namespace lua {
namespace test {
namespace {

// Address of the exception object last seen leaving throwIO or nestedCall. Tests compare it with
// the address of the object they catch, which shows that the object itself travelled through Lua
// and not a copy. It is compared and never dereferenced, since the object may be gone by then.
const void* thrownAddress = nullptr;

// Throws io::IOException "disk gone", remembering the object's address.
int throwIO(lua_State*) {
    try {
        // The throw sits inside a try because the exception object has no name at the throw
        // itself; a handler that catches it by reference can take its address.
        throw io::IOException("disk gone");
    } catch (const io::IOException& e) {
        thrownAddress = &e;
        // A bare throw passes on the current object. Writing "throw e" would create a copy at
        // another address, and the identity checks in the tests would fail.
        throw;
    }
}

int throwInt(lua_State*) { throw 42; }

bool hasLog(const LogCapture& logs, const std::string& start) {
    // A prefix comparison, because the log message may go on with a stack trace whose text the
    // caller does not want to spell out. A message shorter than start compares unequal, so it
    // needs no length check.
    for (const auto& r : logs.records)
        if (r.message.compare(0, start.size(), start) == 0 && r.tag == "Lua" && r.level == lang::log::ERROR) return true;
    return false;
}

class LuaStateTest : public LuaTest {};

TEST_F(LuaStateTest, NativeExceptionReachesCallerUnchanged) {
    setGlobalFunction("fail", throwIO);
    run("function f() fail() end");
    // Taken before the function is pushed, so the equality after the failure also shows that
    // call() removed the function from the stack when it threw.
    const int before = state->getTop();
    pushGlobal("f");
    try {
        state->call(0, 0);
        FAIL() << "no exception";
    } catch (const io::IOException& e) {
        EXPECT_EQ(&e, thrownAddress) << "the very same exception object";
        EXPECT_STREQ(e.what(), "disk gone");
    }
    EXPECT_EQ(state->getTop(), before);
    // Fatal on failure, because back() on an empty vector below would be undefined.
    ASSERT_FALSE(logs.records.empty());
    const std::string& logged = logs.records.back().message;
    // rfind with position 0 can match only at the very start, which makes it a prefix test. The
    // lines of the trace after the heading are left open.
    EXPECT_EQ(logged.rfind("C++ exception: disk gone\nluasym stack trace:\n", 0), 0u) << logged;
    EXPECT_STREQ(logs.records.back().function, "handleError");
}

TEST_F(LuaStateTest, NonStandardExceptionIsRethrownAsIs) {
    // An int has no what(), so the log is expected to hold a fixed phrase in place of the
    // exception's text, while the value 42 still has to arrive as an int.
    setGlobalFunction("fail", throwInt);
    pushGlobal("fail");
    try {
        state->call(0, 0);
        FAIL() << "no exception";
    } catch (int value) {
        EXPECT_EQ(value, 42);
    }
    EXPECT_TRUE(hasLog(logs, "Unrecognized C++ exception\nluasym stack trace:\n"));
}

TEST_F(LuaStateTest, LuaSideSeesStatusSevenWithTheText) {
    setGlobalFunction("fail", throwIO);
    pushGlobal("fail");
    // The raw lua_pcall turns the native exception into a status and a message on the stack, where
    // state->call() would rethrow it. The handler argument 0 means no handler, so the message
    // carries no trace.
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERREXCEPTION);
    EXPECT_STREQ(lua_tostring(L, -1), "C++ exception: disk gone");  // no position for a C function
    lua_pop(L, 1);
    // Lua's pcall sees an ordinary failure; the slot keeps the exception.
    run("ok, msg = pcall(fail)");
    EXPECT_FALSE(state->getGlobals()->get<bool>("ok"));
    EXPECT_EQ(state->getGlobals()->get<std::string>("msg"), "C++ exception: disk gone");
    // std::rethrow_exception needs a non-null pointer, so an empty slot has to stop the test here.
    ASSERT_TRUE(luai_exceptionslot(L));
    EXPECT_THROW(std::rethrow_exception(luai_exceptionslot(L)), io::IOException);
}

TEST_F(LuaStateTest, LuaErrorBecomesLuaExceptionWithTrace) {
    // The line break puts error() on the second line of the chunk, which is where the "test:2:" in
    // the expected message comes from.
    run("function f()\n  error('x')\nend");
    pushGlobal("f");
    EXPECT_THAT(callError(), testing::StartsWith("test:2: x\nluasym stack trace:\n"));
    EXPECT_TRUE(hasLog(logs, "test:2: x"));
}

int nestedCall(lua_State* L) {
    // The function is entered from Lua with only the raw state, so it finds the wrapper through
    // fromLuaState and starts a second protected call inside the one already running.
    LuaState* state = LuaState::fromLuaState(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "inner");
    try {
        state->call(0, 0);
    } catch (const LuaException& e) {
        // The address is noted at the inner level, before the exception crosses the Lua frames
        // between this call and the outer one.
        thrownAddress = &e;
        throw;
    }
    return 0;
}

TEST_F(LuaStateTest, NestedCallRethrowsTheInnerException) {
    setGlobalFunction("nested", nestedCall);
    // The chain is outer, nested, nestedCall, inner. The error is raised by Lua code in inner,
    // becomes a LuaException in the inner call(), and then travels through outer as a native
    // exception.
    run("function inner() error('inner failed') end\nfunction outer() nested() end");
    pushGlobal("outer");
    try {
        state->call(0, 0);
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        // Equal addresses show that the outer call() hands out the inner exception instead of
        // building a new LuaException from its message.
        EXPECT_EQ(&e, thrownAddress);
        EXPECT_NE(std::string(e.what()).find("inner failed"), std::string::npos);
    }
    // One error passes two protected calls: the handler of the inner call logs it first, then the
    // handler of the outer call logs the same failure again, which gives 2.
    int handled = 0;
    for (const auto& r : logs.records) handled += std::string(r.function) == "handleError";
    EXPECT_EQ(handled, 2) << "each error handler logs";
}

void throwingHook(lua_State*, lua_Debug*) { throw io::IOException("hook failed"); }

TEST_F(LuaStateTest, NativeExceptionInHookReachesCaller) {
    run("function f() local x = 1 return x end");
    // Set after run() has defined f, so the hook cannot disturb the definition. LUA_MASKCALL fires
    // on function entry, and the count of 0 has no meaning for this mask.
    lua_sethook(L, throwingHook, LUA_MASKCALL, 0);
    pushGlobal("f");
    EXPECT_THROW(state->call(0, 0), io::IOException);
    // The hook stays installed after the failure. Without removing it, the next function call on
    // this state would throw again.
    lua_sethook(L, nullptr, 0, 0);
    // The hook runs on entry of the Lua function, so the message has its position.
    EXPECT_TRUE(hasLog(logs, "test:1: C++ exception: hook failed"));
}

TEST_F(LuaStateTest, StatusOfProtectedCallsByHandler) {
    setGlobalFunction("fail", throwIO);
    run("function luaError() error('x') end");
    // The three kinds of handler argument for lua_pcall: none, a working traceback function, and a
    // number. A number cannot be called, so handling the error fails in turn and the status is
    // LUA_ERRERR whichever error came first.
    enum Handler { NONE, TRACE, INVALID };
    struct Case {
        const char* function;
        Handler handler;
        int status;
        std::string start;
    } cases[] = {
        {"luaError", NONE, LUA_ERRRUN, "test:1: x"},
        {"fail", NONE, LUA_ERREXCEPTION, "C++ exception: disk gone"},
        {"luaError", TRACE, LUA_ERRRUN, "test:1: x\nluasym stack trace:\n"},
        {"fail", TRACE, LUA_ERREXCEPTION, "C++ exception: disk gone\nluasym stack trace:\n"},
        {"luaError", INVALID, LUA_ERRERR, "error in error handling"},
        {"fail", INVALID, LUA_ERRERR, "error in error handling"},
    };
    for (const auto& c : cases) {
        if (c.handler == TRACE) lua_pushcfunction(L, static_cast<lua_CFunction>(tracebackHandler));
        if (c.handler == INVALID) lua_pushnumber(L, 5);
        // lua_pcall wants the stack index of the handler, which has to lie below the function. It
        // is therefore read before the function is pushed: on an empty stack the handler is 1 and
        // the function 2. Index 0 stands for no handler.
        const int handler = c.handler == NONE ? 0 : state->getTop();
        pushGlobal(c.function);
        EXPECT_EQ(lua_pcall(L, 0, 0, handler), c.status) << c.function << " handler " << c.handler;
        const char* message = lua_tostring(L, -1);
        // lua_tostring returns null for a value that is neither string nor number, and building a
        // std::string from null is undefined.
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(std::string(message).rfind(c.start, 0), 0u) << message;
        // lua_pcall replaces the function with the message but leaves the handler where it was.
        // Resetting to startTop clears one or two values alike, so each case starts from the same
        // stack.
        lua_settop(L, startTop);
    }
}

// Thrown by throwToken: holds a copy of pendingToken, so the token's count
// shows whether the exception object still exists.
struct TokenException : std::exception {
    // Taken by value and moved into the member, so the finished exception accounts for one owner
    // of the token and no more.
    explicit TokenException(std::shared_ptr<int> t) : token(std::move(t)) {}
    const char* what() const noexcept override { return "token"; }
    std::shared_ptr<int> token;
};
// A global, because a lua_CFunction receives nothing but the state and the test has no other way
// to hand it the token.
std::shared_ptr<int> pendingToken;

int throwToken(lua_State*) { throw TokenException(pendingToken); }

// Lets the next throwToken carry a new token; returns a watch on it.
std::weak_ptr<int> armToken() {
    // Assigning the new token also gives up the old one. The caller receives a weak_ptr, which can
    // tell whether the token still exists without keeping it alive.
    pendingToken = std::make_shared<int>(0);
    return pendingToken;
}

TEST_F(LuaStateTest, ExceptionSlotKeepsTheLastExceptionUntilReplacedOrFreed) {
    setGlobalFunction("fail", throwToken);
    std::weak_ptr<int> first = armToken();
    run("pcall(fail)");
    // Gives up the test's own share. From here on the token lives exactly as long as some
    // exception object that carries it, so expired() reports on the slot.
    pendingToken.reset();
    EXPECT_FALSE(first.expired()) << "the main state's slot keeps it after the failure";
    std::weak_ptr<int> second = armToken();
    run("pcall(fail)");
    pendingToken.reset();
    EXPECT_TRUE(first.expired()) << "replaced by the next native exception";
    EXPECT_FALSE(second.expired());

    // A coroutine thread has a slot of its own, released with the thread.
    std::weak_ptr<int> inThread = armToken();
    run("local co = coroutine.create(function() fail() end)\n"
        "threadOk = coroutine.resume(co)");
    pendingToken.reset();
    EXPECT_FALSE(state->getGlobals()->get<bool>("threadOk"));
    EXPECT_FALSE(second.expired()) << "the thread's exception did not touch the main slot";
    EXPECT_FALSE(inThread.expired());
    // The coroutine was held by a local of a chunk that has ended, so nothing in Lua refers to it
    // any more and a full collection can free the thread together with its slot.
    run("collectgarbage(); collectgarbage(); collectgarbage()");
    EXPECT_TRUE(inThread.expired()) << "freed with the collected thread";

    // lua_close releases the main state's slot.
    std::weak_ptr<int> closed;
    {
        // A separate state in its own block: its destructor runs at the closing brace, before the
        // last check. The exception has been caught by then, so until the brace only the slot can
        // still hold the token.
        LuaState other;
        lua_pushcfunction(other.getLuaState(), throwToken);
        closed = armToken();
        EXPECT_THROW(other.call(0, 0), TokenException);
        pendingToken.reset();
        EXPECT_FALSE(closed.expired());
    }
    EXPECT_TRUE(closed.expired());
}

TEST_F(LuaStateTest, NonStringErrorValues) {
    // A table without __tostring has no text of its own, so the message names the type of the
    // value instead and the trace is still appended.
    run("function f() error({}) end");
    pushGlobal("f");
    EXPECT_THAT(callError(), testing::StartsWith("(error object is a table value)\nluasym stack trace:\n"));
}

TEST_F(LuaStateTest, CallLeavesExactlyTheResults) {
    run("function two(a, b) return a + b, a * b end");
    const int before = state->getTop();
    pushGlobal("two");
    state->pushNumber(3);
    state->pushNumber(4);
    // The function returns 7 and 12. With one result requested, 12 is dropped and the stack grows
    // by exactly one value, the function and both arguments being gone.
    state->call(2, 1);
    ASSERT_EQ(state->getTop(), before + 1);
    EXPECT_EQ(state->toNumber(-1), 7.0f);
    state->pop(1);

    pushGlobal("two");
    state->pushNumber(3);
    state->pushNumber(4);
    // Two values are returned for three requested places, so the stack ends in 7, 12, nil: index
    // -2 is 12 and index -1 is the nil.
    state->call(2, 3);  // padded with nil
    ASSERT_EQ(state->getTop(), before + 3);
    EXPECT_EQ(state->toNumber(-2), 12.0f);
    EXPECT_TRUE(state->isNil(-1));
    state->pop(3);

    pushGlobal("two");
    // Adding nil to a number raises an error inside the function. The requested result must not
    // appear on the stack, not even as nil.
    state->pushNil();
    state->pushNumber(1);
    EXPECT_THROW(state->call(2, 1), LuaException);
    EXPECT_EQ(state->getTop(), before);
}

TEST_F(LuaStateTest, ExecuteReportsSyntaxErrorsWithStackUnchanged) {
    try {
        run("x = = 1");
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Error while compiling Lua: test:1:", 0), 0u) << e.what();
    }
    EXPECT_EQ(state->getTop(), startTop);
}

TEST_F(LuaStateTest, ExecuteWithEnvironmentWritesIntoIt) {
    LuaTable env(state.get());
    // The environment takes the place of the globals for this chunk, so both assignments land in
    // env. Clearing print there leaves the real global print untouched, as the checks below
    // confirm.
    run("saved = 5; print = nil", &env);
    EXPECT_EQ(env.get<float>("saved"), 5.0f);
    EXPECT_TRUE(state->getGlobals()->isNil("saved"));
    EXPECT_FALSE(state->getGlobals()->isNil("print"));

    LuaTable empty;
    EXPECT_THROW(run("y = 1", &empty), LuaException) << "an unreferenced environment fails the check";
}

// Fails on its second read.
class FailingStream : public io::InputStream {
public:
    size_t read(void* buffer, size_t n) override {
        if (reads++ > 0) throw io::IOException("read failed");
        // A complete statement, so the chunk would be valid if the stream ended here. That x stays
        // nil is then due to the second read failing and not to a syntax error. The length
        // excludes the terminating zero byte.
        const char text[] = "x = 1\n";
        std::memcpy(buffer, text, n < sizeof text - 1 ? n : sizeof text - 1);
        return sizeof text - 1;
    }
    std::string name() override { return "failing"; }
    int reads = 0;
};

TEST_F(LuaStateTest, StreamFailureWhileCompilingIsRethrown) {
    FailingStream stream;
    EXPECT_THROW(state->execute(&stream, "=failing", nullptr), io::IOException);
    EXPECT_TRUE(state->getGlobals()->isNil("x")) << "the partial chunk did not run";
}

TEST_F(LuaStateTest, ChunksLargerThanOneReadBlock) {
    std::string code;
    // Each line has 17 characters, so 400 of them make 6800 bytes. A line lost or repeated where
    // two blocks meet would change the final count, and a torn one would not compile.
    for (int i = 0; i < 400; ++i) code += "n = (n or 0) + 1\n";  // about 7 KB
    run(code);
    EXPECT_EQ(state->getGlobals()->get<int>("n"), 400);
}

TEST_F(LuaStateTest, UnprotectedErrorPanics) {
    run("function bad() error('boom') end");
    pushGlobal("bad");
    try {
        // lua_call outside any protected call leaves the error no handler to go to, so Lua runs
        // its panic function, and that throws to this frame.
        lua_call(L, 0, 0);
        FAIL() << "no exception";
    } catch (const PanicException& e) {
        // A pointer dynamic_cast yields null on a mismatch instead of throwing. Null is wanted
        // here, since a plain Lua error has no native exception to carry along.
        EXPECT_EQ(dynamic_cast<const lang::nested_exception*>(&e), nullptr);
        EXPECT_EQ(std::string(e.what()).rfind("test:1: boom", 0), 0u) << e.what();
    }
    // Nothing unwinds the Lua stack after a panic as a protected call would, so the test restores
    // the height itself.
    lua_settop(L, startTop);
    EXPECT_TRUE(hasLog(logs, "Panic - test:1: boom"));
}

TEST_F(LuaStateTest, UnprotectedNativeExceptionPanicsNested) {
    setGlobalFunction("fail", throwIO);
    pushGlobal("fail");
    try {
        lua_call(L, 0, 0);
        FAIL() << "no exception";
    } catch (const PanicException& e) {
        auto nested = dynamic_cast<const lang::nested_exception*>(&e);
        ASSERT_NE(nested, nullptr);
        // The panic has its own type and text but carries the original, so a caller can still
        // reach the io::IOException behind it.
        EXPECT_THROW(nested->rethrow_nested(), io::IOException);
        EXPECT_EQ(std::string(e.what()).rfind("C++ exception: disk gone", 0), 0u);
    }
    lua_settop(L, startTop);

    // The state keeps working after the panic; a native exception in a later
    // protected call still reaches its caller (and does not end the process).
    pushGlobal("fail");
    EXPECT_THROW(state->call(0, 0), io::IOException);
    run("ok = 1");
    EXPECT_EQ(state->getGlobals()->get<int>("ok"), 1);
}

TEST_F(LuaStateTest, SinglePrecisionNumbers) {
    // print writes to the process's standard output, so the capture has to start before the chunk
    // runs. Reading the captured text ends it.
    testing::internal::CaptureStdout();
    run("print(0.1, 16777217, -2.5)");
    // Numbers are floats: 0.1 shows its rounding at nine digits, and 16777217, which is 2^24 + 1,
    // has no float of its own and becomes 16777216. The value -2.5 is exact and prints unchanged.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "0.100000001\t16777216\t-2.5\n");
    EXPECT_EQ(eval("0.1"), "0.100000001");
    EXPECT_EQ(eval("16777217"), "16777216");
    EXPECT_EQ(eval("1/3"), "0.333333343");
    EXPECT_EQ(eval("2^24 + 1 == 2^24"), "true");
    // Integer arguments truncate toward zero.
    EXPECT_EQ(eval("string.rep('a', 2.9)"), "aa");
    // Truncating -2.7 gives -2 and so the last two characters. Rounding down to -3 would give
    // "def".
    EXPECT_EQ(eval("('abcdef'):sub(-2.7)"), "ef");
    state->pushInt(16777217);
    EXPECT_EQ(state->toNumber(-1), 16777216.0f);
    state->pop(1);
}

TEST_F(LuaStateTest, OpensOnlyTheGameLibraries) {
    EXPECT_EQ(eval("io"), "nil");
    EXPECT_EQ(eval("package"), "nil");
    EXPECT_EQ(eval("debug"), "nil");
    EXPECT_EQ(eval("require"), "nil");
    EXPECT_EQ(eval("type(table.insert)"), "function");
    EXPECT_EQ(eval("type(string.format)"), "function");
    EXPECT_EQ(eval("type(math.floor)"), "function");
    run("n = 0; for k in pairs(os) do n = n + 1 end");
    // An exact count, so a function added to or removed from os is noticed, whichever it is.
    EXPECT_EQ(state->getGlobals()->get<int>("n"), 4);
    EXPECT_EQ(eval("os.exit"), "nil");
    EXPECT_EQ(LuaState::fromLuaState(L), state.get());
}

TEST_F(LuaStateTest, ThreadStatesShareGlobalsAndRegisterThemselves) {
    lang::Ptr<LuaState> thread = state->newThread();
    EXPECT_TRUE(thread->isThread());
    EXPECT_EQ(LuaState::fromLuaState(thread->getLuaState()), thread.get());
    run("shared = 'yes'");
    EXPECT_EQ(thread->getGlobals()->get<std::string>("shared"), "yes");
    // Kept for use as a registry key after the wrapper has been released. The pointer is not
    // followed again.
    lua_State* threadL = thread->getLuaState();
    thread = nullptr;
    lua_pushlightuserdata(L, threadL);
    // Replaces the key on the stack with the value stored under it, or nil if there is none, so
    // one pop is enough afterwards.
    lua_rawget(L, LUA_REGISTRYINDEX);
    EXPECT_TRUE(lua_isnil(L, -1)) << "registry entry cleared";
    lua_pop(L, 1);
}

}  // namespace
}  // namespace test
}  // namespace lua
