// One Lua interpreter (the main state) or one coroutine thread of it, and the
// door through which native code runs Lua: opens the game's libraries, compiles
// and runs chunks, calls functions in protected mode and turns every Lua failure
// into a native exception. A native exception thrown by a C function inside a
// protected call reaches the native caller of that call unchanged.
//
// Threading: a state, its threads and every reference made on them belong to
// the main thread. Lifetime: the main state is owned by the application; thread
// states are lang::Object-counted (lang::Ptr): the coroutine object and every
// reference made on the thread keep it alive. All references (tables, functions,
// objects) must be destroyed before the main state.
#pragma once

#include <string>

#include <lauxlib.h>
#include <lua.h>

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lua/StringRef.h>

namespace io {
class InputStream;
}

namespace lua {

class LuaTable;
class LuaFunction;

class LuaState : public lang::Object {
public:
    // The main state with the base, "table", "string", "math", "os" and
    // "coroutine" libraries. Throws LuaException when Lua cannot be created.
    LuaState();
    // A coroutine thread of parent, sharing its globals.
    explicit LuaState(lua_State* parent);
    ~LuaState() override;

    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // A new thread state of this state; hold it through lang::Ptr.
    LuaState* newThread();

    // The globals table, owned by this state.
    LuaTable* getGlobals() const { return globals_.ptr(); }
    lua_State* getLuaState() const noexcept { return L_; }
    bool isThread() const noexcept { return threadRef_ != LUA_NOREF; }

    // The state object registered for L (the main state or a thread made by the
    // binding); null when there is none.
    static LuaState* fromLuaState(lua_State* L);

    // Calls the function below nargs arguments in protected mode with the stack
    // trace handler, leaving exactly nresults results. On failure the function,
    // its arguments and the error are gone and the error is thrown: the native
    // exception itself (status 7) or a LuaException.
    void call(int nargs, int nresults);
    // Compiles the stream's text as chunk chunkName and runs it (with env as its
    // environment when not null). The stack top is unchanged, also on throw.
    void execute(io::InputStream* stream, const std::string& chunkName, LuaTable* env);
    // lua_load; the compiled function is left on top. Throws LuaException
    // "Error while compiling Lua: {0}" with the stack unchanged.
    void compile(lua_Reader reader, void* data, const char* chunkName);
    // Runs the function on top with no arguments and no results, with env as its
    // environment when given.
    void runChunk(LuaTable* env);

    [[noreturn]] static void handleError(lua_State* L, int status, const char* message);
    // The panic function: throws PanicException (nested over the native
    // exception for status 7); never returns.
    static int panic(lua_State* L);

    // --- stack access (indexes and type numbers are Lua's)
    int getTop() const { return lua_gettop(L_); }
    void pop(int n) { lua_settop(L_, -(n + 1)); }
    void remove(int index) { lua_remove(L_, index); }
    void insert(int index) { lua_insert(L_, index); }
    int getType(int index) const { return lua_type(L_, index); }
    bool isNil(int index) const { return lua_type(L_, index) == LUA_TNIL; }
    bool isBoolean(int index) const { return lua_type(L_, index) == LUA_TBOOLEAN; }
    bool isLightUserData(int index) const { return lua_type(L_, index) == LUA_TLIGHTUSERDATA; }
    // Position 0 (the top of an empty stack) holds no value: it reads as none.
    bool isNumber(int index) const { return index != 0 && lua_isnumber(L_, index) != 0; }
    bool isString(int index) const { return index != 0 && lua_isstring(L_, index) != 0; }
    bool isTable(int index) const { return typeAt(index) == LUA_TTABLE; }
    bool isFunction(int index) const { return typeAt(index) == LUA_TFUNCTION; }

    // Returns type when the value at index has it; otherwise throws LuaException
    // "Excepted type {0} at stack position {1} but found {2}{3}" with the trace.
    int checkType(int index, int type) const {
        int found = typeAt(index);
        if (found != type) throwTypeError(index, type, found);
        return found;
    }

    // Strict reads: the value must have the type (no conversion).
    bool toBoolean(int index) const;
    float toNumber(int index) const;
    // The numbers at up to count positions from first on (positive), into out,
    // up to the first value that is not a number; returns how many were read.
    // Never throws: the caller reads on with toNumber where it wants the error.
    int toLeadingNumbers(int first, int count, float* out) const;
    // The number truncated toward zero (saturated to the int range, NaN gives 0).
    int toInt(int index) const;
    // Valid while the string stays on the stack.
    const char* toString(int index) const { return toString(index, nullptr); }
    // The same, and its length in bytes in *length (when not null).
    const char* toString(int index, size_t* length) const;
    // A full or light userdata; throws "Excepted userdata at stack position {0} but found {1}".
    void* toUserData(int index) const;
    LuaTable toTable(int index);
    LuaFunction toFunction(int index);

    void pushNil() { lua_pushnil(L_); }
    void pushBoolean(bool value) { lua_pushboolean(L_, value ? 1 : 0); }
    void pushNumber(float value) { lua_pushnumber(L_, value); }
    void pushInt(int value) { lua_pushinteger(L_, value); }
    void pushString(StringRef text) { lua_pushlstring(L_, text.begin, text.size()); }
    void pushLightUserData(void* pointer) { lua_pushlightuserdata(L_, pointer); }
    void pushCClosure(lua_CFunction function, int upvalues) { lua_pushcclosure(L_, function, upvalues); }

    // Table operations; each checks first that index holds a table.
    void rawGet(int index);
    void setTable(int index);
    void rawSet(int index);
    bool next(int index);
    void rawGetI(int index, int n);
    void rawSetI(int index, int n);
    void newTable() { lua_createtable(L_, 0, 0); }

    // "NIL" ... "THREAD" for 0..8, "INVALID" for anything else.
    static const char* getTypeName(int type);
    // nil, booleans, numbers ("%f") and strings as text; other values through
    // "__tostring" or as "TYPE: 0x<address>".
    std::string valueToString(int index);

private:
    int typeAt(int index) const { return index == 0 ? LUA_TNONE : lua_type(L_, index); }
    [[noreturn]] void throwTypeError(int index, int expected, int found) const;
    void registerSelf();
    void makeGlobals();

    lua_State* L_;
    lang::Ptr<LuaTable> globals_;
    int threadRef_ = LUA_NOREF;
};

}  // namespace lua
