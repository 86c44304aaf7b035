// The Facebook adapters against the network's stand-in: placement and test
// mode, the banner without adapter, bid payloads, the child-directed flag, the
// rewarded video's completion, and the failure rows.
#include "AdsSdkFixture.h"

#include <adsdk/FBAudienceNetworkSdk.h>
#include <adsdk/FacebookBidderToken.h>

namespace adsdktest {
namespace {

using platform::FBAdSettings;
using platform::FBFullScreenAd;

struct FacebookAdapter : AdsSdkTest {
    FBFullScreenAd* ad() { return FBFullScreenAd::script().lastAd.get(); }
};

TEST_F(FacebookAdapter, ThePlacementAndTestModeFollowTheIds) {
    // "testing" in one id turns test mode on and leaves the other id as the placement: {"testing",
    // "123"} requests "123". With an empty zone id the app id steps in, so {"", "321"} requests
    // "321"; two empty ids are refused.
    const struct {
        const char* zoneId;
        const char* appId;
        const char* placement;  // null: refused
        bool testMode;
    } cases[] = {
        {"testing", "123", "123", true},
        {"456", "testing", "456", true},
        {"789", qvs::ads::FBAudienceNetworkSdk::TEST_APP_ID, "789", true},
        {"789", "555", "789", false},
        {"", "321", "321", false},
        {"", "", nullptr, false},
    };
    for (const auto& c : cases) {
        resetNetworks();
        make("FBAudienceNetworkSdk");
        adapter->load({{"zoneId", c.zoneId}, {"appId", c.appId}});
        pump();
        if (!c.placement) {
            EXPECT_EQ(delegate.take(), (Events{"error -2 invalid config", "ready NO"}));
            // A refused load must not get as far as creating an ad.
            EXPECT_EQ(ad(), nullptr);
            continue;
        }
        ASSERT_NE(ad(), nullptr);
        EXPECT_EQ(ad()->placementID(), c.placement) << c.zoneId << "/" << c.appId;
        EXPECT_EQ(FBAdSettings::testDevices().size(), c.testMode ? 1u : 0u) << c.zoneId << "/" << c.appId;
        if (c.testMode) {
            EXPECT_EQ(FBAdSettings::testDevices()[0], FBAdSettings::testDeviceHash());
            EXPECT_EQ(FBAdSettings::logLevel(), 6);
        }
        EXPECT_EQ(delegate.take(), (Events{"ready YES"}));
    }
}

TEST_F(FacebookAdapter, KindsByTypeBidPayloadsAndTheChildDirectedFlag) {
    EXPECT_FALSE(qvs::ads::AdsSdkFactory::createSdk("FBAudienceNetworkSdk", 1)) << "no banner adapter";
    make("FBAudienceNetworkSdk", 0);
    // No pump is needed, as these checks read what load() has already handed to the network.
    adapter->load({{"zoneId", "p"}, {"appId", "a"}, {"markup", "<bid/>"}, {"coppaEnabled", "true"}});
    EXPECT_FALSE(ad()->rewarded());
    EXPECT_EQ(ad()->bidPayload(), std::optional<std::string>("<bid/>"));
    EXPECT_FALSE(FBAdSettings::isChildDirected()) << "only the rewarded kind sets it";

    make("FBAudienceNetworkSdk", 2);
    adapter->load({{"zoneId", "p"}, {"appId", "a"}, {"coppaEnabled", "true"}});
    EXPECT_TRUE(ad()->rewarded());
    EXPECT_FALSE(ad()->bidPayload()) << "loaded plainly";
    EXPECT_TRUE(FBAdSettings::isChildDirected());
    // The flag is a setting of the network, not of one ad, so a rewarded load without coppaEnabled
    // has to write false over the true left by the load before.
    adapter->load({{"zoneId", "p"}, {"appId", "a"}});
    EXPECT_FALSE(FBAdSettings::isChildDirected());
}

TEST_F(FacebookAdapter, ARewardedVideoReportsWhetherItWasWatchedToTheEnd) {
    for (bool watched : {false, true}) {
        make("FBAudienceNetworkSdk", 2);
        adapter->load({{"zoneId", "p"}, {"appId", "a"}});
        pump();
        adapter->present();
        EXPECT_EQ(presentedKind(), platform::FBRewardedVideoAd::KIND);
        ad()->clickNow();
        ad()->closeNow(watched);
        EXPECT_EQ(delegate.take(), (Events{"ready YES", "shown", "click", watched ? "hidden YES" : "hidden NO"}));
    }
    make("FBAudienceNetworkSdk", 0);
    adapter->load({{"zoneId", "p"}, {"appId", "a"}});
    pump();
    adapter->present();
    ad()->closeNow(false);
    EXPECT_EQ(delegate.take(), (Events{"ready YES", "shown", "hidden YES"})) << "an interstitial always completes";
}

TEST_F(FacebookAdapter, FailuresPokesAndInvalidAds) {
    // The one scripted failure is used up by the first load, so the second load below succeeds.
    FBFullScreenAd::script().loads = {platform::AdNetworkError{1001, "No fill", ""}};
    make("FBAudienceNetworkSdk", 0);
    adapter->load({{"zoneId", "p"}, {"appId", "a"}});
    // Poked before the network has answered: the watchdog error comes first, and the late answer
    // is still reported at the pump.
    adapter->poke();
    pump();
    EXPECT_EQ(delegate.take(), (Events{"error -5 watchdog", "ready NO", "error 1001 No fill", "ready NO"}));
    adapter->present();
    EXPECT_EQ(delegate.take(), (Events{"error -9 show failed", "hidden NO"}));

    adapter->load({{"zoneId", "p"}, {"appId", "a"}});
    pump();
    adapter->poke();
    EXPECT_EQ(delegate.take(), (Events{"ready YES", "ready YES"}));
    // Expiry sends nothing by itself; the adapter notices it at the next poke.
    ad()->setValid(false);  // expired
    adapter->poke();
    EXPECT_EQ(delegate.take(), (Events{"error -5 watchdog", "ready NO"}));
}

TEST_F(FacebookAdapter, TheBidderTokenIsTheNetworksOwn) {
    EXPECT_EQ(qvs::ads::facebookBidderToken(), "");
    FBAdSettings::setBidderToken("tok-1");
    EXPECT_EQ(qvs::ads::facebookBidderToken(), "tok-1");
}

TEST_F(FacebookAdapter, AGoneAdapterHearsNothing) {
    make("FBAudienceNetworkSdk", 2);
    adapter->load({{"zoneId", "p"}, {"appId", "a"}});
    // This reference keeps the ad alive after its adapter, so the click below reaches a live ad
    // with nobody left to tell.
    lang::Ptr<FBFullScreenAd> kept = ad();
    adapter.reset();
    pump();
    kept->clickNow();
    EXPECT_TRUE(delegate.take().empty());
}

}  // namespace
}  // namespace adsdktest
