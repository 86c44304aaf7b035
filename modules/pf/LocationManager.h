// The wrapper around the system's location manager: the last known coordinate,
// location updates and failures, and up to 20 monitored circular regions, all
// reported to the listeners of its parent pf::LocationImpl. Main thread only.
#pragma once

#include <string>
#include <vector>

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <location/LocationSource.h>
#include <pf/LocationListener.h>
#include <pf/Region.h>

namespace pf {

// The parent of a LocationManager: its listeners, called in vector order.
struct LocationImpl {
    std::vector<LocationListener*> listeners;  // not owned
};

class LocationManager : public lang::Object, public platform::LocationSourceDelegate {
public:
    // Accuracy levels of setAccuracy.
    enum Accuracy { ACCURACY_KILOMETER = 0, ACCURACY_HUNDRED_METERS = 1, ACCURACY_BEST = 2 };

    // The coordinate meaning "none known".
    static constexpr double NO_COORDINATE = 1000.0;

    // Hundred-metre accuracy, distance filter 100 m, no parent.
    LocationManager();
    // parent: not owned, may be null.
    LocationManager(float distanceFilter, int accuracyLevel, LocationImpl* parent);
    ~LocationManager() override;

    static bool isSupported();
    static bool isGpsAvailable() { return true; }
    static int maxNumOfMonitoredRegions() { return 20; }
    static platform::CircularRegion toCLCircularRegion(const Region& region);
    static Region toRegion(const platform::CircularRegion& region);
    // The identifier's leading decimal number (saturated to 64 bits); 0, logged,
    // for a text that does not start with one.
    static int64_t parseRegionId(const std::string& identifier);

    void startUpdating();
    void stopUpdating();
    // Metres; below 1 means no filter.
    void setDistanceFilter(float metres);
    void setAccuracy(int level);
    void setParent(LocationImpl* parent) { m_parent = parent; }
    int getStatus() const { return m_status; }
    const GeoCoordinate* currentLocation() const { return &m_coordinate; }

    // Starts monitoring each region, in order (the limit of 20 is the caller's).
    void startMonitoringForRegions(const std::vector<Region>& regions);
    // Also regions other managers registered: they all belong to the application.
    void stopMonitoringAllRegions();
    int numOfMonitoredRegions() const;

    platform::LocationSource* source() const { return m_locManager.get(); }

    // platform::LocationSourceDelegate
    void didUpdateLocation(const platform::Location& location) override;
    void didFail(int code, const std::string& description) override;
    void didStartMonitoring(const platform::CircularRegion&) override {}
    void didEnterRegion(const platform::CircularRegion& region) override;
    void didExitRegion(const platform::CircularRegion& region) override;
    void monitoringDidFail(const platform::CircularRegion& region, const std::string& description) override;

private:
    void init();

    lang::Ptr<platform::LocationSource> m_locManager;
    int m_status = 0;
    GeoCoordinate m_coordinate{NO_COORDINATE, NO_COORDINATE};
    LocationImpl* m_parent = nullptr;
};

}  // namespace pf
