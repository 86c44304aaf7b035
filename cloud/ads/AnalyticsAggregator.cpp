/*
 * Gathers ad counts and timings in one Record per provider and ad type, which record() makes on
 * first use. The on... methods update that record, and flush turns each one into text parameters,
 * sends them as an analytics event and logs them as JSON. Flushing resets nothing, so a later
 * event repeats the earlier totals with the new ones added.
 */
#include <ads/AnalyticsAggregator.h>

#include <cstdio>

#include <core/Log.h>
#include <lang/Analytics.h>
#include <lang/Clock.h>
#include <util/JSON.h>

namespace qvs {
namespace ads {

namespace {

const char* TAG = "Ads/AnalyticsAggregator";

// The running minimum, maximum and truncating average once the counter is n.
void accumulate(int64_t d, unsigned n, int64_t& min, int64_t& max, int64_t& avg) {
    // A minimum of 0 means that none is set yet, so the next duration replaces it.
    min = min == 0 ? d : std::min(min, d);
    max = std::max(max, d);
    // Also starts the average afresh when the 16-bit counter has wrapped to 0, which would
    // otherwise be a division by zero.
    if (avg == 0 || n == 0) {
        avg = d;
    } else {
        const int64_t count = static_cast<int64_t>(n);
        // With avg 100, d 200 and count 2 this gives 100 - 50 + 100 = 150. Each division drops its
        // remainder, so the result can stray a little from the true mean.
        avg = avg - avg / count + d / count;
    }
}

std::string seconds(int64_t ms) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(ms) * 0.001);
    return text;
}

}  // namespace

AnalyticsAggregator::AnalyticsAggregator() { providers_.max_load_factor(1.0f); }

// Creates whatever is missing, so any report, even an error alone, is enough for the pair to
// appear in the next flush.
AnalyticsAggregator::Record& AnalyticsAggregator::record(const std::string& provider, const std::string& adType) {
    auto& types = providers_[provider];
    types.max_load_factor(1.0f);
    return types[adType];
}

void AnalyticsAggregator::onConfigReceived(const std::string& provider, const std::string& adType) {
    Record& r = record(provider, adType);
    // Only the first arrival is kept. This is wall time, while the request and ready times count
    // from boot, so the two cannot be subtracted.
    if (r.configReceivedAt == 0) r.configReceivedAt = static_cast<int64_t>(lang::clock::wallSeconds());
    qvs::log(TAG, __FILE__, __func__, __LINE__, "Automation { \"event\": \"sdkConfig\", \"provider\": \"%s\" }",
             provider.c_str());
}

void AnalyticsAggregator::onRequest(const std::string& provider, const std::string& adType) {
    Record& r = record(provider, adType);
    if (r.firstRequestAt == 0) r.firstRequestAt = lang::currentTimeMillis();
    ++r.requests;
}

void AnalyticsAggregator::onReady(const std::string& provider, long long durationMs, const std::string& adType) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "%s READY: duration = %lld", provider.c_str(), durationMs);
    Record& r = record(provider, adType);
    // Counted before accumulate, which expects a count that includes the new duration; onError
    // does the same.
    ++r.ready;
    if (r.firstReadyAt == 0) r.firstReadyAt = lang::currentTimeMillis();
    accumulate(durationMs, r.ready, r.minReady, r.maxReady, r.avgReady);
}

void AnalyticsAggregator::onError(const std::string& provider, long long durationMs, int code,
                                  const std::string& message, const std::string& adType) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "%s FAILED: duration = %lld", provider.c_str(), durationMs);
    Record& r = record(provider, adType);
    ++r.errors;
    accumulate(durationMs, r.errors, r.minFailed, r.maxFailed, r.avgFailed);
    // The set keeps one entry per distinct code and message, however often the error repeats.
    r.errorTypes.insert(std::to_string(code) + "[" + message + "]");
}

void AnalyticsAggregator::onImpression(const std::string& provider, const std::string& adType) {
    ++record(provider, adType).impressions;
}

std::map<std::string, std::string> AnalyticsAggregator::parameters(const Record& r, const std::string& provider,
                                                                   const std::string& adType) {
    std::map<std::string, std::string> p;
    p["nw_config_received_ts"] = std::to_string(r.configReceivedAt);
    p["tot_ads_req"] = std::to_string(r.requests);
    p["tot_ads_ready"] = std::to_string(r.ready);
    p["tot_ads_errors"] = std::to_string(r.errors);
    p["tot_ads_impr"] = std::to_string(r.impressions);
    std::string types;
    // The comma goes in front of every entry but the first: "1[a]" and "2[b]" become "1[a],2[b]".
    for (const std::string& t : r.errorTypes) types += (types.empty() ? "" : ",") + t;
    p["ads_error_types"] = types;
    // Left out until an ad has been ready. The times below are always sent, as "0.0" while nothing
    // was measured.
    if (r.firstReadyAt != 0) p["sdk_init_to_first_ready_time"] = seconds(r.firstReadyAt - r.firstRequestAt);
    p["min_ads_req_to_ready_time"] = seconds(r.minReady);
    p["max_ads_req_to_ready_time"] = seconds(r.maxReady);
    p["avg_ads_req_to_ready_time"] = seconds(r.avgReady);
    p["min_ads_req_to_failed_time"] = seconds(r.minFailed);
    p["max_ads_req_to_failed_time"] = seconds(r.maxFailed);
    p["avg_ads_req_to_failed_time"] = seconds(r.avgFailed);
    p["ad_type"] = adType;
    // "house" and "direct" are their own category; every other provider counts as "network".
    p["ad_cat"] = provider == "house" || provider == "direct" ? provider : "network";
    p["nw_name"] = provider;
    return p;
}

void AnalyticsAggregator::flush() {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "Flushing SDK metrics");
    for (const auto& provider : providers_) {
        for (const auto& type : provider.second) {
            const std::map<std::string, std::string> p = parameters(type.second, provider.first, type.first);
            lang::analytics::analyticsEvent("ads_sdk_metrics", p);
            const std::string text = util::JSON(p).toString(true);
            qvs::log(TAG, __FILE__, __func__, __LINE__, "\n%s", text.c_str());
        }
    }
}

}  // namespace ads
}  // namespace qvs
