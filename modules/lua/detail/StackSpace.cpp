// Stack room checks of the binding.
#include <lua/detail/StackSpace.h>

#include <lang/Format.h>
#include <lua/LuaException.h>

namespace lua {
namespace detail {

namespace {

// Slots a walk or a serialisation uses per nesting level (it takes about 3).
constexpr int SLOTS_PER_LEVEL = 4;
// Bound of the stack a walk may fill: about 1000 nesting levels.
constexpr int MAX_WALK_SLOTS = 3000;

}  // namespace

void throwStackFull(int n) { throw LuaException(lang::Format("Lua stack cannot grow by {0} values", n)); }

void reserveLevel(lua_State* L) {
    if (lua_gettop(L) > MAX_WALK_SLOTS || !lua_checkstack(L, SLOTS_PER_LEVEL))
        throw LuaException("Lua table nested too deeply (or reaching itself)");
}

}  // namespace detail
}  // namespace lua
