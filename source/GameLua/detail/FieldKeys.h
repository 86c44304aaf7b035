// Field names made once as Lua strings and held in the registry, for the
// frame's writes of the same fields into many object tables: the keys are
// pushed once for a walk over the tables, and each write copies its key from
// the stack instead of interning its text again.
#pragma once

#include <initializer_list>
#include <vector>

#include <lua.h>

#include <lua/LuaState.h>
#include <lua/detail/RefBase.h>

namespace gamelua {
namespace detail {

class FieldKeys {
public:
    // The keys are indexed in the order of names; they live as long as this
    // object (each reference releases its registry slot).
    FieldKeys(lua::LuaState* state, std::initializer_list<const char*> names) {
        lua_State* L = state->getLuaState();
        lua_checkstack(L, 1);
        refs_.reserve(names.size());
        for (const char* name : names) {
            lua_pushstring(L, name);
            refs_.emplace_back(state);  // takes the string off the stack
        }
    }

    int size() const { return static_cast<int>(refs_.size()); }
    // Pushes every key in order (the caller has the stack space) and returns
    // the absolute index of the first; a KeyedWrites view then writes with them.
    int pushAll(lua_State* L) const {
        const int first = lua_gettop(L) + 1;
        for (const lua::detail::RefBase& ref : refs_) lua_rawgeti(L, LUA_REGISTRYINDEX, ref.getRef());
        return first;
    }

private:
    std::vector<lua::detail::RefBase> refs_;
};

// Raw reads and writes of the keys pushed by FieldKeys::pushAll, which stay
// on the stack at first, first + 1, ... while this view is used. Table
// indices are absolute.
class KeyedWrites {
public:
    KeyedWrites(lua_State* L, int first) : L_(L), first_(first) {}

    void setNumber(int table, int key, float value) const {
        lua_pushvalue(L_, first_ + key);
        lua_pushnumber(L_, value);
        lua_rawset(L_, table);
    }
    // t[key] = the value at index (absolute).
    void setValue(int table, int key, int index) const {
        lua_pushvalue(L_, first_ + key);
        lua_pushvalue(L_, index);
        lua_rawset(L_, table);
    }
    void setBoolean(int table, int key, bool value) const {
        lua_pushvalue(L_, first_ + key);
        lua_pushboolean(L_, value);
        lua_rawset(L_, table);
    }
    // t[key] is a boolean and true.
    bool isTrue(int table, int key) const {
        lua_pushvalue(L_, first_ + key);
        lua_rawget(L_, table);
        const bool result = lua_isboolean(L_, -1) && lua_toboolean(L_, -1);
        lua_pop(L_, 1);
        return result;
    }

private:
    lua_State* const L_;
    const int first_;
};

}  // namespace detail
}  // namespace gamelua
