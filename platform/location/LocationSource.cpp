// The scripted location source.
#include <location/LocationSource.h>

#include <algorithm>

namespace platform {
namespace {

// Each source passes scripted events straight to its own delegate, while the enabled flag, last
// known location, monitored regions and list of live sources are shared by the whole process.
// Regions therefore outlast the source that added them. Deliveries are synchronous and are dropped
// when no delegate is set, though a delivered location is still remembered.
bool enabled = false;
std::optional<Location> lastKnown;

std::vector<CircularRegion>& regions() {
    static std::vector<CircularRegion> r;
    return r;
}

std::vector<LocationSource*>& live() {
    static std::vector<LocationSource*> v;
    return v;
}

}  // namespace

LocationSource::LocationSource() { live().push_back(this); }

// Takes the source out of the list, so all() never hands out a pointer to a destroyed one.
LocationSource::~LocationSource() {
    auto& v = live();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

bool LocationSource::servicesEnabled() { return enabled; }
void LocationSource::setServicesEnabled(bool e) { enabled = e; }

std::optional<Location> LocationSource::lastKnownLocation() { return lastKnown; }
void LocationSource::setLastKnownLocation(const std::optional<Location>& location) { lastKnown = location; }

// A region with a known identifier replaces the old one in its place, which keeps the list order
// and one entry per identifier. The delegate is told in both cases.
void LocationSource::startMonitoring(const CircularRegion& region) {
    auto& r = regions();
    auto it = std::find_if(r.begin(), r.end(),
                           [&](const CircularRegion& c) { return c.identifier == region.identifier; });
    if (it != r.end())
        *it = region;
    else
        r.push_back(region);
    if (delegate) delegate->didStartMonitoring(region);
}

// An unknown identifier changes nothing, and the delegate is not told.
void LocationSource::stopMonitoring(const std::string& identifier) {
    auto& r = regions();
    r.erase(std::remove_if(r.begin(), r.end(), [&](const CircularRegion& c) { return c.identifier == identifier; }),
            r.end());
}

const std::vector<CircularRegion>& LocationSource::monitoredRegions() { return regions(); }
void LocationSource::clearMonitoredRegions() { regions().clear(); }

void LocationSource::deliverLocation(const Location& location) {
    // Stored before the delegate is called, so a delegate that asks for lastKnownLocation()
    // already gets this one.
    lastKnown = location;
    if (delegate) delegate->didUpdateLocation(location);
}

void LocationSource::deliverFailure(int code, const std::string& description) {
    if (delegate) delegate->didFail(code, description);
}

void LocationSource::deliverRegionEntry(const CircularRegion& region) {
    if (delegate) delegate->didEnterRegion(region);
}

void LocationSource::deliverRegionExit(const CircularRegion& region) {
    if (delegate) delegate->didExitRegion(region);
}

void LocationSource::deliverMonitoringFailure(const CircularRegion& region, const std::string& description) {
    if (delegate) delegate->monitoringDidFail(region, description);
}

const std::vector<LocationSource*>& LocationSource::all() { return live(); }

}  // namespace platform
