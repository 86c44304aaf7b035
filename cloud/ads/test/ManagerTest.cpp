// The ad manager: view cache and cached answers, the configuration counter,
// sessions, refresh rules and destruction, against cloudsim.
#include <ads/test/AdsFixture.h>

#include <lang/Clock.h>

namespace adstest {

using qvs::ads::AdRequester;

// Scripts cloudsim's answers, runs placements through the ad service and checks the records,
// views, counters and posts that result. A test sets its answers first, then calls startReady,
// addPlacement and awaitAnswer, and reads record(name) or the views only after that. The views'
// loading and onScreen flags are set by hand, since they decide whether a refresh may send a
// request. Timers are driven by step and ages by a manual clock, so an hour passes without
// waiting.
class AdsManagerTest : public AdsFixture {};

TEST_F(AdsManagerTest, CachedAnswersReuseTheLoadedViewWithItsParamsAndPassback) {
    // The adjacent raw strings join into one JSON text, so this is a single answer.
    answers("RewardVideoA", {R"({"type":"ad","adType":"interstitial","contentType":"video","adId":"v1",)"
                             R"("passback":"PB","extra":"e","from":"house"})"});
    // B's second answer is for the refresh further down; the first names the id that
    // RewardVideoA's view is cached under.
    answers("B", {R"({"type":"cached","adId":"v1","own":"o"})", R"({"type":"ad"})"});
    answers("C", {R"({"type":"cached","adId":"gone"})", "{}"});
    startReady();
    ads->addPlacement("RewardVideoA");
    ASSERT_TRUE(awaitAnswer("RewardVideoA"));
    ASSERT_EQ(1u, views.size());
    auto video = lastView();
    ASSERT_EQ(1u, video->loads.size());
    EXPECT_EQ("e", video->loads[0].at("extra"));
    // The view is loaded with the answer's parameters and keeps the same map, which later cached
    // answers draw on.
    EXPECT_EQ(video->loads[0], video->adParams);
    EXPECT_EQ(video, impl().viewCache.at("v1"));
    // For this answer the provider comes from "from" and the view type from "contentType".
    EXPECT_EQ("house", record("RewardVideoA").provider);
    EXPECT_EQ("video", record("RewardVideoA").viewType);

    // The flags are set by hand so that v1 counts as loaded by the time B's cached answer names
    // it.
    video->ready = true;
    video->loading = false;
    ads->addPlacement("B");
    ASSERT_TRUE(awaitAnswer("B"));
    // A reference to the live record: setting takeNextPassback through it below changes what the
    // refresh sends.
    qvs::ads::Ad& b = record("B");
    EXPECT_EQ(video, b.view);
    EXPECT_EQ(1u, views.size());     // nothing new was made
    EXPECT_EQ(1u, video->loads.size());  // nor loaded again
    // B's parameters merge both answers: "own" comes from the cached answer, "extra" from the
    // parameters kept with v1, and "type" ends as v1's "ad", not "cached".
    EXPECT_EQ("o", b.params.at("own"));
    EXPECT_EQ("e", b.params.at("extra"));
    EXPECT_EQ("ad", b.params.at("type"));
    EXPECT_EQ((std::vector<std::string>{"B:3"}), states);
    // The cached ad's passback became the requester's next one.
    b.takeNextPassback = true;
    impl().refresh("B");
    // RewardVideoA and B made one request each, so the third post is the refresh.
    ASSERT_TRUE(pumpUntil([&] { return posts(AD).size() == 3; }));
    EXPECT_EQ("PB", value(posts(AD).back(), "pi"));
    ASSERT_TRUE(awaitAnswer("B"));
    EXPECT_EQ((std::vector<std::string>{"B:3", "B:4"}), states);

    // A cached answer naming no loaded view: state kept, a new request after 1 s.
    states.clear();
    ads->addPlacement("C");
    ASSERT_TRUE(awaitAnswer("C"));
    EXPECT_TRUE(record("C").refreshTimer.isRunning());
    EXPECT_FALSE(record("C").view);
    // Counted after C's first answer, so that the one extra post can only be the timer's request.
    const size_t before = posts(AD).size();
    step(1.0f);
    ASSERT_TRUE(pumpUntil([&] { return posts(AD).size() == before + 1; }));
    EXPECT_TRUE(states.empty());
}

TEST_F(AdsManagerTest, AnAdNoViewTakesEndsFailedWithoutATimer) {
    answers("P", {R"({"type":"ad","adType":"popup","contentType":"image","configCounter":"3"})"});
    startReady();
    ads->addPlacement("P");
    ASSERT_TRUE(awaitAnswer("P"));
    // The request itself succeeded, so the requester is READY; it is the placement that fails,
    // because no view was made for the popup.
    EXPECT_EQ(AdRequester::READY, record("P").requester->getState());
    EXPECT_EQ(qvs::Ads::FAILED, record("P").state);
    EXPECT_FALSE(record("P").refreshTimer.isRunning());
    // The answer offered a counter of 3, which is not applied when no view takes the ad.
    EXPECT_EQ(0, record("P").configCounter);
    EXPECT_TRUE(views.empty());
}

TEST_F(AdsManagerTest, ConfigCounterRules) {
    struct Case {
        int counter;
        const char* answer;  // nullptr: absent
        int max, expected;
    };
    // The maximum is the answer's number, or 0 when it is absent or not a number. A counter from 1
    // up to the maximum stays; 0 or anything above the maximum becomes the maximum, so 5 with "4"
    // gives 4.
    const std::vector<Case> cases = {{1, "3", 3, 1}, {2, "1", 1, 1}, {0, "4", 4, 4}, {5, "4", 4, 4},
                                     {2, "0", 0, 0}, {2, "x", 0, 0}, {2, nullptr, 0, 0}};
    startReady();
    for (const Case& c : cases) {
        qvs::ads::Ad ad;
        ad.configCounter = c.counter;
        AdMap params;
        if (c.answer) params["configCounter"] = c.answer;
        impl().setConfigCounter(ad, params);
        EXPECT_EQ(c.max, ad.maxConfigAds) << c.counter << " " << (c.answer ? c.answer : "-");
        EXPECT_EQ(c.expected, ad.configCounter) << c.counter << " " << (c.answer ? c.answer : "-");
    }
    // An answer of another network starts the counter over.
    answers("S", {R"({"type":"otherSDK","adType":"banner","sdkConfig":[{"sdk":"one"}],"configCounter":"3"})",
                  R"({"type":"otherSDK","adType":"banner","sdkConfig":[{"sdk":"two"}],"configCounter":"5"})",
                  R"({"type":"otherSDK","adType":"banner","sdkConfig":"{bad","configCounter":"5"})"});
    ads->addPlacement("S");
    ASSERT_TRUE(awaitAnswer("S"));
    EXPECT_EQ("one", record("S").sdkName);
    EXPECT_EQ("one", record("S").provider);
    // By the rules above a counter of 1 would stay under a maximum of 5, so finding 5 afterwards
    // shows that the change of network reset it.
    record("S").configCounter = 1;
    // The empty name belongs to the third answer, whose sdkConfig cannot be parsed.
    for (const char* sdk : {"two", ""}) {
        // A refresh leaves a loading view alone, so the flag must be cleared first.
        lastView()->loading = false;
        // The refresh's request is seen at the server: its answer may come within
        // the same pump, so REQUESTING itself may never be seen.
        const size_t asked = posts(AD).size();
        impl().refresh("S");
        ASSERT_TRUE(pumpUntil([&] { return posts(AD).size() > asked; }));
        ASSERT_TRUE(awaitAnswer("S"));
        EXPECT_EQ(sdk, record("S").sdkName);
        EXPECT_EQ(5, record("S").configCounter) << sdk;
    }
    bool logged = false;
    for (const auto& r : engineLog.records()) logged = logged || r.message.rfind("Error parsing sdkConfig: ", 0) == 0;
    EXPECT_TRUE(logged);
}

TEST_F(AdsManagerTest, SessionsRefreshFailedAndHourOldPlacements) {
    // Time is frozen before the service starts, so that R's age depends only on the advances
    // below.
    lang::clock::ManualClock clock(lang::clock::bootMicros());
    answers("R", {R"({"type":"ad","adType":"interstitial","contentType":"video","adId":"r1"})"});
    answers("F", {"{}"});
    startReady();
    ads->addPlacement("R");
    ads->addPlacement("F");
    ASSERT_TRUE(awaitAnswer("F"));
    // F's empty answer makes no view, so the last view is R's; while loading it would block R's
    // refresh.
    lastView()->loading = false;
    auto requests = [&](const std::string& ctx) {
        size_t n = 0;
        for (const auto& x : posts(AD)) n += value(x, "ctx") == ctx;
        return n;
    };
    // Exactly one hour is not yet too old: the session asks again for the failed F but not for R.
    clock.advanceMillis(3600000);
    ads->startSession();
    ASSERT_TRUE(pumpUntil([&] { return requests("F") == 2; }));
    ASSERT_TRUE(awaitAnswer("F"));
    EXPECT_EQ(1u, requests("R"));
    EXPECT_EQ("0", value(posts(AD).back(), "sd"));
    // At 3600001 ms R is over the limit and is requested too.
    clock.advanceMillis(1);
    ads->startSession();
    ASSERT_TRUE(pumpUntil([&] { return requests("R") == 2 && requests("F") == 3; }));
    ASSERT_TRUE(awaitAnswer("F"));
    ASSERT_TRUE(awaitAnswer("R"));
}

TEST_F(AdsManagerTest, RefreshesWaitWhileTheAdIsShownOrNotConsumed) {
    answers("R", {R"({"type":"ad","adType":"interstitial","contentType":"video","adId":"r1"})"});
    startReady();
    ads->addPlacement("R");
    ASSERT_TRUE(awaitAnswer("R"));
    auto view = lastView();
    view->loading = false;
    view->onScreen = true;
    qvs::ads::Ad& r = record("R");
    r.refreshTimer.start(1);
    step(1.0f);
    settle();
    // The timer fired with the view on screen, so the refresh was only noted for later and nothing
    // was posted.
    EXPECT_TRUE(r.refetchRequested);
    EXPECT_EQ(1u, posts(AD).size());
    impl().refresh("R");  // consumed, but still on screen
    settle();
    EXPECT_EQ(1u, posts(AD).size());
    view->onScreen = false;
    r.consumed = false;
    impl().refetchIfRequested("R");  // off screen, not consumed
    EXPECT_EQ(1u, posts(AD).size());
    view->loading = true;
    impl().refresh("R");  // loading: left alone
    settle();
    // Still false: refresh returned before it marked the ad consumed.
    EXPECT_FALSE(r.consumed);
    view->loading = false;
    impl().refresh("R");
    ASSERT_TRUE(pumpUntil([&] { return posts(AD).size() == 2; }));
    ASSERT_TRUE(awaitAnswer("R"));
}

TEST_F(AdsManagerTest, DestructionFlushesTheMetricsAndRunsNoQueuedCallback) {
    answers("V", {R"({"type":"ad","adType":"interstitial","contentType":"vast","adId":"x","from":"house"})"});
    startReady();
    ads->addPlacement("V");
    ASSERT_TRUE(awaitAnswer("V"));
    bool ran = false;
    // Nothing is pumped between these calls and the reset, so both callbacks are still queued when
    // the service goes.
    impl().post([&ran] { ran = true; });
    impl().postDelayed([&ran] { ran = true; }, 0.5f);
    ads.reset();
    // Passes the 0.5 s delay, at which the second callback would have run.
    step(1.0f);
    settle();
    EXPECT_FALSE(ran);
    const auto metrics = analytics.all();
    ASSERT_EQ(1u, metrics.size());
    EXPECT_EQ("1", metrics[0].at("tot_ads_req"));
    EXPECT_EQ("vast", metrics[0].at("ad_type"));
    EXPECT_EQ("house", metrics[0].at("ad_cat"));
    // An aggregator that was never told of a configuration reports "0" here, so the service has
    // recorded the time.
    EXPECT_NE("0", metrics[0].at("nw_config_received_ts"));
}

}  // namespace adstest
