// A new array table filled from registry references in one go, for natives that
// return many values the registry already holds (object names of a world query).
#pragma once

#include <lua.h>

namespace lua {
namespace detail {

// Pushes the table {registry[refs[0]], ..., registry[refs[n - 1]]} with its n
// entries in the array part; a reference that holds nothing (LUA_REFNIL, a freed
// slot) gives a nil entry. n >= 0; one more stack slot must be free.
void pushRegistryArray(lua_State* L, const int* refs, int n);

}  // namespace detail
}  // namespace lua
