/*
 * Builds requests to the ads service and keeps the bidder token source in one atomic pointer.
 */
#include <ads/AdsRequest.h>

#include <atomic>

namespace qvs {
namespace ads {

namespace {

std::atomic<BidderTokenSource>& tokenSource() {
    static std::atomic<BidderTokenSource> source{nullptr};
    return source;
}

}  // namespace

ServiceRequest makeServiceRequest(const std::string& path) { return ServiceRequest("ads", "1.0", path, false); }

std::string getFacebookBidderToken() {
    // Loaded once, so removing the source between the test and the call cannot lead to a null
    // call.
    const BidderTokenSource source = tokenSource().load();
    return source ? source() : std::string();
}

void setFacebookBidderTokenSource(BidderTokenSource source) { tokenSource().store(source); }

}  // namespace ads
}  // namespace qvs
