// A reference to a Lua function that native code calls later (callbacks the
// scripts hand to native services). To call it: under a stack guard, push it
// with lua::detail::pushRef, push the arguments and use lua::LuaState::call.
#pragma once

#include <lua/detail/RefBase.h>

namespace lua {

class LuaFunction : public detail::RefBase {
public:
    LuaFunction() noexcept = default;
    // The value at index (lua::LuaState::toFunction checks the type first).
    LuaFunction(LuaState* state, int index);
    LuaFunction(const LuaFunction& other) = default;
    LuaFunction(LuaFunction&& other) noexcept = default;
    LuaFunction& operator=(LuaFunction other) noexcept {
        swap(other);
        return *this;
    }
    ~LuaFunction() override;
};

}  // namespace lua
