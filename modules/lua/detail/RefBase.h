// A Lua value kept beyond one call through a slot of the Lua registry, shared
// between copies so that the slot is freed once, when the last copy goes.
// A reference made on a coroutine thread's state keeps that state alive.
#pragma once

#include <memory>

#include <lauxlib.h>
#include <lua.h>

#include <lang/Object.h>
#include <lang/Ptr.h>

namespace lua {

class LuaState;

namespace detail {

class RefBase : public lang::Object {
public:
    // One registry slot; its destructor releases the slot on its state.
    struct Ref {
        Ref(LuaState* state, int ref, bool keepState);
        ~Ref();
        Ref(const Ref&) = delete;
        Ref& operator=(const Ref&) = delete;

        LuaState* state;
        int ref;
        lang::Ptr<LuaState> keep;  // set for thread states only
    };

    // An empty reference.
    RefBase() noexcept = default;
    // Takes (pops) the value on top of the state's stack.
    explicit RefBase(LuaState* state);
    // References the value at index; the stack is unchanged.
    RefBase(LuaState* state, int index);
    RefBase(const RefBase& other) = default;
    RefBase(RefBase&& other) noexcept;
    RefBase& operator=(const RefBase& other);
    RefBase& operator=(RefBase&& other) noexcept;
    ~RefBase() override;

    // Pushes the referenced value on the state's stack; the reference must be set.
    void push() const { lua_rawgeti(getLuaState(), LUA_REGISTRYINDEX, ref_); }

    LuaState* getState() const noexcept { return state_; }
    int getRef() const noexcept { return ref_; }
    // True when nothing is referenced (a nil value is referenced as LUA_REFNIL).
    bool isEmpty() const noexcept { return ref_ == LUA_NOREF; }
    // The state; throws LuaException "Empty Lua reference used" for an empty reference.
    LuaState* requireState() const;

protected:
    struct Unkept {};
    // As RefBase(state, index), without keeping a thread state alive (for the
    // state's own globals table, which would otherwise keep it forever).
    RefBase(LuaState* state, int index, Unkept);

    void swap(RefBase& other) noexcept;
    // The state's lua_State; throws LuaException for an empty reference.
    lua_State* getLuaState() const;

private:
    void take(LuaState* state, bool keepState);

    std::shared_ptr<Ref> holder_;
    LuaState* state_ = nullptr;
    int ref_ = LUA_NOREF;
};

// Pushes the referenced value on L; nil for a null or empty reference.
inline void pushRef(lua_State* L, const RefBase* ref) {
    if (ref && !ref->isEmpty())
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref->getRef());
    else
        lua_pushnil(L);
}

}  // namespace detail
}  // namespace lua
