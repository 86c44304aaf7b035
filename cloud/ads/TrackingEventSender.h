// The interface through which the ad manager fires another party's tracking
// pixel address.
#pragma once

#include <string>

namespace qvs {
namespace ads {

class TrackingEventSender {
public:
    virtual ~TrackingEventSender() = default;
    // Fire and forget; returns at once. Main thread.
    virtual void track3rdParty(const std::string& uri) = 0;
};

}  // namespace ads
}  // namespace qvs
