// The system location manager as a scripted source: it keeps the requested
// accuracy and distance filter, whether updates run, and the regions monitored for
// the application (process-wide, as the system keeps them beyond any one
// manager); tests deliver locations, failures and region entries and exits to
// its delegate. Location services are off on this platform. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <lang/Object.h>

namespace platform {

// Accuracy values the source is asked for, in metres.
constexpr double ACCURACY_BEST = -1.0;
constexpr double ACCURACY_HUNDRED_METERS = 100.0;
constexpr double ACCURACY_KILOMETER = 1000.0;
// The distance filter that reports every movement.
constexpr double DISTANCE_FILTER_NONE = -1.0;
// Error code of a denied location access.
constexpr int LOCATION_ERROR_DENIED = 1;
constexpr int LOCATION_ERROR_NETWORK = 2;

struct Location {
    double latitude = 0;
    double longitude = 0;
};

struct CircularRegion {
    std::string identifier;
    Location center;
    double radius = 0;  // metres
};

class LocationSourceDelegate {
public:
    virtual void didUpdateLocation(const Location& location) = 0;
    virtual void didFail(int code, const std::string& description) = 0;
    virtual void didStartMonitoring(const CircularRegion& region) = 0;
    virtual void didEnterRegion(const CircularRegion& region) = 0;
    virtual void didExitRegion(const CircularRegion& region) = 0;
    virtual void monitoringDidFail(const CircularRegion& region, const std::string& description) = 0;

protected:
    ~LocationSourceDelegate() = default;
};

class LocationSource : public lang::Object {
public:
    LocationSource();
    ~LocationSource() override;

    // Whether location services are enabled: false here unless a test enables them.
    static bool servicesEnabled();
    static void setServicesEnabled(bool enabled);

    double desiredAccuracy = ACCURACY_HUNDRED_METERS;
    double distanceFilter = DISTANCE_FILTER_NONE;
    // delegate: not owned; null detaches.
    LocationSourceDelegate* delegate = nullptr;

    void startUpdatingLocation() { updating_ = true; }
    void stopUpdatingLocation() { updating_ = false; }
    bool isUpdating() const { return updating_; }
    // The last location the system knows (shared by every source); none at first.
    static std::optional<Location> lastKnownLocation();
    static void setLastKnownLocation(const std::optional<Location>& location);

    void startMonitoring(const CircularRegion& region);
    void stopMonitoring(const std::string& identifier);
    // The application's monitored regions, in the order they were added (one per identifier).
    static const std::vector<CircularRegion>& monitoredRegions();
    static void clearMonitoredRegions();

    // --- what tests deliver to the delegate
    void deliverLocation(const Location& location);
    void deliverFailure(int code, const std::string& description);
    void deliverRegionEntry(const CircularRegion& region);
    void deliverRegionExit(const CircularRegion& region);
    void deliverMonitoringFailure(const CircularRegion& region, const std::string& description);

    // Every source alive, oldest first.
    static const std::vector<LocationSource*>& all();

private:
    bool updating_ = false;
};

}  // namespace platform
