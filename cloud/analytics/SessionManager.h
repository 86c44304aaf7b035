// Owner of the analytics pipeline for one identity session: the queue (woken
// every 30 events), its idle dispatcher and the listener that feeds it from the
// engine's analytics events once start has been called. Main thread.
#pragma once

#include <memory>

#include <analytics/AnalyticsLogListener.h>
#include <analytics/EventDispatcher.h>
#include <analytics/EventQueue.h>
#include <core/IdentitySessionBase.h>

namespace qvs {
namespace analytics {

class SessionManager {
public:
    static constexpr unsigned int NOTIFY_THRESHOLD = 30;

    explicit SessionManager(const std::shared_ptr<IdentitySessionBase>& identity);
    // Unregisters the listener when started, then deletes listener, dispatcher
    // and queue in that order.
    virtual ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // Registers the listener with the engine's analytics dispatch; later calls do nothing.
    void start();

    const EventQueue& queue() const { return *queue_; }

private:
    std::unique_ptr<EventQueue> queue_;
    std::unique_ptr<EventDispatcher> dispatcher_;
    std::unique_ptr<AnalyticsLogListener> listener_;
    std::shared_ptr<IdentitySessionBase> identity_;
    bool listening_ = false;
};

}  // namespace analytics
}  // namespace qvs
