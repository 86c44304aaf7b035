// Typed stack access of lua::LuaState: strict reads that name the expected and
// the found type, and the table operations.
#include <lua/LuaState.h>

#include <cstdint>
#include <cstdio>

#include <lauxlib.h>

#include "lobject.h"
#include "lstate.h"

#include <lang/Format.h>
#include <lang/Strings.h>
#include <lua/LuaException.h>
#include <lua/LuaFunction.h>
#include <lua/LuaStackGuard.h>
#include <lua/LuaTable.h>
#include <lua/StackTrace.h>
#include <lua/detail/StackSpace.h>
#include <lua/detail/TruncateToInt.h>

namespace lua {

// The table is indexed by Lua's own type numbers, so its order must match the LUA_T constants.
// LUA_TNONE is -1, so a missing argument is reported as "INVALID".
const char* LuaState::getTypeName(int type) {
    static const char* const names[] = {"NIL",    "BOOLEAN",  "LIGHTUSERDATA", "NUMBER", "STRING",
                                        "TABLE",  "FUNCTION", "USERDATA",      "THREAD"};
    return (type >= 0 && type <= 8) ? names[type] : "INVALID";
}

void LuaState::throwTypeError(int index, int expected, int found) const {
    throw LuaException(lang::Format("Excepted type {0} at stack position {1} but found {2}{3}",
                                    getTypeName(expected), index, getTypeName(found),
                                    stackTrace(L_)));
}

namespace {

// The value at a positive index of the running function's stack, read in place
// (natives read every argument this way, and lua_type plus lua_tonumber walk the
// index twice); null for other indices and past the top, where the checked reads
// below take over and report the error.
const TValue* argumentAt(lua_State* L, int index) {
    // Negative and pseudo indices fail the first test. With two arguments top - base is 2, so
    // index 2 yields base + 1 and index 3 yields null.
    if (index <= 0 || index > L->top - L->base) return nullptr;
    return L->base + (index - 1);
}

}  // namespace

float LuaState::toNumber(int index) const {
    const TValue* value = argumentAt(L_, index);
    // Strings fail this test, and checkType then rejects them, so "12" is an error although
    // lua_tonumber alone would convert it. Valid negative indices are served by the slower path
    // below.
    if (value && ttisnumber(value)) return nvalue(value);
    checkType(index, LUA_TNUMBER);
    return lua_tonumber(L_, index);
}

int LuaState::toLeadingNumbers(int first, int count, float* out) const {
    const TValue* value = argumentAt(L_, first);
    if (!value) return 0;
    int read = 0;
    // The top is tested before the slot is read, since slots from top on hold no live value. With
    // x, 1.5, 2.5, "a" on the stack, first 2 and count 3 store 1.5 and 2.5 and return 2; out[2]
    // stays unwritten.
    while (read < count && value + read < L_->top && ttisnumber(value + read)) {
        out[read] = nvalue(value + read);
        ++read;
    }
    return read;
}

bool LuaState::toBoolean(int index) const {
    // lua_toboolean accepts every type, so without this check a missing argument would read as
    // false and a number as true.
    checkType(index, LUA_TBOOLEAN);
    return lua_toboolean(L_, index) != 0;
}

int LuaState::toInt(int index) const {
    const TValue* value = argumentAt(L_, index);
    if (value && ttisnumber(value)) return detail::truncateToInt(nvalue(value));
    checkType(index, LUA_TNUMBER);
    return detail::truncateToInt(lua_tonumber(L_, index));
}

const char* LuaState::toString(int index, size_t* length) const {
    const TValue* value = argumentAt(L_, index);
    if (value && ttisstring(value)) {
        const TString* text = rawtsvalue(value);
        if (length) *length = text->tsv.len;
        return getstr(text);
    }
    // Numbers must be stopped here: lua_tolstring would turn one into a string in its stack slot,
    // which breaks a running lua_next when that slot is the key.
    checkType(index, LUA_TSTRING);
    return lua_tolstring(L_, index, length);
}

void* LuaState::toUserData(int index) const {
    if (lua_isuserdata(L_, index)) return lua_touserdata(L_, index);
    throw LuaException(lang::Format("Excepted userdata at stack position {0} but found {1}", index,
                                    getTypeName(lua_type(L_, index))));
}

LuaTable LuaState::toTable(int index) {
    checkType(index, LUA_TTABLE);
    return LuaTable(this, index);
}

LuaFunction LuaState::toFunction(int index) {
    checkType(index, LUA_TFUNCTION);
    return LuaFunction(this, index);
}

// Replaces the key on top with its value, without metamethods. A relative index counts the key, so
// a table just below it is -2.
void LuaState::rawGet(int index) {
    checkType(index, LUA_TTABLE);
    lua_rawget(L_, index);
}

// Pops value and key, and may run __newindex. The table directly below the two is -3.
void LuaState::setTable(int index) {
    checkType(index, LUA_TTABLE);
    lua_settable(L_, index);
}

void LuaState::rawSet(int index) {
    checkType(index, LUA_TTABLE);
    lua_rawset(L_, index);
}

// Start with a nil key on top. Each true result replaces the key with the next key and its value;
// pop only the value to continue. At the end the key is gone and nothing is pushed.
bool LuaState::next(int index) {
    checkType(index, LUA_TTABLE);
    return lua_next(L_, index) != 0;
}

void LuaState::rawGetI(int index, int n) {
    checkType(index, LUA_TTABLE);
    lua_rawgeti(L_, index, n);
}

// Pops the value on top; a relative index is counted while it is still there.
void LuaState::rawSetI(int index, int n) {
    checkType(index, LUA_TTABLE);
    lua_rawseti(L_, index, n);
}

std::string LuaState::valueToString(int index) {
    switch (lua_type(L_, index)) {
        case LUA_TNIL: return "nil";
        case LUA_TBOOLEAN: return lua_toboolean(L_, index) ? "true" : "false";
        case LUA_TNUMBER: return lang::toString(static_cast<float>(lua_tonumber(L_, index)));
        case LUA_TSTRING: return std::string(lua_tolstring(L_, index, nullptr));
        default: break;
    }
    LuaStackGuard guard(L_);
    detail::ensureStack(L_, 3);  // the metamethod, the value and the result
    // When there is no metamethod nothing is pushed, so a negative index still means the same
    // value further down.
    if (luaL_callmeta(L_, index, "__tostring")) {
        checkType(-1, LUA_TSTRING);
        // The text is copied into the returned string before the guard pops the Lua string that
        // owns it.
        return lua_tostring(L_, -1);
    }
    // The address goes in as text: a number argument cannot carry 64 bits.
    char address[32];
    std::snprintf(address, sizeof address, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(lua_topointer(L_, index))));
    return lang::Format("{0}: 0x{1}", getTypeName(lua_type(L_, index)), address).toString();
}

}  // namespace lua
