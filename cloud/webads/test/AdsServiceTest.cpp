// A rich-media answer from cloudsim travels through the ads service and the view
// factory into a rich-media view on the web-view stand-in. (The service's own
// handling of view reports is not part of these tests.)
#include <ads/test/AdsFixture.h>

#include <webads/RichMediaView.h>
#include <webview/WebViewStandIn.h>

namespace {

class WebAdsServiceTest : public adstest::AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        qvs::ads::RichMediaView::registerMaker();
    }
};

TEST_F(WebAdsServiceTest, RichMediaAnswerBecomesARichMediaViewThatLoads) {
    answers("RM", {R"({"type":"ad","adType":"interstitial","contentType":"rich-media",)"
                   R"("content":"http://ads.test/rm.html","adId":"a1","richMediaStandard":"wexel"})"});
    answers("RF", {R"({"type":"ad","adType":"interstitial","contentType":"rich-media",)"
                   R"("content":"http://ads.test/broken.html","adId":"a2"})"});
    startReady();
    const size_t before = platform::WebViewStandIn::all().size();
    ads->addPlacement("RM");
    ASSERT_TRUE(awaitAnswer("RM"));
    ASSERT_EQ(before + 1, platform::WebViewStandIn::all().size());
    platform::WebViewStandIn* page = platform::WebViewStandIn::last();
    EXPECT_EQ("http://ads.test/rm.html", page->url());
    ASSERT_FALSE(page->scripts().empty());  // the bindings went in before the load
    EXPECT_NE(std::string::npos, page->scripts()[0].find("Wexel.Zarvent.Ads"));
    auto view = std::dynamic_pointer_cast<qvs::ads::RichMediaView>(record("RM").view);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isLoading());
    page->finishLoad();
    settle();
    EXPECT_TRUE(view->isReady());
    EXPECT_FALSE(view->isLoading());

    ads->addPlacement("RF");
    ASSERT_TRUE(awaitAnswer("RF"));
    auto failed = std::dynamic_pointer_cast<qvs::ads::RichMediaView>(record("RF").view);
    ASSERT_TRUE(failed);
    platform::WebViewStandIn::last()->failLoad(platform::URL_ERROR_DOMAIN, -1001);
    platform::WebViewStandIn::last()->failLoad(platform::URL_ERROR_DOMAIN, -1001);
    settle();
    EXPECT_FALSE(failed->isReady());
    EXPECT_FALSE(failed->isLoading());
}

}  // namespace
