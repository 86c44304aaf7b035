// Creation and destruction of states, protected calls, chunk execution and the
// error bridge (handleError, panic).
#include <lua/LuaState.h>

#include <cstring>

#include <lauxlib.h>
#include <lualib.h>

#include <io/InputStream.h>
#include <lang/Log.h>
#include <lang/NestedException.h>
#include <lua/LuaException.h>
#include <lua/LuaStackGuard.h>
#include <lua/LuaTable.h>
#include <lua/PanicException.h>
#include <lua/StackTrace.h>
#include <lua/StreamReader.h>
#include <lua/detail/Libraries.h>
#include <lua/detail/StackSpace.h>

namespace lua {

namespace {

void openLibrary(lua_State* L, lua_CFunction opener, const char* name) {
    lua_pushcfunction(L, opener);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// The last registry lookup of fromLuaState: method calls come in runs from one
// Lua thread, and the registry lookup is most of a call's overhead. One per
// native thread: each state is used (and destroyed) on one thread, but states
// on different threads must not share it. A state clears it when it goes.
struct LookupCache {
    lua_State* L = nullptr;
    LuaState* state = nullptr;
};
thread_local LookupCache lastLookup;

}  // namespace

LuaStackGuard::LuaStackGuard(const LuaState* state) : LuaStackGuard(state->getLuaState()) {}

LuaState::LuaState() : L_(luaL_newstate()) {
    if (!L_) throw LuaException("Failed to initialized Lua virtual machine");
    lua_atpanic(L_, &LuaState::panic);
    try {
        openLibrary(L_, luaopen_base, "");
        openLibrary(L_, luaopen_table, LUA_TABLIBNAME);
        openLibrary(L_, luaopen_string, LUA_STRLIBNAME);
        openLibrary(L_, luaopen_math, LUA_MATHLIBNAME);
        openLibrary(L_, detail::openOsLibrary, LUA_OSLIBNAME);
        openLibrary(L_, detail::openCoroutineLibrary, LUA_COLIBNAME);
        registerSelf();
        makeGlobals();
    } catch (...) {
        globals_ = nullptr;
        lua_close(L_);
        throw;
    }
}

LuaState::LuaState(lua_State* parent) : L_(lua_newthread(parent)) {
    // Keeps the thread alive and pops it from the parent's stack.
    threadRef_ = luaL_ref(parent, LUA_REGISTRYINDEX);
    try {
        registerSelf();
        makeGlobals();
    } catch (...) {
        globals_ = nullptr;
        luaL_unref(parent, LUA_REGISTRYINDEX, threadRef_);
        throw;
    }
}

LuaState::~LuaState() {
    if (lastLookup.state == this) lastLookup = LookupCache();
    globals_ = nullptr;
    if (isThread()) {
        // A finished coroutine's stack may have no free slot left.
        lua_checkstack(L_, 3);
        lua_pushlightuserdata(L_, L_);
        lua_pushnil(L_);
        lua_rawset(L_, LUA_REGISTRYINDEX);
        luaL_unref(L_, LUA_REGISTRYINDEX, threadRef_);
    } else {
        lua_close(L_);
    }
}

void LuaState::registerSelf() {
    lua_pushlightuserdata(L_, L_);
    lua_pushlightuserdata(L_, this);
    lua_settable(L_, LUA_REGISTRYINDEX);
}

void LuaState::makeGlobals() {
    checkType(LUA_GLOBALSINDEX, LUA_TTABLE);
    // Not kept through the table's reference: that would keep a thread state
    // alive forever.
    globals_ = new LuaTable(this, LUA_GLOBALSINDEX, LuaTable::Unkept());
}

LuaState* LuaState::newThread() { return new LuaState(L_); }

LuaState* LuaState::fromLuaState(lua_State* L) {
    if (L == lastLookup.L) return lastLookup.state;
    lua_pushlightuserdata(L, L);
    lua_rawget(L, LUA_REGISTRYINDEX);
    LuaState* state = static_cast<LuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (state) lastLookup = LookupCache{L, state};
    return state;
}

void LuaState::call(int nargs, int nresults) {
    lua_State* L = L_;
    const int t0 = lua_gettop(L);
    if (!lua_checkstack(L, 1)) {
        lua_settop(L, t0 - nargs - 1);  // as for any failure of the call
        detail::throwStackFull(1);
    }
    lua_pushcfunction(L, static_cast<lua_CFunction>(tracebackHandler));
    const int handler = t0 - nargs;  // where the function lies, counted after the push
    lua_insert(L, handler);
    const int status = lua_pcall(L, nargs, nresults, handler);
    if (status == 0) {
        lua_remove(L, handler);
        return;
    }
    LuaStackGuard restore(L, t0 - nargs - 1);  // also when handleError throws
    const char* message = lua_tolstring(L, -1, nullptr);
    std::string text = message ? std::string(message)
                               : lang::Format("(error object is a {0} value)",
                                              lua_typename(L, lua_type(L, -1)))
                                     .toString();
    handleError(L, status, text.c_str());
}

void LuaState::handleError(lua_State* L, int status, const char* message) {
    lang::log::log("Lua", __FILE__, "handleError", __LINE__, lang::log::ERROR, "%s", message);
    if (status == LUA_ERREXCEPTION) {
        std::exception_ptr saved = luai_exceptionslot(L);
        if (saved) std::rethrow_exception(saved);
    }
    throw LuaException(message);
}

int LuaState::panic(lua_State* L) {
    appendStackTrace(L, 0);
    const char* message = lua_tolstring(L, -1, nullptr);
    if (!message) message = "";
    lang::log::log("Lua", __FILE__, "panic", __LINE__, lang::log::ERROR, "Panic - %s", message);
    PanicException exception(message);
    if (lua_status(L) == LUA_ERREXCEPTION) {
        std::exception_ptr saved = luai_exceptionslot(L);
        if (saved) {
            try {
                std::rethrow_exception(saved);
            } catch (...) {
                throw lang::detail::nested<PanicException>(exception);
            }
        }
    }
    throw exception;
}

const char* streamReader(lua_State*, void* data, size_t* size) {
    StreamReaderData* reader = static_cast<StreamReaderData*>(data);
    *size = 0;
    if (reader->error) return nullptr;
    try {
        *size = reader->stream->read(reader->buffer, StreamReaderData::BUFFER_SIZE);
    } catch (...) {
        reader->error = std::current_exception();
        return nullptr;
    }
    return *size ? reader->buffer : nullptr;
}

void LuaState::compile(lua_Reader reader, void* data, const char* chunkName) {
    int status = lua_load(L_, reader, data, chunkName);
    if (status == 0) return;
    LuaStackGuard popMessage(L_, lua_gettop(L_) - 1);
    checkType(-1, LUA_TSTRING);
    throw LuaException(lang::Format("Error while compiling Lua: {0}", lua_tostring(L_, -1)));
}

void LuaState::runChunk(LuaTable* env) {
    if (env) {
        detail::ensureStack(L_, 1);
        detail::pushRef(L_, env);
        checkType(-2, LUA_TFUNCTION);
        checkType(-1, LUA_TTABLE);
        lua_setfenv(L_, -2);
    }
    call(0, 0);
}

void LuaState::execute(io::InputStream* stream, const std::string& chunkName, LuaTable* env) {
    LuaStackGuard guard(L_);
    char buffer[StreamReaderData::BUFFER_SIZE];
    StreamReaderData data{buffer, stream, nullptr};
    try {
        compile(streamReader, &data, chunkName.c_str());
    } catch (...) {
        // A failed read explains a compile error better than the parser does.
        if (data.error) std::rethrow_exception(data.error);
        throw;
    }
    if (data.error) std::rethrow_exception(data.error);
    runChunk(env);
}

}  // namespace lua
