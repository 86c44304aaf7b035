// References to Lua functions.
#include <lua/LuaFunction.h>

namespace lua {

LuaFunction::LuaFunction(LuaState* state, int index) : RefBase(state, index) {}

LuaFunction::~LuaFunction() = default;

}  // namespace lua
