// The SDK view and its bridge: "sdkConfig" reaching the adapter named after the
// network with its settings as strings, the unknown and the empty network,
// types, the watchdog, reports after a close, show and hide, and the rewarded
// outcome; the last tests run whole ads through two real adapters.
#include "AdsSdkFixture.h"

#include <adsdk/AdsSdkView.h>
#include <adsdk/detail/AdsSdkImpl.h>
#include <io/test/TempDir.h>

namespace adsdktest {
namespace {

using qvs::ads::AdsSdk;
using qvs::ads::AdsSdkView;

// An adapter that records what the bridge sends and reports what a test says.
struct FakeAdapter : qvs::ads::AdsSdkInterface {
    // Keeps the plain pointer, null included, so a test can see when the bridge detaches itself.
    void setDelegate(qvs::ads::AdsSdkInterfaceDelegate* d) override { delegate = d; }
    void load(const Settings& s) override { loads.push_back(s); }
    // Answers as an adapter without an ad does: the watchdog error, then not ready. The pointer is
    // tested again because the first report may lead to setDelegate(nullptr).
    void poke() override {
        ++pokes;
        if (delegate) delegate->onAdError(qvs::ads::WATCHDOG);
        if (delegate) delegate->onAdReady(false);
    }
    // Merely counted: no report follows, so a test decides when the ad opens, fails or closes.
    void present() override { ++presents; }
    void dismiss() override { ++dismisses; }
    qvs::ads::AdsSdkInterfaceDelegate* delegate = nullptr;
    std::vector<Settings> loads;
    int pokes = 0, presents = 0, dismisses = 0;
};

// Registers the fake under "FakeSdk", the name that "sdk": "Fake" in an sdkConfig leads to. The
// member fake points to the adapter made last, and types lists the type of each one made.
struct SdkView : AdsSdkTest {
    void SetUp() override {
        AdsSdkTest::SetUp();
        qvs::ads::AdsSdkFactory::registerSdk("FakeSdk", [this](int type) {
            types.push_back(type);
            fake = std::make_shared<FakeAdapter>();
            return fake;
        });
        view = std::make_unique<AdsSdkView>(&listener);
    }
    void TearDown() override {
        // The view goes while its listener and the networks still stand. The maker is then
        // unregistered, as its lambda holds this and must not outlive the test.
        view.reset();
        qvs::ads::AdsSdkFactory::registerSdk("FakeSdk", nullptr);
        AdsSdkTest::TearDown();
    }
    static std::map<std::string, std::string> ad(const std::string& sdkConfig, const char* adType = "interstitial",
                                                 bool rewardable = false) {
        std::map<std::string, std::string> a{{"type", "otherSDK"}, {"adType", adType}, {"sdkConfig", sdkConfig}};
        // Left out altogether, not set to "false", when the ad is not rewardable.
        if (rewardable) a["rewardable"] = "true";
        return a;
    }
    static std::string fakeConfig() {
        // The two ids come back in the listener's lines: adId in "impression ad-1", linkId in
        // "clicked link-1".
        return R"([{"sdk": "Fake", "config": {"appId": "a"}, "adId": "ad-1", "linkId": "link-1"}])";
    }
    // Loaded and reported ready.
    void ready(bool rewardable = false) {
        view->load(ad(fakeConfig(), "interstitial", rewardable));
        fake->delegate->onAdReady(true);
        // Takes the ready report, state 3, so that a test's next take() starts after it. The
        // placement is empty because show() has not named one yet.
        ASSERT_EQ(listener.take(), (Events{"state 3 "}));
    }

    // Declared before the view, which holds a pointer to it, so that it is destroyed later.
    RecordingListener listener;
    std::unique_ptr<AdsSdkView> view;
    std::shared_ptr<FakeAdapter> fake;
    std::vector<int> types;
};

// Numbers and booleans arrive as text, 5 as "5" and true as "true". The first entry of the list is
// used and "Other" is ignored.
TEST_F(SdkView, TheSettingsReachTheNamedAdapterAsStrings) {
    std::map<std::string, std::string> a =
        ad(R"([{"sdk": "Fake", "config": {"appId": "a", "n": 5, "on": true}}, {"sdk": "Other"}])");
    // The session depth is a field of the ad, not of the config, yet it joins the settings; type
    // and adType do not.
    a["sessionDepth"] = "3";
    view->load(a);
    ASSERT_TRUE(fake);
    ASSERT_EQ(fake->loads.size(), 1u);
    EXPECT_EQ(fake->loads[0], (std::map<std::string, std::string>{
                                  {"appId", "a"}, {"n", "5"}, {"on", "true"}, {"sessionDepth", "3"},
                                  {"wexelSdkVersion", "4.5.2"}}));
    EXPECT_TRUE(view->isLoading());
    EXPECT_FALSE(view->isReady());
    EXPECT_TRUE(listener.take().empty());

    view->load(ad(R"([{"sdk": "Fake"}])"));
    // Still one load, since the second load() of the view made a new adapter, to which fake now
    // points.
    ASSERT_EQ(fake->loads.size(), 1u);
    // Without a config object even the version entry is left out.
    EXPECT_TRUE(fake->loads[0].empty()) << "no config: no settings at all";
}

TEST_F(SdkView, TypesComeFromTheAdTypeAndRewardable) {
    // Rewardable turns an interstitial into a rewarded video. An ad type without a counterpart,
    // such as "expandable", ends before any adapter is made.
    const struct {
        const char* adType;
        bool rewardable;
        int type;  // -1: no bridge, no load
    } cases[] = {
        {"interstitial", false, AdsSdk::INTERSTITIAL},
        {"interstitial", true, AdsSdk::REWARDED_VIDEO},
        {"banner", false, AdsSdk::BANNER},
        {"expandable", false, -1},
    };
    for (const auto& c : cases) {
        types.clear();
        AdsSdkView v(&listener);
        v.load(ad(fakeConfig(), c.adType, c.rewardable));
        if (c.type < 0) {
            EXPECT_EQ(v.bridge(), nullptr);
            EXPECT_TRUE(types.empty());
            EXPECT_FALSE(v.isLoading());
        } else {
            ASSERT_NE(v.bridge(), nullptr) << c.adType;
            EXPECT_EQ(v.bridge()->type(), c.type);
            EXPECT_EQ(types, (std::vector<int>{c.type}));
        }
        // Holds for the "expandable" row too: the view makes no bridge and reports no failure.
        EXPECT_TRUE(listener.take().empty());
    }
}

TEST_F(SdkView, AnUnknownEmptyOrBrokenNetworkFails) {
    view->load(ad(R"([{"sdk": "Nowhere", "config": {}}])"));
    EXPECT_EQ(listener.take(), (Events{"error -7 no such sdk", "state 4 "}));
    EXPECT_FALSE(view->isLoading());

    AdsSdkView fresh(&listener);
    // An empty list is valid text that names no network, so the view goes to state 4 without the
    // error that an unknown name brings.
    fresh.load(ad("[]"));
    EXPECT_EQ(listener.take(), (Events{"state 4 "})) << "at once, no error";
    EXPECT_FALSE(fresh.isLoading());
    EXPECT_FALSE(fresh.isWatchdogRunning());

    iotest::LogCapture log;
    // In turn: text that is not JSON, an object where a list is needed, a name that is a number,
    // and an entry that is not an object. Each ends like an unknown network.
    const char* const broken[] = {"{not json", R"({"sdk": "Fake"})", R"([{"sdk": 7}])", R"(["Fake"])"};
    for (const char* text : broken) {
        AdsSdkView v(&listener);
        v.load(ad(text));
        EXPECT_EQ(listener.take(), (Events{"error -7 no such sdk", "state 4 "})) << text;
    }
    EXPECT_TRUE(log.has(lang::log::ERROR, "Error parsing sdkConfig: "));

    // The network is known, but there is no adapter of it for a banner, which counts as no such
    // sdk.
    AdsSdkView bannerOfFacebook(&listener);
    bannerOfFacebook.load(ad(R"([{"sdk": "FBAudienceNetwork", "config": {"zoneId": "p"}}])", "banner"));
    EXPECT_EQ(listener.take(), (Events{"error -7 no such sdk", "state 4 "}));
}

TEST_F(SdkView, TheWatchdogPokesAfterSixtySeconds) {
    view->load(ad(fakeConfig()));
    EXPECT_TRUE(view->isWatchdogRunning());
    // 59 seconds are too few; 1.5 more make 60.5 and pass the limit of sixty.
    pump(59);
    EXPECT_EQ(fake->pokes, 0);
    pump(1.5f);
    EXPECT_EQ(fake->pokes, 1);
    EXPECT_EQ(listener.take(), (Events{"error -5 watchdog", "state 4 "}));

    // Makes a new fake, so its count of pokes starts from zero.
    view->load(ad(fakeConfig()));
    fake->delegate->onAdReady(true);
    // Longer than the sixty seconds, so a watchdog still running would have poked.
    pump(61);
    EXPECT_EQ(fake->pokes, 0) << "a report stops it";
}

TEST_F(SdkView, ShowPresentsOnceAndACloseEndsTheAdUntilUnload) {
    ready();
    EXPECT_FALSE(view->hide("pl")) << "an interstitial cannot be hidden";
    EXPECT_TRUE(view->show("pl"));
    // The second show() is refused while the ad is up, and presents stays at 1.
    EXPECT_FALSE(view->show("pl"));
    EXPECT_EQ(fake->presents, 1);
    EXPECT_TRUE(view->isShown());
    // Opening gives two lines, the impression and state 1, and the close gives state 0. The
    // placement in each is the one passed to show().
    fake->delegate->onAdShown();
    fake->delegate->onClick();
    fake->delegate->onAdSizeChanged(320, 50);
    fake->delegate->onAdHidden(true);
    EXPECT_EQ(listener.take(), (Events{"impression ad-1 pl", "state 1 pl", "clicked link-1 pl", "size 320x50 pl",
                                       "state 0 pl"}));
    EXPECT_FALSE(view->isShown());
    // The close has ended this ad, so a late ready report must not make it showable again; it
    // takes unload() and a new load.
    fake->delegate->onAdReady(true);
    EXPECT_TRUE(listener.take().empty()) << "dropped after the close";
    EXPECT_FALSE(view->isReady());
    EXPECT_FALSE(view->show("pl"));

    view->unload();
    EXPECT_EQ(view->bridge(), nullptr);
    // The test's own pointer keeps the fake alive after the unload, so its cleared delegate can be
    // checked.
    EXPECT_EQ(fake->delegate, nullptr) << "the adapter was told to stop";
    ready();
    EXPECT_TRUE(view->show("pl"));
}

TEST_F(SdkView, AFailedPresentEndsInFailedAndABannerHides) {
    ready();
    view->show("pl");
    fake->delegate->onAdError(qvs::ads::SHOW_FAILED);
    // An adapter that fails to present also reports hidden. The view has already gone to state 4,
    // so no state 0 follows.
    fake->delegate->onAdHidden(false);
    EXPECT_EQ(listener.take(), (Events{"error -9 show failed", "state 4 "}));

    AdsSdkView banner(&listener);
    // From here fake is the banner's adapter, not that of the interstitial above.
    banner.load(ad(fakeConfig(), "banner"));
    EXPECT_TRUE(banner.hide("b")) << "nothing shown: already hidden";
    fake->delegate->onAdReady(true);
    banner.show("b");
    // The banner counts as hidden as soon as dismiss() was sent: the fake reports no onAdHidden,
    // yet isShown() is false.
    EXPECT_TRUE(banner.hide("b"));
    EXPECT_EQ(fake->dismisses, 1);
    EXPECT_FALSE(banner.isShown());
}

TEST_F(SdkView, ARewardedCloseReportsTheCompletionAndNoImpression) {
    for (bool completed : {true, false}) {
        view->unload();
        // A closed ad ignores reports, so each round starts with a new view.
        view = std::make_unique<AdsSdkView>(&listener);
        ready(true);
        view->show("r");
        fake->delegate->onAdShown();
        fake->delegate->onAdHidden(completed);
        // The outcome is given in percent, 100 when completed and 0 when not, ahead of state 0.
        // Unlike an interstitial, no impression line comes before state 1.
        EXPECT_EQ(listener.take(), (Events{"state 1 r", std::string("videoCompleted ") + (completed ? "100" : "0") +
                                                             " ad-1 r",
                                           "state 0 r"}));
    }
}

// Settings that are not UTF-8 used to reach the adapter as no settings at all
// (two keys written as one, which the bridge's reader refused): such an
// sdkConfig is now refused where it is read, with a log line, like broken text.
TEST_F(SdkView, AConfigThatIsNotUTF8IsRefusedWhereItIsRead) {
    // The bad bytes sit in turn in a key, in a value, in the adId outside the config, and in the
    // ad's session depth, whose sdkConfig is itself valid. One bad part refuses the whole load.
    const struct {
        const char* config;
        const char* depth;
    } cases[] = {
        {"[{\"sdk\": \"Fake\", \"config\": {\"\": 1, \"\xff\": 2}}]", nullptr},
        {"[{\"sdk\": \"Fake\", \"config\": {\"k\": \"\xc0\xaf\"}}]", nullptr},
        {"[{\"sdk\": \"Fake\", \"config\": {\"k\": \"v\"}, \"adId\": \"\xed\xa0\x80\"}]", nullptr},
        {"[{\"sdk\": \"Fake\", \"config\": {\"k\": \"v\"}}]", "2\xff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        iotest::LogCapture log;
        // Lets go of the last round's adapter, so that a null fake below proves that none was made
        // in this one.
        fake.reset();
        AdsSdkView v(&listener);
        std::map<std::string, std::string> a = ad(c.config);
        if (c.depth) a["sessionDepth"] = c.depth;
        v.load(a);
        EXPECT_EQ(fake, nullptr) << "no adapter loaded with lost settings";
        EXPECT_EQ(listener.take(), (Events{"error -7 no such sdk", "state 4 "}));
        EXPECT_TRUE(log.has(lang::log::ERROR, "Error parsing sdkConfig: Text is not UTF-8"));
    }
    iotest::LogCapture log;
    // The bridge's own reader refuses such text as well, and as a whole: the valid entry "a" is
    // not kept.
    EXPECT_TRUE(AdsSdk::Impl::jsonToDictionary("{\"a\": \"x\", \"b\": [\"\xff\"]}").empty());
    EXPECT_TRUE(log.has(lang::log::ERROR, "Failed to parse SDK config: Text is not UTF-8"));
}

TEST_F(SdkView, SettingsTextBecomesAMapOfStrings) {
    using Impl = AdsSdk::Impl;
    // Strings lose their quotes, while other values keep their JSON text: null becomes "null", and
    // a nested object stays a compact object in text form.
    EXPECT_EQ(Impl::jsonToDictionary(R"({"a": "x", "b": 1.5, "c": null, "d": [1], "e": {"f": "g"}})"),
              (std::map<std::string, std::string>{{"a", "x"}, {"b", "1.5"}, {"c", "null"}, {"d", "[1]"},
                                                  {"e", "{\"f\":\"g\"}"}}));
    iotest::LogCapture log;
    // Valid JSON but not an object, so there are no keys to take; like the empty text it gives an
    // empty map, not an exception.
    EXPECT_TRUE(Impl::jsonToDictionary("[1]").empty());
    EXPECT_TRUE(Impl::jsonToDictionary("").empty());
    EXPECT_TRUE(log.has(lang::log::ERROR, "Failed to parse SDK config: "));
}

TEST_F(SdkView, AnUnscriptedAdColonyAdRunsItsWholeCourse) {
    view->load(ad(R"([{"sdk": "AdColony", "config": {"appId": "app", "zoneId": "z1, z2"}, "adId": "i"}])"));
    pump();
    pump();
    EXPECT_EQ(listener.take(), (Events{"state 3 "}));
    EXPECT_TRUE(view->show("p"));
    pump();
    EXPECT_EQ(listener.take(), (Events{"impression i p", "state 1 p"}));
    // The five seconds after which the ad closes by itself.
    pump(5);
    EXPECT_EQ(listener.take(), (Events{"state 0 p"}));
}

TEST_F(SdkView, ARewardedUnityVideoCompletesThroughTheView) {
    // Interstitial together with rewardable asks the adapter for a rewarded video, which is why
    // the end is reported as a completion.
    view->load(ad(R"([{"sdk": "UnityAds", "config": {"appId": "g", "zoneId": "rv"}, "adId": "u"}])", "interstitial",
                  true));
    pump();
    EXPECT_EQ(listener.take(), (Events{"state 3 "}));
    EXPECT_TRUE(view->show("p"));
    pump();
    pump(5);
    EXPECT_EQ(listener.take(), (Events{"state 1 p", "videoCompleted 100 u p", "state 0 p"}));
    view->unload();
    // Time goes on after the unload to show that nothing left in the queue still reaches the
    // listener.
    pump(5);
    EXPECT_TRUE(listener.take().empty());
}

TEST_F(SdkView, NoNetworkAnswerReachesAGoneView) {
    const char* const configs[] = {
        R"([{"sdk": "AdColony", "config": {"appId": "app", "zoneId": "z1"}}])",
        R"([{"sdk": "FBAudienceNetwork", "config": {"zoneId": "p"}}])",
        R"([{"sdk": "UnityAds", "config": {"appId": "g", "zoneId": "rv"}}])",
        R"([{"sdk": "Vungle", "config": {"appId": "v", "zoneId": "p1"}}])",
    };
    for (const char* config : configs) {
        resetNetworks();
        auto v = std::make_unique<AdsSdkView>(&listener);
        v->load(ad(config));
        // Destroyed before the first pump, so whatever the network answers through the queue comes
        // due with the view gone.
        v.reset();
        pump();
        // Passes the sixty seconds of the watchdog too, which must have gone with its view.
        pump(61);
        EXPECT_TRUE(listener.take().empty()) << config;
    }
}

}  // namespace
}  // namespace adsdktest
