// The rich-media ad view: its three load forms, page results, show and hide
// rules, clicks and tracking, display limits.
#include "WebAdsFixture.h"

#include <ads/ViewListener.h>
#include <lang/Analytics.h>
#include <webads/RichMediaView.h>
#include <webads/WebView.h>
#include <webads/detail/Scripts.h>
#include <webads/detail/WrapperPage.h>

namespace webadstest {
namespace {

using qvs::ads::RichMediaView;

// Every report as one line, the placement last.
struct RecordingViewListener : qvs::ads::ViewListener {
    // Reports from each view built by make() land here in order of arrival, so a test clears the
    // list before it turns to the next view.
    std::vector<std::string> calls;
    // The tests below see 3 when the page has loaded, 4 when the load failed, 1 on show, 2 on
    // expand and 0 on hide. A load result arrives before show(), so its placement is empty, as in
    // "state:3@".
    void stateChanged(qvs::ads::View*, int s, const std::string& p) override {
        calls.push_back("state:" + std::to_string(s) + "@" + p);
    }
    void sizeChanged(qvs::ads::View*, int w, int h, const std::string& p) override {
        calls.push_back("size:" + std::to_string(w) + "x" + std::to_string(h) + "@" + p);
    }
    void clicked(qvs::ads::View*, const std::string& id, const std::string& p) override {
        calls.push_back("clicked:" + id + "@" + p);
    }
    // Written without its arguments: no expected list below has this line, so a stray call shows
    // up as a mismatch. The same goes for trackThirdParty.
    void videoClicked(qvs::ads::View*, int, const std::string&, const std::string&) override {
        calls.push_back("videoClicked");
    }
    void shown(qvs::ads::View*, const std::string& id, const std::string& p) override {
        calls.push_back("shown:" + id + "@" + p);
    }
    void videoCompleted(qvs::ads::View*, int pct, const std::string& id, const std::string& p) override {
        calls.push_back("videoCompleted:" + std::to_string(pct) + ":" + id + "@" + p);
    }
    void trackThirdParty(qvs::ads::View*, const std::string&, const std::string&) override {
        calls.push_back("thirdParty");
    }
    // The suffix is added only when the flag is set, so a link that is not embeddable shows by its
    // absence.
    void linkClicked(qvs::ads::View*, const std::string& url, bool embeddable, const std::string& p) override {
        calls.push_back("link:" + url + (embeddable ? ":embed" : "") + "@" + p);
    }
    void error(qvs::ads::View*, int code, const std::string&) override {
        calls.push_back("error:" + std::to_string(code));
    }
    void openAppStoreRequested(const std::string& id) override { calls.push_back("appStore:" + id); }
};

struct RecordingAnalytics : lang::analytics::Listener {
    // Holds copies, so the records can be read after the callback and its reference are gone.
    std::vector<lang::analytics::Record> events;
    void onAnalyticsEvent(const lang::analytics::Record& r) override { events.push_back(r); }
};

// Builds views that all report to one listener. The views hold its plain address, which stays
// valid because the fixture is destroyed after the test body and the views local to it.
class RichMediaViewTest : public WebAdsTest {
protected:
    std::unique_ptr<RichMediaView> make(bool newsFeed = false) {
        return std::make_unique<RichMediaView>(&views, newsFeed, 0, 100, 640, 100, 2.0f);
    }
    // Needs a view that has a web view: the pointer is null before a load with content and again
    // after the last permitted show.
    static platform::WebViewStandIn& pageOf(RichMediaView& v) { return page(v.webView()->controller()); }
    // Gives the four keys every test ad carries; a test adds optional keys to the returned map
    // before it calls load().
    static qvs::ads::View::AdMap ad(const std::string& adType, const std::string& contentType,
                                    const std::string& content) {
        return {{"type", "ad"}, {"adType", adType}, {"contentType", contentType}, {"content", content}};
    }
    RecordingViewListener views;
};

TEST(WrapperPage, FillFlagAndMraidScriptTagTest) {
    using qvs::ads::detail::fillsForStandard;
    using qvs::ads::detail::loadsMraidScript;
    // The rows fix a text search, not an HTML parse. From "mraid.js" it looks back to the nearest
    // "<", which must open a script tag with src ahead of the name, and a ">" must follow. The
    // short, cut-off rows make sure the search stops at the end of the text.
    const struct {
        const char* markup;
        bool ownTag;
    } tags[] = {
        {R"(<script src="mraid.js"></script><div>ad</div>)", true},
        {R"(<div><script type="text/javascript" src="https://cdn.test/mraid.js"></script></div>)", true},
        {R"(<script>var a = "mraid.js";</script>)", false},          // no src before it
        {R"(<img src="x.png"><p>mraid.js</p>)", false},              // last "<" is not a script tag
        {R"(<script src="a.js">mraid.js</script>)", false},          // the tag closes before it
        {R"(<script src="mraid.js")", false},                       // no ">" at all
        {R"(mraid.js)", false},                                      // no "<" before it
        {R"(<scriptmraid.js>)", false},                              // "src" search starts past p - 4
        {R"(<script)", false},
        {R"(<script s)", false},                                     // lt + 8 past the end
        {"", false},
    };
    for (const auto& t : tags) EXPECT_EQ(t.ownTag, loadsMraidScript(t.markup)) << t.markup;

    const std::string own = R"(<script src="mraid.js"></script>)";
    const std::string bare = "<p>x</p>";
    const struct {
        const std::string* markup;
        const char* standard;
        bool interstitial;
        // An ad that is not an interstitial never fills in these rows. An interstitial with "html"
        // fills even if its markup has the script tag, one with "mraid" fills only if it lacks the
        // tag, and one with "wexel" does not fill. So own with "mraid" gives false and bare gives
        // true.
        bool fill;
    } fills[] = {
        {&own, "mraid", true, false}, {&bare, "mraid", true, true}, {&bare, "mraid", false, false},
        {&own, "html", true, true},   {&own, "html", false, false}, {&bare, "wexel", true, false},
    };
    for (const auto& f : fills) {
        EXPECT_EQ(f.fill, fillsForStandard(*f.markup, f.standard, f.interstitial)) << *f.markup << f.standard;
    }
    // The page is compared character for character, so any change to the wrapper's text must be
    // made here too.
    EXPECT_EQ("<html><head><meta name=\"viewport\" content=\"initial-scale=1, user-scalable=no\" />"
              "<style type=\"text/css\">html{margin:0;padding:0;border:0;}body{margin:0;padding:0;border:0;"
              "-webkit-user-select:none;-webkit-touch-callout:none;-webkit-tap-highlight-color: rgba(0,0,0,0);}"
              "</style></head><body>B</body></html>",
              qvs::ads::detail::wrapperPage("B", false));
    EXPECT_EQ("<html><head><meta name=\"viewport\" content=\"initial-scale=1, user-scalable=no\" />"
              "<style type=\"text/css\">html{height:100%;width:100%;margin:0;padding:0;border:0;}body{"
              "height:100%;width:100%;margin:0;padding:0;border:0;-webkit-user-select:none;"
              "-webkit-touch-callout:none;-webkit-tap-highlight-color: rgba(0,0,0,0);}</style></head><body>"
              "<table style='height:100%;width:100%;margin:0;padding:0;border:0'><tr>"
              "<td style='vertical-align:midle;text-align:center'>B</td></tr></table></body></html>",
              qvs::ads::detail::wrapperPage("B", true));
}

// The contentType decides how content is read: as an address to load, as markup to wrap, or as an
// image address that is first turned into markup. load() alone creates the web view; no show() is
// needed.
TEST_F(RichMediaViewTest, LoadForms) {
    // Both keys count. A known adType with "video" is refused, and "Banner" with a capital B is
    // refused although its contentType is one that load() accepts below.
    EXPECT_TRUE(RichMediaView::canHandle(ad("expandable", "inline-rich-media", "x")));
    EXPECT_FALSE(RichMediaView::canHandle(ad("interstitial", "video", "x")));
    EXPECT_FALSE(RichMediaView::canHandle(ad("Banner", "image", "x")));

    // A URL, banner geometry, the default standard.
    auto v = make(true);
    v->load(ad("banner", "rich-media", "http://ads.test/rm.html"));
    ASSERT_NE(nullptr, v->webView());
    EXPECT_TRUE(v->isLoading());
    EXPECT_EQ("http://ads.test/rm.html", pageOf(*v).url());
    EXPECT_EQ(qvs::ads::ScriptBridge::PLAIN, v->webView()->controller().bridge().standard());
    // make() passes 0, 100, 640, 100 and a factor of 2, and the view's frame is each of these
    // halved: y = 100 / 2 = 50, 320 wide and 50 high.
    EXPECT_EQ((platform::Rect{0, 50, 320, 50}), v->webView()->controller().view()->frame());
    EXPECT_DOUBLE_EQ(1.0, v->webView()->controller().webView().scale());
    EXPECT_EQ("WKWebView", v->webView()->controller().webView().engine());

    // Inline markup in the wrapper page; an interstitial stays full screen.
    auto m = make();
    auto a = ad("interstitial", "inline-rich-media", R"(<script src="mraid.js"></script>ad)");
    a["richMediaStandard"] = "mraid";
    m->load(a);
    // The false follows from the fill rule: this is an interstitial with "mraid", but its markup
    // brings its own mraid.js tag. content() returns the wrapped page, not the markup that was
    // passed in.
    EXPECT_EQ(qvs::ads::detail::wrapperPage(R"(<script src="mraid.js"></script>ad)", false), pageOf(*m).html());
    EXPECT_EQ(pageOf(*m).html(), m->content());
    EXPECT_TRUE(m->webView()->controller().isFullScreen());
    // The library is injected even though the markup has its own script tag for it.
    EXPECT_EQ(qvs::ads::detail::MRAID_LIBRARY, pageOf(*m).scripts().at(0));

    // The image body.
    auto i = make();
    auto b = ad("interstitial", "image", "http://cdn.test/i.png");
    b["link"] = "http://shop.test/";
    i->load(b);
    // The link key puts the image inside an anchor, and the page is of the filling kind.
    EXPECT_EQ(qvs::ads::detail::wrapperPage(
                  R"(<a href="http://shop.test/" target="_blank"><img src="http://cdn.test/i.png"/></a>)", true),
              pageOf(*i).html());

    // Without content nothing happens.
    auto e = make();
    e->load(ad("banner", "rich-media", ""));
    EXPECT_EQ(nullptr, e->webView());
    EXPECT_FALSE(e->isLoading());
    // The listener is shared, so this also shows that the three loads above reported nothing: none
    // of their pages has finished.
    EXPECT_TRUE(views.calls.empty());
}

// show() depends on the page's result: it is refused before the result and after a failure,
// accepted after a success, and refused again while the ad is up.
TEST_F(RichMediaViewTest, PageResultsAndShowHideRules) {
    auto v = make();
    v->load(ad("interstitial", "rich-media", "http://ads.test/a"));
    EXPECT_FALSE(v->show("P"));  // not loaded yet
    pageOf(*v).failLoad(platform::URL_ERROR_DOMAIN, -1004);
    EXPECT_EQ(std::vector<std::string>{"state:4@"}, views.calls);
    EXPECT_FALSE(v->isReady());
    EXPECT_FALSE(v->show("P"));
    pageOf(*v).failLoad(platform::URL_ERROR_DOMAIN, -1004);  // no load under way: ignored
    EXPECT_EQ(1u, views.calls.size());

    views.calls.clear();
    // A failed view can be loaded again; the same object then goes through the whole cycle.
    v->load(ad("interstitial", "rich-media", "http://ads.test/a"));
    pageOf(*v).finishLoad();
    EXPECT_EQ(std::vector<std::string>{"state:3@"}, views.calls);
    EXPECT_TRUE(v->show("P"));
    EXPECT_FALSE(v->show("P"));  // already shown
    EXPECT_FALSE(v->hide("P"));  // an interstitial refuses
    EXPECT_TRUE(v->isShown());
    // hide() was refused, so the interstitial leaves by its controller's close button, and the
    // view reports the change as state 0.
    v->webView()->controller().closeButton()->tap();
    EXPECT_EQ((std::vector<std::string>{"state:3@", "state:1@P", "state:0@P"}), views.calls);
    EXPECT_FALSE(v->isShown());
    // The last report still carried P, so the placement must be cleared after that report is sent,
    // not before.
    EXPECT_TRUE(v->getPlacement().empty());

    // A banner reports its size; its hide animates out.
    views.calls.clear();
    auto b = make();
    auto a = ad("banner", "rich-media", "http://ads.test/b");
    // Without an animation the hide is complete when hide() returns, so both of its reports can be
    // checked without moving time on.
    a["uiProperties"] = R"({"animation":"none"})";
    b->load(a);
    pageOf(*b).finishLoad();
    EXPECT_TRUE(b->show("B"));
    EXPECT_TRUE(b->hide("B"));
    // The size comes before the state in both directions. It is given in the units passed to
    // make(), 640x100, not as the halved frame.
    EXPECT_EQ((std::vector<std::string>{"state:3@", "size:640x100@B", "state:1@B", "size:0x0@B", "state:0@B"}),
              views.calls);

    // An interstitial image ad may be hidden.
    views.calls.clear();
    auto i = make();
    i->load(ad("interstitial", "image", "http://cdn.test/i.png"));
    pageOf(*i).finishLoad();
    EXPECT_TRUE(i->show("I"));
    // The contentType makes the difference: the rich-media ad above was also an interstitial, and
    // its hide() was refused.
    EXPECT_TRUE(i->hide("I"));
    EXPECT_FALSE(i->isShown());
}

TEST_F(RichMediaViewTest, ClicksTrackingAndStoreLinks) {
    RecordingAnalytics analytics;
    lang::analytics::addAnalyticsListener(&analytics);
    auto v = make();
    auto a = ad("interstitial", "rich-media", "http://ads.test/a");
    a["track"] = "true";
    a["linkEmbeddable"] = "true";
    a["storeId"] = "555";
    // This standard is what makes the page's track calls commands; on a plain page they would be
    // ordinary navigations.
    a["richMediaStandard"] = "wexel";
    v->load(a);
    // The reference is used after the ad has been hidden as well. That works because this ad has
    // no display limit, so hiding it does not drop the web view.
    auto& p = pageOf(*v);
    p.navigate("js-call:track?type=custom&id=early", platform::NAVIGATION_OTHER);  // no placement yet
    p.finishLoad();
    views.calls.clear();
    EXPECT_TRUE(v->show("P"));
    p.navigate("js-call:track?type=impression&id=X", platform::NAVIGATION_OTHER);
    p.navigate("js-call:track?type=click&id=L", platform::NAVIGATION_OTHER);
    // A type other than impression, click or custom is dropped: it appears neither in the
    // listener's list nor in the analytics.
    p.navigate("js-call:track?type=other&id=Z", platform::NAVIGATION_OTHER);
    p.navigate(std::string("https") + RichMediaView::STORE_WEB_HOST_PREFIX + "app/id555", platform::NAVIGATION_LINK_CLICKED);
    EXPECT_TRUE(v->isShown());  // a store link leaves the interstitial up
    p.navigate("http://shop.test/", platform::NAVIGATION_LINK_CLICKED);
    // "shown:@P" comes from show() itself, because track is "true"; X and L come from the page's
    // calls. Each of the two link taps adds a "clicked:@P". For the shop link the ad is hidden
    // first and the link passed on afterwards, still with P, and linkEmbeddable adds ":embed".
    EXPECT_EQ((std::vector<std::string>{"state:1@P", "shown:@P", "shown:X@P", "clicked:L@P", "clicked:@P",
                                        "appStore:555", "clicked:@P", "state:0@P", "link:http://shop.test/:embed@P"}),
              views.calls);
    // The custom event goes to analytics, not to the view's listener. Its id becomes the event's
    // name and the placement its only parameter.
    ASSERT_EQ(1u, analytics.events.size());
    EXPECT_EQ("early", analytics.events[0].name);
    EXPECT_EQ((std::map<std::string, std::string>{{"placement", ""}}), analytics.events[0].params);
    // The id in the command is used, 777, not the ad's own storeId of 555.
    p.navigate("js-call:openAppStore?id=777", platform::NAVIGATION_OTHER);
    EXPECT_EQ("appStore:777", views.calls.back());
    // Removed before the local listener goes out of scope, since it was registered by its address.
    lang::analytics::removeAnalyticsListener(&analytics);

    // Without a storeId a store page is an ordinary link and the interstitial goes.
    views.calls.clear();
    auto w = make();
    w->load(ad("interstitial", "rich-media", "http://ads.test/w"));
    pageOf(*w).finishLoad();
    w->show("W");
    pageOf(*w).navigate(std::string("https") + RichMediaView::STORE_WEB_HOST_PREFIX + "app/id1",
                        platform::NAVIGATION_LINK_CLICKED);
    EXPECT_FALSE(w->isShown());
    EXPECT_EQ("link:https" + std::string(RichMediaView::STORE_WEB_HOST_PREFIX) + "app/id1@W", views.calls.back());
}

TEST_F(RichMediaViewTest, DisplayTimesUnloadAndCollapseHidesTheAd) {
    auto v = make();
    auto a = ad("interstitial", "rich-media", "http://ads.test/a");
    a["adDisplayTimes"] = "2";
    v->load(a);
    pageOf(*v).finishLoad();
    EXPECT_EQ(2, v->maxShows());
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(v->show("P")) << i;
        // Each round must close the ad, because show() is refused while it is up. The second close
        // uses up the limit of 2, and the view then gives up its web view.
        v->webView()->controller().closeButton()->tap();
    }
    EXPECT_EQ(nullptr, v->webView());
    EXPECT_FALSE(v->isReady());
    EXPECT_FALSE(v->show("P"));
    // A new load starts the count afresh, so the same view can be shown again.
    v->load(a);
    pageOf(*v).finishLoad();
    EXPECT_TRUE(v->show("P"));

    const struct {
        const char* text;
        // The whole text must be a number that fits an int, otherwise the limit is 0: "x3", "3 "
        // with its trailing space and 99999999999 all give 0. A negative number is kept, so "-1"
        // gives -1.
        int max;
    } limits[] = {{"3", 3}, {"x3", 0}, {"3 ", 0}, {"99999999999", 0}, {"-1", -1}, {"", 0}};
    for (const auto& l : limits) {
        auto u = make();
        auto b = ad("banner", "rich-media", "http://ads.test/u");
        b["adDisplayTimes"] = l.text;
        u->load(b);
        EXPECT_EQ(l.max, u->maxShows()) << l.text;
    }

    // An expanded inline ad that collapses takes the whole ad off screen.
    views.calls.clear();
    auto m = make();
    auto c = ad("expandable", "rich-media", "http://ads.test/m");
    c["richMediaStandard"] = "mraid";
    c["uiProperties"] = R"({"animation":"none"})";
    m->load(c);
    pageOf(*m).finishLoad();
    ASSERT_TRUE(m->show("M"));
    // Without a url the ad expands in place and reports state 2. The page's close then collapses
    // it, and the view turns that collapse into a hide.
    pageOf(*m).navigate("js-call:expand", platform::NAVIGATION_OTHER);
    pageOf(*m).navigate("js-call:close", platform::NAVIGATION_OTHER);
    EXPECT_FALSE(m->isShown());
    // State 2 is followed by 0 with no return to 1, and the expand itself reports no new size.
    EXPECT_EQ((std::vector<std::string>{"state:3@", "size:640x100@M", "state:1@M", "state:2@M", "size:0x0@M",
                                        "state:0@M"}),
              views.calls);
}

}  // namespace
}  // namespace webadstest
