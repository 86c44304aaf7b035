// The process-wide listener sets of the log and analytics dispatch: threads add
// and remove listeners while others are calling them.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <set>

namespace lang {
namespace detail {

// One recursive mutex guards the set and is held while the listeners are called:
// a listener may report again, or add or remove listeners, from its own callback,
// and once remove() has returned no thread is still inside the removed listener.
// A set is made once and never destroyed (threads that outlive static
// destruction may still report).
template <class L>
class ListenerSet {
public:
    // Without the lock, so it may be stale: a quick "nobody listens" before any
    // work; callEach checks again under the lock.
    bool isEmpty() const { return size_.load(std::memory_order_acquire) == 0; }

    std::recursive_mutex& mutex() { return mutex_; }

    // True when the set was empty before (add) or is empty after (remove) a change.
    bool add(L* listener) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        const bool wasEmpty = listeners_.empty();
        if (listeners_.insert(listener).second) size_.store(listeners_.size(), std::memory_order_release);
        return wasEmpty;
    }
    bool remove(L* listener) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        if (listeners_.erase(listener) != 0) size_.store(listeners_.size(), std::memory_order_release);
        return listeners_.empty();
    }

    // Calls call(listener) in address order with the lock held. The walk steps to
    // the next address after each call, so a listener removed by an earlier call
    // is skipped and the set may change under it.
    template <class Call>
    void callEach(Call call) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        for (auto it = listeners_.begin(); it != listeners_.end();) {
            L* const current = *it;
            call(current);
            it = listeners_.upper_bound(current);
        }
    }

private:
    std::recursive_mutex mutex_;
    std::set<L*> listeners_;
    std::atomic<size_t> size_{0};
};

}  // namespace detail
}  // namespace lang
