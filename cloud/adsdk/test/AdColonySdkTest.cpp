// The AdColony adapter against the network's stand-in: zone lists, one
// configuration per process, the error table, and an ad's course on screen.
#include "AdsSdkFixture.h"

#include <io/test/TempDir.h>

namespace adsdktest {
namespace {

using platform::AdColony;

// Its load() pumps once, so the network's answer has been delivered by the time a test looks at
// the delegate.
struct AdColonyAdapter : AdsSdkTest {
    void load(const std::string& appId, const std::string& zones) {
        adapter->load({{"appId", appId}, {"zoneId", zones}});
        pump();
    }
};

// Blank entries are skipped: ",,z3" configures and requests z3. A list of nothing but separators
// is a parse error (-8), while an empty list or appId is an invalid config (-2); neither
// configures the network.
TEST_F(AdColonyAdapter, ZoneListsPickTheFirstZoneAndConfigureAll) {
    const struct {
        const char* appId;
        const char* zones;
        std::vector<std::string> configured;  // empty: never configured
        Events events;
    } cases[] = {
        {"app", "z1, z2", {"z1", "z2"}, {"ready YES"}},
        {"app", ",,z3", {"z3"}, {"ready YES"}},
        {"app", " , ,", {}, {"error -8 parse error", "ready NO"}},
        {"app", "", {}, {"error -2 invalid config", "ready NO"}},
        {"", "z1", {}, {"error -2 invalid config", "ready NO"}},
    };
    for (const auto& c : cases) {
        // The network is configured once per process, so without this a later row would meet the
        // first row's configuration.
        resetNetworks();
        make("AdColonySdk");
        load(c.appId, c.zones);
        EXPECT_EQ(delegate.take(), c.events) << c.zones;
        EXPECT_EQ(AdColony::script().configuredZoneIDs, c.configured) << c.zones;
        if (!c.configured.empty()) {
            EXPECT_EQ(AdColony::script().requestedZones.at(0), c.configured[0]);
        }
    }
}

TEST_F(AdColonyAdapter, TheNetworkIsConfiguredOncePerProcessAndKnowsOnlyItsZones) {
    AdColony::script().knownZones = std::vector<std::string>{"z2"};
    make("AdColonySdk");
    load("app", "z1 z2");
    // The load does not fall back to z2, known though it is; it fails before any request is made.
    EXPECT_EQ(delegate.take(), (Events{"error -2 invalid config", "ready NO"})) << "z1 was not configured";
    EXPECT_TRUE(AdColony::script().requestedZones.empty());

    make("AdColonySdk");
    adapter->load({{"appId", "app"}, {"zoneId", "z2"}});
    // Checked before the pump: with the network already configured, the second adapter has nothing
    // to wait for.
    EXPECT_EQ(AdColony::script().requestedZones, (std::vector<std::string>{"z2"})) << "requested at once";
    pump();
    EXPECT_EQ(delegate.take(), (Events{"ready YES"}));
    EXPECT_EQ(AdColony::script().configurations, 1);
}

TEST_F(AdColonyAdapter, RequestFailuresMapToTheirCodes) {
    iotest::LogCapture log;
    // The answers are used up one per request: the first load meets NO_FILL, which becomes -3, the
    // second meets 5, which has no code of its own here and passes through with its description.
    AdColony::script().requests = {platform::AdNetworkError{AdColony::NO_FILL, "No fill", "Try later"},
                                   platform::AdNetworkError{5, "Server down", ""}};
    make("AdColonySdk");
    load("app", "z1");
    EXPECT_EQ(delegate.take(), (Events{"error -3 no fill", "ready NO"}));
    EXPECT_TRUE(log.has(lang::log::ERROR, "Request failed with error: No fill and suggestion: Try later"));
    make("AdColonySdk");
    load("app", "z1");
    EXPECT_EQ(delegate.take(), (Events{"error 5 Server down", "ready NO"}));
}

TEST_F(AdColonyAdapter, AnExpiredAdFailsAndCannotBeShown) {
    make("AdColonySdk");
    load("app", "z1");
    // Drops the "ready YES" of the load, so that the next check sees the expiry alone.
    delegate.take();
    AdColony::script().lastAd->expireNow();
    EXPECT_EQ(delegate.take(), (Events{"error -4 expired", "ready NO"}));
    adapter->present();
    EXPECT_EQ(delegate.take(), (Events{"error -9 show failed", "hidden NO"}));
    // With the ad expired, a poke finds nothing ready and reports the watchdog error.
    adapter->poke();
    EXPECT_EQ(delegate.take(), (Events{"error -5 watchdog", "ready NO"}));
}

TEST_F(AdColonyAdapter, AShownAdOpensIsClickedAndClosesAfterFiveSeconds) {
    make("AdColonySdk");
    load("app", "z1");
    adapter->poke();
    // The second "ready YES" answers the poke: an adapter that holds an ad repeats its report
    // instead of failing.
    EXPECT_EQ(delegate.take(), (Events{"ready YES", "ready YES"}));
    adapter->present();
    EXPECT_EQ(presentedKind(), platform::AdColonyInterstitial::KIND);
    pump();
    AdColony::script().lastAd->clickNow();
    EXPECT_EQ(delegate.take(), (Events{"shown", "click"}));
    // 4.9 seconds are too few, and 0.2 more make 5.1, so the close falls between the two checks.
    pump(4.9f);
    EXPECT_TRUE(delegate.take().empty());
    pump(0.2f);
    EXPECT_EQ(delegate.take(), (Events{"hidden YES"}));
    EXPECT_EQ(presentedKind(), "");
    adapter->poke();
    EXPECT_EQ(delegate.take(), (Events{"error -5 watchdog", "ready NO"})) << "the ad is gone";
}

TEST_F(AdColonyAdapter, NoBlockReachesAGoneAdapter) {
    make("AdColonySdk");
    load("app", "z1");
    adapter->present();
    // Dropped after present() but before the pump, so the opening, the close and the click all
    // come due with no adapter left. What remains is the "ready YES" of the load.
    adapter.reset();
    pump();
    pump(6);
    AdColony::script().lastAd->clickNow();
    EXPECT_EQ(delegate.take(), (Events{"ready YES"}));
}

}  // namespace
}  // namespace adsdktest
