// The real "native_WexelAds" from Lua: its ten methods and their strict argument
// reads, the script callbacks and their names, the session and its restart after
// ten minutes away, the view makers installed with the first service, and its
// lifetime beyond the game's hold on the Lua state.
#include "WexelAdsFixture.h"

#include <ads/ViewFactory.h>
#include <framework/App.h>
#include <lang/Clock.h>
#include <video/VideoEndCard.h>
#include <video/ZVTVideoPlayerController.h>
#include <webads/AdVideoPlayer.h>

namespace gameluatest {
namespace {

// Strict means without Lua's usual conversions: the number 5 is no placement name and the string
// '2' is no coordinate.
TEST_F(WexelAdsLua, TheTenMethodsReachTheServiceAndReadTheirArgumentsStrictly) {
    make();
    for (const char* name : {"addPlacement", "addPlacementWithGeometry", "addPlacementNative", "refresh", "show",
                             "hide", "click", "trackConversion", "startSession", "trackImpression"})
        EXPECT_EQ(global(std::string("type(native_WexelAds.") + name + ")"), "function") << name;

    // One chunk runs every valid call except hide and startSession, so an exception from any of
    // them fails the test here.
    lua("native_WexelAds.addPlacement('A')"
        " native_WexelAds.addPlacementWithGeometry('G', 1.9, -2.7, 30.2, 40)"
        " calledBack = false"
        " native_WexelAds.addPlacementNative('N', function() calledBack = true end)"
        " native_WexelAds.refresh('A') native_WexelAds.trackConversion()"
        " native_WexelAds.click('A') native_WexelAds.trackImpression('A')"
        " shown = native_WexelAds.show('nobody')");
    // A, G and N only: showing 'nobody' must not create a placement.
    ASSERT_EQ(impl().placements.size(), 3u);
    const qvs::ads::Ad& geometry = impl().placements.at("G");
    EXPECT_EQ(geometry.x, 1);
    // Rounding down would give -3 here.
    EXPECT_EQ(geometry.y, -2) << "truncated toward zero";
    EXPECT_EQ(geometry.width, 30);
    EXPECT_EQ(geometry.height, 40);
    // Having a renderer is what sets a native placement apart from a plain one.
    EXPECT_FALSE(impl().placements.at("A").renderer);
    EXPECT_TRUE(impl().placements.at("N").renderer);
    EXPECT_EQ(global("shown"), "false");
    EXPECT_EQ(global("calledBack"), "false");

    const struct {
        const char* call;
        const char* error;
    } bad[] = {
        {"native_WexelAds.addPlacement(5)", "Excepted type STRING at stack position 1 but found NUMBER"},
        {"native_WexelAds.addPlacement()", "Excepted type STRING at stack position 1 but found INVALID"},
        {"native_WexelAds.addPlacementWithGeometry('X', 1, '2', 3, 4)",
         "Excepted type NUMBER at stack position 3 but found STRING"},
        {"native_WexelAds.addPlacementNative('X', 'f')", "Excepted type FUNCTION at stack position 2 but found STRING"},
        {"native_WexelAds.show({})", "Excepted type STRING at stack position 1 but found TABLE"},
        {"native_WexelAds.hide(true)", "Excepted type STRING at stack position 1 but found BOOLEAN"},
        {"native_WexelAds.click(1)", "Excepted type STRING at stack position 1 but found NUMBER"},
        {"native_WexelAds.refresh(nil)", "Excepted type STRING at stack position 1 but found NIL"},
        {"native_WexelAds.trackImpression(2)", "Excepted type STRING at stack position 1 but found NUMBER"},
    };
    // Searching backwards from position 0 can only match at the start, so the message has to begin
    // with the expected text and may go on after it. A call that raises nothing yields "no
    // exception" and fails as well.
    for (const auto& c : bad) EXPECT_EQ(luaError(c.call).rfind(c.error, 0), 0u) << c.call << ": " << luaError(c.call);
    // The wrong argument came after the name 'X' in two of the calls, so this shows that no
    // placement is added before all arguments are read.
    EXPECT_EQ(impl().placements.count("X"), 0u);
}

TEST_F(WexelAdsLua, WithoutTheServiceNothingHappensUntilALaterInitialisationFindsAds) {
    // Leaving out "ads" lets the object be built with a null service, and its methods still have
    // to be callable from scripts.
    offered = {"channel"};
    make();
    ASSERT_EQ(ads->adService(), nullptr);
    lua(RECORDER);
    lua("shown = native_WexelAds.show('A')"
        " native_WexelAds.addPlacement('A') native_WexelAds.hide('A') native_WexelAds.click('A')"
        " native_WexelAds.trackImpression('A') native_WexelAds.addPlacementNative('N', function() end)"
        " native_WexelAds.startSession()");
    EXPECT_EQ(global("shown"), "false");
    EXPECT_TRUE(heard().empty()) << "hide calls nothing without the service";
    // Deactivation has to cope with a null service too.
    ads->setActive(false);

    // No session behind the identity: still nothing.
    offered.insert("ads");
    // Now "ads" is offered but the session lookup returns null, which alone is enough to keep the
    // service from being made.
    withSession = false;
    ads->initializeAdsService();
    EXPECT_EQ(ads->adService(), nullptr);

    withSession = true;
    // Set while there is no service yet, the parameters must be kept and passed on to the one made
    // next.
    ads->setCustomParameters({{"age", "30"}});
    ads->initializeAdsService();
    ASSERT_NE(ads->adService(), nullptr);
    // The recorder was installed before the service appeared, so the announcement is heard; where
    // make() finds the service at once, it comes before RECORDER runs.
    EXPECT_EQ(heard(), std::vector<std::string>{"serviceAvailable()"});
    // The searched text is "age":"30" in URL encoding, %22 being the quote and %3A the colon.
    EXPECT_NE(impl().config->getRequestParameters("").toString().find("%22age%22%3A%2230%22"), std::string::npos)
        << impl().config->getRequestParameters("").toString();
    EXPECT_NE(sessionSeconds(), "<none>") << "the session started with the service";
    EXPECT_TRUE(impl().stateChangedCallback && impl().sizeChangedCallback && impl().rewardResultCallback);
    // A repeated initialisation must keep the same service and must not announce it again.
    qvs::Ads* first = ads->adService();
    ads->initializeAdsService();
    EXPECT_EQ(ads->adService(), first) << "made once";
    EXPECT_TRUE(heard().empty());

    // Making the first service installed a maker for every view kind.
    lua("native_WexelAds.addPlacementNative('N', function() end)");
    const struct {
        qvs::ads::ViewFactory::AdMap params;
        bool native;
    } kinds[] = {
        {{{"type", "ad"}, {"adType", "banner"}, {"contentType", "image"}}, true},
        {{{"type", "ad"}, {"adType", "interstitial"}, {"contentType", "rich-media"}}, false},
        {{{"type", "ad"}, {"adType", "interstitial"}, {"contentType", "video"}}, false},
        {{{"type", "otherSDK"}, {"adType", "interstitial"}, {"sdkConfig", "[]"}}, false},
    };
    for (const auto& k : kinds) {
        qvs::ads::Ad ad;
        ad.params = k.params;
        // Only the image banner is given a renderer, borrowed from the native placement added
        // above; the other kinds are created without one.
        if (k.native) ad.renderer = impl().placements.at("N").renderer;
        EXPECT_NE(qvs::ads::ViewFactory::createView(impl(), "K", &impl(), ad, impl().config, impl().getContentCache()),
                  nullptr)
            << (&k - kinds);
    }
    EXPECT_TRUE(qvs::ads::videoEndCardMaker());
    EXPECT_TRUE(qvs::ads::adVideoPlayerMaker());
    EXPECT_EQ(qvs::ads::ZVTVideoPlayerController::activationEvent(), framework::App::EVENT_ACTIVATE);
}

TEST_F(WexelAdsLua, ServiceReportsReachTheScriptByNameAndNilFieldsAreSkipped) {
    make();
    lua(RECORDER);
    // The callbacks are called directly, as the service would call them. State 7 has no name of
    // its own and reaches the script as "unknown".
    for (int s : {0, 1, 2, 3, 4, 7}) impl().stateChangedCallback("P", static_cast<qvs::Ads::State>(s));
    for (int r : {0, 1, 2, 3}) impl().rewardResultCallback("R", static_cast<qvs::Ads::RewardResult>(r), "d");
    impl().sizeChangedCallback("P", 320, 50);
    ads->onShow("S");
    EXPECT_EQ(heard(), (std::vector<std::string>{
                           "adStateChanged(P,hidden)", "adStateChanged(P,shown)", "adStateChanged(P,expanded)",
                           "adStateChanged(P,ready)", "adStateChanged(P,failed)", "adStateChanged(P,unknown)",
                           "adRewardStateChanged(R,canceled,d)", "adRewardStateChanged(R,completed,d)",
                           "adRewardStateChanged(R,confirmed,d)", "adRewardStateChanged(R,failed,d)",
                           "adSizeChanged(P,320,50)", "onShow(S)"}));
    // A result outside the enumeration's values cannot travel as one; its name:
    for (int r : {4, 9, -1}) EXPECT_STREQ(CloudWexelAds::rewardName(r), "unknown") << r;

    // "hide" tells the script even of a placement the service does not know.
    lua("native_WexelAds.hide('nobody')");
    // Unlike the earlier test without a service, where hide stays silent, here the service exists
    // and onHide is called.
    EXPECT_EQ(heard(), std::vector<std::string>{"onHide(nobody)"});

    const struct {
        const char* action;
        bool channel;
        bool fieldSet;
        bool handled;
    } actions[] = {
        {"OpenQuibs", true, true, true},   {"OpenQuibs", false, true, false}, {"OpenQuibs", true, false, false},
        {"openquibs", true, true, false},  {"", true, true, false},
    };
    for (const auto& a : actions) {
        // The object asks for the offered services through a function that reads this set anew, so
        // changing it takes effect without another make().
        offered = a.channel ? std::set<std::string>{"ads", "channel"} : std::set<std::string>{"ads"};
        // The function is written out again for each row because an earlier row may have set the
        // field to nil. "OpenQuibs" counts as handled only with the channel offered and the field
        // set, and its case must match.
        lua(a.fieldSet ? "native_WexelAds.adOpenQuibs = function() heard[#heard + 1] = 'adOpenQuibs()' end"
                       : "native_WexelAds.adOpenQuibs = nil");
        EXPECT_EQ(ads->handleAction("P", a.action), a.handled) << a.action << a.channel << a.fieldSet;
        EXPECT_EQ(heard().size(), a.handled ? 1u : 0u) << a.action << a.channel << a.fieldSet;
    }

    // A field set to nil must be skipped; calling it would raise a Lua error in the middle of a
    // service report.
    lua("native_WexelAds.adStateChanged = nil native_WexelAds.onHide = nil native_WexelAds.adSizeChanged = nil");
    impl().stateChangedCallback("P", qvs::Ads::READY);
    impl().sizeChangedCallback("P", 1, 2);
    lua("native_WexelAds.hide('P')");
    EXPECT_TRUE(heard().empty());

    // An error in a callback comes out where the service called it.
    lua("native_WexelAds.adStateChanged = function() error('script broke') end");
    try {
        impl().stateChangedCallback("P", qvs::Ads::READY);
        ADD_FAILURE() << "no exception";
    } catch (const lang::Exception& e) {
        // Only part of the text is compared, since Lua puts the position of the error before the
        // message.
        EXPECT_NE(std::string(e.what()).find("script broke"), std::string::npos) << e.what();
    }
}

// The limit is inclusive: 600000 ms away restarts the session and 599999 ms does not. The time
// counts from the deactivation, so without one even an hour leaves the session running.
TEST_F(WexelAdsLua, TheSessionStartsOnceAndAgainOnlyAfterTenMinutesAway) {
    const struct {
        bool deactivate;
        int64_t awayMs;
        bool restarts;
    } cases[] = {
        {true, 599999, false},  // 9:59.999
        {true, 600000, true},
        {true, 3600000, true},
        {false, 3600000, false},  // an activation without an earlier deactivation
    };
    for (const auto& c : cases) {
        // The clock must be in place before make(), because the constructor starts the session and
        // its age is measured from then.
        lang::clock::ManualClock clock(1000000000ULL);
        make();
        ASSERT_EQ(sessionSeconds(), "0");
        clock.advanceMillis(5000);
        // Calling startSession on a running session leaves its age alone; a restart would show 0
        // instead of 5.
        lua("native_WexelAds.startSession() native_WexelAds.startSession()");
        ASSERT_EQ(sessionSeconds(), "5") << "started once, by the constructor";
        if (c.deactivate) ads->setActive(false);
        clock.advanceMillis(static_cast<uint64_t>(c.awayMs));
        ads->setActive(true);
        // A session that goes on keeps its first 5 seconds, and the division drops the rest: 5000
        // + 599999 ms gives "604", and the hour without deactivation gives "3605".
        const std::string expected = c.restarts ? "0" : std::to_string((5000 + c.awayMs) / 1000);
        EXPECT_EQ(sessionSeconds(), expected) << c.deactivate << " " << c.awayMs;
        // Destroys the object while this round's clock still exists.
        ads.reset();
    }
}

// There is nothing to compare here: the test passes if the destruction completes without a crash.
// The native placement matters because it makes the object hold a script function that must be
// released.
TEST_F(WexelAdsLua, TheObjectMayOutliveTheGamesHoldOnTheLuaState) {
    make();
    lua(RECORDER);
    lua("native_WexelAds.addPlacementNative('N', function() end)");
    // The factory keeps the object after the game let go of its state: clearing
    // the object's table and releasing the script's function must find it alive.
    state = nullptr;
    // This is the reverse of the usual teardown, which resets the object while the fixture still
    // holds the state.
    ads.reset();
}
}  // namespace
}  // namespace gameluatest
