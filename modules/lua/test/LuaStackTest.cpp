// Typed stack access: strict reads, type-check messages, the stack guard and
// the text of values.
#include "LuaTestSupport.h"

#include <cstdio>

#include <lua/LuaException.h>
#include <lua/LuaFunction.h>
#include <lua/LuaStackGuard.h>

namespace lua {
namespace test {
namespace {

class LuaStackTest : public LuaTest {};

// Builds the start of a type-check message, up to the line where the trace begins. The trace
// itself varies, so callers compare this as a prefix.
std::string typeError(const char* expected, const char* position, const char* found) {
    return std::string("Excepted type ") + expected + " at stack position " + position + " but found " + found +
           "\nluasym stack trace:\n";
}

TEST_F(LuaStackTest, StrictReadsRejectOtherTypes) {
    LuaStackGuard guard(state.get());
    state->pushNumber(5);     // 1
    state->pushString("5");   // 2
    state->pushBoolean(true);  // 3
    // A popped value stays in its slot above the top: it is no longer a value.
    state->pushNumber(4);
    state->pushString("5");
    // The top is 3 again, but slot 4 still holds a number: toNumber(4) would succeed if it looked
    // at the slot without checking the top.
    state->pop(2);
    // Each row pairs a read with the start of the message it must throw. Position -1 is the
    // boolean and -2 the string "5"; the message repeats the position as the caller gave it, even
    // a negative one or a pseudo-index.
    struct Case {
        std::function<void()> read;
        std::string message;
    } cases[] = {
        {[&] { state->toString(1); }, typeError("STRING", "1", "NUMBER")},
        {[&] { state->toNumber(2); }, typeError("NUMBER", "2", "STRING")},
        {[&] { state->toInt(-2); }, typeError("NUMBER", "-2", "STRING")},
        {[&] { state->toBoolean(1); }, typeError("BOOLEAN", "1", "NUMBER")},
        {[&] { state->toTable(3); }, typeError("TABLE", "3", "BOOLEAN")},
        {[&] { state->toFunction(3); }, typeError("FUNCTION", "3", "BOOLEAN")},
        {[&] { state->checkType(7, LUA_TNIL); }, typeError("NIL", "7", "INVALID")},
        {[&] { state->toNumber(4); }, typeError("NUMBER", "4", "INVALID")},
        {[&] { state->toString(4); }, typeError("STRING", "4", "INVALID")},
        {[&] { state->toInt(-1); }, typeError("NUMBER", "-1", "BOOLEAN")},
        {[&] { state->toNumber(LUA_REGISTRYINDEX); }, typeError("NUMBER", std::to_string(LUA_REGISTRYINDEX).c_str(), "TABLE")},
        {[&] { state->checkType(1, 12); }, typeError("INVALID", "1", "NUMBER")},
        {[&] { state->rawGet(1); }, typeError("TABLE", "1", "NUMBER")},
        {[&] { state->next(2); }, typeError("TABLE", "2", "STRING")},
        // Position 0, the top of an empty stack (a native called with no arguments).
        {[&] { state->toTable(0); }, typeError("TABLE", "0", "INVALID")},
        {[&] { state->toNumber(0); }, typeError("NUMBER", "0", "INVALID")},
        {[&] { state->checkType(0, LUA_TFUNCTION); }, typeError("FUNCTION", "0", "INVALID")},
    };
    for (const auto& c : cases) {
        const int top = state->getTop();
        try {
            c.read();
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const LuaException& e) {
            // A backward search from 0 can match at 0 alone, which makes this a prefix test.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
        EXPECT_EQ(state->getTop(), top) << "nothing touched before the throw";
    }
    // The is-queries answer false for position 0, where the reads above throw.
    EXPECT_FALSE(state->isTable(0) || state->isFunction(0) || state->isNumber(0) || state->isString(0));
    EXPECT_TRUE(state->isNumber(2)) << "a numeric string is a number for isNumber";
    EXPECT_TRUE(state->isString(1)) << "and a number a string for isString";
}

TEST_F(LuaStackTest, ReadsAndPushes) {
    LuaStackGuard guard(state.get());
    state->pushNumber(-2.7f);
    state->pushNumber(3.99f);
    // The length is given because a string built from the literal alone would end at the zero
    // byte.
    state->pushString(StringRef(std::string("a\0b", 3)));
    state->pushBoolean(false);
    state->pushLightUserData(this);
    // The fraction is cut toward zero: -2.7 gives -2, where rounding down would give -3, and 3.99
    // gives 3, not 4.
    EXPECT_EQ(state->toInt(1), -2);
    EXPECT_EQ(state->toInt(2), 3);
    size_t length = 0;
    lua_tolstring(L, 3, &length);
    EXPECT_EQ(length, 3u) << "strings are pushed with their length";
    EXPECT_FALSE(state->toBoolean(4));
    EXPECT_EQ(state->toUserData(5), this);
    EXPECT_TRUE(state->isLightUserData(5));
    try {
        state->toUserData(1);
        FAIL();
    } catch (const LuaException& e) {
        // A comparison of the whole text: this message has its own wording and no stack trace.
        EXPECT_STREQ(e.what(), "Excepted userdata at stack position 1 but found NUMBER");
    }
    state->pushNumber(1e20f);
    EXPECT_EQ(state->toInt(-1), 2147483647) << "saturated, not undefined";
}

// A native's reads of its own arguments: positions count from its first
// argument, not from the bottom of the stack under the call, and end at its last.
TEST_F(LuaStackTest, ReadsInANativeCountFromItsFirstArgument) {
    struct Seen {
        float number = 0.f;
        std::string text;
        int integer = 0;
        std::string pastTop, wrongType;
    };
    // Static because a lambda converted to a lua_CFunction cannot capture; the native hands its
    // results to the test through this variable.
    static Seen seen;
    // Clears what an earlier run of the test in the same process left.
    seen = Seen();
    const lua_CFunction native = [](lua_State* L) -> int {
        LuaState* s = LuaState::fromLuaState(L);
        seen.number = s->toNumber(1);
        size_t length = 0;
        const char* text = s->toString(2, &length);
        seen.text.assign(text, length);
        // The last argument, -7.9, cut to -7.
        seen.integer = s->toInt(-1);
        // Popped values stay in their slots above the top, where no read may see them.
        s->pushNumber(8);
        // The 8 went into slot 4, just past the three arguments, so the read of position 4 below
        // would find a number if it ignored the top.
        s->pop(1);
        try {
            s->toNumber(4);
        } catch (const LuaException& e) {
            seen.pastTop = e.what();
        }
        try {
            s->toString(3);
        } catch (const LuaException& e) {
            seen.wrongType = e.what();
        }
        return 0;
    };
    LuaStackGuard guard(state.get());
    // These two values lie below the function. A read that counted from the bottom of the stack
    // would find "below" at position 1 instead of 2.5.
    state->pushString("below");
    state->pushNumber(99);
    lua_pushcfunction(L, native);
    state->pushNumber(2.5f);
    state->pushString(StringRef(std::string("a\0b", 3)));
    state->pushNumber(-7.9f);
    state->call(3, 0);
    EXPECT_EQ(seen.number, 2.5f);
    EXPECT_EQ(seen.text, std::string("a\0b", 3)) << "with its length, past the zero byte";
    EXPECT_EQ(seen.integer, -7);
    EXPECT_EQ(seen.pastTop.rfind(typeError("NUMBER", "4", "INVALID"), 0), 0u) << seen.pastTop;
    EXPECT_EQ(seen.wrongType.rfind(typeError("STRING", "3", "NUMBER"), 0), 0u) << seen.wrongType;
}

TEST_F(LuaStackTest, NilAndTypeNames) {
    EXPECT_FALSE(state->isNil(5)) << "beyond the top is none, not nil";
    state->pushNil();
    EXPECT_TRUE(state->isNil(-1));
    state->pop(1);
    const char* names[] = {"NIL",   "BOOLEAN",  "LIGHTUSERDATA", "NUMBER", "STRING",
                           "TABLE", "FUNCTION", "USERDATA",      "THREAD"};
    // The names stand in the order of Lua's type tags, from LUA_TNIL = 0 to LUA_TTHREAD = 8. Tags
    // outside that range, LUA_TNONE = -1 among them, give INVALID.
    for (int t = 0; t <= 8; ++t) EXPECT_STREQ(LuaState::getTypeName(t), names[t]);
    EXPECT_STREQ(LuaState::getTypeName(9), "INVALID");
    EXPECT_STREQ(LuaState::getTypeName(-1), "INVALID");
}

TEST_F(LuaStackTest, GuardRestoresTopAfterThrow) {
    const int top = state->getTop();
    try {
        LuaStackGuard guard(L);
        state->pushNumber(1);
        state->pushNumber(2);
        state->pushNumber(3);
        // Throws because the top is a number, while three values are still on the stack. The
        // guard's destructor drops them as the block is left.
        state->toString(-1);
    } catch (const LuaException&) {
    }
    EXPECT_EQ(state->getTop(), top);
}

TEST_F(LuaStackTest, ValueToString) {
    LuaStackGuard guard(state.get());
    // The __tostring of meta returns a string, which is used as the text; that of badmeta returns
    // a number, which must be refused.
    run("meta = setmetatable({}, {__tostring = function() return 'x' end})\n"
        "badmeta = setmetatable({}, {__tostring = function() return 1 end})\n"
        "plain = {}");
    // The six pushes fill positions 1 to 6 in this order, so meta is at 5 and plain at 6.
    state->pushNil();
    state->pushBoolean(true);
    state->pushNumber(1.5f);
    state->pushString(StringRef(std::string("ab\0c", 4)));
    pushGlobal("meta");
    pushGlobal("plain");
    EXPECT_EQ(state->valueToString(1), "nil");
    EXPECT_EQ(state->valueToString(2), "true");
    EXPECT_EQ(state->valueToString(3), "1.500000");
    EXPECT_EQ(state->valueToString(4), "ab") << "up to the first zero byte";
    EXPECT_EQ(state->valueToString(5), "x");
    char expected[64];
    // The address differs from run to run and its %p form between platforms, so the expected text
    // is built here. Position -1 below is plain, the same value as 6.
    std::snprintf(expected, sizeof expected, "TABLE: %p", lua_topointer(L, 6));
    EXPECT_EQ(state->valueToString(-1), expected);
    const int top = state->getTop();
    pushGlobal("badmeta");
    EXPECT_THROW(state->valueToString(-1), LuaException);
    // Just badmeta itself is left: what valueToString pushed before it threw must be gone.
    EXPECT_EQ(state->getTop(), top + 1);
}

TEST_F(LuaStackTest, TableOperations) {
    LuaStackGuard guard(state.get());
    state->newTable();
    state->pushString("k");
    state->pushNumber(4);
    // Takes the key and the value off the stack, which leaves the table alone at position 1.
    state->rawSet(1);
    state->pushNumber(9);
    state->rawSetI(1, 3);
    state->rawGetI(1, 3);
    EXPECT_EQ(state->toNumber(-1), 9.0f);
    state->pop(1);
    state->pushString("k");
    state->rawGet(1);
    EXPECT_EQ(state->toNumber(-1), 4.0f);
    state->pop(1);
    int pairs = 0;
    // A nil key starts the walk. Each round pushes a key and a value; popping the value alone
    // leaves the key from which next goes on, and the last call takes that key away.
    state->pushNil();
    while (state->next(1)) {
        ++pairs;
        state->pop(1);
    }
    // The entries are k = 4 and [3] = 9.
    EXPECT_EQ(pairs, 2);
    LuaTable table = state->toTable(1);
    EXPECT_EQ(table.get<float>("k"), 4.0f);
    run("function id(x) return x end");
    pushGlobal("id");
    LuaFunction function = state->toFunction(-1);
    // With the stack's copy gone, the function has to come back from the reference alone.
    state->pop(1);
    detail::pushRef(L, &function);
    state->pushNumber(6);
    state->call(1, 1);
    EXPECT_EQ(state->toNumber(-1), 6.0f);
}

}  // namespace
}  // namespace test
}  // namespace lua
