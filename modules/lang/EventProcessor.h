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
        Ptr<detail::HandleBase> prototype(new detail::Handle<Sig>(std::function<Sig>(callable)));
        return makeLink(event, prototype, connectNow, listener);
    }

    // Calls the event's listeners here now, in order of connection. Throws
    // lang::Exception when the event is already being dispatched here; a
    // listener's exception propagates after the bookkeeping.
    template <class... A>
    void dispatch(const Event<void(A...)>& event, detail::Param<A>... args) {
        if (event.linkCount() == 0) return;
        dispatchTyped<A...>(event, false, args...);
    }

    // As dispatch, but only the most recently connected listener is called.
    template <class... A>
    void dispatchLast(const Event<void(A...)>& event, detail::Param<A>... args) {
        if (event.linkCount() == 0) return;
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
    // listener left, drops its handle.
    struct DispatchGuard {
        EventProcessor& processor;
        uint32_t id;  // a copy: a listener may destroy the event object it came from
        detail::EventStorage& storage;
        ~DispatchGuard() {
            if (storage.state == detail::EventStorage::DIRTY)
                processor.removeDeparted(id, storage);
            else
                storage.state = detail::EventStorage::IDLE;
        }
    };

    template <class... A>
    void dispatchTyped(const EventBase& event, bool lastOnly, detail::Param<A>... args) {
        detail::EventStorage* s = beginDispatch(event);
        if (!s) return;
        DispatchGuard guard{*this, event.id(), *s};
        const size_t n = s->handles.size();
        // Listeners connected during the dispatch are appended behind n and wait
        // for the next one; the array is re-read as appending may move it.
        for (size_t i = (lastOnly && n > 0) ? n - 1 : 0; i < n; ++i) {
            auto& h = static_cast<detail::Handle<void(A...)>&>(*s->handles[i]);
            if (h.link) h.fn(args...);
        }
    }

    Ptr<Link> makeLink(const EventBase& event, const Ptr<detail::HandleBase>& prototype, bool connectNow,
                       EventListener* listener);
    Link::Status linkOperation(Link* link, Link::Status requested, const EventBase& event,
                               const detail::HandleBase& prototype);

    // The storage to dispatch, marked busy; null when nobody listens here.
    // Throws (through diagnostics) when the event is already busy.
    detail::EventStorage* beginDispatch(const EventBase& event) {
        const uint32_t id = event.id();
        const CacheSlot& slot = cache_[id % CACHE_SLOTS];
        detail::EventStorage* s = slot.id == id ? slot.storage : nullptr;
        if (!s && !(s = findStorage(id))) return nullptr;
        if (s->state != detail::EventStorage::IDLE) diagnostics(s->state, event.name());
        s->state = detail::EventStorage::DISPATCHING;
        return s;
    }
    // The map lookup behind the cache; remembers what it finds.
    detail::EventStorage* findStorage(uint32_t id);
    // Drops the cache entry of id; called before its storage is erased.
    void forgetStorage(uint32_t id) noexcept {
        CacheSlot& slot = cache_[id % CACHE_SLOTS];
        if (slot.id == id) slot.storage = nullptr;
    }
    void removeDeparted(uint32_t id, detail::EventStorage& storage) noexcept;

    // Storages found recently, by event id modulo CACHE_SLOTS, so that a dispatch
    // skips the map lookup. Storages sit in map nodes that never move, so an entry
    // stays valid until its storage is erased, which clears it (forgetStorage).
    // Pumping thread only, like the storages.
    static constexpr uint32_t CACHE_SLOTS = 8;
    struct CacheSlot {
        uint32_t id = 0;
        detail::EventStorage* storage = nullptr;  // null: not cached
    };
    CacheSlot cache_[CACHE_SLOTS];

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
