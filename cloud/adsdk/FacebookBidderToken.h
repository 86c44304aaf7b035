// The Facebook network's bidder token, which the ads configuration sends as "fbt".
#pragma once

#include <string>

namespace qvs {
namespace ads {

// The token of the network's settings; "" when the network has none. (The ads
// core declares its own getFacebookBidderToken, which it cannot take from this
// module without depending on it; this is the answer that one stands for.)
std::string facebookBidderToken();

}  // namespace ads
}  // namespace qvs
