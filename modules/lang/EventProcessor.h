// Publish-subscribe hub: listeners attach callables to events and keep the
// returned link; events are delivered at once (dispatch, on the calling thread)
// or queued (enqueue, delivered when the processor is pumped). Only queued
// delivery is thread-safe; listening, dispatching and pumping happen on the
// pumping thread (the main thread for the default processor).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <lang/Event.h>
#include <lang/EventQueue.h>
#include <lang/Identifier.h>
#include <lang/Link.h>
#include <lang/Ptr.h>
#include <lang/detail/EventHandle.h>

namespace lang {
namespace event {

class EventProcessor {
public:
    // A null firstQueueName creates no queue; such a processor must not be pumped.
    EventProcessor(const char* name, const char* firstQueueName);
    // Invalidates every link made here (dropping them later does nothing), then
    // drops the queues with their pending calls unrun.
    virtual ~EventProcessor();
    EventProcessor(const EventProcessor&) = delete;
    EventProcessor& operator=(const EventProcessor&) = delete;

    // A link for calling callable on every dispatch of event here; connected at
    // once when connectNow is set. The subscription lasts while the link is held.
    template <class Sig, class F>
    Ptr<Link> doListen(const Event<Sig>& event, const F& callable, bool connectNow = true,
                       EventListener* listener = nullptr) {
        Ptr<detail::HandleBase> prototype(new detail::Handle<Sig, std::decay_t<F>>(callable));
        return makeLink(event, prototype, connectNow, listener);
    }

    // Calls the event's listeners here now, in order of connection. Throws
    // lang::Exception when the event is already being dispatched here; a
    // listener's exception propagates after the bookkeeping.
    template <class... A>
    void dispatch(const Event<void(A...)>& event, detail::Pass<A>... args) {
        dispatchTyped<A...>(event, false, args...);
    }

    // As dispatch, but only the most recently connected listener is called.
    template <class... A>
    void dispatchLast(const Event<void(A...)>& event, detail::Pass<A>... args) {
        dispatchTyped<A...>(event, true, args...);
    }

    // Queues a dispatch of event with copies of args, made after delay seconds
    // (0: at the next pump). Any thread.
    template <class... A, class... P>
    void enqueue(unsigned long queueIndex, float delay, const Event<void(A...)>& event, P&&... args) {
        static_assert(sizeof...(A) == sizeof...(P), "argument count does not match the event");
        auto values = std::make_tuple(std::decay_t<A>(std::forward<P>(args))...);
        Event<void(A...)> ev(event);
        enqueueFunction(
            queueIndex,
            [this, ev, values]() mutable {
                std::apply([&](auto&... a) { dispatch(ev, a...); }, values);
            },
            delay);
    }

    // Queues fn on the queue at queueIndex (see EventQueue::enqueue). Any thread.
    // Throws std::out_of_range for an index without a queue.
    void enqueueFunction(unsigned long queueIndex, std::function<void()> fn, float delay);

    // One pump of queue 0: advance(dt), then run every ready call.
    virtual void process(float dt);

    // Logs and throws the error of a dispatch that found its event busy (state 1:
    // recursive call, 2: storage dirty); other states return.
    void diagnostics(int state, const Identifier& eventName);

    const Identifier& name() const noexcept { return name_; }

    // The default processor "DefaultEventProcessor" with its queue "GlobalEvents".
    static EventProcessor& getDefault();

private:
    struct Storages;

    // Ends a dispatch, also when a listener threw: back to idle, and when a
    // listener left, drops its entry. Reads the storage only: a listener may
    // destroy the event object it came from.
    struct DispatchGuard {
        EventProcessor& processor;
        detail::EventStorage& storage;
        ~DispatchGuard() {
            if (storage.state == detail::EventStorage::DIRTY)
                processor.removeDeparted(storage);
            else
                storage.state = detail::EventStorage::IDLE;
        }
    };

    template <class... A>
    void dispatchTyped(const EventBase& event, bool lastOnly, detail::Pass<A>... args) {
        // The column of this processor is exact, so an event nobody listens to
        // here costs one comparison. The link count answers first wherever the
        // record alone cannot: without a column of our own, and when the event
        // is busy (its last listener may have left during the running dispatch).
        detail::EventStorage* s = event.record()->storages[slot_];
        if (!s && !(s = findStorage(event))) return;
        if (__builtin_expect(s->state != detail::EventStorage::IDLE, 0) && busy(event, s->state)) return;
        s->state = detail::EventStorage::DISPATCHING;
        DispatchGuard guard{*this, *s};
        // A storage between dispatches has at least one listener. The first one
        // is called through the storage's own copy of its entry, one load less
        // on the way to the usual single listener. Listeners connected during
        // the dispatch are appended behind n and wait for the next one; the
        // array is re-read as appending may move it. One that left meanwhile
        // has its idle call in its entry.
        using Call = detail::HandleBase::Call<A...>;
        const size_t n = s->count;
        size_t i = n - 1;
        if (!lastOnly || n == 1) {
            reinterpret_cast<Call>(s->first.call)(s->first.context, args...);
            i = 1;
        }
        for (; i < n; ++i) {
            const detail::ListenerEntry& e = s->listeners[i];
            reinterpret_cast<Call>(e.call)(e.context, args...);
        }
    }

    Ptr<Link> makeLink(const EventBase& event, const Ptr<detail::HandleBase>& prototype, bool connectNow,
                       EventListener* listener);
    Link::Status linkOperation(Link* link, Link::Status requested, const EventBase& event,
                               const detail::HandleBase& prototype);

    // The storage of event here when this processor has no slot of its own (a
    // map lookup); null otherwise, as the slot is then kept exact.
    detail::EventStorage* findStorage(const EventBase& event);
    // A dispatch that found its storage busy: true when it is to do nothing (no
    // listener anywhere any more); otherwise reports through diagnostics.
    bool busy(const EventBase& event, int state);
    // Brings the storage's count and its copy of the first entry up to date
    // after its listeners changed.
    static void refresh(detail::EventStorage& storage) noexcept;
    // Removes the storage of an event whose last listener left.
    void eraseStorage(detail::EventStorage& storage) noexcept;
    void removeDeparted(detail::EventStorage& storage) noexcept;

    // This processor's column in every event record (PROCESSOR_SLOTS: none of
    // its own, the shared column that stays empty). Fixed for its lifetime.
    unsigned slot_;
    Identifier name_;
    std::vector<Ptr<EventQueue>> queues_;  // fixed after construction
    std::unique_ptr<Storages> storages_;
};

// The event whose one listener on the default processor runs the function it is
// given: getDefault().enqueue(0, delay, RUN, fn) runs fn on the main thread.
using RunEvent = Event<void(std::function<void()>)>;
extern const RunEvent RUN;

// The frame's pump of the default processor, dt in seconds (the frame loop clamps
// it to 0..0.1).
void processEvents(float dt);

// The same pump with the step measured through the clock seam (lang/Clock.h):
// the seconds since the previous call, clamped to 0..0.1; 0 on the first call.
void processEvents();

}  // namespace event
}  // namespace lang
