// A one-shot or repeating timer on the default event processor's timed entries,
// so it fires during lang::event::processEvents on the main thread and tests
// step it with a manual clock. Invalidating is final; an entry already queued
// then does nothing when due.
#pragma once

#include <functional>
#include <memory>

namespace platform {

class ScheduledTimer {
public:
    // fn runs on the pumping thread every seconds (once unless repeats).
    static std::shared_ptr<ScheduledTimer> schedule(float seconds, bool repeats, std::function<void()> fn);

    void invalidate() { valid_ = false; }
    bool isValid() const { return valid_; }
    float interval() const { return interval_; }

    ScheduledTimer(float seconds, bool repeats, std::function<void()> fn)
        : interval_(seconds), repeats_(repeats), fn_(std::move(fn)) {}

private:
    static void arm(const std::shared_ptr<ScheduledTimer>& timer);

    float interval_;
    bool repeats_;
    bool valid_ = true;
    std::function<void()> fn_;
};

// Cancels a held timer and drops it.
inline void cancelTimer(std::shared_ptr<ScheduledTimer>& timer) {
    if (timer) timer->invalidate();
    timer.reset();
}

}  // namespace platform
