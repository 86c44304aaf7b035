// What an event processor keeps per listener: the link it belongs to and a copy
// of the callable, typed only in the thin Handle<Sig> layer so that the dispatch
// loop and the bookkeeping are compiled once for every signature.
#pragma once

#include <functional>
#include <type_traits>
#include <vector>

#include <lang/Link.h>
#include <lang/Ptr.h>

namespace lang {
namespace event {
namespace detail {

class HandleBase : public Object {
public:
    // The listener's link; null once the listener left during a dispatch. Not owned.
    Link* link = nullptr;

    // A handle destroyed while still pointing at its link invalidates the link.
    ~HandleBase() override;
    // A fresh handle holding a copy of the callable, not attached to any link.
    virtual Ptr<HandleBase> clone() const = 0;
};

template <class Sig>
class Handle;

template <class... A>
class Handle<void(A...)> final : public HandleBase {
public:
    explicit Handle(std::function<void(A...)> f) : fn(std::move(f)) {}
    Ptr<HandleBase> clone() const override { return Ptr<HandleBase>(new Handle(fn)); }

    std::function<void(A...)> fn;
};

// The listeners of one event on one processor.
struct EventStorage {
    // DIRTY: a listener left during the running dispatch; its handle goes at the end.
    enum State { IDLE = 0, DISPATCHING = 1, DIRTY = 2 };

    std::vector<Ptr<HandleBase>> handles;  // in order of connection
    int state = IDLE;
};

// How dispatch takes an argument for a listener parameter of type T.
template <class T>
using Param = std::conditional_t<std::is_reference<T>::value, T, const T&>;

}  // namespace detail
}  // namespace event
}  // namespace lang
