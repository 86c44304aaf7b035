// Through the ads service with pages fetched from cloudsim: a rich-media answer
// becomes a view whose page load alone makes the placement READY; shown, its
// page's impression call becomes a "track/image" post; a page that cannot be
// loaded leaves its placement FAILED and sends no ready post.
#include <ads/test/AdLinkCases.h>
#include <ads/test/AdsFixture.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include <io/test/TempDir.h>
#include <launcher/UrlLauncher.h>

#include <ui/ViewController.h>
#include <ui/Window.h>
#include <cloudsim/VideoAdsService.h>
#include <video/VideoView.h>
#include <video/ZVTVideoPlayerController.h>
#include <webads/RichMediaView.h>
#include <webads/WebViewEndCard.h>
#include <webads/WebView.h>
#include <webads/ZVTWebViewController.h>
#include <webview/WebViewStandIn.h>

namespace {

using cloudtest::pumpUntil;

class FetchedAdsServiceTest : public adstest::AdsFixture {
protected:
    // Fetching is switched on before any placement is added, so each web view made by a test
    // requests its page from cloudsim. The visible window with its root controller gives the ads
    // something to be presented on.
    void SetUp() override {
        AdsFixture::SetUp();
        qvs::ads::RichMediaView::registerMaker();
        platform::WebViewStandIn::setFetchingByDefault(true);
        window = new platform::Window(platform::Rect{0, 0, 320, 568});
        root = new platform::ViewController("Root");
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // The service goes first and pending work is pumped while the window still exists. The
    // fetching default is static and would otherwise carry over into tests that finish their loads
    // by hand.
    void TearDown() override {
        ads.reset();
        settle();
        platform::WebViewStandIn::setFetchingByDefault(false);
        root = nullptr;
        window = nullptr;
        AdsFixture::TearDown();
    }
    // The JSON is joined from plain pieces without escaping, so the arguments must not contain
    // quotes or backslashes.
    std::string richMedia(const std::string& adId, const std::string& page, const std::string& standard = "wexel") {
        return R"({"type":"ad","adType":"interstitial","contentType":"rich-media","richMediaStandard":")" +
               standard + R"(","adId":")" + adId + R"(","content":")" + server.ads().pageUrl(page) + R"("})";
    }
    // Entries have the form "placement:state", such as "RM:3" for READY. They are counted over the
    // whole test, so a caller that waits for a state needs a placement name not used before.
    size_t heard(const std::string& state) const { return std::count(states.begin(), states.end(), state); }
    // Null when the placement has no view or its view is of another kind, hence the assertions at
    // the callers.
    std::shared_ptr<qvs::ads::RichMediaView> viewOf(const std::string& name) {
        return std::dynamic_pointer_cast<qvs::ads::RichMediaView>(record(name).view);
    }

    lang::Ptr<platform::Window> window;
    lang::Ptr<platform::ViewController> root;
};

TEST_F(FetchedAdsServiceTest, RichMediaAnswerLoadsItsPageShowsAndTracksTheImpression) {
    answers("RM", {richMedia("a1", "wexel.html")});
    startReady();
    ads->addPlacement("RM");
    // READY depends on the page, not just on the service's answer, so the test waits for the state
    // and not for the answer.
    ASSERT_TRUE(pumpUntil([&] { return heard("RM:3") > 0; }));
    auto view = viewOf("RM");
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isReady());
    EXPECT_EQ(1u, server.count("/ads/pages/wexel.html"));

    ASSERT_TRUE(ads->show("RM"));
    ASSERT_TRUE(pumpUntil([&] { return heard("RM:1") > 0; }));
    auto& controller = view->webView()->controller();
    // The controller can count as visible while its presentation is still under way; the second
    // condition waits for that to end before the page and the close button are used.
    ASSERT_TRUE(pumpUntil([&] { return controller.visible() && !controller.isVisibilityChangeExpected(); }));
    EXPECT_EQ(root.get(), controller.presentingViewController());

    auto& page = static_cast<platform::WebViewStandIn&>(*controller.webView().view());
    // This is the navigation that trackImpression("X") of the bindings script makes. The id is
    // deliberately not the answer's "a1", so the post found below must come from this call.
    page.scriptNavigate("js-call:track?type=impression&id=X");
    // The post arrives some pumps later and need not be the only one at this path, so the search
    // goes through all of them for adId "X".
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& x : posts("/ads/1.0/track/image"))
            if (value(x, "adId") == "X") return true;
        return false;
    }));

    ASSERT_NE(nullptr, controller.closeButton());
    controller.closeButton()->tap();
    ASSERT_TRUE(pumpUntil([&] { return heard("RM:0") > 0; }));
    // Showing and closing must not announce READY a second time.
    EXPECT_EQ(1u, heard("RM:3"));
}

TEST_F(FetchedAdsServiceTest, APageCloudsimResetsLeavesThePlacementFailed) {
    // listFromText is given a single fault object here; it also takes a {"faults":[...]} list.
    for (const auto& f : cloudsim::Fault::listFromText(R"({"path":"/ads/pages/landing.html","kind":"reset"})"))
        server.addFault(f);
    answers("RF", {richMedia("a2", "landing.html")});
    startReady();
    ads->addPlacement("RF");
    ASSERT_TRUE(awaitAnswer("RF"));
    auto view = viewOf("RF");
    ASSERT_TRUE(view);
    // The service's answer comes before the page's result, so the end of the load has to be
    // awaited separately.
    ASSERT_TRUE(pumpUntil([&] { return !view->isLoading(); }));
    // The checks that follow are about things that must not happen; the extra time lets a late
    // READY, post or repeated request show itself.
    settle(300);
    EXPECT_FALSE(view->isReady());
    // A placement starts out FAILED: the failed page changes nothing the game hears.
    EXPECT_EQ(qvs::Ads::FAILED, record("RF").state);
    EXPECT_EQ(0u, heard("RF:3"));
    EXPECT_TRUE(posts("/ads/1.0/track/ready").empty());
    EXPECT_EQ(1u, server.count("/ads/pages/landing.html"));
}

// A shown page's links reach the system's opener through the service: a tapped
// link of a rich-media page and an MRAID page's "open" (which needs no tap). A
// local file or a share is refused there; an installed application's scheme opens.
TEST_F(FetchedAdsServiceTest, PageLinksNeverOpenLocalFilesOrShares) {
    platform::UrlLauncher::Recorder launched;
    platform::UrlLauncher::setRecorder(&launched);
    platform::UrlLauncher::addOpenableURL(adstest::OPENABLE_APP);
    startReady();
    // Each road pairs an ad standard and its page with the way that page opens a link. Every road
    // is run against the whole table of link cases.
    const struct {
        const char* standard;
        const char* page;
        std::function<void(platform::WebViewStandIn&, const std::string&)> open;
    } roads[] = {
        {"wexel", "wexel.html",
         [](platform::WebViewStandIn& p, const std::string& link) {
             // The navigation type marks this as a reader's tap, unlike scriptNavigate in the
             // other road.
             p.navigate(link, platform::NAVIGATION_LINK_CLICKED);
         }},
        {"mraid", "mraid.html",
         [](platform::WebViewStandIn& p, const std::string& link) {
             std::string encoded;
             // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 0x7F, so it is a
             // valid index into hex. "/" is 0x2F and becomes "%2F". Without the encoding, an "&"
             // in the link would end the url argument early.
             for (unsigned char c : link) {
                 static const char hex[] = "0123456789ABCDEF";
                 encoded += std::isalnum(c) ? std::string(1, static_cast<char>(c))
                                            : std::string{'%', hex[c >> 4], hex[c & 15]};
             }
             p.scriptNavigate("js-call:open?url=" + encoded);
         }},
    };
    int n = 0;
    for (const auto& road : roads) {
        for (const auto& l : adstest::AD_LINK_CASES) {
            SCOPED_TRACE(std::string(road.standard) + " " + l.link);
            // A new placement for each case, because the states heard for earlier ones stay in the
            // list.
            const std::string name = "RM" + std::to_string(++n);
            answers(name, {richMedia("a" + std::to_string(n), road.page, road.standard)});
            ads->addPlacement(name);
            ASSERT_TRUE(pumpUntil([&] { return heard(name + ":3") > 0; }));
            ASSERT_TRUE(ads->show(name));
            ASSERT_TRUE(pumpUntil([&] { return heard(name + ":1") > 0; }));
            auto& controller = viewOf(name)->webView()->controller();
            ASSERT_TRUE(pumpUntil([&] { return controller.visible() && !controller.isVisibilityChangeExpected(); }));
            // Emptied just before the link is opened, and the log capture starts here too, so the
            // expectation sees the effects of this link alone.
            launched.opened.clear();
            iotest::LogCapture log;
            road.open(static_cast<platform::WebViewStandIn&>(*controller.webView().view()), l.link);
            adstest::expectOpenedOrRefused(l, launched, log);
            // Following a link can already have taken the interstitial off the screen, so it is
            // dismissed only when still visible. The root must present nothing before the next
            // case shows its ad.
            if (controller.visible()) controller.dismissAnimated(false);
            ASSERT_TRUE(pumpUntil([&] { return root->presentedViewController() == nullptr; }));
        }
    }
    platform::UrlLauncher::setRecorder(nullptr);
}

}  // namespace

namespace {

// A video ad's links reach the system's opener through the service: the link
// button during the video and a link tapped on its end card page. A local file
// or a share is refused there; an installed application's scheme opens.
TEST_F(FetchedAdsServiceTest, VideoLinksNeverOpenLocalFilesOrShares) {
    platform::UrlLauncher::Recorder launched;
    platform::UrlLauncher::setRecorder(&launched);
    platform::UrlLauncher::addOpenableURL(adstest::OPENABLE_APP);
    // Both makers are needed: one for the view of a "video" answer, the other for the web end card
    // that the second road casts to.
    qvs::ads::VideoView::registerMaker();
    qvs::ads::WebViewEndCard::registerMaker();
    server.videoAds().setVideo("/v/a.mp4", 512);
    startReady();
    const struct {
        const char* name;
        // The link button follows the "link" of the ad's answer, so its road ignores the second
        // argument. The end card road taps the link on the card's page itself.
        std::function<void(qvs::ads::VideoView&, const std::string&)> open;
    } roads[] = {
        {"link button",
         [](qvs::ads::VideoView& v, const std::string&) { v.player()->controller().overlay()->linkButton().tap(); }},
        {"end card link",
         [](qvs::ads::VideoView& v, const std::string& link) {
             // The cast is valid because WebViewEndCard's maker was registered above. ASSERT_NE
             // returns from the lambda only, not from the test.
             auto* card = static_cast<qvs::ads::WebViewEndCard*>(v.player()->controller().endCard());
             ASSERT_NE(nullptr, card);
             static_cast<platform::WebViewStandIn&>(*card->controller().webView().view())
                 .navigate(link, platform::NAVIGATION_LINK_CLICKED);
         }},
    };
    int n = 0;
    for (const auto& road : roads) {
        for (const auto& l : adstest::AD_LINK_CASES) {
            SCOPED_TRACE(std::string(road.name) + " " + l.link);
            const std::string name = "V" + std::to_string(++n);
            // The same link goes into the answer for both roads. With "linkEmbeddable" false it
            // must go to the system's opener, which is why no browser may exist after the tap.
            answers(name, {R"({"type":"ad","adType":"interstitial","contentType":"video","cacheable":"false",)"
                           R"("adId":"v)" + std::to_string(n) + R"(","content":")" + server.url() + R"(/v/a.mp4",)"
                           R"("link":")" + l.link + R"(","linkEmbeddable":"false","richMediaStandard":"wexel",)"
                           R"("landingPage":")" + server.ads().pageUrl("wexel.html") + R"("})"});
            ads->addPlacement(name);
            ASSERT_TRUE(pumpUntil([&] { return heard(name + ":3") > 0; }));
            auto view = std::dynamic_pointer_cast<qvs::ads::VideoView>(record(name).view);
            ASSERT_TRUE(view);
            ASSERT_TRUE(ads->show(name));
            // The player may not exist yet when show returns, so it is tested for null before its
            // load state is read. The overlay and the end card are used only after LOAD_READY.
            ASSERT_TRUE(pumpUntil([&] {
                return view->player() && view->player()->controller().loadState() ==
                                             qvs::ads::ZVTVideoPlayerController::LOAD_READY;
            }));
            launched.opened.clear();
            iotest::LogCapture log;
            road.open(*view, l.link);
            adstest::expectOpenedOrRefused(l, launched, log);
            EXPECT_EQ(nullptr, impl().browser);
            // A new service for the next case: a shown video stays shown until
            // the viewer closes it.
            view.reset();
            // The test's own reference to the view was dropped first, so that it does not keep the
            // view alive past its service.
            ads.reset();
            settle();
            root->dismissViewController(false);
            ASSERT_TRUE(pumpUntil([&] { return root->presentedViewController() == nullptr; }));
            makeAds();
            // The new service has to have its configuration before the next placement is added, as
            // startReady saw to for the first one.
            ASSERT_TRUE(pumpUntil([&] { return impl().config->isReady(); }));
        }
    }
    platform::UrlLauncher::setRecorder(nullptr);
    // Takes the end card maker out again, so that it does not stay set for later tests.
    qvs::ads::setVideoEndCardMaker(nullptr);
}

}  // namespace
