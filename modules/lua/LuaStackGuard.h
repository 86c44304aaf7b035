// Scope guard that puts a Lua stack's top back where it was, also when the
// scope is left by an exception.
#pragma once

#include <lua.h>

namespace lua {

class LuaState;

class LuaStackGuard {
public:
    explicit LuaStackGuard(const LuaState* state);
    explicit LuaStackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
    // Sets the top to top (not the current one) when the scope is left.
    LuaStackGuard(lua_State* L, int top) : L_(L), top_(top) {}
    ~LuaStackGuard() { lua_settop(L_, top_); }

    LuaStackGuard(const LuaStackGuard&) = delete;
    LuaStackGuard& operator=(const LuaStackGuard&) = delete;

    int getTop() const { return top_; }

private:
    lua_State* L_;
    int top_;
};

}  // namespace lua
