// How the ads service addresses the ad server, and where it asks for the bidder
// token of the other network that bids for its placements.
#pragma once

#include <string>

#include <core/ServiceRequest.h>

namespace qvs {
namespace ads {

// Service "ads", version "1.0", the path, not application-scoped.
ServiceRequest makeServiceRequest(const std::string& path);

// The Facebook network's bidder token, which the ads configuration sends as
// "fbt": the installed source's answer, "" while none is installed. Any thread.
std::string getFacebookBidderToken();

// The other-networks module installs its token source when its view kind is
// registered (this module cannot depend on it); null removes it. Any thread;
// the source itself must be callable from the "Ads" worker.
using BidderTokenSource = std::string (*)();
void setFacebookBidderTokenSource(BidderTokenSource source);

}  // namespace ads
}  // namespace qvs
