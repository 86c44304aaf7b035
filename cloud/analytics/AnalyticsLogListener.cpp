/*
 * Builds a merged copy of each incoming record under the mutex that guards the common record, then
 * hands that copy to the queue.
 */
#include <analytics/AnalyticsLogListener.h>

namespace qvs {
namespace analytics {

AnalyticsLogListener::AnalyticsLogListener(EventQueue& queue) : queue_(queue) {}

AnalyticsLogListener::~AnalyticsLogListener() = default;

void AnalyticsLogListener::receive(const lang::analytics::Record& record) {
    lang::analytics::Record merged;
    merged.timestamp = record.timestamp;
    merged.name = record.name;
    merged.params = record.params;
    {
        // Released before the push, which may call queue listeners; none of them runs with this
        // non-recursive mutex held.
        std::lock_guard<std::mutex> g(commonMutex_);
        // insert keeps a key already present: the event's value stays.
        merged.params.insert(common_.params.begin(), common_.params.end());
    }
    queue_.push(merged);
}

void AnalyticsLogListener::setCommonRecord(const lang::analytics::Record& record) {
    std::lock_guard<std::mutex> g(commonMutex_);
    common_ = record;
}

}  // namespace analytics
}  // namespace qvs
