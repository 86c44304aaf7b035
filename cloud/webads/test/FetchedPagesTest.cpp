// Rich-media, inline-HTML and image ads whose pages come from cloudsim through
// the fetching web-view stand-in: page results without a hand-finished load,
// the ad on screen in the presentation model, cloudsim's page faults ending in
// one report per load, and views that go while a page is on its way.
#include "WebAdsFixture.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <thread>

#include <ads/ViewListener.h>
#include <cloudsim/AdsService.h>
#include <cloudsim/Server.h>
#include <webads/RichMediaView.h>
#include <webads/WebView.h>
#include <webads/detail/Scripts.h>
#include <webview/test/FetchServer.h>

namespace webadstest {
namespace {

using qvs::ads::RichMediaView;

// The reports that matter here, one line each, the placement last.
struct Reports : qvs::ads::ViewListener {
    // Kept in the order of arrival, so comparing the whole list checks the order and the absence
    // of extra reports as well. A page result has no placement yet and reads "state:3@"; once
    // shown as "P", the view reports "state:1@P".
    std::vector<std::string> calls;
    void stateChanged(qvs::ads::View*, int s, const std::string& p) override {
        calls.push_back("state:" + std::to_string(s) + "@" + p);
    }
    // Reports with an empty body here leave no entry and so cannot disturb the exact comparisons
    // of calls.
    void sizeChanged(qvs::ads::View*, int, int, const std::string&) override {}
    void clicked(qvs::ads::View*, const std::string& id, const std::string& p) override {
        calls.push_back("clicked:" + id + "@" + p);
    }
    void videoClicked(qvs::ads::View*, int, const std::string&, const std::string&) override {}
    void shown(qvs::ads::View*, const std::string& id, const std::string& p) override {
        calls.push_back("shown:" + id + "@" + p);
    }
    void videoCompleted(qvs::ads::View*, int, const std::string&, const std::string&) override {}
    void trackThirdParty(qvs::ads::View*, const std::string&, const std::string&) override {}
    void linkClicked(qvs::ads::View*, const std::string& url, bool, const std::string& p) override {
        calls.push_back("link:" + url + "@" + p);
    }
    void error(qvs::ads::View*, int code, const std::string&) override { calls.push_back("error:" + std::to_string(code)); }
    void openAppStoreRequested(const std::string& id) override { calls.push_back("appStore:" + id); }
    // Counts finished loads, good (3) or failed (4). The match is on the whole text, so a state
    // that names a placement, such as "state:0@P", is not counted.
    size_t pageResults() const {
        size_t n = 0;
        for (const auto& c : calls) n += c == "state:3@" || c == "state:4@";
        return n;
    }
};

// Escapes everything but letters, digits, ".", "-" and "_", so that a whole URL can travel as one
// argument of a "js-call:" command: ":" becomes "%3A" and "/" becomes "%2F".
std::string percentEncoded(const std::string& text) {
    std::string out;
    // Unsigned, because isalnum must not be given a negative value and "%02X" would print more
    // than two digits for one.
    for (unsigned char ch : text) {
        if (isalnum(ch) || ch == '.' || ch == '-' || ch == '_') {
            out += static_cast<char>(ch);
        } else {
            // Room for "%", two digits and the closing zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", ch);
            out += hex;
        }
    }
    return out;
}

class FetchedPagesTest : public WebAdsTest {
protected:
    void SetUp() override {
        WebAdsTest::SetUp();
        platform::WebViewStandIn::setFetchingByDefault(true);
    }
    // The fetching default and the timeout are static, so both are put back for the tests that
    // follow. The server is stopped last, after the base fixture has been taken down.
    void TearDown() override {
        platform::WebViewStandIn::setFetchingByDefault(false);
        platform::WebViewStandIn::setFetchTimeoutMillis(60000);
        WebAdsTest::TearDown();
        server.stop();
    }

    // Pumps 0.1 s frames until cond holds, for at most timeoutMs of real time.
    bool until(const std::function<bool()>& cond, int timeoutMs = 5000) {
        // Frames advance the modelled time while the deadline runs on the real clock, since the
        // pages come over a real connection. At least one frame is pumped and cond is tested after
        // it even with a timeout of 0; a condition that is never true just pumps for the whole
        // time.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            frames(1);
            if (cond()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Real time for a late second report to arrive.
    void settle(int ms = 200) { until([] { return false; }, ms); }

    std::unique_ptr<RichMediaView> make() {
        // The numbers are in pixels at scale 2: x 0, y 100, 640 by 100 comes out as the frame {0,
        // 50, 320, 50} that the banner test expects.
        return std::make_unique<RichMediaView>(&reports, false, 0, 100, 640, 100, 2.0f);
    }
    static qvs::ads::View::AdMap ad(const std::string& adType, const std::string& contentType,
                                    const std::string& content) {
        return {{"type", "ad"}, {"adType", adType}, {"contentType", contentType}, {"content", content}};
    }
    static platform::WebViewStandIn& pageOf(RichMediaView& v) { return page(v.webView()->controller()); }
    std::string pageUrl(const std::string& name) { return server.ads().pageUrl(name); }

    cloudsim::Server server{webviewtest::fetchServerOptions()};
    Reports reports;
};

TEST_F(FetchedPagesTest, BindingsPageLoadsFromCloudsimAndGoesOnScreenFullScreen) {
    auto v = make();
    auto a = ad("interstitial", "rich-media", pageUrl("wexel.html"));
    a["richMediaStandard"] = "wexel";
    v->load(a);
    auto& p = pageOf(*v);
    EXPECT_EQ(qvs::ads::detail::BINDINGS_SCRIPT, p.scripts().at(0));  // in before the request
    // load must not report from within its own call; the result comes only while frames are
    // pumped.
    EXPECT_TRUE(reports.calls.empty());
    ASSERT_TRUE(until([&] { return reports.pageResults() > 0; }));
    EXPECT_EQ(std::vector<std::string>{"state:3@"}, reports.calls);
    EXPECT_EQ(1u, server.count("/ads/pages/wexel.html"));
    EXPECT_EQ(200, p.statusCode());
    EXPECT_NE(std::string::npos, p.html().find("Wexel.Zarvent.Ads.trackImpression(\"X\")"));
    EXPECT_NE(std::string::npos, p.html().find(server.url() + "/ads/pages/banner.png"));

    auto& c = v->webView()->controller();
    ASSERT_TRUE(v->show("P"));
    // Presentation takes several frames. The presenting controller and the script that tells the
    // page it is visible are checked only once the change is complete.
    ASSERT_TRUE(until([&] { return !c.isVisibilityChangeExpected(); }));
    EXPECT_EQ(root.get(), c.presentingViewController());
    EXPECT_TRUE(c.visible());
    EXPECT_TRUE(hasScript(c, "if (typeof Wexel.Platform.WebView.onVisibilityChanged === 'function')"
                             "{Wexel.Platform.WebView.onVisibilityChanged(true);}"));

    // What the page's scripts and its reader do.
    p.scriptNavigate("js-call:track?type=impression&id=X");
    p.scriptNavigate("js-call:openAppStore?id=555");
    // The false result means that the page did not follow the link itself; the view passes it to
    // its listener instead.
    EXPECT_FALSE(p.tapLink(pageUrl("landing.html")));  // a link click, not a page load
    ASSERT_TRUE(until([&] { return !c.visible(); }));
    // An interstitial leaves before its link is followed.
    EXPECT_EQ((std::vector<std::string>{"state:3@", "state:1@P", "shown:X@P", "appStore:555", "state:0@P",
                                        "link:" + pageUrl("landing.html") + "@P"}),
              reports.calls);
    // The link was only reported, so cloudsim saw no request for its page.
    EXPECT_EQ(0u, server.count("/ads/pages/landing.html"));
}

TEST_F(FetchedPagesTest, MraidBannerGoesInlineAndExpandsIntoASecondPartFromCloudsim) {
    auto v = make();
    auto a = ad("banner", "rich-media", pageUrl("mraid.html"));
    a["richMediaStandard"] = "mraid";
    // Without an animation the banner is in its final place after the two frames pumped below.
    a["uiProperties"] = R"({"animation":"none"})";
    v->load(a);
    ASSERT_TRUE(until([&] { return reports.pageResults() > 0; }));
    EXPECT_EQ(std::vector<std::string>{"state:3@"}, reports.calls);
    auto& c = v->webView()->controller();
    EXPECT_TRUE(hasScript(c, "window.mraidbridge.fireReadyEvent();"));

    ASSERT_TRUE(v->show("B"));
    frames(2);
    EXPECT_EQ(root->view().get(), c.view()->parent());
    EXPECT_EQ((platform::Rect{0, 50, 320, 50}), c.view()->frame());

    // The page's expand() with its second part's address.
    pageOf(*v).scriptNavigate("js-call:expand?url=" + percentEncoded(pageUrl("mraid-expanded.html")) +
                              "&width=-1&height=-1&useCustomClose=false");
    // An expand with a url makes a second controller for that page, which exists as soon as the
    // call returns although its page has yet to arrive.
    qvs::ads::ZVTWebViewController* second = c.secondPart();
    ASSERT_NE(nullptr, second);
    // Both conditions are needed: the status shows that the answer has come, and the end of
    // loading that the page is complete, before its scripts are checked.
    ASSERT_TRUE(until([&] { return page(*second).statusCode() == 200 && !page(*second).isLoading(); }));
    EXPECT_EQ(1u, server.count("/ads/pages/mraid-expanded.html"));
    EXPECT_EQ(pageUrl("mraid-expanded.html"), page(*second).url());
    EXPECT_TRUE(hasScript(*second, "window.mraidbridge.fireChangeEvent({\"state\":\"expanded\"});"));
    ASSERT_TRUE(until([&] { return second->presentingViewController() != nullptr; }));
    // The expanded state is reported for the placement the banner was shown under, not for the
    // second part.
    EXPECT_EQ("state:2@B", reports.calls.back());
}

TEST_F(FetchedPagesTest, InlineMarkupAndImageAdsFinishOnTheNextPumpWithoutARequest) {
    struct Case {
        const char* contentType;
        std::string content;
        const char* inPage;  // a text the wrapper page must hold
    };
    const std::vector<Case> cases = {
        {"inline-rich-media", "<div onclick=\"location.href='x'\">Play now</div>", "Play now"},
        {"image", pageUrl("banner.png"), "<img src=\""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.contentType);
        // The listener and the server's journal are shared by both cases, so both are emptied for
        // the exact checks below.
        reports.calls.clear();
        server.clearJournal();
        auto v = make();
        auto a = ad("interstitial", k.contentType, k.content);
        a["link"] = pageUrl("landing.html");
        v->load(a);
        EXPECT_TRUE(reports.calls.empty());
        // One pump is enough because the wrapper page is built locally. The empty journal shows
        // that this holds for the image ad too, although its content is a cloudsim address.
        frames(1);
        EXPECT_EQ(std::vector<std::string>{"state:3@"}, reports.calls);
        EXPECT_NE(std::string::npos, pageOf(*v).html().find(k.inPage));
        EXPECT_TRUE(server.journal().empty());

        auto& c = v->webView()->controller();
        ASSERT_TRUE(v->show("I"));
        ASSERT_TRUE(until([&] { return c.visible() && !c.isVisibilityChangeExpected(); }));
        EXPECT_EQ(root.get(), c.presentingViewController());
        // hide takes the image ad away but refuses for inline rich media, which has to be closed
        // with its button. Both ways must end in state 0 for the placement.
        EXPECT_TRUE(v->hide("I") == (std::string(k.contentType) == "image"));
        if (c.visible()) c.closeButton()->tap();
        ASSERT_TRUE(until([&] { return !c.visible() && reports.calls.back() == "state:0@I"; }));
    }
}

TEST_F(FetchedPagesTest, PageFaultsEndInOneReportPerLoad) {
    // A stalled page ends only by this timeout, which therefore has to be shorter than the 5000 ms
    // that until waits.
    platform::WebViewStandIn::setFetchTimeoutMillis(1000);
    // A server is started just to get a well-formed address and then stopped, so that nothing
    // answers there any more.
    const std::string deadUrl = [] {
        cloudsim::Server gone{webviewtest::fetchServerOptions()};
        const std::string url = gone.ads().pageUrl("wexel.html");
        gone.stop();
        return url;
    }();
    struct Case {
        const char* name;
        const char* script;  // cloudsim's fault list for the page; "" for none
        bool cloudsimDown;
        // The expected result of the first load. An error status with a body still counts as a
        // loaded page (3); a broken, cut or stalled transfer counts as failed (4).
        int state;
    };
    const Case cases[] = {
        {"server error page", R"({"faults":[{"path":"/ads/pages/wexel.html","kind":"status","status":500,)"
                              R"("body":"oops","count":1}]})", false, 3},
        {"reset", R"({"faults":[{"path":"/ads/pages/wexel.html","kind":"reset","count":1}]})", false, 4},
        {"cut body", R"({"faults":[{"path":"/ads/pages/wexel.html","kind":"close_after","bytes":100,"count":1}]})",
         false, 4},
        {"stall", R"({"faults":[{"path":"/ads/pages/wexel.html","kind":"stall","count":1}]})", false, 4},
        {"five hundreds then a reset",
         R"({"faults":[{"path":"/ads/pages/wexel.html","kind":"status","status":502,"count":1},)"
         R"({"path":"/ads/pages/wexel.html","kind":"reset","count":1}]})", false, 3},
        {"cloudsim down", "", true, 4},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        server.clearFaults();
        // An empty script is replaced by an empty fault list, so listFromText is given valid JSON
        // in every case.
        for (const auto& f : cloudsim::Fault::listFromText(k.script[0] ? k.script : "{\"faults\":[]}"))
            server.addFault(f);
        reports.calls.clear();
        auto v = make();
        auto a = ad("interstitial", "rich-media", k.cloudsimDown ? deadUrl : pageUrl("wexel.html"));
        a["richMediaStandard"] = "wexel";
        v->load(a);
        ASSERT_TRUE(until([&] { return reports.pageResults() > 0; }));
        // Time for a second report to arrive, since one broken transfer could be noticed in more
        // than one way. The whole list is then compared, not just its count.
        settle(500);
        EXPECT_EQ(std::vector<std::string>{"state:" + std::to_string(k.state) + "@"}, reports.calls);
        EXPECT_FALSE(v->isLoading());
        EXPECT_EQ(k.state == 3, v->isReady());
        // show refuses a view whose page failed, so only the state 3 cases have something on
        // screen to close before the reload.
        EXPECT_EQ(k.state == 3, v->show("P"));
        if (k.state == 3) {
            auto& c = v->webView()->controller();
            ASSERT_TRUE(until([&] { return c.closeButton() != nullptr; }));
            c.closeButton()->tap();
            ASSERT_TRUE(until([&] { return !c.visible() && !c.isVisibilityChangeExpected(); }));
        }

        // The next load of the same view: one more report. (A fault left over
        // from the script meets this load.)
        reports.calls.clear();
        v->load(a);
        ASSERT_TRUE(until([&] { return reports.pageResults() > 0; }));
        settle(100);
        // Only the number is checked, because the outcome differs from the first load: after the
        // single reset the page loads, while in the 502 case the reset is met only now.
        EXPECT_EQ(1u, reports.pageResults());
    }
}

TEST_F(FetchedPagesTest, ViewsGoneWithAPageOnItsWayHearNothing) {
    cloudsim::Fault slow;
    slow.path = "/ads/pages/wexel.html";
    slow.kind = cloudsim::Fault::DELAY;
    slow.ms = 150;
    server.addFault(slow);
    // The view is a temporary and is destroyed at the end of this statement, before the pump that
    // would have delivered its result.
    make()->load(ad("interstitial", "inline-rich-media", "<p>gone before the next pump</p>"));
    {
        auto destroyed = make();
        destroyed->load(ad("interstitial", "rich-media", pageUrl("wexel.html")));
        auto unloaded = make();
        unloaded->load(ad("banner", "rich-media", pageUrl("wexel.html")));
        unloaded->unload();
        // Both requests must have reached cloudsim before the block ends, so that the views go
        // while the delayed answers are outstanding. The unloaded view is still alive here but has
        // already given up its web view.
        ASSERT_TRUE(until([&] { return server.count("/ads/pages/wexel.html") == 2; }));
        EXPECT_TRUE(unloaded->webView() == nullptr);
    }
    // Longer than the 150 ms delay, so the answers have had time to arrive and any report they
    // wrongly caused would be in the list.
    settle(400);
    EXPECT_TRUE(reports.calls.empty());
}

}  // namespace
}  // namespace webadstest
