// Timers as timed entries of the default event processor.
#include <movieplayer/ScheduledTimer.h>

#include <lang/EventProcessor.h>

namespace platform {

std::shared_ptr<ScheduledTimer> ScheduledTimer::schedule(float seconds, bool repeats, std::function<void()> fn) {
    auto timer = std::make_shared<ScheduledTimer>(seconds, repeats, std::move(fn));
    arm(timer);
    return timer;
}

void ScheduledTimer::arm(const std::shared_ptr<ScheduledTimer>& timer) {
    // The entry holds the timer until it is due, so a timer nobody keeps still fires.
    std::shared_ptr<ScheduledTimer> held = timer;
    lang::event::EventProcessor::getDefault().enqueueFunction(
        0,
        [held]() {
            std::shared_ptr<ScheduledTimer> t = held;
            if (!t->valid_) return;
            if (t->repeats_)
                arm(t);
            else
                t->valid_ = false;
            // A copy: the call may invalidate and drop the timer.
            std::function<void()> fn = t->fn_;
            fn();
        },
        timer->interval_ < 0 ? 0.0f : timer->interval_);
}

}  // namespace platform
