// How the ads service addresses the ad server, and the one bidder token that
// another network's SDK would supply.
#pragma once

#include <string>

#include <core/ServiceRequest.h>

namespace qvs {
namespace ads {

// Service "ads", version "1.0", the path, not application-scoped.
ServiceRequest makeServiceRequest(const std::string& path);

// The other network's bidder token; "" while no such SDK is connected.
std::string getFacebookBidderToken();

}  // namespace ads
}  // namespace qvs
