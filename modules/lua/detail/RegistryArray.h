// A new array table filled from registry references in one go, for natives that
// return many values the registry already holds (object names of a world query).
#pragma once

#include <lua.h>

namespace lua {
namespace detail {

// Pushes the table {registry[refs[0]], ..., registry[refs[n - 1]]} with its n
// entries in the array part; LUA_REFNIL gives a nil entry, a freed slot whatever
// the registry's free list left there (a number). n >= 0; one more stack slot must
// be free.
void pushRegistryArray(lua_State* L, const int* refs, int n);

}  // namespace detail
}  // namespace lua
