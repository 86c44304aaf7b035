// Pending calls of an event processor: functions to run on the pumping thread at
// the next pump (negative delay), or once their delay in seconds has been counted
// down by the pumps' steps. Any thread may enqueue; only the pumping thread runs.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include <lang/Identifier.h>
#include <lang/Object.h>

namespace lang {
namespace event {

class EventQueue : public Object {
public:
    // A null name leaves the identifier empty.
    explicit EventQueue(const char* name);
    // Pending calls are destroyed unrun.
    ~EventQueue() override;

    // delay >= 0: a timed call, counted down by advance(); delay < 0: runs at the
    // next pump before the timed calls that become due in it. Any thread.
    void enqueue(std::function<void()> fn, float delay);

    // First half of a pump: moves the immediate calls and the due timed calls
    // into the ready list and counts the others down by dt seconds.
    void advance(float dt);

    // Second half of a pump: runs ready calls (all for maxCount < 0, at most
    // maxCount otherwise) without holding the lock. Returns the number of calls
    // still ready plus those waiting for the next pump. A call that throws leaves
    // run() at once; the calls behind it run at the next pump.
    size_t run(int maxCount);

    const Identifier& name() const noexcept { return name_; }

private:
    struct Timed {
        float delay;  // seconds still to count down
        std::function<void()> fn;
    };

    void moveImmediateLocked();

    Identifier name_;
    // Touched only by the pumping thread. The cursor is a field so that a pump
    // started from inside a running call continues the same pass.
    size_t cursor_ = 0;
    std::vector<std::function<void()>> ready_;
    // Guarded by lock_. immediateCount_ mirrors immediate_.size() so the pump can
    // skip locking when nothing arrived.
    std::vector<Timed> timed_;
    std::vector<std::function<void()>> immediate_;
    std::atomic<size_t> immediateCount_{0};
    std::recursive_mutex lock_;
};

}  // namespace event
}  // namespace lang
