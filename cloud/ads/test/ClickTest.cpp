// Impressions, clicks, pixels, rewards, links, the in-app browser and store
// page, and the game's clicks and events on native placements.
#include <ads/test/AdLinkCases.h>
#include <ads/test/FlowFixture.h>

#include <adui/AppStoreView.h>
#include <adui/DVXAppStoreView.h>
#include <adui/EmbeddedBrowser.h>
#include <adui/ZVTBrowserController.h>
#include <io/test/TempDir.h>
#include <launcher/UrlLauncher.h>

#include <functional>

namespace adstest {

namespace {

// Left without its closing brace so that a test can append members, each with a leading comma,
// before adding "}".
const char* VIDEO_START = R"({"type":"ad","adType":"interstitial","contentType":"video","adId":"v1")";

}  // namespace

// Adds to the flow fixture an ad answer with tracking pixels and a wait for reward reports. The
// tests mostly call the service's view reports directly, as a view would, and then check what
// reached the server, the launcher or the reward callback.
class AdsClickTest : public FlowFixture {
protected:
    // An image interstitial whose "trackingLinks" name pixels i1, i2 and c1.
    std::string tracked(const std::string& id, const std::string& extra = "", const std::string& content = "image") {
        // The fixed "linkId" l1 and "unseenAds" 2 are what the tests expect back in the posts. The
        // extra text follows the last member, so it must begin with a comma, as in
        // ,"rewardable":"true".
        return R"({"type":"ad","adType":"interstitial","contentType":")" + content + R"(","adId":")" + id +
               R"(","linkId":"l1","unseenAds":"2","trackingLinks":{"impression":[")" + pixel("i1") + R"(",")" +
               pixel("i2") + R"("],"click":[")" + pixel("c1") + R"("]})" + extra + "}";
    }
    // Waits for n reports and then 50 ms more, so that a surplus report is counted too. It returns
    // the real count, which is why callers compare it for equality and not with "at least".
    size_t rewardsAfter(size_t n) {
        pumpUntil([&] { return rewards.size() >= n; });
        settle(50);
        return rewards.size();
    }
};

// An empty id in a report stands for the ad's own id, a given one replaces it: the two impressions
// post a1 and X, the two clicks l1 and L.
TEST_F(AdsClickTest, ImpressionsAndClicksPostTheGivenIdOrTheAdsAndFireThePixels) {
    start();
    auto view = ready("P", tracked("a1"));
    ASSERT_TRUE(view);
    impl().shown(view.get(), "", "P");
    impl().shown(view.get(), "X", "P");
    ASSERT_TRUE(awaitPosts(TRACK_IMAGE, 2));
    std::vector<std::string> ids;
    for (const auto& x : posts(TRACK_IMAGE)) ids.push_back(value(x, "adId") + "/" + value(x, "unseenAds"));
    // The order in which the posts arrive is not part of the check, so the values are sorted;
    // capitals come before small letters, hence X before a1.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ((std::vector<std::string>{"X/2", "a1/2"}), ids);

    impl().clicked(view.get(), "", "P");
    impl().clicked(view.get(), "L", "P");
    // A click on a video is a "track/link" post as well, but carries the percentage: l1/40, where
    // the plain clicks have no "percentComplete".
    impl().videoClicked(view.get(), 40, "", "P");
    impl().trackThirdParty(view.get(), pixel("t"), "P");
    ASSERT_TRUE(awaitPosts(TRACK_LINK, 3));
    std::vector<std::string> links;
    for (const auto& x : posts(TRACK_LINK)) links.push_back(value(x, "linkId") + "/" + value(x, "percentComplete"));
    std::sort(links.begin(), links.end());
    EXPECT_EQ((std::vector<std::string>{"L/<absent>", "l1/40", "l1/<absent>"}), links);
    // Seven hits come from two impressions with i1 and i2 each, two clicks with c1 each, and the
    // one third-party pixel t. The video click adds no c1. The extra wait lets an eighth hit show
    // up before the exact comparison.
    pumpUntil([&] { return pixelsHit().size() >= 7; });
    settle(50);
    EXPECT_EQ((std::vector<std::string>{"c1", "c1", "i1", "i1", "i2", "i2", "t"}), pixelsHit());

    // Reports for a placement the service does not know send nothing.
    impl().shown(view.get(), "", "Nope");
    impl().clicked(view.get(), "", "Nope");
    impl().videoCompleted(view.get(), 100, "", "Nope");
    settle(100);
    EXPECT_EQ(2u, posts(TRACK_IMAGE).size());
    EXPECT_EQ(0u, posts(TRACK_VIDEO).size());
}

// Links are read in order, impressions before clicks, and stay in the lists when a later part is
// faulty. With ["i1",3,"i3"] the 3 ends the reading: i1 is kept, while i3 and the click links are
// not reached.
TEST_F(AdsClickTest, TrackingLinksKeepWhatWasReadBeforeAFault) {
    start();
    qvs::ads::Ad& ad = impl().createAd("T");
    struct Case {
        const char* name;
        const char* links;  // nullptr: absent
        const char* contentType;
        std::vector<std::string> impression, click;
        bool error;
    };
    // For the content type "video" well-formed links give empty lists and no error, so that case
    // differs from a parse fault. Absent links are no error either.
    const std::vector<Case> cases = {
        {"Both", R"({"impression":["i1","i2"],"click":["c1"]})", "image", {"i1", "i2"}, {"c1"}, false},
        {"ClickNotAnArray", R"({"impression":["i1","i2"],"click":3})", "image", {"i1", "i2"}, {}, true},
        {"ElementNotAString", R"({"impression":["i1",3,"i3"],"click":["c1"]})", "image", {"i1"}, {}, true},
        {"NotJson", "nope", "image", {}, {}, true},
        {"NotAnObject", R"(["i1"])", "rich-media", {}, {}, true},
        {"OnlyClicks", R"({"click":["c1"]})", "image", {}, {"c1"}, false},
        {"Video", R"({"impression":["i1"]})", "video", {}, {}, false},
        {"Absent", nullptr, "image", {}, {}, false},
    };
    for (const Case& c : cases) {
        // Assigning a whole new map drops the previous case's "trackingLinks", so a case with a
        // null pointer really tests an absent member.
        ad.params = {{"contentType", c.contentType}};
        if (c.links) ad.params["trackingLinks"] = c.links;
        // Cleared by hand because one Ad serves every case; links left from the case before would
        // otherwise mix with the new ones.
        ad.impressionLinks.clear();
        ad.clickLinks.clear();
        const size_t errorsBefore = engineErrors().size();
        impl().parse3rdPartyTrackingLinks(ad);
        EXPECT_EQ(c.impression, ad.impressionLinks) << c.name;
        EXPECT_EQ(c.click, ad.clickLinks) << c.name;
        const auto errors = engineErrors();
        ASSERT_EQ(errorsBefore + (c.error ? 1 : 0), errors.size()) << c.name;
        if (c.error) {
            EXPECT_EQ(0u, errors.back().find("Error parsing tracking links: ")) << c.name;
        }
    }
}

// Result 0 reports a video that ended below its threshold, and nothing follows it. Reaching the
// threshold reports 1 at first, then 2 once the server has accepted the video post or 3 when that
// post fails, be it by status 500 or by a reset connection.
TEST_F(AdsClickTest, RewardedVideosCompleteAtTheThresholdAndWaitForTheServer) {
    start();
    struct Case {
        const char* member;  // "videoCompletePercentage"; nullptr: absent
        int percent;
        std::function<void()> answer;
        std::vector<int> results;
    };
    // The threshold is inclusive: with "50", 50 completes and 49 does not. Without the member it
    // is 96, so 95 gives 0 and 96 gives 1 and 2; an empty text does not let 95 pass either. A
    // percentage of -1 counts as complete.
    const std::vector<Case> cases = {
        {nullptr, 95, [] {}, {0}},
        {nullptr, 96, [] {}, {1, 2}},
        {"", 95, [] {}, {0}},
        {"50", 50, [] {}, {1, 2}},
        {"50", 49, [] {}, {0}},
        {"abc", 0, [] {}, {1, 2}},  // a malformed threshold is 0
        {nullptr, -1, [] {}, {1, 2}},
        {nullptr, 100, [&] { reply(TRACK_VIDEO, 500, R"({"unseenAds":1})"); }, {1, 3}},
        {nullptr, 100, [&] { fault(TRACK_VIDEO, cloudsim::Fault::RESET); }, {1, 3}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Each case has a placement of its own, so no ad or pending reward carries over from the
        // one before.
        const std::string name = "RewardVideo" + std::to_string(i);
        std::string answer = std::string(VIDEO_START) + R"(,"rewardable":"true")";
        if (c.member) answer += R"(,"videoCompletePercentage":")" + std::string(c.member) + "\"";
        auto view = ready(name, answer + "}");
        ASSERT_TRUE(view) << name;
        rewards.clear();
        // The server's record grows over all cases, so each one is measured from the count it
        // starts with.
        const size_t before = posts(TRACK_VIDEO).size();
        // The server's behaviour is set once the ad is there and just before the report, so that
        // it meets this case's video post.
        c.answer();
        impl().videoCompleted(view.get(), c.percent, "", name);
        ASSERT_TRUE(awaitPosts(TRACK_VIDEO, before + 1)) << name;  // sent once, never again
        // -1 is left out of the post.
        EXPECT_EQ(c.percent < 0 ? "<absent>" : std::to_string(c.percent),
                  value(posts(TRACK_VIDEO).back(), "percentComplete"))
            << name;
        // Must be an assertion, since the loop below indexes rewards by the expected size.
        ASSERT_EQ(c.results.size(), rewardsAfter(c.results.size())) << name;
        for (size_t k = 0; k < c.results.size(); ++k)
            EXPECT_EQ(name + ":" + std::to_string(c.results[k]), rewards[k]) << name;
        // The flag has to be down after a refusal as well as after a confirmation, and also when
        // no reward was earned.
        EXPECT_FALSE(record(name).awaitingRewardConfirmation) << name;
    }
    // Without "rewardable" a video's end reports no reward.
    auto plain = ready("RewardVideoPlain", std::string(VIDEO_START) + "}");
    rewards.clear();
    impl().videoCompleted(plain.get(), 100, "", "RewardVideoPlain");
    settle(100);
    EXPECT_TRUE(rewards.empty());
}

// For rewarded rich media the impression post doubles as the request to confirm the reward. The
// shown report fires only the pixels; hiding the ad reports 1 and sends the held post, and the
// server's answer to it brings 2 or 3.
TEST_F(AdsClickTest, RewardedRichMediaHoldsItsImpressionUntilHidden) {
    start();
    struct Case {
        const char* name;
        std::function<void()> answer;
        int last;
    };
    const std::vector<Case> cases = {
        {"Confirmed", [] {}, 2},
        {"Refused", [&] { reply(TRACK_IMAGE, 500, ""); }, 3},
        {"Unreachable", [&] { fault(TRACK_IMAGE, cloudsim::Fault::RESET); }, 3},
    };
    for (const Case& c : cases) {
        auto view = ready(c.name, tracked(c.name, R"(,"rewardable":"true")", "rich-media"));
        ASSERT_TRUE(view) << c.name;
        const size_t images = posts(TRACK_IMAGE).size(), pixels = pixelsHit().size();
        rewards.clear();
        ASSERT_TRUE(ads->show(c.name)) << c.name;
        impl().shown(view.get(), "", c.name);
        pumpUntil([&] { return pixelsHit().size() >= pixels + 2; });
        // Gives an impression post sent too early the time to reach the record, since the next
        // check is that none was added.
        settle(100);
        EXPECT_EQ(pixels + 2, pixelsHit().size()) << c.name;  // the pixels go at once
        EXPECT_EQ(images, posts(TRACK_IMAGE).size()) << c.name;
        // A click's "track/link" answer leaves the reward alone.
        const size_t clicks = posts(TRACK_LINK).size();
        impl().clicked(view.get(), "", c.name);
        ASSERT_TRUE(awaitPosts(TRACK_LINK, clicks + 1)) << c.name;
        settle(100);
        EXPECT_TRUE(rewards.empty()) << c.name;

        c.answer();
        ads->hide(c.name);
        // Checked straight after hide() without pumping, so the first report has to be made within
        // that call; only the second waits for the server.
        EXPECT_EQ((std::vector<std::string>{std::string(c.name) + ":1"}), rewards) << c.name;
        ASSERT_TRUE(awaitPosts(TRACK_IMAGE, images + 1)) << c.name;
        ASSERT_EQ(2u, rewardsAfter(2)) << c.name;
        EXPECT_EQ(std::string(c.name) + ":" + std::to_string(c.last), rewards[1]) << c.name;
        settle(100);
        EXPECT_EQ(images + 1, posts(TRACK_IMAGE).size()) << c.name;  // never sent twice
    }
}

TEST_F(AdsClickTest, LinksOpenTheBrowserTheLauncherOrNothing) {
    start();
    auto view = ready("P", tracked("a1"));
    ASSERT_TRUE(view);
    const std::string page = server.url() + "/page";
    struct Case {
        std::string url;
        bool embeddable;
        std::string browser, launched;  // "" : none
    };
    const std::vector<Case> cases = {
        {"wexel://reward;" + page, true, page, ""},
        {"wexel://reward;" + page, false, "", page},
        {"wexel://reward", true, "", ""},
        {"wexel://;" + page, true, page, ""},
        {page, true, page, ""},
        {page, false, "", page},
        {"market://details?id=7", true, "", "market://details?id=7"},
        {"", true, "", ""},
    };
    // The "market" case depends on this: the launcher opens an application's scheme once it is
    // registered.
    platform::UrlLauncher::addOpenableURL("market://");
    for (const Case& c : cases) {
        launched.opened.clear();
        impl().linkClicked(view.get(), c.url, c.embeddable, "P");
        EXPECT_EQ(c.launched.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.launched},
                  launched.opened)
            << c.url;
        // An assertion, because a browser that is expected but missing would be dereferenced
        // further down.
        ASSERT_EQ(!c.browser.empty(), impl().browser != nullptr) << c.url;
        if (!impl().browser) continue;
        qvs::ads::ZVTBrowserController* controller = impl().browser->controller();
        EXPECT_EQ(c.browser, controller->url()) << c.url;
        EXPECT_EQ(controller, root->presentedViewController()) << c.url;
        // The browser's close releases it.
        settle();
        controller->dismiss();
        settle();
        EXPECT_EQ(nullptr, impl().browser) << c.url;
        EXPECT_EQ(nullptr, root->presentedViewController()) << c.url;
    }
    // The service goes while its browser is open: the browser's later close
    // reaches nothing.
    impl().linkClicked(view.get(), page, true, "P");
    ASSERT_TRUE(impl().browser);
    // This reference keeps the controller alive after the service and its browser are gone, so
    // that dismiss() below acts on a live object.
    lang::Ptr<qvs::ads::ZVTBrowserController> open(impl().browser->controller());
    settle();
    ads.reset();
    open->dismiss();
    settle();
    EXPECT_EQ(nullptr, root->presentedViewController());
}

// Whatever road an ad's link takes to the system's opener (a native ad's click, a
// view's link report as rich-media pages, MRAID "open", the video's link button
// and end cards send it, an action link's fallback), a local file or share never
// opens; an installed application's scheme does.
TEST_F(AdsClickTest, AdLinksNeverOpenLocalFilesOrSharesOnAnyRoad) {
    start();
    platform::UrlLauncher::clearOpenableURLs();
    // The only application scheme registered during this test, so the otherapp link is the one
    // case expected to open.
    platform::UrlLauncher::addOpenableURL(OPENABLE_APP);
    auto view = ready("P", tracked("a1"));
    ASSERT_TRUE(view);
    const struct {
        const char* name;
        std::function<void(const std::string&)> open;
    } roads[] = {
        {"native click",
         [&](const std::string& link) {
             auto native = deliver("N" + link,
                                   R"({"type":"ad","adType":"banner","contentType":"image","adId":"n1",)"
                                   R"("linkId":"l1","link":")" + link + R"(","linkEmbeddable":"false"})",
                                   true);
             ASSERT_TRUE(native);
             finishLoad(*native);
             ads->handleClick("N" + link);
         }},
        {"view link", [&](const std::string& link) { impl().linkClicked(view.get(), link, false, "P"); }},
        {"embeddable view link", [&](const std::string& link) { impl().linkClicked(view.get(), link, true, "P"); }},
        {"action fallback",
         [&](const std::string& link) { impl().linkClicked(view.get(), "wexel://reward;" + link, true, "P"); }},
    };
    // Four roads with three links each make twelve cases; the trace names both for a failure
    // message.
    for (const auto& road : roads) {
        for (const auto& l : AD_LINK_CASES) {
            SCOPED_TRACE(std::string(road.name) + " " + l.link);
            launched.opened.clear();
            // A new capture for each case, like the cleared list of opened links, so that a
            // refusal logged for one link cannot satisfy the check of the next.
            iotest::LogCapture log;
            road.open(l.link);
            expectOpenedOrRefused(l, launched, log);
            // Holds for the embeddable road too: a link the launcher refuses does not end up in
            // the in-app browser instead.
            EXPECT_EQ(nullptr, impl().browser);
        }
    }
    platform::UrlLauncher::clearOpenableURLs();
}

TEST_F(AdsClickTest, TheStorePageShowsTheItemAndASecondReplacesTheFirst) {
    start();
    // An empty item id opens no page.
    impl().openAppStoreRequested("");
    EXPECT_FALSE(impl().appStoreView);
    impl().openAppStoreRequested("586447913");
    ASSERT_TRUE(impl().appStoreView);
    // Holding the first controller keeps it usable after its page is replaced. It also makes the
    // comparison with the second one meaningful, as a freed object's address could be used again.
    lang::Ptr<qvs::ads::DVXAppStoreViewController> first = impl().appStoreView->view()->viewController();
    // The leading digits are the item id, so "12x" loads item 12.
    impl().openAppStoreRequested("12x");
    ASSERT_TRUE(impl().appStoreView);
    lang::Ptr<qvs::ads::DVXAppStoreViewController> second = impl().appStoreView->view()->viewController();
    EXPECT_NE(first, second);
    EXPECT_EQ((std::vector<int64_t>{586447913, 12}), platform::StoreProductViewController::loadedItemIds());
    first->close();  // the replaced page no longer reaches the service
    ASSERT_TRUE(impl().appStoreView);
    EXPECT_EQ(second, impl().appStoreView->view()->viewController());
    second->close();
    EXPECT_FALSE(impl().appStoreView);
    // A page still open when the service goes closes without reaching it.
    impl().openAppStoreRequested("3");
    lang::Ptr<qvs::ads::DVXAppStoreViewController> third = impl().appStoreView->view()->viewController();
    ads.reset();
    third->close();
    settle();
}

// The two placements differ in who draws the ad: "Plain" has a view, while "N" is drawn by the
// game. handleClick() and events 0 and 1 are refused for the first kind.
TEST_F(AdsClickTest, NativeClicksAndEventsOfTheGame) {
    start();
    const std::string page = server.url() + "/page";
    auto plain = ready("Plain", tracked("p1"));
    auto native = deliver("N",
                          R"({"type":"ad","adType":"banner","contentType":"image","adId":"n1","linkId":"l9",)"
                          R"("nextAvailableSeconds":"30","link":")" +
                              page + R"(","linkEmbeddable":"false","trackingLinks":{"impression":[")" +
                              pixel("ni") + R"("],"click":[")" + pixel("nc") + R"("]}})",
                          true);
    ASSERT_TRUE(plain && native);
    finishLoad(*native);
    struct Misuse {
        std::function<void()> call;
        const char* error;
    };
    // Event 2 needs no renderer but still needs a known placement, which is why it appears here
    // with "Nope" and not with "Plain".
    const std::vector<Misuse> misuses = {
        {[&] { ads->handleClick("Nope"); }, "handleClick() called for an unknown placement"},
        {[&] { ads->handleClick("Plain"); }, "handleClick() called for a placement w/o a renderer"},
        {[&] { ads->trackEvent("Nope", 0); }, "trackEvent() called for an unknown placement"},
        {[&] { ads->trackEvent("Nope", 2); }, "trackEvent() called for an unknown placement"},
        {[&] { ads->trackEvent("Plain", 0); }, "trackEvent() called for a placement w/o a renderer"},
        {[&] { ads->trackEvent("Plain", 1); }, "trackEvent() called for a placement w/o a renderer"},
    };
    for (const Misuse& m : misuses) {
        // Counting first proves that the call logged exactly one error, so the last entry is its
        // own.
        const size_t before = engineErrors().size();
        m.call();
        ASSERT_EQ(before + 1, engineErrors().size()) << m.error;
        EXPECT_EQ(m.error, engineErrors().back());
    }
    // Event 2 works for every registered placement.
    ads->trackEvent("Plain", 2);
    ads->trackEvent("N", 2);
    EXPECT_EQ((std::vector<AdMap>{{{"placement", "Plain"}}, {{"placement", "N"}}}),
              events.named("ads_placement_available"));
    settle(100);
    EXPECT_TRUE(posts(TRACK_IMAGE).empty() && posts(TRACK_LINK).empty());

    // With "linkEmbeddable" false the page goes to the launcher. The click also posts the ad's own
    // link id and fires its click pixel nc.
    ads->handleClick("N");
    EXPECT_EQ((std::vector<std::string>{page}), launched.opened);
    ASSERT_TRUE(awaitPosts(TRACK_LINK, 1));
    EXPECT_EQ("l9", value(posts(TRACK_LINK)[0], "linkId"));

    EXPECT_FALSE(record("N").refreshTimer.isRunning());
    ads->trackEvent("N", 0);
    EXPECT_TRUE(record("N").refreshTimer.isRunning());  // next available in 30 s
    // Stopped by hand so that a second start would be visible; the next event 0 must leave the
    // timer still.
    record("N").refreshTimer.stop();
    ads->trackEvent("N", 0);
    EXPECT_FALSE(record("N").refreshTimer.isRunning());  // only the first time after the ad came
    // Event 7 has no effect on the pixels: the final list holds nc from the click and one ni from
    // each of the two calls with event 0, which also make up the two image posts.
    ads->trackEvent("N", 7);
    ASSERT_TRUE(awaitPosts(TRACK_IMAGE, 2));
    EXPECT_EQ("n1", value(posts(TRACK_IMAGE)[0], "adId"));
    pumpUntil([&] { return pixelsHit().size() >= 3; });
    settle(50);
    EXPECT_EQ((std::vector<std::string>{"nc", "ni", "ni"}), pixelsHit());
}

}  // namespace adstest
