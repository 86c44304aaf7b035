// Lua-facing native objects: the table layout, method closures and the call
// context that trampolines unpack.
#include <lua/LuaObject.h>

#include "ldebug.h"
#include "lobject.h"
#include "lstate.h"

#include <lua/LuaException.h>
#include <lua/LuaStackGuard.h>
#include <lua/detail/StackSpace.h>

namespace lua {

LuaObject::LuaObject(LuaState* state) : LuaTable(state), methods_(state) {
    lua_State* L = state->getLuaState();
    LuaStackGuard guard(L);
    detail::ensureStack(L, 3);
    push();
    state->pushLightUserData(this);
    state->rawSetI(-2, 0);
    state->pushString("_G");
    detail::pushRef(L, state->getGlobals());
    state->setTable(-3);
    state->pushString("this");
    push();
    state->setTable(-3);
}

LuaObject::~LuaObject() {
    LuaState* state = getState();
    if (!state) return;
    lua_State* L = state->getLuaState();
    LuaStackGuard guard(L);
    lua_checkstack(L, 3);
    methods_.push();
    const int count = static_cast<int>(lua_objlen(L, -1));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, -1, i);
        lua_pushnil(L);
        lua_setupvalue(L, -2, 1);  // the object word: copies of the closure share it
        lua_pop(L, 1);
    }
    push();
    lua_pushnil(L);
    lua_rawseti(L, -2, 0);
}

void LuaObject::setMethod(const char* name, const MethodWords& words, lua_CFunction trampoline) {
    LuaState* state = requireState();
    lua_State* L = state->getLuaState();
    LuaStackGuard guard(L);
    detail::ensureStack(L, 6);
    push();
    lua_pushstring(L, name);
    lua_pushlightuserdata(L, words.object);
    lua_pushlightuserdata(L, words.function);
    lua_pushlightuserdata(L, words.adjustment);
    lua_pushcclosure(L, trampoline, 3);
    methods_.push();
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_pop(L, 1);
    lua_settable(L, -3);
}

void LuaObject::getCallContext(lua_State* L, LuaState*& state, MethodWords& words) {
    state = LuaState::fromLuaState(L);  // registry[L]
    // The running closure's upvalues, read in place: this runs on every method
    // call, and three lua_touserdata calls cost as much as the rest of it.
    const TValue* func = L->ci->func;
    const CClosure* closure = ttisfunction(func) && clvalue(func)->c.isC ? &clvalue(func)->c : nullptr;
    if (!closure || closure->nupvalues < 3) throw LuaException("Not a method closure");
    const TValue* up = closure->upvalue;
    words.object = ttislightuserdata(&up[0]) ? pvalue(&up[0]) : nullptr;
    words.function = ttislightuserdata(&up[1]) ? pvalue(&up[1]) : nullptr;
    words.adjustment = ttislightuserdata(&up[2]) ? pvalue(&up[2]) : nullptr;
    if (!words.object) throw LuaException("Method called on a destroyed native object");
    if (!state) throw LuaException("Method called from a Lua thread without a state object");
}

void LuaObject::raiseNativeError(lua_State* L, const std::exception& e) {
    // A thread already failing (the panic function's exception leaving an
    // unprotected call) passes the exception on unchanged, as the core does.
    if (L->status >= LUA_ERRRUN) throw;
    luai_exceptionslot(L) = std::current_exception();
    luaG_exceptionerror(L, "C++ exception: %s", e.what());
    std::terminate();  // not reached: the Lua error has been thrown
}

}  // namespace lua
