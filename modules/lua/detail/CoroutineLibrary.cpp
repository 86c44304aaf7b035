// The engine's coroutine library. A coroutine is a full userdata (metatable
// "coroutineMT") holding a counted pointer to the lua::LuaState of its thread,
// so native methods called inside it find a state object (registry[thread]);
// a failed resume carries the coroutine's stack trace.
#include <lua/detail/Libraries.h>

#include <lauxlib.h>
#include <lualib.h>

#include <lua/LuaState.h>
#include <lua/StackTrace.h>

namespace lua {
namespace detail {

namespace {

const char METATABLE[] = "coroutineMT";

enum Status { RUNNING = 0, SUSPENDED = 1, NORMAL = 2, DEAD = 3 };
const char* const statusNames[] = {"running", "suspended", "normal", "dead"};

// The state a coroutine object at index holds; null when index holds none.
LuaState* toCoroutine(lua_State* L, int index) {
    LuaState** slot = static_cast<LuaState**>(lua_touserdata(L, index));
    if (!slot || lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
    luaL_getmetatable(L, METATABLE);
    bool ours = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return ours ? *slot : nullptr;
}

lua_State* checkCoroutine(lua_State* L) {
    LuaState* state = toCoroutine(L, 1);
    if (!state) luaL_argerror(L, 1, "coroutine expected");
    return state->getLuaState();
}

int status(lua_State* L, lua_State* co) {
    if (L == co) return RUNNING;
    switch (lua_status(co)) {
        case LUA_YIELD: return SUSPENDED;
        case 0: {
            lua_Debug ar;
            if (lua_getstack(co, 0, &ar) > 0) return NORMAL;  // it resumed another one
            return lua_gettop(co) == 0 ? DEAD : SUSPENDED;
        }
        default: return DEAD;  // it failed
    }
}

// Resumes co with narg arguments from L's stack; the number of results moved to
// L, or -1 with the error message on top of L.
int resume(lua_State* L, lua_State* co, int narg) {
    int st = status(L, co);
    if (!lua_checkstack(co, narg)) luaL_error(L, "too many arguments to resume");
    if (st != SUSPENDED) {
        lua_pushfstring(L, "cannot resume %s coroutine", statusNames[st]);
        return -1;
    }
    lua_xmove(L, co, narg);
    lua_setlevel(L, co);
    int result = lua_resume(co, narg);
    if (result == 0 || result == LUA_YIELD) {
        int nres = lua_gettop(co);
        if (!lua_checkstack(L, nres + 1)) luaL_error(L, "too many results to resume");
        lua_xmove(co, L, nres);
        return nres;
    }
    // Any error, a native exception (status 7) included: the exception stays in
    // the thread's slot, the resumer gets the message with the trace.
    lua_checkstack(co, 2);
    appendStackTrace(co, 0);
    lua_xmove(co, L, 1);
    return -1;
}

// A new coroutine object over the function at index 1, left on top.
void create(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    LuaState* parent = LuaState::fromLuaState(L);
    if (!parent) luaL_error(L, "no state object for this Lua thread");
    // The userdata first, so that a failure below leaks nothing.
    LuaState** slot = static_cast<LuaState**>(lua_newuserdata(L, sizeof(LuaState*)));
    *slot = nullptr;
    luaL_getmetatable(L, METATABLE);
    lua_setmetatable(L, -2);
    LuaState* thread = parent->newThread();
    thread->addRef();
    *slot = thread;
    lua_pushvalue(L, 1);
    lua_xmove(L, thread->getLuaState(), 1);
}

int coCreate(lua_State* L) {
    create(L);
    return 1;
}

int coResume(lua_State* L) {
    lua_State* co = checkCoroutine(L);
    int r = resume(L, co, lua_gettop(L) - 1);
    if (r < 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushboolean(L, 1);
    lua_insert(L, -(r + 1));
    return r + 1;
}

int coRunning(lua_State* L) {
    if (lua_pushthread(L)) lua_pushnil(L);  // the main thread is no coroutine
    return 1;
}

int coStatus(lua_State* L) {
    lua_State* co = checkCoroutine(L);
    lua_pushstring(L, statusNames[status(L, co)]);
    return 1;
}

int wrapped(lua_State* L) {
    LuaState* state = toCoroutine(L, lua_upvalueindex(1));
    if (!state) return luaL_error(L, "coroutine expected");
    int r = resume(L, state->getLuaState(), lua_gettop(L));
    if (r < 0) {
        if (lua_isstring(L, -1)) {
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        lua_error(L);
    }
    return r;
}

int coWrap(lua_State* L) {
    create(L);
    lua_pushcclosure(L, wrapped, 1);
    return 1;
}

int coYield(lua_State* L) { return lua_yield(L, lua_gettop(L)); }

// __gc: drops the object's reference to the thread state, which then clears
// registry[thread] and releases the thread (unless native references made on
// the thread still hold the state).
int coCollect(lua_State* L) {
    LuaState** slot = static_cast<LuaState**>(lua_touserdata(L, 1));
    if (slot && *slot) {
        LuaState* state = *slot;
        *slot = nullptr;
        state->release();
    }
    return 0;
}

const luaL_Reg coroutineFunctions[] = {{"create", coCreate}, {"resume", coResume}, {"running", coRunning},
                                       {"status", coStatus}, {"wrap", coWrap},     {"yield", coYield},
                                       {nullptr, nullptr}};

}  // namespace

int openCoroutineLibrary(lua_State* L) {
    luaL_newmetatable(L, METATABLE);
    lua_pushcfunction(L, coCollect);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
    luaL_register(L, LUA_COLIBNAME, coroutineFunctions);
    return 1;
}

}  // namespace detail
}  // namespace lua
