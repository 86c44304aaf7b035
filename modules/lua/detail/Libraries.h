// Openers of the engine's own Lua libraries (lua_CFunctions called with the
// library name): the reduced "os" and the coroutine library whose coroutines
// own a lua::LuaState for their thread.
#pragma once

#include <lua.h>

namespace lua {
namespace detail {

int openOsLibrary(lua_State* L);
int openCoroutineLibrary(lua_State* L);

}  // namespace detail
}  // namespace lua
