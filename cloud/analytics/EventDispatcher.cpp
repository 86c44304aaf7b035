/*
 * Ties a set of signals to an event queue for as long as the object lives, turning the queue's
 * threshold notifications into a wake signal.
 */
#include <analytics/EventDispatcher.h>

namespace qvs {
namespace analytics {

EventDispatcher::EventDispatcher(const std::shared_ptr<IdentitySessionBase>& identity, EventQueue& queue,
                                 int32_t interval, int64_t limit)
    : AsyncServiceBase("Analytics"),
      identity_(identity),
      queue_(queue),
      limit_(limit),
      interval_(interval),
      intervalNow_(interval),
      networkTime_(new NetworkTime(identity)) {
    wakeSignal_.reset();
    stopSignal_.reset();
    stoppedSignal_.reset();
    // Last, because another thread's push may call onQueueNotify as soon as this returns.
    queue_.addListener(this);
}

EventDispatcher::~EventDispatcher() {
    unlinkRun();
    queue_.removeListener(this);
    stopThread();
}

void EventDispatcher::onQueueNotify(unsigned int reason) {
    if (reason == 0) wakeSignal_.set();
}

}  // namespace analytics
}  // namespace qvs
