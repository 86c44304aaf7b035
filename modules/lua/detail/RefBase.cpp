// Registry references shared between copies.
#include <lua/detail/RefBase.h>

#include <lauxlib.h>

#include <lua/LuaException.h>
#include <lua/LuaState.h>
#include <lua/detail/StackSpace.h>

namespace lua {
namespace detail {

RefBase::Ref::Ref(LuaState* s, int r, bool keepState) : state(s), ref(r) {
    if (keepState) keep = s;
}

RefBase::Ref::~Ref() {
    // luaL_unref pushes one value: make room also on a finished coroutine's stack.
    lua_State* L = state->getLuaState();
    lua_checkstack(L, 2);
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

RefBase::RefBase(LuaState* state) { take(state, state->isThread()); }

RefBase::RefBase(LuaState* state, int index) {
    ensureStack(state->getLuaState(), 2);  // the copy and luaL_ref's own push
    lua_pushvalue(state->getLuaState(), index);
    take(state, state->isThread());
}

RefBase::RefBase(LuaState* state, int index, Unkept) {
    ensureStack(state->getLuaState(), 2);
    lua_pushvalue(state->getLuaState(), index);
    take(state, false);
}

void RefBase::take(LuaState* state, bool keepState) {
    lua_State* L = state->getLuaState();
    // luaL_ref pushes one value of its own; without room the value is dropped.
    if (!lua_checkstack(L, 1)) {
        lua_pop(L, 1);
        throwStackFull(1);
    }
    // Made before the slot so that a failed allocation leaks no registry slot.
    auto holder = std::make_shared<Ref>(state, LUA_NOREF, keepState);
    holder->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    holder_ = std::move(holder);
    state_ = state;
    ref_ = holder_->ref;
}

RefBase::RefBase(RefBase&& other) noexcept
    : lang::Object(), holder_(std::move(other.holder_)), state_(other.state_), ref_(other.ref_) {
    other.state_ = nullptr;
    other.ref_ = LUA_NOREF;
}

RefBase& RefBase::operator=(const RefBase& other) {
    RefBase copy(other);
    swap(copy);
    return *this;
}

RefBase& RefBase::operator=(RefBase&& other) noexcept {
    RefBase taken(std::move(other));
    swap(taken);
    return *this;
}

RefBase::~RefBase() = default;

void RefBase::swap(RefBase& other) noexcept {
    holder_.swap(other.holder_);
    std::swap(state_, other.state_);
    std::swap(ref_, other.ref_);
}

LuaState* RefBase::requireState() const {
    if (!state_) throw LuaException("Empty Lua reference used");
    return state_;
}

lua_State* RefBase::getLuaState() const { return requireState()->getLuaState(); }

}  // namespace detail
}  // namespace lua
