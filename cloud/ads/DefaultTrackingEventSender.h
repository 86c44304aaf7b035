// Tracking pixels as plain GETs of the address with the ads' User-Agent line,
// sent through the ad manager's service base: the answer is ignored, a failure
// is logged, nothing is retried.
#pragma once

#include <ads/TrackingEventSender.h>

namespace qvs {

namespace core {
class AsyncServiceBase;
}

namespace ads {

class DefaultTrackingEventSender : public TrackingEventSender {
public:
    // service outlives the sender.
    explicit DefaultTrackingEventSender(core::AsyncServiceBase& service) : service_(service) {}
    void track3rdParty(const std::string& uri) override;

private:
    core::AsyncServiceBase& service_;
};

}  // namespace ads
}  // namespace qvs
