// The views' reports: states heard by the game, the ready, start and close
// posts, the configuration counter, shared cached views, failures with and
// without a passback, expansion, sizes and the metrics of errors.
#include <ads/test/FlowFixture.h>

namespace adstest {

namespace {

// Builds an answer around id and splices extra in just before the closing brace. The text is not
// checked, so extra must bring its own leading comma, as in ,"passback":"PB".
std::string interstitial(const std::string& id, const std::string& extra = "") {
    return R"({"type":"ad","adType":"interstitial","contentType":"image","adId":")" + id + "\"" + extra + "}";
}

// The id "v1" is what the "cached" answer refers to in the shared view test, and "house" comes
// back as nw_name in the metrics test.
const char* VIDEO = R"({"type":"ad","adType":"interstitial","contentType":"video","adId":"v1","from":"house"})";

}  // namespace

class AdsViewReportTest : public FlowFixture {};

TEST_F(AdsViewReportTest, ReadyIsReportedOncePerLoadButPostedEachTime) {
    start();
    auto view = deliver("P", interstitial("a1"));
    ASSERT_TRUE(view);
    EXPECT_EQ((std::vector<std::string>{}), states);  // FAILED from the start: no report
    // The second finish changes no state, so the game hears "P:3" once while a ready post goes out
    // for each finish.
    finishLoad(*view, 40);
    finishLoad(*view, 0);  // the same millisecond still counts as 1
    EXPECT_EQ((std::vector<std::string>{"P:3"}), states);
    ASSERT_TRUE(awaitPosts(TRACK_READY, 2));
    const auto ready = posts(TRACK_READY);
    EXPECT_EQ("a1", value(ready[0], "adId"));
    std::vector<std::string> dts = {value(ready[0], "dt"), value(ready[1], "dt")};
    // Sorted because the two posts may arrive in either order. The sort is by text, and "1" comes
    // before "40".
    std::sort(dts.begin(), dts.end());
    EXPECT_EQ((std::vector<std::string>{"1", "40"}), dts);
}

TEST_F(AdsViewReportTest, ShownAndHiddenPostStartAndCloseWithTheDisplayTime) {
    start();
    auto view = ready("P", interstitial("a1"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(ads->show("P"));
    // The display time is posted in milliseconds, so 2.5 seconds must come out as "2500".
    advance(2.5f);
    ads->hide("P");
    EXPECT_EQ(static_cast<int64_t>(lang::currentTimeMillis()), impl().lastHiddenAt);
    ASSERT_TRUE(ads->show("P"));
    // No time passes between this show and hide; the display time of 0 is posted as "1", like the
    // load time in the test above.
    ads->hide("P");  // in the millisecond it was shown
    // The number after the colon is the state: 3 ready, 1 shown, 0 hidden; further down 2 is
    // expanded and 4 failed.
    EXPECT_EQ((std::vector<std::string>{"P:3", "P:1", "P:0", "P:1", "P:0"}), states);
    ASSERT_TRUE(awaitPosts(TRACK_START, 2));
    ASSERT_TRUE(awaitPosts(TRACK_CLOSE, 2));
    EXPECT_EQ("a1", value(posts(TRACK_START)[0], "adId"));
    std::vector<std::string> dts;
    for (const auto& x : posts(TRACK_CLOSE)) dts.push_back(value(x, "dt"));
    std::sort(dts.begin(), dts.end());
    EXPECT_EQ((std::vector<std::string>{"1", "2500"}), dts);
    EXPECT_TRUE(impl().viewCache.empty());  // a hidden view leaves the cache
}

TEST_F(AdsViewReportTest, ConfigCounterMovesOnToThePassbackOnTheSecondHide) {
    // With a counter of 2 the first hide leaves 1 and keeps the ad, and the second reaches zero
    // and fetches the passback "PB".
    answers("P", {interstitial("c1", R"(,"configCounter":"2","nextAvailableSeconds":"30","passback":"PB")"),
                  interstitial("c2")});
    start();
    ads->addPlacement("P");
    ASSERT_TRUE(awaitAnswer("P"));
    auto view = lastView();
    // Lets the recording view accept show and hide and report both itself, so the calls on ads
    // below run the whole path to the states.
    view->showAnswer = view->hideAnswer = view->reportsShowHide = true;
    finishLoad(*view);
    ASSERT_TRUE(ads->show("P"));
    ads->hide("P");
    EXPECT_EQ(1, record("P").configCounter);
    EXPECT_TRUE(record("P").refreshTimer.isRunning());  // next available in 30 s
    // The first hide asks for nothing new: the request from addPlacement is still the only one.
    EXPECT_EQ(1u, posts(AD).size());

    ASSERT_TRUE(ads->show("P"));
    ads->hide("P");
    // On the second hide the game hears 4 before 0: the placement is given up first, then the hide
    // is reported.
    EXPECT_EQ((std::vector<std::string>{"P:3", "P:1", "P:0", "P:1", "P:4", "P:0"}), states);
    size_t movedOn = 0;
    for (const auto& m : log.messages()) movedOn += m == "config counter reached zero. moving on...";
    EXPECT_EQ(1u, movedOn);
    EXPECT_FALSE(record("P").takeNextPassback);  // only for that fetch
    ASSERT_TRUE(awaitAnswer("P"));
    ASSERT_EQ(2u, posts(AD).size());
    // The second request names the passback in "pi" and marks itself with "ps"; the flag checked
    // above is already down again by then.
    EXPECT_EQ("PB", value(posts(AD)[1], "pi"));
    EXPECT_EQ("true", value(posts(AD)[1], "ps"));
}

TEST_F(AdsViewReportTest, AViewHeldOnlyByTheCacheOutlivesItsOwnReport) {
    start();
    auto view = ready("P", interstitial("a1"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(ads->show("P"));
    // A weak pointer watches the view without keeping it alive; the raw pointer below is used for
    // the report while the cache is the owner.
    std::weak_ptr<RecordingView> watch = view;
    RecordingView* reporting = view.get();
    // The record, the fixture's list and the local pointer each own the view. All three must let
    // go, or the test would not show that the cache alone held it.
    record("P").view.reset();  // as a new request of the placement does
    views.clear();
    view.reset();
    ASSERT_FALSE(watch.expired());  // the cache holds it
    // The report takes the view out of the cache, its last owner, while the view's own call is
    // still running. Something must hold it until that call has returned, or the rest of the call
    // would use a destroyed object.
    reporting->report(qvs::Ads::HIDDEN);
    EXPECT_FALSE(watch.expired());
    EXPECT_TRUE(impl().viewCache.empty());
    // The hold ends with the work that settle() runs, so the view goes then and does not leak.
    settle();
    EXPECT_TRUE(watch.expired());
}

TEST_F(AdsViewReportTest, HidingASharedCachedViewMovesTheOtherPlacementOn) {
    // The first answer gives the video "v1"; the second is for the request that follows once the
    // video is used up.
    answers("RewardVideoA", {VIDEO, interstitial("n1")});
    // This answer carries no ad of its own, just the id of one already in the cache, so B must end
    // up with the very view of RewardVideoA.
    answers("B", {R"({"type":"cached","adId":"v1"})"});
    start();
    ads->addPlacement("RewardVideoA");
    ASSERT_TRUE(awaitAnswer("RewardVideoA"));
    auto view = lastView();
    view->showAnswer = view->hideAnswer = view->reportsShowHide = true;
    finishLoad(*view);
    ads->addPlacement("B");
    ASSERT_TRUE(awaitAnswer("B"));
    ASSERT_EQ(view, record("B").view);
    EXPECT_EQ((std::vector<std::string>{"RewardVideoA:3", "B:3"}), states);

    ASSERT_TRUE(ads->show("B"));
    ads->hide("B");
    // B hears its own show and hide. RewardVideoA, whose view was used up by B, then hears 4 and
    // asks again.
    EXPECT_EQ((std::vector<std::string>{"RewardVideoA:3", "B:3", "B:1", "B:0", "RewardVideoA:4"}), states);
    EXPECT_TRUE(record("RewardVideoA").passbackFlag);
    ASSERT_TRUE(awaitAnswer("RewardVideoA"));
    // Three requests in all: RewardVideoA, B, and RewardVideoA again after the hide.
    ASSERT_EQ(3u, posts(AD).size());
    EXPECT_EQ("RewardVideoA", value(posts(AD)[2], "ctx"));
}

TEST_F(AdsViewReportTest, FailedViewWaitsOrTakesThePassbackAtOnce) {
    start();
    struct Case {
        const char* name;
        const char* extra;
        // True when the failure must start the next request within the report itself, false when
        // it must wait out nextAvailableSeconds.
        bool atOnce;
    };
    const std::vector<Case> cases = {
        {"WithPassback", R"(,"nextAvailableSeconds":"20","passback":"PB")", true},
        {"WithoutPassback", R"(,"nextAvailableSeconds":"20")", false},
    };
    for (const Case& c : cases) {
        answers(c.name, {interstitial(std::string("f") + c.name, c.extra), interstitial("later")});
        auto view = deliver(c.name, interstitial(std::string("f") + c.name, c.extra));
        ASSERT_TRUE(view) << c.name;
        finishLoad(*view);
        // The view has to be in the cache before the failure, or its absence afterwards would
        // prove nothing.
        ASSERT_EQ(1u, impl().viewCache.count(std::string("f") + c.name)) << c.name;
        const size_t before = posts(AD).size();
        // Drops the ready report, so that the next check sees the failure alone.
        states.clear();
        view->report(qvs::Ads::FAILED);
        EXPECT_EQ((std::vector<std::string>{std::string(c.name) + ":4"}), states) << c.name;
        EXPECT_EQ(0u, impl().viewCache.count(std::string("f") + c.name)) << c.name;
        EXPECT_EQ(c.atOnce, record(c.name).requester->getState() == qvs::ads::AdRequester::REQUESTING) << c.name;
        if (!c.atOnce) {
            // The wait is 20 seconds: after 19 no request may have gone out, and the one second
            // more makes it due.
            advance(19);
            EXPECT_EQ(before, posts(AD).size()) << c.name;
            advance(1);
        }
        ASSERT_TRUE(awaitAnswer(c.name)) << c.name;
        ASSERT_EQ(before + 1, posts(AD).size()) << c.name;
        // The row with a passback asks for "PB"; the other repeats the plain request, which has no
        // "pi" at all.
        EXPECT_EQ(c.atOnce ? "PB" : "<absent>", value(posts(AD).back(), "pi")) << c.name;
    }
}

TEST_F(AdsViewReportTest, ExpandedStopsTheDisplayTimerAndSizesReachTheGame) {
    start();
    std::vector<std::string> sizes;
    ads->setSizeChangedCallback([&](const std::string& p, int w, int h) {
        sizes.push_back(p + ":" + std::to_string(w) + "x" + std::to_string(h));
    });
    auto view = ready("P", interstitial("e1", R"(,"adDisplaySeconds":"5")"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(ads->show("P"));
    // Shows that the timer did run, so that its stop below is the work of the expansion.
    ASSERT_TRUE(record("P").displayTimer.isRunning());
    view->report(qvs::Ads::EXPANDED);
    EXPECT_FALSE(record("P").displayTimer.isRunning());
    // Ten seconds go well past the 5 of adDisplaySeconds; a timer still running would have hidden
    // the ad, and "P:0" would follow in the states.
    advance(10);
    EXPECT_TRUE(view->onScreen);
    EXPECT_EQ((std::vector<std::string>{"P:3", "P:1", "P:2"}), states);
    impl().sizeChanged(view.get(), 320, 50, "P");
    EXPECT_EQ((std::vector<std::string>{"P:320x50"}), sizes);
}

TEST_F(AdsViewReportTest, ErrorsAndImpressionsFeedOnlyMeteredAdsMetrics) {
    start();
    // The two ads differ in placement, content type and "from", and both get the same error below.
    // Just the video may leave an event.
    auto video = ready("RewardVideoA", VIDEO);
    auto image = ready("I", interstitial("i1", R"(,"from":"direct")"));
    ASSERT_TRUE(video && image);
    ASSERT_TRUE(ads->show("RewardVideoA"));
    impl().error(video.get(), -3, "empty");
    impl().error(image.get(), -3, "empty");
    // The counts are gathered in the aggregator and reach the analytics with this flush.
    impl().aggregator.flush();
    const auto events = analytics.all();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ("house", events[0].at("nw_name"));
    EXPECT_EQ("video", events[0].at("ad_type"));
    EXPECT_EQ("1", events[0].at("tot_ads_req"));
    EXPECT_EQ("1", events[0].at("tot_ads_ready"));
    EXPECT_EQ("1", events[0].at("tot_ads_impr"));
    EXPECT_EQ("1", events[0].at("tot_ads_errors"));
    // The error types are written as the code with the message in brackets.
    EXPECT_EQ("-3[empty]", events[0].at("ads_error_types"));
}

}  // namespace adstest
