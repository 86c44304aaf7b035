// The process-wide listener sets of the log and analytics dispatch: threads add
// and remove listeners while others are calling them.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <vector>

namespace lang {
namespace detail {

// One recursive mutex guards the set. Listeners are called without it, so that a
// listener may take its own locks, report again, or add and remove listeners
// from its callback without an order between its locks and this one. remove()
// waits until no other thread is inside the removed listener, so the listener
// may be destroyed once it returns. A set is made once and never destroyed
// (threads that outlive static destruction may still report).
template <class L>
class ListenerSet {
public:
    // Without the lock, so it may be stale: a quick "nobody listens" before any
    // work; callEach looks at the set itself under the lock.
    bool isEmpty() const { return size_.load(std::memory_order_acquire) == 0; }

    std::recursive_mutex& mutex() { return mutex_; }

    // True when the set was empty before the listener was added.
    bool add(L* listener) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        const bool wasEmpty = listeners_.empty();
        if (listeners_.insert(listener).second) size_.store(listeners_.size(), std::memory_order_release);
        return wasEmpty;
    }

    // True when the set is empty after the removal. Must not be called with the
    // mutex held: it waits for other threads' calls into the listener to end
    // (a call on this thread, from inside the listener, is not waited for).
    bool remove(L* listener) {
        std::unique_lock<std::recursive_mutex> lock(mutex_);
        if (listeners_.erase(listener) != 0) size_.store(listeners_.size(), std::memory_order_release);
        const std::vector<L*>& mine = insideOnThisThread();
        const size_t ownCalls = static_cast<size_t>(std::count(mine.begin(), mine.end(), listener));
        left_.wait(lock, [&] { return calling_.count(listener) <= ownCalls; });
        return listeners_.empty();
    }

    // Calls call(listener) for the listeners registered now, in address order. One
    // removed by an earlier call (or by another thread) before its turn is
    // skipped; one added meanwhile is called from the next dispatch on.
    template <class Call>
    void callEach(Call call) {
        std::vector<L*> round;
        {
            std::lock_guard<std::recursive_mutex> guard(mutex_);
            round.assign(listeners_.begin(), listeners_.end());
        }
        for (L* listener : round) {
            {
                std::lock_guard<std::recursive_mutex> guard(mutex_);
                if (listeners_.count(listener) == 0) continue;
                calling_.insert(listener);
            }
            Inside inside(*this, listener);
            call(listener);
        }
    }

private:
    // Marks a call in progress for remove(); ends it also when the call throws.
    class Inside {
    public:
        Inside(ListenerSet& set, L* listener) : set_(set), listener_(listener) {
            insideOnThisThread().push_back(listener);
        }
        ~Inside() {
            insideOnThisThread().pop_back();
            {
                std::lock_guard<std::recursive_mutex> guard(set_.mutex_);
                set_.calling_.erase(set_.calling_.find(listener_));
            }
            set_.left_.notify_all();
        }
        Inside(const Inside&) = delete;
        Inside& operator=(const Inside&) = delete;

    private:
        ListenerSet& set_;
        L* listener_;
    };

    // The listeners this thread is inside, innermost last.
    static std::vector<L*>& insideOnThisThread() {
        thread_local std::vector<L*> inside;
        return inside;
    }

    std::recursive_mutex mutex_;
    std::condition_variable_any left_;  // a call into a listener ended
    std::set<L*> listeners_;            // guarded by mutex_
    std::multiset<L*> calling_;         // guarded by mutex_: one entry per call in progress
    std::atomic<size_t> size_{0};
};

}  // namespace detail
}  // namespace lang
