#include <ads/AdsRequest.h>

namespace qvs {
namespace ads {

ServiceRequest makeServiceRequest(const std::string& path) { return ServiceRequest("ads", "1.0", path, false); }

std::string getFacebookBidderToken() { return ""; }

}  // namespace ads
}  // namespace qvs
