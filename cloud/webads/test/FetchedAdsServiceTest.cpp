// Through the ads service with pages fetched from cloudsim: a rich-media answer
// becomes a view whose page load alone makes the placement READY; shown, its
// page's impression call becomes a "track/image" post; a page that cannot be
// loaded leaves its placement FAILED and sends no ready post.
#include <ads/test/AdsFixture.h>

#include <algorithm>

#include <ui/ViewController.h>
#include <ui/Window.h>
#include <webads/RichMediaView.h>
#include <webads/WebView.h>
#include <webads/ZVTWebViewController.h>
#include <webview/WebViewStandIn.h>

namespace {

using cloudtest::pumpUntil;

class FetchedAdsServiceTest : public adstest::AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        qvs::ads::RichMediaView::registerMaker();
        platform::WebViewStandIn::setFetchingByDefault(true);
        window = new platform::Window(platform::Rect{0, 0, 320, 568});
        root = new platform::ViewController("Root");
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        ads.reset();
        settle();
        platform::WebViewStandIn::setFetchingByDefault(false);
        root = nullptr;
        window = nullptr;
        AdsFixture::TearDown();
    }
    std::string richMedia(const std::string& adId, const std::string& page) {
        return R"({"type":"ad","adType":"interstitial","contentType":"rich-media","richMediaStandard":"wexel",)"
               R"("adId":")" + adId + R"(","content":")" + server.ads().pageUrl(page) + R"("})";
    }
    size_t heard(const std::string& state) const { return std::count(states.begin(), states.end(), state); }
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
    ASSERT_TRUE(pumpUntil([&] { return heard("RM:3") > 0; }));
    auto view = viewOf("RM");
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isReady());
    EXPECT_EQ(1u, server.count("/ads/pages/wexel.html"));

    ASSERT_TRUE(ads->show("RM"));
    ASSERT_TRUE(pumpUntil([&] { return heard("RM:1") > 0; }));
    auto& controller = view->webView()->controller();
    ASSERT_TRUE(pumpUntil([&] { return controller.visible() && !controller.isVisibilityChangeExpected(); }));
    EXPECT_EQ(root.get(), controller.presentingViewController());

    auto& page = static_cast<platform::WebViewStandIn&>(*controller.webView().view());
    page.scriptNavigate("js-call:track?type=impression&id=X");
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& x : posts("/ads/1.0/track/image"))
            if (value(x, "adId") == "X") return true;
        return false;
    }));

    ASSERT_NE(nullptr, controller.closeButton());
    controller.closeButton()->tap();
    ASSERT_TRUE(pumpUntil([&] { return heard("RM:0") > 0; }));
    EXPECT_EQ(1u, heard("RM:3"));
}

TEST_F(FetchedAdsServiceTest, APageCloudsimResetsLeavesThePlacementFailed) {
    for (const auto& f : cloudsim::Fault::listFromText(R"({"path":"/ads/pages/landing.html","kind":"reset"})"))
        server.addFault(f);
    answers("RF", {richMedia("a2", "landing.html")});
    startReady();
    ads->addPlacement("RF");
    ASSERT_TRUE(awaitAnswer("RF"));
    auto view = viewOf("RF");
    ASSERT_TRUE(view);
    ASSERT_TRUE(pumpUntil([&] { return !view->isLoading(); }));
    settle(300);
    EXPECT_FALSE(view->isReady());
    // A placement starts out FAILED: the failed page changes nothing the game hears.
    EXPECT_EQ(qvs::Ads::FAILED, record("RF").state);
    EXPECT_EQ(0u, heard("RF:3"));
    EXPECT_TRUE(posts("/ads/1.0/track/ready").empty());
    EXPECT_EQ(1u, server.count("/ads/pages/landing.html"));
}

}  // namespace
