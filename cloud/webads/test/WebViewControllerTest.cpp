// The ad web view controller: placement, UI properties, presentation and its
// animations, the close button and the timers, page results, navigation policy,
// and the web view adapter.
#include "WebAdsFixture.h"

#include <mutex>

#include <core/CloudLogSink.h>
#include <webads/WebView.h>

namespace webadstest {
namespace {

using qvs::ads::ZVTWebViewController;

std::vector<std::string>& cloudLines() {
    static std::vector<std::string> lines;
    return lines;
}

// Tag and message are joined so that one prefix comparison checks both.
void captureCloudLog(const lang::log::Record& r) { cloudLines().push_back(r.tag + ": " + r.message); }

// WKWebView needs both the news feed flag and a system version of at least 9. The row with "12.1"
// matters because a comparison as text would put it before "9.0". The row with "8.4" fails on the
// version, the last one on the flag.
TEST_F(WebAdsTest, EngineFollowsSystemVersionAndNewsFeed) {
    const struct {
        const char* version;
        bool newsFeed;
        const char* engine;
    } cases[] = {{"9.0", true, "WKWebView"}, {"12.1", true, "WKWebView"}, {"8.4", true, "UIWebView"},
                 {"9.0", false, "UIWebView"}};
    for (const auto& c : cases) {
        platform::DeviceProfile d = platform::DeviceProfile::phone();
        d.systemVersion = c.version;
        // The device is set before the controller is made, because the engine is read right after
        // construction and has to reflect this version.
        platform::setCurrentDevice(d);
        auto ctl = makeController(c.newsFeed);
        EXPECT_EQ(c.engine, ctl->webView().engine()) << c.version << c.newsFeed;
        EXPECT_FALSE(page(*ctl).isOpaque());
        EXPECT_TRUE(page(*ctl).hasClearBackground());
        EXPECT_FALSE(ctl->webView().bounces());
        EXPECT_FALSE(ctl->webView().scrollEnabled());
    }
}

TEST_F(WebAdsTest, FullScreenAgainstInline) {
    auto full = makeController();
    // With another controller already over root, presenting from root itself would show up as the
    // wrong presenter name.
    root->presentViewController(lang::Ptr<platform::ViewController>(new platform::ViewController("Covering")), false);
    platform::clearPresentationRecords();
    full->present();
    ASSERT_EQ(1u, platform::presentationRecords().size());
    EXPECT_EQ("Covering", platform::presentationRecords()[0].presenter);  // the top-most controller
    EXPECT_TRUE(platform::presentationRecords()[0].animated);
    EXPECT_EQ((platform::Rect{0, 0, 320, 568}), full->view()->frame());
    EXPECT_FLOAT_EQ(1.0f, full->backgroundColor().alpha);
    EXPECT_TRUE(full->isClosable());
    EXPECT_TRUE(full->longPressDisabled());
    full->present();  // a second present changes nothing
    EXPECT_EQ(1u, platform::presentationRecords().size());
    // Uncovers root again, since the inline cases below expect their views inside root's view.
    root->dismissViewController(false);

    // Inline: pixels to points (integral), in the root controller's view, by animation.
    const struct {
        const char* properties;
        const char* animation;  // null: none
        double duration;
    } cases[] = {{"", "slide-in", 0.7}, {R"({"animation":"fade"})", "fade-in", 0.3},
                 {R"({"animation":"fade-in"})", "fade-in", 0.3}, {R"({"animation":"none"})", nullptr, 0},
                 {R"({"animation":"spin"})", "slide-in", 0.7}};
    // An empty string and the unknown name "spin" both fall back to the slide-in of 0.7 s, while
    // "fade" and "fade-in" mean the same thing.
    for (const auto& c : cases) {
        auto ctl = makeController();
        ctl->setRichMediaStandard("wexel");
        ctl->setUIProperties(c.properties);
        ctl->setFrame(101, 51, 300, 99);
        // At scale 2 the origin is rounded down and the far edge up: x 50.5 becomes 50, the right
        // edge (101 + 300) / 2 = 200.5 becomes 201, so the width is 151 and not 150. Vertically
        // 25.5 becomes 25 and the bottom edge is exactly 75, giving a height of 50.
        const platform::Rect frame{50, 25, 151, 50};
        EXPECT_EQ(frame, ctl->view()->frame()) << c.properties;
        EXPECT_FALSE(ctl->isFullScreen());
        EXPECT_FALSE(ctl->isClosable());
        EXPECT_FLOAT_EQ(0.0f, ctl->backgroundColor().alpha);
        ctl->present();
        EXPECT_EQ(root->view().get(), ctl->view()->parent()) << c.properties;
        EXPECT_TRUE(ctl->visible());
        // hasScript compares whole strings, so this text must match the injected script character
        // for character.
        const std::string viewable = "if (typeof Wexel.Platform.WebView.onVisibilityChanged === 'function')"
                                     "{Wexel.Platform.WebView.onVisibilityChanged(true);}";
        if (c.animation) {
            ASSERT_EQ(1u, ctl->animations().size()) << c.properties;
            EXPECT_EQ(c.animation, ctl->animations()[0].name) << c.properties;
            EXPECT_DOUBLE_EQ(c.duration, ctl->animations()[0].duration) << c.properties;
            EXPECT_FALSE(hasScript(*ctl, viewable)) << c.properties;  // still animating
            // The duration tells the two animations apart. A fade starts fully transparent; a
            // slide-in starts one view height above its place, 25 - 50 = -25.
            if (c.duration < 0.5) EXPECT_FLOAT_EQ(0.0f, ctl->view()->alpha());
            else EXPECT_FLOAT_EQ(-25.0f, ctl->view()->frame().y);
            seconds(c.duration + 0.3);  // a timed change runs in the pump after it is due
        } else {
            EXPECT_TRUE(ctl->animations().empty());
        }
        EXPECT_TRUE(hasScript(*ctl, viewable)) << c.properties;
        EXPECT_EQ(frame, ctl->view()->frame()) << c.properties;
        EXPECT_FLOAT_EQ(1.0f, ctl->view()->alpha());
        EXPECT_EQ(nullptr, ctl->closeButton());

        delegate.events.clear();
        ctl->dismissAnimated(true);
        // Longer than the 0.7 s slide, the longest animation in the table.
        seconds(0.8);
        EXPECT_EQ(nullptr, ctl->view()->parent()) << c.properties;
        // The view must be back at its resting frame and alpha once it is off its parent, so
        // nothing of an exit animation is left on it.
        EXPECT_EQ(frame, ctl->view()->frame()) << c.properties;
        EXPECT_FLOAT_EQ(1.0f, ctl->view()->alpha());
        EXPECT_EQ(std::vector<std::string>{"hidden"}, delegate.events) << c.properties;
    }
}

TEST_F(WebAdsTest, UiPropertiesTable) {
    qvs::CloudLogSink previous = qvs::setCloudLogSink(&captureCloudLog);
    cloudLines().clear();
    const struct {
        const char* json;
        // The raw number of the animation: in these rows 0 goes with the default, 1 with "fade"
        // and 3 with "none".
        int animation;
        double closeAfter;
        bool closable;
        double hideAfter;
        bool scrollable;
        bool logged;
    } cases[] = {
        {"", 0, 0, true, 0, false, false},
        {R"({"animation":"fade","minViewTimeSeconds":5,"userClosable":false,"scrollable":true,"autoHideSeconds":10})",
         1, 5, false, 10, true, false},
        {R"({"animation":"none","other":1})", 3, 0, true, 0, false, false},
        // a wrong type stops there: what came before stays
        {R"({"animation":"fade","minViewTimeSeconds":"5","autoHideSeconds":10})", 1, 0, true, 0, false, true},
        {R"({"animation":)", 0, 0, true, 0, false, true},
        {"[1,2]", 0, 0, true, 0, false, false},
    };
    for (const auto& c : cases) {
        auto ctl = makeController();
        // Starting from other values shows that each call begins again from the defaults. For the
        // empty string, closeAfter must go from 3 to 0, hideAfter from 4 to 0 and closable from
        // false to true, instead of keeping what was set here.
        ctl->setUIProperties(R"({"animation":"fade-in","minViewTimeSeconds":3,"userClosable":false,"autoHideSeconds":4})");
        // Only lines logged by the row's own call may count below.
        cloudLines().clear();
        ctl->setUIProperties(c.json);
        EXPECT_EQ(c.animation, ctl->animation()) << c.json;
        EXPECT_DOUBLE_EQ(c.closeAfter, ctl->closeButtonTimeoutSeconds()) << c.json;
        EXPECT_EQ(c.closable, ctl->isClosable()) << c.json;
        EXPECT_DOUBLE_EQ(c.hideAfter, ctl->hideTimeoutSeconds()) << c.json;
        EXPECT_EQ(c.scrollable, ctl->webView().scrollEnabled()) << c.json;
        // A wrong type or truncated JSON logs exactly one line. The array "[1,2]" is valid JSON
        // without properties, so it gives the defaults and logs nothing.
        ASSERT_EQ(c.logged ? 1u : 0u, cloudLines().size()) << c.json;
        if (c.logged) {
            EXPECT_EQ(0u, cloudLines()[0].find("Ads/WebView: Failed to read properties: ")) << cloudLines()[0];
        }
    }
    // The sink is shared by the process, so the earlier one is put back for whatever runs next.
    qvs::setCloudLogSink(previous);
}

TEST_F(WebAdsTest, CloseButtonTimingAndPlacement) {
    // After minViewTimeSeconds, faded in over 0.1 s.
    auto a = makeController();
    a->setUIProperties(R"({"minViewTimeSeconds":5})");
    a->present();
    EXPECT_EQ(nullptr, a->closeButton());
    EXPECT_TRUE(a->isCloseButtonTimerRunning());
    seconds(4.9);
    EXPECT_EQ(nullptr, a->closeButton());
    seconds(0.3);  // due at 5 s, run by the pump after
    ASSERT_NE(nullptr, a->closeButton());
    EXPECT_EQ("close-button", a->animations().back().name);
    EXPECT_DOUBLE_EQ(0.1, a->animations().back().duration);
    // The button exists as soon as the timer fires, but stays transparent until frames have been
    // pumped for its fade.
    EXPECT_FLOAT_EQ(0.0f, a->closeButton()->alpha());
    seconds(0.2);
    EXPECT_FLOAT_EQ(1.0f, a->closeButton()->alpha());
    delegate.events.clear();
    // No frames are pumped after the tap, so the ad must be off screen and reported hidden within
    // the call itself.
    a->closeButton()->tap();
    EXPECT_FALSE(a->visible());
    EXPECT_EQ(std::vector<std::string>{"hidden"}, delegate.events);

    // Dismissed before the timer fires: never shown.
    auto b = makeController();
    b->setUIProperties(R"({"minViewTimeSeconds":5})");
    b->present();
    b->dismissAnimated(true);
    // Pumps past the 5 s at which the button would have been due.
    seconds(6);
    EXPECT_EQ(nullptr, b->closeButton());

    // userClosable false: never.
    auto c = makeController();
    c->setUIProperties(R"({"userClosable":false})");
    c->present();
    seconds(1);
    EXPECT_EQ(nullptr, c->closeButton());
    EXPECT_FALSE(c->isCloseButtonTimerRunning());

    // At once, by idiom and safe area.
    const struct {
        bool tablet;
        float size;
        qvs::ads::CloseButton::Insets insets;
    } idioms[] = {{false, 50, {15, 15, 11, 11}}, {true, 60, {23, 7, 1, 17}}};
    for (const auto& i : idioms) {
        platform::setCurrentDevice(i.tablet ? platform::DeviceProfile::tablet() : platform::DeviceProfile::phone());
        // The window keeps phone dimensions for both idioms, so only the button's size and image
        // insets differ and one formula gives both expected frames.
        window->setFrame(platform::Rect{0, 0, 320, 568});
        auto d = makeController();
        // The order is top, left, bottom, right. The usable width is 320 - 10 = 310 and the height
        // 568 - 44 - 34 = 490. The button therefore starts at x = 260 on the phone (310 - 50) and
        // at x = 250 on the tablet (310 - 60).
        d->setSafeAreaInsets(44, 0, 34, 10);
        d->present();
        ASSERT_NE(nullptr, d->closeButton());
        EXPECT_TRUE(d->animations().empty());  // no fade when shown at once
        // Right and bottom edges follow the safe bounds; a top button sits at 0.
        EXPECT_EQ((platform::Rect{310 - i.size, 0, i.size, i.size}), d->closeButton()->frame());
        EXPECT_EQ((platform::Rect{0, 44, 310, 490}), d->webView().view()->frame());
        EXPECT_EQ(i.insets.top, d->closeButton()->imageInsets().top);
        EXPECT_EQ(i.insets.left, d->closeButton()->imageInsets().left);
        EXPECT_EQ(i.insets.bottom, d->closeButton()->imageInsets().bottom);
        EXPECT_EQ(i.insets.right, d->closeButton()->imageInsets().right);
        // Takes the ad off root so that the next idiom presents from an uncovered controller.
        d->dismissAnimated(false);
    }
}

TEST_F(WebAdsTest, AutoHideUnlessTapped) {
    auto a = makeController();
    a->setUIProperties(R"({"autoHideSeconds":10})");
    a->present();
    EXPECT_TRUE(a->hasTapRecognizer());
    seconds(9.9);
    EXPECT_TRUE(a->visible());
    // 9.9 s and 0.3 s make 10.2 s, two frames past the due time.
    seconds(0.3);
    EXPECT_FALSE(a->visible());
    EXPECT_EQ(std::vector<std::string>{"hidden"}, delegate.events);

    delegate.events.clear();
    auto b = makeController();
    b->setUIProperties(R"({"autoHideSeconds":10})");
    b->present();
    seconds(3);
    b->tapWebView();
    // 23 s in all since the presentation: the tap cancels the hide for good and does not merely
    // restart its 10 s.
    seconds(20);
    EXPECT_TRUE(b->visible());

    // Closed by hand first: the pending hide does not report it hidden again.
    auto c = makeController();
    c->setUIProperties(R"({"autoHideSeconds":10})");
    c->present();
    c->closeButton()->tap();
    seconds(20);
    EXPECT_EQ(std::vector<std::string>{"hidden"}, delegate.events);

    // Inline ads never hide by themselves.
    auto d = makeInline("html");
    // The animation is given again because this call replaces the properties makeInline set;
    // leaving it out would bring back the default slide-in.
    d->setUIProperties(R"({"animation":"none","autoHideSeconds":1})");
    d->present();
    seconds(2);
    EXPECT_TRUE(d->visible());
    EXPECT_FALSE(d->hasTapRecognizer());
}

TEST_F(WebAdsTest, DismissalRules) {
    // Not on screen, nothing under way: hidden at once.
    auto a = makeController();
    // The controller was never presented, yet the delegate still gets its "hidden", so an owner
    // waiting for that message is not left hanging.
    a->dismissAnimated(true);
    EXPECT_EQ(std::vector<std::string>{"hidden"}, delegate.events);

    // Covered by its in-ad player: carried out, animated, once the player is gone.
    delegate.events.clear();
    auto b = makeController();
    b->setRichMediaStandard("wexel");
    b->present();
    call(*b, "playVideo?url=http%3A%2F%2Fv.test%2Fa.mp4&id=v&link=&linkId=");
    ASSERT_EQ(1u, players.size());
    EXPECT_FALSE(b->visible());
    // The request is only remembered while the player covers the ad; nothing is reported until the
    // player has gone.
    b->dismissAnimated(true);
    EXPECT_TRUE(delegate.events.empty());
    // Cleared here so that both records counted below come from finish: first the player leaving,
    // then the ad.
    platform::clearPresentationRecords();
    players[0]->finish(100);
    EXPECT_FALSE(b->visible());
    EXPECT_EQ(nullptr, b->presentingViewController());
    ASSERT_EQ(2u, platform::presentationRecords().size());
    EXPECT_EQ("ZVTWebViewController", platform::presentationRecords()[1].presented);
    EXPECT_TRUE(platform::presentationRecords()[1].animated);
    // "hidden" comes first because finish takes the player off screen and calls
    // onVideoPlayerDismissed before onVideoPlayerEnded. The waiting dismissal is carried out in
    // between, and the video's end is still delivered after it.
    EXPECT_EQ((std::vector<std::string>{"hidden", "videoEnded:v:100"}), delegate.events);

    // An end card goes without animation.
    auto e = ZVTWebViewController::makeEndCard(&delegate);
    EXPECT_TRUE(e->isEndCard());
    EXPECT_EQ("UIWebView", e->webView().engine());
    e->present();
    platform::clearPresentationRecords();
    // Animation is asked for here, but the record must show that the end card overrides the
    // request.
    e->dismissAnimated(true);
    ASSERT_EQ(1u, platform::presentationRecords().size());
    EXPECT_FALSE(platform::presentationRecords()[0].animated);
}

TEST_F(WebAdsTest, PageResults) {
    auto ctl = makeController();
    ctl->load("http://ads.test/p");
    page(*ctl).failLoad(platform::URL_ERROR_DOMAIN, -1001);
    // A cancelled load is no result and is dropped, so this call adds no event.
    page(*ctl).failLoad(platform::URL_ERROR_DOMAIN, platform::URL_ERROR_CANCELLED);
    // The cancelled code is ignored only within the URL error domain; the same kind of number from
    // another domain counts as a failure and gives the second "loaded:0".
    page(*ctl).failLoad("WebKitErrorDomain", -999);
    page(*ctl).finishLoad();
    // The first success settles the load. This second finish and the failure after it are both
    // dropped, and isLoaded stays true.
    page(*ctl).finishLoad();
    page(*ctl).failLoad(platform::URL_ERROR_DOMAIN, -1004);
    EXPECT_EQ((std::vector<std::string>{"loaded:0", "loaded:0", "loaded:1"}), delegate.events);
    EXPECT_TRUE(ctl->isLoaded());
    // A new load may report again.
    ctl->loadHTML("<p>x</p>", "/tmp/base");
    // Starting a load clears the loaded state, which is what lets the next finish report again.
    EXPECT_FALSE(ctl->isLoaded());
    // The plain base path reaches the page as a file URL.
    EXPECT_EQ("file:///tmp/base", page(*ctl).url());
    page(*ctl).finishLoad();
    EXPECT_EQ("loaded:1", delegate.events.back());
    EXPECT_EQ(4u, delegate.events.size());
    ctl->reload();
    EXPECT_EQ(1, page(*ctl).reloads());
}

// Under "wexel" and "mraid" a js-call URL is run as a bridge command and refused as a navigation,
// whatever its type. Under "html" it is an ordinary navigation and is let through without an
// event. A clicked link goes to the delegate instead of replacing the ad, while frame loads and
// form posts stay in the page.
TEST_F(WebAdsTest, NavigationPolicy) {
    const struct {
        const char* standard;
        const char* url;
        int type;
        bool allowed;
        const char* event;  // null: none
    } cases[] = {
        {"wexel", "js-call:track?type=t&id=1", platform::NAVIGATION_OTHER, false, "track:t:1"},
        {"wexel", "js-call:track?type=t&id=1", platform::NAVIGATION_LINK_CLICKED, false, "track:t:1"},
        {"mraid", "js-call:open?url=x", platform::NAVIGATION_OTHER, false, "link:x"},
        {"html", "js-call:track?type=t&id=1", platform::NAVIGATION_OTHER, true, nullptr},
        {"wexel", "http://shop.test/", platform::NAVIGATION_LINK_CLICKED, false, "link:http://shop.test/"},
        {"wexel", "http://cdn.test/frame", platform::NAVIGATION_OTHER, true, nullptr},
        {"html", "http://cdn.test/form", platform::NAVIGATION_FORM_SUBMITTED, true, nullptr},
    };
    for (const auto& c : cases) {
        auto ctl = makeController();
        ctl->setRichMediaStandard(c.standard);
        delegate.events.clear();
        EXPECT_EQ(c.allowed, page(*ctl).navigate(c.url, c.type)) << c.standard << " " << c.url;
        EXPECT_EQ(c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{}, delegate.events)
            << c.standard << " " << c.url;
    }
}

// Every listener call with the view that made it.
struct RecordingListener : qvs::ads::WebView::Listener {
    std::vector<std::string> calls;
    // Holds the view of the latest call only, and is compared with the adapter's own address to
    // show that it passes itself and not its controller.
    qvs::ads::WebView* from = nullptr;
    void note(qvs::ads::WebView* v, const std::string& s) {
        from = v;
        calls.push_back(s);
    }
    void onWebViewPageLoaded(qvs::ads::WebView* v, bool ok) override { note(v, ok ? "loaded" : "failed"); }
    void onWebViewLinkClicked(qvs::ads::WebView* v, const std::string& u) override { note(v, "link:" + u); }
    void onWexelTrackEvent(qvs::ads::WebView* v, const std::string& t, const std::string& id) override {
        note(v, "track:" + t + ":" + id);
    }
    // The percentage is left out of the recorded line, so tests with this listener compare only
    // the id.
    void onVideoEnded(qvs::ads::WebView* v, const std::string& id, float) override { note(v, "videoEnded:" + id); }
    void onVideoStarted(qvs::ads::WebView* v) override { note(v, "videoStarted"); }
    void onOpenAppStore(qvs::ads::WebView* v, const std::string& id) override { note(v, "appStore:" + id); }
    void onWebViewExpanded(qvs::ads::WebView* v) override { note(v, "expanded"); }
    void onWebViewCollapsed(qvs::ads::WebView* v) override { note(v, "collapsed"); }
    void onWebViewHidden(qvs::ads::WebView* v) override { note(v, "hidden"); }
};

TEST_F(WebAdsTest, WebViewForwardsToItsListenerAndIsQuietOnceGone) {
    RecordingListener listener;
    platform::WebViewStandIn* standIn = nullptr;
    lang::Ptr<ZVTWebViewController> held;
    {
        qvs::ads::WebView view(false);
        view.setListener(&listener);
        // The calls recorded after this line show that the first listener is still in place.
        view.setListener(nullptr);  // ignored
        view.setRichMediaStandard("wexel");
        view.setUIProperties(R"({"autoHideSeconds":5,"minViewTimeSeconds":2})");
        view.setScale(3);
        // 3 pixels per page unit over the device's 2 pixels per point gives 1.5.
        EXPECT_DOUBLE_EQ(1.5, view.controller().webView().scale());
        view.loadHtml("<p>ad</p>");
        standIn = &page(view.controller());
        EXPECT_EQ("<p>ad</p>", standIn->html());
        standIn->finishLoad();
        standIn->navigate("js-call:openAppStore?id=42", platform::NAVIGATION_OTHER);
        view.show();
        EXPECT_EQ(&view, listener.from);
        // Without animation the hide completes within the call, so "hidden" is already recorded on
        // the next line with no frames pumped.
        view.hide(false);
        EXPECT_EQ((std::vector<std::string>{"loaded", "appStore:42", "hidden"}), listener.calls);
        // Shown a second time so that both timers, 2 s for the close button and 5 s for the
        // auto-hide, are pending when the view is destroyed.
        view.show();
        // This reference keeps the controller alive after the block, so the test can look at what
        // the adapter's destruction did to it.
        held = &view.controller();  // still presented after the view goes
    }
    listener.calls.clear();
    // Covers both timers; one left running would add a close button or report "hidden" to the
    // listener.
    seconds(10);
    // An explicit dismissal must stay silent too, since the controller no longer has an adapter to
    // report to.
    held->dismissAnimated(true);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(nullptr, held->closeButton());  // its timer was stopped

    // An inline view leaves its parent with its owner.
    {
        qvs::ads::WebView view(true);
        view.setListener(&listener);
        view.setFrame(0, 0, 640, 100);
        view.setUIProperties(R"({"animation":"fade"})");
        // No frames are pumped before the block ends, so the view is destroyed in the middle of
        // its 0.3 s fade.
        view.show();
        EXPECT_EQ(root->view().get(), view.controller().view()->parent());
        held = &view.controller();
    }
    // hide was not called: destroying the adapter alone takes the controller's view out of root's
    // view, though held still keeps the controller alive.
    EXPECT_EQ(nullptr, held->view()->parent());
    // Outlasts the fade, so a completion still pending from it would have run and shown up in the
    // listener's calls.
    seconds(1);
    EXPECT_TRUE(listener.calls.empty());
}

}  // namespace
}  // namespace webadstest
