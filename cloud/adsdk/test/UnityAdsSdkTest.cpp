// The Unity Ads adapter against the network's stand-in: the status timer, one
// report per value, the session-depth ordinal, errors while shown, placement
// states, and the static delegate's set.
#include "AdsSdkFixture.h"

#include <adsdk/detail/UnityAdsStaticDelegate.h>

namespace adsdktest {
namespace {

using platform::UADSMediationMetaData;
using platform::UnityAds;
using qvs::ads::UnityAdsSdk;
using qvs::ads::detail::UnityAdsStaticDelegate;

// Checks the Unity adapter's events together with its status timer and the metadata it commits. A
// load starts the network, commits the mediation name and version and reads the placement state;
// while that state is not final, later pumps look again. Shows, clicks and errors come in through
// the network's static delegate, so the tests call UnityAds::delegate() to play the network's
// part. unity() is an unchecked cast, so a test has to make "UnityAdsSdk" before using it.
struct UnityAdapter : AdsSdkTest {
    void load(const char* zone = "video", const char* depth = "") {
        adapter->load({{"appId", "game"}, {"zoneId", zone}, {"sessionDepth", depth}, {"wexelSdkVersion", "4.5.2"}});
    }
    UnityAdsSdk& unity() { return static_cast<UnityAdsSdk&>(*adapter); }
};

TEST_F(UnityAdapter, TheStatusTimerRunsUntilTheFirstFinalState) {
    UnityAds::setPlacementState("video", UnityAds::WAITING);
    make("UnityAdsSdk");
    load();
    EXPECT_EQ(UnityAds::gameID(), "game");
    ASSERT_EQ(UADSMediationMetaData::commits().size(), 1u);
    EXPECT_EQ(UADSMediationMetaData::commits()[0].name, "Wexel");
    EXPECT_EQ(UADSMediationMetaData::commits()[0].version, "4.5.2");
    EXPECT_TRUE(unity().isCheckingStatus());
    pump(2);
    pump(2);
    EXPECT_TRUE(delegate.take().empty()) << "still waiting";
    EXPECT_TRUE(unity().isCheckingStatus());
    // The change is made without a callback, so only the running timer can find it.
    UnityAds::setPlacementState("video", UnityAds::NO_FILL);
    pump(2);
    EXPECT_EQ(delegate.take(), (Events{"error -3 no fill", "ready NO"}));
    EXPECT_FALSE(unity().isCheckingStatus());
    // One more round after the final state shows that the timer has stopped and nothing is
    // reported twice.
    pump(2);
    EXPECT_TRUE(delegate.take().empty());
}

TEST_F(UnityAdapter, FinalStatesAndMissingIds) {
    const struct {
        int state;
        Events events;
    } cases[] = {
        {UnityAds::READY, {"ready YES"}},
        {UnityAds::DISABLED, {"error -2 invalid config", "ready NO"}},
        {UnityAds::NO_FILL, {"error -3 no fill", "ready NO"}},
    };
    for (const auto& c : cases) {
        resetNetworks();
        UnityAds::setPlacementState("video", c.state);
        make("UnityAdsSdk");
        load();
        // There is no pump before this check: load() reads the state itself and reports a final
        // one within the call, leaving no timer running.
        EXPECT_EQ(delegate.take(), c.events) << c.state;
        EXPECT_FALSE(unity().isCheckingStatus());
    }
    make("UnityAdsSdk");
    // The zone id alone is not enough; a missing app id is refused as invalid configuration.
    adapter->load({{"zoneId", "video"}});
    EXPECT_EQ(delegate.take(), (Events{"error -2 invalid config", "ready NO"}));

    // A poke that finds nothing: the error always, the repeated NO not again.
    UnityAds::setPlacementState("video", UnityAds::WAITING);
    make("UnityAdsSdk");
    load();
    adapter->poke();
    adapter->poke();
    EXPECT_EQ(delegate.take(), (Events{"error -5 watchdog", "ready NO", "error -5 watchdog"}));
}

TEST_F(UnityAdapter, AReadyStateIsSentOnceAndTheOrdinalCommittedBeforeOneShow) {
    make("UnityAdsSdk");
    load("video", "3");
    EXPECT_TRUE(unity().isCheckingStatus()) << "unscripted: waiting until the first pump";
    pump();
    adapter->poke();
    // Readiness has now come from the pump, the poke and the network's callback, and only the
    // first report gets through.
    UnityAds::delegate()->unityAdsReady("video");
    EXPECT_EQ(delegate.take(), (Events{"ready YES"})) << "repeats are dropped";
    EXPECT_FALSE(unity().isCheckingStatus());

    adapter->present();
    // Commit 0 is the name and version from load(); commit 1 comes from present() and carries the
    // session depth "3" as the number 3.
    ASSERT_EQ(UADSMediationMetaData::commits().size(), 2u);
    EXPECT_EQ(UADSMediationMetaData::commits()[1].ordinal, 3);
    EXPECT_EQ(presentedKind(), UnityAds::KIND);
    pump();
    UnityAds::delegate()->unityAdsDidClick("video");
    // A click for another placement is dropped, so the events below hold a single "click".
    UnityAds::delegate()->unityAdsDidClick("other");
    // Long enough for the video to run to its end, which counts as watched; the skipped one below
    // ends in "hidden NO".
    pump(5);
    EXPECT_EQ(delegate.take(), (Events{"shown", "click", "hidden YES"}));

    UnityAds::setPlacementState("video", UnityAds::READY);
    adapter->present();
    EXPECT_EQ(UADSMediationMetaData::commits().size(), 2u) << "the ordinal goes once per load";
    pump();
    UnityAds::finishShown(UnityAds::SKIPPED);
    EXPECT_EQ(delegate.take(), (Events{"shown", "hidden NO"}));
}

TEST_F(UnityAdapter, AnErrorWhileShownHidesAndLaterReadyReportsAreIgnored) {
    make("UnityAdsSdk");
    load();
    pump();
    adapter->present();
    pump();
    // Drops the events up to the show, so the next check starts at the error.
    delegate.take();
    UnityAds::delegate()->unityAdsDidError(9, "Video player error");
    EXPECT_EQ(delegate.take(), (Events{"error 9 Video player error", "hidden NO"}));
    // The ad has already been reported as hidden, so a late ready or start from the network must
    // not follow it.
    UnityAds::delegate()->unityAdsReady("video");
    UnityAds::delegate()->unityAdsDidStart("video");
    EXPECT_TRUE(delegate.take().empty());
    UnityAds::finishShown(UnityAds::COMPLETED);

    // Not shown: an error ends in not ready; the network losing the ad too.
    make("UnityAdsSdk");
    load();
    delegate.take();
    UnityAds::delegate()->unityAdsDidError(3, "Network");
    EXPECT_EQ(delegate.take(), (Events{"error 3 Network", "ready NO"}));
    // The adapter is not told of this change, so present() has to find it out from the network.
    UnityAds::setPlacementState("video", UnityAds::NOT_AVAILABLE);
    adapter->present();
    EXPECT_EQ(delegate.take(), (Events{"error -9 show failed", "hidden NO"}));
}

TEST_F(UnityAdapter, TheStaticDelegateNeverHoldsAGoneAdapter) {
    make("UnityAdsSdk");
    load("a");
    // A second reference, as make() replaces the fixture's adapter and the first one has to stay
    // registered beside it.
    auto first = adapter;
    make("UnityAdsSdk");
    load("b");
    ASSERT_NE(UnityAdsStaticDelegate::instance(), nullptr);
    EXPECT_EQ(UnityAdsStaticDelegate::instance()->size(), 2u);
    EXPECT_EQ(UnityAds::initializations(), 1) << "the network starts once";
    // Taking the delegate away is enough to leave the set, although the adapter itself lives on.
    first->setDelegate(nullptr);
    EXPECT_EQ(UnityAdsStaticDelegate::instance()->size(), 1u);
    adapter.reset();  // b goes without being told to stop reporting
    EXPECT_EQ(UnityAdsStaticDelegate::instance()->size(), 0u);
    first.reset();
    // Both adapters are gone with their placements never final, so neither this error nor a
    // leftover timer may reach them.
    UnityAds::delegate()->unityAdsDidError(1, "x");
    pump(2);
    EXPECT_TRUE(delegate.take().empty());
}

}  // namespace
}  // namespace adsdktest
