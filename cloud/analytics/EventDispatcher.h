// The analytics queue's listener: a cloud service ("Analytics") that is woken
// every time the queue reaches its threshold. It is never set running here: its
// worker slot stays empty, its numbers and its network time are kept unread, and
// nothing takes records out of the queue, stores or sends them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include <analytics/EventQueue.h>
#include <analytics/EventQueueListener.h>
#include <core/AsyncServiceBase.h>
#include <core/IdentitySessionBase.h>
#include <core/NetworkTime.h>
#include <lang/Signal.h>
#include <lang/Thread.h>

namespace qvs {
namespace analytics {

class EventDispatcher : public EventQueueListener, public core::AsyncServiceBase {
public:
    // The log file a running dispatcher would keep; nothing opens it.
    static constexpr const char* LOG_FILE_NAME = "qvs_analog.pb";

    // Registers with queue, which is not owned and must outlive the dispatcher.
    EventDispatcher(const std::shared_ptr<IdentitySessionBase>& identity, EventQueue& queue, int32_t interval,
                    int64_t limit);
    // Unregisters from the queue before the service's queue and thread stop.
    ~EventDispatcher() override;

    // Pushing thread: reason 0 sets the wake signal; other reasons are ignored.
    void onQueueNotify(unsigned int reason) override;

    bool isWakeSignalled() const { return wakeSignal_.isSet(); }

private:
    std::recursive_mutex mutex_;
    lang::Signal wakeSignal_;
    lang::Signal stopSignal_;
    lang::Signal stoppedSignal_;
    std::shared_ptr<IdentitySessionBase> identity_;
    std::unique_ptr<lang::Thread> worker_;  // never started
    EventQueue& queue_;
    std::atomic<bool> threadAlive_{false};
    std::atomic<bool> running_{false};
    const int64_t limit_;       // kept, never read
    const int32_t interval_;    // kept twice, never read
    const int32_t intervalNow_;
    std::unique_ptr<NetworkTime> networkTime_;
};

}  // namespace analytics
}  // namespace qvs
