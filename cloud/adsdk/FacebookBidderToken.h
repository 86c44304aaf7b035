// The Facebook network's bidder token, which the ads configuration sends as
// "fbt": this module's answer to the ads core's getFacebookBidderToken.
#pragma once

#include <string>

namespace qvs {
namespace ads {

// The token of the network's settings; "" when the network has none. The ads
// core asks it through the source that AdsSdkView::registerMaker installs
// (ads/AdsRequest.h), on its "Ads" worker: the settings' token is set before
// the ads service starts and not changed while it runs.
std::string facebookBidderToken();

}  // namespace ads
}  // namespace qvs
