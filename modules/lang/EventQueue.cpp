// lang::event::EventQueue: timed, immediate and ready lists; the lock is never
// held while a call runs.
#include <lang/EventQueue.h>

namespace lang {
namespace event {

EventQueue::EventQueue(const char* name) : name_(name) {}

EventQueue::~EventQueue() = default;

void EventQueue::enqueue(std::function<void()> fn, float delay) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (delay >= 0.0f) {
        timed_.push_back(Timed{delay, std::move(fn)});
    } else {
        immediate_.push_back(std::move(fn));
        immediateCount_.store(immediate_.size(), std::memory_order_release);
    }
}

void EventQueue::moveImmediateLocked() {
    for (auto& fn : immediate_) ready_.push_back(std::move(fn));
    immediate_.clear();
    immediateCount_.store(0, std::memory_order_release);
}

void EventQueue::advance(float dt) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    moveImmediateLocked();
    size_t kept = 0;
    for (size_t i = 0; i < timed_.size(); ++i) {
        Timed& t = timed_[i];
        if (t.delay > 0.0f) {
            t.delay -= dt;
            if (kept != i) timed_[kept] = std::move(t);
            ++kept;
        } else {
            ready_.push_back(std::move(t.fn));
        }
    }
    timed_.resize(kept);
}

size_t EventQueue::run(int maxCount) {
    if (immediateCount_.load(std::memory_order_acquire) != 0) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        moveImmediateLocked();
    }
    int count = 0;
    while (cursor_ < ready_.size() && (maxCount < 0 || count < maxCount)) {
        // Moved out before the call: a pump from inside the call may append to
        // ready_ (moving its storage) or clear it.
        std::function<void()> fn = std::move(ready_[cursor_]);
        ++cursor_;
        ++count;
        fn();
    }
    if (cursor_ >= ready_.size()) {
        ready_.clear();
        cursor_ = 0;
    }
    return ready_.size() - cursor_ + immediateCount_.load(std::memory_order_acquire);
}

}  // namespace event
}  // namespace lang
