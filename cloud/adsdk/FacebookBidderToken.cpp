/*
 * Asks the network's settings afresh on each call and keeps no copy.
 */
#include <adsdk/FacebookBidderToken.h>

#include <adnetworks/FBAdSettings.h>

namespace qvs {
namespace ads {

std::string facebookBidderToken() { return platform::FBAdSettings::bidderToken(); }

}  // namespace ads
}  // namespace qvs
