/*
 * Wraps each posted function in a hook that looks up its owner in one shared, locked list when its
 * turn comes. Posting adds the owner and cancelling removes it, so a cancelled hook stays in the
 * event queue but does nothing.
 */
#include <core/CallbackGuard.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include <lang/EventProcessor.h>

namespace qvs {
namespace core {

namespace {

struct Guard {
    std::recursive_mutex mutex;
    std::vector<void*> owners;  // each registered owner once, in order of registration
};

// Never destroyed: hooks may still run from the event queue during exit.
Guard& guard() {
    static Guard* g = new Guard;
    return *g;
}

template <class F>
std::function<void()> installHook(void* owner, const F& fn) {
    return [owner, fn]() {
        bool registered;
        {
            Guard& g = guard();
            std::lock_guard<std::recursive_mutex> lock(g.mutex);
            registered = std::find(g.owners.begin(), g.owners.end(), owner) != g.owners.end();
        }
        // Called after the lock is released, so a slow fn does not hold up other threads that post
        // or cancel.
        if (registered) fn();
    };
}

}  // namespace

void postToMainThread(void* owner, const std::function<void()>& fn) { postToMainThreadDelayed(owner, fn, 0.0f); }

void postToMainThreadDelayed(void* owner, const std::function<void()>& fn, float delaySeconds) {
    Guard& g = guard();
    std::lock_guard<std::recursive_mutex> lock(g.mutex);
    // Two posts by one owner leave a single entry, and the hooks of both depend on it.
    if (std::find(g.owners.begin(), g.owners.end(), owner) == g.owners.end()) g.owners.push_back(owner);
    lang::event::EventProcessor::getDefault().enqueue(0, delaySeconds, lang::event::RUN, installHook(owner, fn));
}

void cancelPostedCallbacks(void* owner) {
    Guard& g = guard();
    std::lock_guard<std::recursive_mutex> lock(g.mutex);
    if (owner)
        g.owners.erase(std::remove(g.owners.begin(), g.owners.end(), owner), g.owners.end());
    else
        g.owners.clear();
}

}  // namespace core
}  // namespace qvs
