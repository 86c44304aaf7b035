// Copies each engine analytics event into an EventQueue, its parameters merged
// with those of a common record (the event's own value wins on a clash).
#pragma once

#include <mutex>

#include <analytics/EventQueue.h>
#include <lang/Analytics.h>

namespace qvs {
namespace analytics {

class AnalyticsLogListener : public lang::analytics::Listener {
public:
    // queue is not owned and must outlive the listener.
    explicit AnalyticsLogListener(EventQueue& queue);
    ~AnalyticsLogListener() override;

    // Any thread: pushes the event's timestamp and name with the merged parameters.
    void receive(const lang::analytics::Record& record);
    // Any thread: replaces the common record; only its parameters are used.
    void setCommonRecord(const lang::analytics::Record& record);

    void onAnalyticsEvent(const lang::analytics::Record& record) override { receive(record); }
    void storeAnalyticsEvent(const lang::analytics::Record& record) override { setCommonRecord(record); }

private:
    std::mutex commonMutex_;
    lang::analytics::Record common_;  // guarded by commonMutex_
    EventQueue& queue_;
};

}  // namespace analytics
}  // namespace qvs
