/*
 * Appends records under one mutex and calls listeners under another, with a counter deciding which
 * pushes notify.
 */
#include <analytics/EventQueue.h>

namespace qvs {
namespace analytics {

EventQueueListener::~EventQueueListener() = default;

EventQueue::EventQueue(unsigned int threshold) : threshold_(threshold == 0 ? 1 : threshold) {}

void EventQueue::push(const lang::analytics::Record& record) {
    bool notify = false;
    {
        std::lock_guard<std::recursive_mutex> g(eventsMutex_);
        if (events_.size() >= MAX_EVENTS) events_.pop_front();
        events_.push_back(record);
        // With threshold 30 the counter goes 0 to 29; the 30th push finds 29, resets it and
        // notifies. Dropping an old record does not touch the counter.
        if (counter_ + 1 == threshold_) {
            counter_ = 0;
            notify = true;
        } else {
            ++counter_;
        }
    }
    // The two mutexes are never held together: a listener may read the queue.
    if (!notify) return;
    // Held through the calls, so removeListener on another thread waits until a notification under
    // way has finished.
    std::lock_guard<std::recursive_mutex> g(listenersMutex_);
    for (EventQueueListener* l : listeners_) l->onQueueNotify(0);
}

void EventQueue::addListener(EventQueueListener* listener) {
    std::lock_guard<std::recursive_mutex> g(listenersMutex_);
    listeners_.insert(listener);
}

void EventQueue::removeListener(EventQueueListener* listener) {
    std::lock_guard<std::recursive_mutex> g(listenersMutex_);
    listeners_.erase(listener);
}

size_t EventQueue::size() const {
    std::lock_guard<std::recursive_mutex> g(eventsMutex_);
    return events_.size();
}

std::deque<lang::analytics::Record> EventQueue::snapshot() const {
    std::lock_guard<std::recursive_mutex> g(eventsMutex_);
    return events_;
}

}  // namespace analytics
}  // namespace qvs
