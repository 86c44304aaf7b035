// Room on a Lua stack before the binding pushes values. lua_checkstack refuses
// to grow a stack beyond the C API's limit (LUAI_MAXCSTACK values), and a push
// past the room it granted writes outside the frame, so every multi-value push
// of the binding asks first and throws when there is no room.
#pragma once

#include <lua.h>

namespace lua {
namespace detail {

// Throws LuaException "Lua stack cannot grow by {0} values".
[[noreturn]] void throwStackFull(int n);

// Makes room for n more values on L's stack, or throws as above.
inline void ensureStack(lua_State* L, int n) {
    if (!lua_checkstack(L, n)) throwStackFull(n);
}

// Room for one more nesting level of a table walk or serialisation; throws
// LuaException when the walk is about 1000 levels deep (a table that reaches
// itself), before the native recursion could overflow.
void reserveLevel(lua_State* L);

}  // namespace detail
}  // namespace lua
