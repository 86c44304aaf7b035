// What an event processor keeps per listener: a handle owning the listener's
// copy of the callable (typed by signature and callable), and in the event's
// storage a flat entry with the erased call and its context, so that a dispatch
// reaches the callable without going through the handle.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include <lang/Event.h>
#include <lang/Link.h>
#include <lang/Ptr.h>

namespace lang {
namespace event {
namespace detail {

// How dispatch takes an argument for a listener parameter of type T.
template <class T>
using Param = std::conditional_t<std::is_reference<T>::value, T, const T&>;

// How a dispatch hands an argument to a listener's call: small trivially
// copyable values by value (in registers), the rest as Param.
template <class T>
using Pass = std::conditional_t<!std::is_reference<T>::value && std::is_trivially_copyable<T>::value &&
                                    sizeof(T) <= 2 * sizeof(void*),
                                T, Param<T>>;

class HandleBase : public Object {
public:
    // A call erased to one pointer type; cast back to Call<A...> to use it.
    using Thunk = void (*)();
    template <class... A>
    using Call = void (*)(void* context, Pass<A>...);

    // The listener's link; null once the listener left. Not owned.
    Link* link = nullptr;
    // The call of the callable and the call that does nothing, both of this
    // handle's signature, with the callable's address as their context.
    Thunk call = nullptr;
    Thunk idle = nullptr;
    void* context = nullptr;

    // A handle destroyed while still pointing at its link invalidates the link.
    ~HandleBase() override;
    // A fresh handle holding a copy of the callable, not attached to any link.
    virtual Ptr<HandleBase> clone() const = 0;
};

template <class Sig, class F>
class Handle;

template <class F, class... A>
class Handle<void(A...), F> final : public HandleBase {
public:
    explicit Handle(const F& f) : fn(f) {
        call = reinterpret_cast<Thunk>(static_cast<Call<A...>>(&invoke));
        idle = reinterpret_cast<Thunk>(static_cast<Call<A...>>(&skip));
        context = &fn;
    }
    Ptr<HandleBase> clone() const override { return Ptr<HandleBase>(new Handle(fn)); }

    F fn;

private:
    static void invoke(void* context, Pass<A>... args) { (*static_cast<F*>(context))(args...); }
    static void skip(void*, Pass<A>...) {}
};

// A listener's call as a dispatch makes it: the handle's call, or its idle call
// once the listener left during a dispatch.
struct ListenerCall {
    HandleBase::Thunk call = nullptr;
    void* context = nullptr;
};

// One connected listener.
struct ListenerEntry : ListenerCall {
    Ptr<HandleBase> handle;  // owns the callable context points into
};

// The listeners of one event on one processor. Lives in a map node of its
// processor that never moves; pumping thread only.
struct EventStorage {
    // DIRTY: a listener left during the running dispatch; its entry goes at the end.
    enum State { IDLE = 0, DISPATCHING = 1, DIRTY = 2 };

    std::vector<ListenerEntry> listeners;  // in order of connection, never empty between dispatches
    // Copies kept beside the array for the dispatch, refreshed on every change:
    // the array's size and its first entry's call.
    uint32_t count = 0;
    ListenerCall first;
    int state = IDLE;
    uint32_t id = 0;
    EventRecord* record = nullptr;
};

}  // namespace detail
}  // namespace event
}  // namespace lang
