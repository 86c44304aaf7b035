// Receiver of location updates, failures and region entries and exits.
#pragma once

#include <pf/Region.h>

namespace pf {

class LocationListener {
public:
    virtual ~LocationListener() = default;
    // Location access was denied; updates have stopped.
    virtual void onLocationFailed() = 0;
    virtual void onLocationUpdated(const GeoCoordinate& coordinate) = 0;
    virtual void onRegionEntered(const Region& region) = 0;
    virtual void onRegionExited(const Region& region) = 0;
};

}  // namespace pf
