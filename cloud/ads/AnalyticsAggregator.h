// The ads SDK metrics: per provider and ad type, how many ads were requested,
// became ready, failed and were shown, the request-to-ready and request-to-failure
// times and the distinct errors; flush sends one "ads_sdk_metrics" analytics event
// per provider and type with the totals since the aggregator was made.
// Main thread only; no lock.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

namespace qvs {
namespace ads {

class AnalyticsAggregator {
public:
    struct Record {
        int64_t configReceivedAt = 0;  // seconds since 1970; 0 until received
        int64_t firstRequestAt = 0;    // ms since boot; 0 until then
        int64_t firstReadyAt = 0;      // ms since boot
        int64_t minReady = 0, maxReady = 0, avgReady = 0;     // ms
        int64_t minFailed = 0, maxFailed = 0, avgFailed = 0;  // ms
        uint16_t requests = 0, ready = 0, errors = 0, impressions = 0;  // wrap after 65535
        std::set<std::string> errorTypes;  // "<code>[<message>]"
    };

    AnalyticsAggregator();

    void onConfigReceived(const std::string& provider, const std::string& adType);
    void onRequest(const std::string& provider, const std::string& adType);
    void onReady(const std::string& provider, long long durationMs, const std::string& adType);
    void onError(const std::string& provider, long long durationMs, int code, const std::string& message,
                 const std::string& adType);
    void onImpression(const std::string& provider, const std::string& adType);
    void flush();

    // The event's parameters for one record.
    static std::map<std::string, std::string> parameters(const Record& record, const std::string& provider,
                                                         const std::string& adType);

private:
    Record& record(const std::string& provider, const std::string& adType);

    std::unordered_map<std::string, std::unordered_map<std::string, Record>> providers_;
};

}  // namespace ads
}  // namespace qvs
