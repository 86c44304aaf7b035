// The location manager over the scripted location source.
#include <gtest/gtest.h>

#include <io/test/TempDir.h>
#include <pf/LocationManager.h>

namespace {

// Runs the location manager against a scripted source: a test delivers locations, failures and
// region events to the manager's source, and the manager passes them on to the listeners of its
// parent. Two of these recorders write to one shared log, so the order between listeners can be
// checked along with the content. Monitored regions and the last known location are static in the
// source, shared by every manager, and are therefore reset around the tests.
struct Recorder : pf::LocationListener {
    explicit Recorder(std::vector<std::string>* log, const char* name) : log(log), name(name) {}
    void onLocationFailed() override { log->push_back(name + std::string(":failed")); }
    void onLocationUpdated(const pf::GeoCoordinate& c) override {
        log->push_back(name + std::string(":update ") + std::to_string(c.latitude) + "," + std::to_string(c.longitude));
    }
    void onRegionEntered(const pf::Region& r) override {
        regions.push_back(r);
        log->push_back(name + std::string(":enter"));
    }
    void onRegionExited(const pf::Region& r) override {
        regions.push_back(r);
        log->push_back(name + std::string(":exit"));
    }
    std::vector<std::string>* log;
    const char* name;
    // The log names only the kind of event; the converted regions are kept here so that their ids
    // can be checked.
    std::vector<pf::Region> regions;
};

class LocationManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::LocationSource::clearMonitoredRegions();
        // A new manager takes its first coordinate from this value, so one left by an earlier test
        // would change the defaults.
        platform::LocationSource::setLastKnownLocation(std::nullopt);
        // The parent holds plain pointers to fixture members. It reaches a manager only through
        // the constructor or setParent, so managers built without it notify nobody.
        parent.listeners = {&first, &second};
    }
    void TearDown() override { platform::LocationSource::clearMonitoredRegions(); }

    std::vector<std::string> log;
    Recorder first{&log, "first"}, second{&log, "second"};
    pf::LocationImpl parent;
};

TEST_F(LocationManagerTest, NotSupportedHereAndFixedCapabilities) {
    EXPECT_FALSE(pf::LocationManager::isSupported());
    EXPECT_TRUE(pf::LocationManager::isGpsAvailable());
    EXPECT_EQ(pf::LocationManager::maxNumOfMonitoredRegions(), 20);
}

TEST_F(LocationManagerTest, DefaultsAndTheNoneCoordinate) {
    lang::Ptr<pf::LocationManager> m(new pf::LocationManager());
    // 1000 lies outside the range of latitude and longitude, so this "none" value cannot be
    // confused with a real position.
    EXPECT_EQ(m->currentLocation()->latitude, 1000.0);
    EXPECT_EQ(m->currentLocation()->longitude, 1000.0);
    EXPECT_EQ(m->source()->desiredAccuracy, platform::ACCURACY_HUNDRED_METERS);
    EXPECT_EQ(m->source()->distanceFilter, 100.0);
    EXPECT_EQ(m->getStatus(), 0);
    // Has to be set before the next manager is built, since the known location is picked up at
    // construction.
    platform::LocationSource::setLastKnownLocation(platform::Location{1.5, 2.5});
    lang::Ptr<pf::LocationManager> known(new pf::LocationManager());
    EXPECT_EQ(known->currentLocation()->latitude, 1.5);
}

TEST_F(LocationManagerTest, AccuracyAndDistanceFilterTables) {
    // The constructor applies the same conversions as the setters: 0.5 is below 1 and gives no
    // filter, and 2 gives the best accuracy.
    lang::Ptr<pf::LocationManager> m(new pf::LocationManager(0.5f, 2, &parent));
    EXPECT_EQ(m->source()->desiredAccuracy, platform::ACCURACY_BEST);
    EXPECT_EQ(m->source()->distanceFilter, platform::DISTANCE_FILTER_NONE);
    // Values outside 0 to 2 fall back to a hundred metres. The 7 comes right after 2, so it shows
    // that the fallback is really assigned and the earlier best accuracy is not just kept.
    const std::pair<int, double> accuracies[] = {{0, platform::ACCURACY_KILOMETER},
                                                 {1, platform::ACCURACY_HUNDRED_METERS},
                                                 {2, platform::ACCURACY_BEST},
                                                 {7, platform::ACCURACY_HUNDRED_METERS},
                                                 {-1, platform::ACCURACY_HUNDRED_METERS}};
    for (const auto& a : accuracies) {
        m->setAccuracy(a.first);
        EXPECT_EQ(m->source()->desiredAccuracy, a.second) << a.first;
    }
    // 1.0 is the boundary: anything smaller means no filter, and from there on the value is used
    // as it is.
    const std::pair<float, double> filters[] = {{0.5f, platform::DISTANCE_FILTER_NONE},
                                                {0.0f, platform::DISTANCE_FILTER_NONE},
                                                {1.0f, 1.0},
                                                {250.0f, 250.0}};
    for (const auto& f : filters) {
        m->setDistanceFilter(f.first);
        EXPECT_EQ(m->source()->distanceFilter, f.second) << f.first;
    }
}

TEST_F(LocationManagerTest, RegionsConvertBothWays) {
    const pf::Region region{42, {60.17, 24.94}, 150};
    const platform::CircularRegion platformRegion = pf::LocationManager::toCLCircularRegion(region);
    EXPECT_EQ(platformRegion.identifier, "42");
    EXPECT_EQ(platformRegion.radius, 150.0);
    EXPECT_EQ(platformRegion.center.latitude, 60.17);
    const pf::Region back = pf::LocationManager::toRegion(platformRegion);
    EXPECT_EQ(back.id, 42);
    EXPECT_EQ(back.center.latitude, 60.17);
    EXPECT_EQ(back.center.longitude, 24.94);
    EXPECT_EQ(back.radius, 150);
    // The platform radius is a double and the game's an integer. Conversion cuts towards zero, so
    // 150.9 gives 150 and -0.9 gives 0. 1e12 does not fit and is clamped, because a plain cast of
    // an out-of-range value would be undefined.
    EXPECT_EQ(pf::LocationManager::toRegion({"1", {}, 150.9}).radius, 150);
    EXPECT_EQ(pf::LocationManager::toRegion({"1", {}, -0.9}).radius, 0);
    EXPECT_EQ(pf::LocationManager::toRegion({"1", {}, 1e12}).radius, INT32_MAX);
}

TEST_F(LocationManagerTest, RegionIdsKeepAll64Bits) {
    // Created before the parsing below, so that its warnings are captured.
    iotest::LogCapture logs;
    // Leading digits are enough, so "12abc" gives 12, while a text without any gives 0. Too large
    // a number stops at the limit instead of wrapping round.
    const std::pair<const char*, int64_t> cases[] = {
        {"42", 42},
        {"-7", -7},
        {"9007199254740993", 9007199254740993LL},  // beyond 32 bits and beyond a double
        {"9223372036854775807", INT64_MAX},
        {"99999999999999999999", INT64_MAX},       // saturated
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(pf::LocationManager::parseRegionId(c.first), c.second) << c.first;
    // The id passes through the platform's text identifier and back, and is too large for 32 bits,
    // so a narrower type on either way would change it.
    const pf::Region big{INT64_C(5000000000), {}, 1};
    EXPECT_EQ(pf::LocationManager::toRegion(pf::LocationManager::toCLCircularRegion(big)).id, INT64_C(5000000000));
    size_t warned = 0;
    for (const auto& r : logs.records)
        if (r.message.find("not a number") != std::string::npos) ++warned;
    // Only "abc" and the empty text warn; "12abc" and the saturated number pass without this
    // message.
    EXPECT_EQ(warned, 2u);
}

TEST_F(LocationManagerTest, UpdatesReachEveryListenerInOrder) {
    lang::Ptr<pf::LocationManager> m(new pf::LocationManager(10, 1, &parent));
    m->startUpdating();
    EXPECT_TRUE(m->source()->isUpdating());
    m->source()->deliverLocation({60.5, 25.25});
    // The status turns 1 with a delivered location and returns to 0 on stopping, whereas the
    // coordinate stays at the last one received.
    EXPECT_EQ(m->getStatus(), 1);
    EXPECT_EQ(m->currentLocation()->latitude, 60.5);
    EXPECT_EQ(log, (std::vector<std::string>{"first:update 60.500000,25.250000", "second:update 60.500000,25.250000"}));
    m->stopUpdating();
    EXPECT_EQ(m->getStatus(), 0);
    EXPECT_EQ(m->currentLocation()->latitude, 60.5) << "kept after stopping";
}

TEST_F(LocationManagerTest, OnlyADenialStopsAndIsReported) {
    lang::Ptr<pf::LocationManager> m(new pf::LocationManager(10, 1, &parent));
    m->startUpdating();
    // Raises the status to 1 first, so that the 0 after the network failure is a real change. The
    // log is then cleared of the two update entries.
    m->source()->deliverLocation({1, 2});
    log.clear();
    // A network failure only resets the status: listeners hear nothing and the source keeps
    // updating. The denial further down both notifies them and stops the source.
    m->source()->deliverFailure(platform::LOCATION_ERROR_NETWORK, "offline");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(m->getStatus(), 0);
    EXPECT_TRUE(m->source()->isUpdating());
    m->source()->deliverFailure(platform::LOCATION_ERROR_DENIED, "denied");
    EXPECT_EQ(log, (std::vector<std::string>{"first:failed", "second:failed"}));
    EXPECT_FALSE(m->source()->isUpdating());
}

TEST_F(LocationManagerTest, RegionMonitoringAndEvents) {
    lang::Ptr<pf::LocationManager> m(new pf::LocationManager(10, 1, &parent));
    m->startMonitoringForRegions({{1, {1, 1}, 10}, {2, {2, 2}, 20}});
    lang::Ptr<pf::LocationManager> other(new pf::LocationManager());
    other->startMonitoringForRegions({{3, {3, 3}, 30}});
    // Two regions from one manager and one from the other make three, because the count covers the
    // whole application.
    EXPECT_EQ(m->numOfMonitoredRegions(), 3);
    m->source()->deliverRegionEntry({"2", {2, 2}, 20.0});
    // "x" holds no number, so the region arrives with id 0, but the event itself is still passed
    // on.
    m->source()->deliverRegionExit({"x", {2, 2}, 20.0});
    EXPECT_EQ(log, (std::vector<std::string>{"first:enter", "second:enter", "first:exit", "second:exit"}));
    EXPECT_EQ(first.regions[0].id, 2);
    EXPECT_EQ(first.regions[1].id, 0);
    m->stopMonitoringAllRegions();
    EXPECT_EQ(other->numOfMonitoredRegions(), 0) << "the application's regions, whoever added them";
}

TEST_F(LocationManagerTest, WithoutParentEventsReachNobody) {
    // The default constructor leaves the manager without a parent, so each of the five event paths
    // below has to cope with that.
    lang::Ptr<pf::LocationManager> m(new pf::LocationManager());
    m->source()->deliverLocation({1, 2});
    m->source()->deliverFailure(platform::LOCATION_ERROR_DENIED, "denied");
    m->source()->deliverRegionEntry({"1", {}, 1});
    m->source()->deliverRegionExit({"1", {}, 1});
    m->source()->deliverMonitoringFailure({"1", {}, 1}, "no");
    EXPECT_TRUE(log.empty());
    // Only events after this point reach the listeners. The single entry event gives two log
    // lines, one per recorder, and nothing earlier is replayed.
    m->setParent(&parent);
    m->source()->deliverRegionEntry({"1", {}, 1});
    EXPECT_EQ(log.size(), 2u);
}

}  // namespace
