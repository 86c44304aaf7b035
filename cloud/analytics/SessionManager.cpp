/*
 * Wires queue, dispatcher and listener together, and connects them to the engine's analytics
 * events between start and destruction.
 */
#include <analytics/SessionManager.h>

namespace qvs {
namespace analytics {

namespace {
const int32_t DISPATCH_INTERVAL = 60000;
const int64_t DISPATCH_LIMIT = 5000000;
}  // namespace

// The queue is declared first and so built first; the other two take a reference to it.
SessionManager::SessionManager(const std::shared_ptr<IdentitySessionBase>& identity)
    : queue_(new EventQueue(NOTIFY_THRESHOLD)),
      dispatcher_(new EventDispatcher(identity, *queue_, DISPATCH_INTERVAL, DISPATCH_LIMIT)),
      listener_(new AnalyticsLogListener(*queue_)),
      identity_(identity) {}

SessionManager::~SessionManager() {
    if (listening_) {
        lang::analytics::removeAnalyticsListener(listener_.get());
        listening_ = false;
    }
    listener_.reset();
    // Must precede the queue's deletion: the dispatcher's destructor calls removeListener on it.
    dispatcher_.reset();
    queue_.reset();
}

void SessionManager::start() {
    if (listening_) return;
    lang::analytics::addAnalyticsListener(listener_.get());
    listening_ = true;
}

}  // namespace analytics
}  // namespace qvs
