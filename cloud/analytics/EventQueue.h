// The bounded in-memory queue of analytics records: the newest MAX_EVENTS kept,
// oldest first, and its listeners told after every threshold-th push since the
// queue was made. Any thread may push.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <set>

#include <analytics/EventQueueListener.h>
#include <lang/Analytics.h>

namespace qvs {
namespace analytics {

class EventQueue {
public:
    static constexpr size_t MAX_EVENTS = 1000;

    // threshold: pushes between notifications; at least 1 (0 counts as 1).
    explicit EventQueue(unsigned int threshold);
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Keeps a copy, dropping the oldest record when MAX_EVENTS are held; then,
    // when the threshold is reached, calls onQueueNotify(0) on every listener in
    // address order with no queue lock other than the listeners' held.
    void push(const lang::analytics::Record& record);

    // Listeners are not owned; one removed here is never called after this returns.
    void addListener(EventQueueListener* listener);
    void removeListener(EventQueueListener* listener);

    size_t size() const;
    // A copy of the held records, oldest first.
    std::deque<lang::analytics::Record> snapshot() const;

private:
    mutable std::recursive_mutex listenersMutex_;
    mutable std::recursive_mutex eventsMutex_;
    std::set<EventQueueListener*> listeners_;       // guarded by listenersMutex_
    std::deque<lang::analytics::Record> events_;    // guarded by eventsMutex_
    const unsigned int threshold_;
    unsigned int counter_ = 0;                      // guarded by eventsMutex_; 0..threshold_-1
};

}  // namespace analytics
}  // namespace qvs
