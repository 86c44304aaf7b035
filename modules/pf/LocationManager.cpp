// Location updates and region monitoring over the platform's location source.
#include <pf/LocationManager.h>

#include <cerrno>
#include <cinttypes>
#include <cstdlib>

#include <lang/Log.h>
#include <lang/Strings.h>

namespace pf {
namespace {

// Wraps one platform location source and turns its callbacks into calls on the parent's listeners.
// The source reports through the delegate pointer that init() sets: a fix is stored in
// m_coordinate and passed on, a denial ends the updates, and region events are converted to Region
// first. With a null parent the coordinate and status are still kept, but nobody is told.
// Monitored regions are read from a static query, so that set is shared with other managers,
// whereas coordinate and status belong to this object.
const char* const TAG = "LocationManager";

}  // namespace

LocationManager::LocationManager() {
    // init() creates the source that the next lines write to, so it has to come first.
    init();
    m_locManager->desiredAccuracy = platform::ACCURACY_HUNDRED_METERS;
    m_locManager->distanceFilter = 100.0;
}

LocationManager::LocationManager(float distanceFilter, int accuracyLevel, LocationImpl* parent) {
    init();
    setAccuracy(accuracyLevel);
    setDistanceFilter(distanceFilter);
    // Until this assignment, and again after setParent(nullptr), events are dropped instead of
    // being queued for a later parent.
    m_parent = parent;
}

void LocationManager::init() {
    m_locManager = new platform::LocationSource();
    m_locManager->delegate = this;
    // Gives currentLocation() a usable value before the first update. With no earlier fix the
    // coordinate stays at NO_COORDINATE, and the status is 0 in both cases.
    if (const auto last = platform::LocationSource::lastKnownLocation())
        m_coordinate = GeoCoordinate{last->latitude, last->longitude};
}

// The source may have other holders and outlive this object, so it must not keep a pointer to it.
LocationManager::~LocationManager() { m_locManager->delegate = nullptr; }

bool LocationManager::isSupported() { return platform::LocationSource::servicesEnabled(); }

platform::CircularRegion LocationManager::toCLCircularRegion(const Region& region) {
    platform::CircularRegion r;
    // The id travels as decimal text, the form parseRegionId() reads back, so -5 becomes "-5" and
    // returns as -5.
    r.identifier = lang::format("%" PRId64, region.id);
    r.center = platform::Location{region.center.latitude, region.center.longitude};
    r.radius = static_cast<double>(region.radius);
    return r;
}

Region LocationManager::toRegion(const platform::CircularRegion& region) {
    Region r;
    r.id = parseRegionId(region.identifier);
    r.center = GeoCoordinate{region.center.latitude, region.center.longitude};
    // Truncation toward zero, kept inside the 32-bit range.
    const double radius = region.radius;
    // Casting a double outside the int32_t range is undefined, so the limits are tested first:
    // 150.9 gives 150 and 3e9 gives INT32_MAX. NaN fails both limits and is not equal to itself,
    // which leads to 0.
    r.radius = radius >= 2147483647.0 ? INT32_MAX : radius <= -2147483648.0 ? INT32_MIN
               : radius == radius     ? static_cast<int32_t>(radius)
                                      : 0;
    return r;
}

int64_t LocationManager::parseRegionId(const std::string& identifier) {
    const char* begin = identifier.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    // strtoll leaves end at begin when it finds no digits, as in "abc"; "12abc" passes and gives
    // 12. The 0 returned here looks the same as a region whose id is really 0.
    if (end == begin) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
                       "Region identifier is not a number: '%s'", identifier.c_str());
        return 0;
    }
    return static_cast<int64_t>(value);
}

// The status stays as it is until didUpdateLocation() receives a fix.
void LocationManager::startUpdating() { m_locManager->startUpdatingLocation(); }

void LocationManager::stopUpdating() {
    // Only the status is reset; currentLocation() goes on returning the last coordinate.
    m_status = 0;
    m_locManager->stopUpdatingLocation();
}

void LocationManager::setDistanceFilter(float metres) {
    // 0.5, negative values and NaN all fail the comparison and turn the filter off; exactly 1 is
    // kept as 1 metre.
    m_locManager->distanceFilter = metres >= 1.0f ? static_cast<double>(metres) : platform::DISTANCE_FILTER_NONE;
}

void LocationManager::setAccuracy(int level) {
    switch (level) {
    case ACCURACY_KILOMETER:
        m_locManager->desiredAccuracy = platform::ACCURACY_KILOMETER;
        break;
    case ACCURACY_BEST:
        m_locManager->desiredAccuracy = platform::ACCURACY_BEST;
        break;
    // Covers ACCURACY_HUNDRED_METERS and every unknown level, such as 7 or -1.
    default:
        m_locManager->desiredAccuracy = platform::ACCURACY_HUNDRED_METERS;
        break;
    }
}

void LocationManager::startMonitoringForRegions(const std::vector<Region>& regions) {
    lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::INFO,
                   "startMonitoringForRegions: number of regions to monitor: %zu", regions.size());
    for (const Region& r : regions) m_locManager->startMonitoring(toCLCircularRegion(r));
}

void LocationManager::stopMonitoringAllRegions() {
    lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::INFO, "stopMonitoringAllRegions");
    // Works on a local copy, since each stopMonitoring() call changes the monitored set. Regions
    // are matched by identifier alone.
    const std::vector<platform::CircularRegion> regions = platform::LocationSource::monitoredRegions();
    for (const auto& r : regions) m_locManager->stopMonitoring(r.identifier);
}

int LocationManager::numOfMonitoredRegions() const {
    return static_cast<int>(platform::LocationSource::monitoredRegions().size());
}

void LocationManager::didUpdateLocation(const platform::Location& location) {
    m_coordinate = GeoCoordinate{location.latitude, location.longitude};
    m_status = 1;
    if (!m_parent) return;
    const GeoCoordinate coordinate = m_coordinate;
    // Iterates over a copy of the list, so a listener may add or remove entries during its call.
    // One removed midway is still called in this pass and must therefore stay alive until it ends.
    for (LocationListener* l : std::vector<LocationListener*>(m_parent->listeners)) l->onLocationUpdated(coordinate);
}

void LocationManager::didFail(int code, const std::string& description) {
    m_status = 0;
    lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "Error: %s", description.c_str());
    // Other errors only reset the status and are logged; the source keeps running and a later fix
    // sets the status back to 1.
    if (code != platform::LOCATION_ERROR_DENIED) return;
    // Stops before the listeners hear of it, so a listener that calls startUpdating() in response
    // is not undone.
    stopUpdating();
    if (!m_parent) return;
    for (LocationListener* l : std::vector<LocationListener*>(m_parent->listeners)) l->onLocationFailed();
}

void LocationManager::didEnterRegion(const platform::CircularRegion& region) {
    if (!m_parent) return;
    const Region r = toRegion(region);
    for (LocationListener* l : std::vector<LocationListener*>(m_parent->listeners)) l->onRegionEntered(r);
}

void LocationManager::didExitRegion(const platform::CircularRegion& region) {
    if (!m_parent) return;
    const Region r = toRegion(region);
    for (LocationListener* l : std::vector<LocationListener*>(m_parent->listeners)) l->onRegionExited(r);
}

// A region that cannot be monitored is only logged; the listeners get no call for it.
void LocationManager::monitoringDidFail(const platform::CircularRegion& region, const std::string&) {
    lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "monitoringDidFailForRegion: %s",
                   region.identifier.c_str());
}

}  // namespace pf
