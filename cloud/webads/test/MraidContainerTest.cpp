// The MRAID container: expand (one and two parts), resize, close in each state,
// custom close.
#include "WebAdsFixture.h"

#include <functional>

#include <webads/detail/Scripts.h>

namespace webadstest {
namespace {

using qvs::ads::ScriptBridge;
using qvs::ads::ZVTWebViewController;

// Sends the commands an ad's page would send and checks the bridge state, the view's frame, the
// close button and the delegate's events after them. The inline tests start from
// presentedBanner(), whose event list already holds "loaded:1". An expansion either grows the same
// view or puts a second controller on the root, and closing it must undo either form. These two
// texts are what hasScript looks for among the scripts a page received.
const std::string STATE_EXPANDED = R"(window.mraidbridge.fireChangeEvent({"state":"expanded"});)";
const std::string STATE_HIDDEN = R"(window.mraidbridge.fireChangeEvent({"state":"hidden"});)";

TEST_F(WebAdsTest, OnePartExpandFillsTheParentAndCollapsesBack) {
    auto ctl = presentedBanner();
    // Saved before the expand, which overwrites the view's frame; the collapse must bring back
    // exactly this rectangle.
    const platform::Rect banner = ctl->view()->frame();
    EXPECT_EQ(nullptr, ctl->closeButton());  // inline ads get one only from the container

    // An empty url selects the one-part form, where the same controller grows. The 100 x 100 asked
    // for has no effect on the frame, which becomes the parent's 320 x 568. The false result means
    // the navigation does not go ahead, because the bridge took it as a command.
    EXPECT_FALSE(call(*ctl, "expand?url=&width=100&height=100&useCustomClose=false"));
    EXPECT_EQ(ScriptBridge::EXPANDED, ctl->bridge().state());
    EXPECT_TRUE(hasScript(*ctl, STATE_EXPANDED));
    EXPECT_EQ((platform::Rect{0, 0, 320, 568}), ctl->view()->frame());
    EXPECT_FLOAT_EQ(0.5f, ctl->backgroundColor().alpha);
    EXPECT_FLOAT_EQ(0.0f, ctl->backgroundColor().red);
    ASSERT_NE(nullptr, ctl->closeButton());
    // The 50 x 50 button sits against the right edge: 320 - 50 = 270.
    EXPECT_EQ((platform::Rect{270, 0, 50, 50}), ctl->closeButton()->frame());
    EXPECT_EQ("ads_close", ctl->closeButton()->normalImage());
    EXPECT_EQ("ads_close_down", ctl->closeButton()->highlightedImage());
    EXPECT_TRUE(hasScript(*ctl, R"(window.mraidbridge.fireChangeEvent({"currentPosition":{"x":0,"y":0,"width":320,"height":568}});)"));

    call(*ctl, "expand");  // already expanded: ignored
    // The whole history is compared, so a second "expanded" from the ignored call would fail here.
    EXPECT_EQ((std::vector<std::string>{"loaded:1", "expanded"}), delegate.events);

    // While expanded, a tap collapses the ad instead of dismissing it, so the report is
    // "collapsed" and the ad stays visible.
    ctl->closeButton()->tap();
    EXPECT_EQ(ScriptBridge::DEFAULT, ctl->bridge().state());
    EXPECT_EQ(banner, ctl->view()->frame());
    EXPECT_FLOAT_EQ(0.0f, ctl->backgroundColor().alpha);
    EXPECT_EQ(nullptr, ctl->closeButton());
    EXPECT_TRUE(ctl->visible());
    EXPECT_EQ((std::vector<std::string>{"loaded:1", "expanded", "collapsed"}), delegate.events);

    // An interstitial never expands.
    auto full = makeController();
    full->setRichMediaStandard("mraid");
    full->load("http://ads.test/i.html");
    page(*full).finishLoad();
    // Both commands come after the page has loaded, so it is the full-screen form, not the loading
    // state, that makes them do nothing.
    call(*full, "expand");
    call(*full, "resize?width=100&height=100&offsetX=0&offsetY=0&allowOffscreen=true");
    EXPECT_EQ(ScriptBridge::DEFAULT, full->bridge().state());
}

// A non-empty url opens a second controller with its own page and bridge. The first bridge becomes
// EXPANDED, while the second starts in LOADING and reaches EXPANDED when its page has loaded. A
// close from the second page returns the first to DEFAULT.
TEST_F(WebAdsTest, TwoPartExpandPresentsASecondControllerAndClosesIt) {
    auto ctl = presentedBanner();
    // Empties the log, so that index 0 below is the second part's presentation and index 1 comes
    // from its close.
    platform::clearPresentationRecords();
    call(*ctl, "expand?url=http%3A%2F%2Fads.test%2Fpart2.html&width=1&height=1&useCustomClose=true");
    ZVTWebViewController* second = ctl->secondPart();
    ASSERT_NE(nullptr, second);
    ASSERT_EQ(1u, platform::presentationRecords().size());
    // The root presents the second part, not the banner's controller, which is why the tests below
    // look at root->presentedViewController() for leftovers.
    EXPECT_EQ("Root", platform::presentationRecords()[0].presenter);
    EXPECT_EQ("ZVTWebViewController", platform::presentationRecords()[0].presented);
    EXPECT_TRUE(platform::presentationRecords()[0].animated);
    EXPECT_EQ("http://ads.test/part2.html", page(*second).url());
    EXPECT_EQ(qvs::ads::detail::MRAID_LIBRARY, page(*second).scripts().at(0));
    EXPECT_TRUE(second->bridge().isSecondPart());
    // useCustomClose=true still creates the button and only leaves out its image, so there is
    // still an area to tap.
    ASSERT_NE(nullptr, second->closeButton());
    EXPECT_EQ("", second->closeButton()->normalImage());  // the ad draws its own close mark
    EXPECT_EQ(ScriptBridge::LOADING, second->bridge().state());
    page(*second).finishLoad();
    EXPECT_EQ(ScriptBridge::EXPANDED, second->bridge().state());
    EXPECT_TRUE(hasScript(*second, STATE_EXPANDED));
    EXPECT_EQ(ScriptBridge::EXPANDED, ctl->bridge().state());

    // Takes a reference before the close, because the first part lets go of the second there and
    // the next lines still read that controller.
    lang::Ptr<ZVTWebViewController> keep(second);
    call(*second, "close");
    EXPECT_EQ(nullptr, ctl->secondPart());
    EXPECT_EQ(nullptr, keep->presentingViewController());
    ASSERT_EQ(2u, platform::presentationRecords().size());
    EXPECT_FALSE(platform::presentationRecords()[1].animated);
    EXPECT_EQ(ScriptBridge::DEFAULT, ctl->bridge().state());
    // The second page's load adds no "loaded:1" of its own: the delegate hears one ad, not two.
    EXPECT_EQ((std::vector<std::string>{"loaded:1", "expanded", "collapsed"}), delegate.events);
    EXPECT_TRUE(ctl->visible());
}

TEST_F(WebAdsTest, ReleasingAFirstPartDismissesItsSecondPart) {
    // Declared outside the block, so the second part outlives ctl and can still be asked who
    // presents it.
    lang::Ptr<ZVTWebViewController> second;
    {
        auto ctl = presentedBanner();
        call(*ctl, "expand?url=http%3A%2F%2Fads.test%2Fp2");
        second = ctl->secondPart();
        ASSERT_TRUE(second);
        ctl->removeViewFromSuperview();
    }
    EXPECT_EQ(nullptr, second->presentingViewController());
    EXPECT_EQ(nullptr, root->presentedViewController());
}

// Whatever ends an expansion from the first part's side (its page's close, its
// close button, a second expand, its dismissal, its shut-down) takes the second
// part off the root; a leftover second part's page that closes later never reaches
// the released ad.
TEST_F(WebAdsTest, AFirstPartNeverLeavesASecondPartBehind) {
    // Each entry ends an expansion in its own way. The loop gives each one a fresh banner whose
    // second page has finished loading, so the cases do not affect one another.
    const struct {
        const char* name;
        std::function<void(ZVTWebViewController&)> end;
    } cases[] = {
        {"page close", [](ZVTWebViewController& c) { call(c, "close"); }},
        {"close and expand again",
         [](ZVTWebViewController& c) {
             call(c, "close");
             call(c, "expand?url=http%3A%2F%2Fads.test%2Fb");
         }},
        {"dismissal", [](ZVTWebViewController& c) { c.dismissAnimated(false); }},
        {"removal", [](ZVTWebViewController& c) { c.removeViewFromSuperview(); }},
        {"shut-down", [](ZVTWebViewController& c) { c.shutDown(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lang::Ptr<ZVTWebViewController> first;
        {
            auto ctl = presentedBanner();
            call(*ctl, "expand?url=http%3A%2F%2Fads.test%2Fa");
            first = ctl->secondPart();
            ASSERT_TRUE(first);
            page(*first).finishLoad();
            c.end(*ctl);
            EXPECT_EQ(nullptr, first->presentingViewController());
            // These two checks fit both kinds of ending. After a plain end secondPart() is null
            // and the root presents nothing. After "close and expand again" secondPart() is the
            // controller for page b, which must differ from first and be the one the root
            // presents.
            EXPECT_NE(first.get(), ctl->secondPart());
            EXPECT_EQ(ctl->secondPart(), root->presentedViewController());
            // Also takes down the new second part that "close and expand again" leaves up. In the
            // "shut-down" case both calls follow an earlier shutDown(), so they must tolerate a
            // controller that is already shut down.
            ctl->removeViewFromSuperview();
            ctl->shutDown();
        }
        EXPECT_EQ(nullptr, root->presentedViewController());
        // The ad is gone; its old second part's page still talks.
        call(*first, "close");
        // The button may be gone by now, so it is tapped only if it is there.
        if (first->closeButton()) first->closeButton()->tap();
        EXPECT_EQ(nullptr, root->presentedViewController());
    }
}

// The second page never finishes loading here, so the collapse must not wait for it.
TEST_F(WebAdsTest, CollapsingAFirstPartByItsPageDismissesItsSecondPart) {
    auto ctl = presentedBanner();
    call(*ctl, "expand?url=http%3A%2F%2Fads.test%2Fa");
    ASSERT_TRUE(ctl->secondPart());
    call(*ctl, "close");
    EXPECT_EQ(ScriptBridge::DEFAULT, ctl->bridge().state());
    EXPECT_EQ(nullptr, ctl->secondPart());
    EXPECT_EQ(nullptr, root->presentedViewController());
    EXPECT_EQ((std::vector<std::string>{"loaded:1", "expanded", "collapsed"}), delegate.events);
    EXPECT_TRUE(ctl->visible());
}

TEST_F(WebAdsTest, ResizeClampsToTheScreenAndPlacesTheCloseArea) {
    // Screen 568 x 320 (longer side first).
    const struct {
        const char* args;
        // With allowOffscreen=false the size is limited first, then the position. offsetX=600 at
        // width 100 gives 568 - 100 = 468. width=0 and height=900 become 1 x 320, which leaves no
        // room below, so y goes from 5 to 0. width=1000 becomes 568 and pushes x to 0, while
        // offsetY=300 at height 60 gives 320 - 60 = 260. With allowOffscreen=true the numbers pass
        // unchanged, even x = -900.
        platform::Rect frame;
    } cases[] = {
        {"width=100&height=60&offsetX=10&offsetY=20&allowOffscreen=true", {10, 20, 100, 60}},
        {"width=100&height=60&offsetX=600&offsetY=20&allowOffscreen=false", {468, 20, 100, 60}},
        {"width=100&height=60&offsetX=-30&offsetY=-5&allowOffscreen=false", {0, 0, 100, 60}},
        {"width=0&height=900&offsetX=5&offsetY=5&allowOffscreen=false", {5, 0, 1, 320}},
        {"width=1000&height=60&offsetX=5&offsetY=300&allowOffscreen=false", {0, 260, 568, 60}},
        {"width=1000&height=60&offsetX=-900&offsetY=0&allowOffscreen=true", {-900, 0, 1000, 60}},
    };
    for (const auto& c : cases) {
        auto ctl = presentedBanner();
        call(*ctl, std::string("resize?") + c.args);
        EXPECT_EQ(c.frame, ctl->view()->frame()) << c.args;
        EXPECT_EQ(ScriptBridge::RESIZED, ctl->bridge().state()) << c.args;
        ctl->removeViewFromSuperview();
    }

    // The close area is 50 x 50 in a 200 x 100 ad: right is 200 - 50 = 150, bottom is 100 - 50 =
    // 50, and the centre is (200 - 50) / 2 = 75 by (100 - 50) / 2 = 25. The unknown name "middle"
    // is treated like "top-right".
    const struct {
        const char* position;
        int gravity;
        float x, y;  // the close area in a 200 x 100 ad
    } positions[] = {
        {"top-right", 5, 150, 0},      {"top-left", 9, 0, 0},         {"top-center", 17, 75, 0},
        {"center", 48, 75, 25},        {"bottom-right", 6, 150, 50},  {"bottom-left", 10, 0, 50},
        {"bottom-center", 18, 75, 50}, {"middle", 5, 150, 0},
    };
    for (const auto& p : positions) {
        auto ctl = presentedBanner();
        call(*ctl, std::string("resize?width=200&height=100&offsetX=0&offsetY=0&allowOffscreen=true&customClosePosition=") +
                       p.position);
        EXPECT_EQ(p.gravity, ctl->bridge().closeGravity()) << p.position;
        ASSERT_NE(nullptr, ctl->closeButton());
        EXPECT_EQ((platform::Rect{p.x, p.y, 50, 50}), ctl->closeButton()->frame()) << p.position;
        // A resized ad gets a close area without an image, though the command asked for no custom
        // close.
        EXPECT_EQ("", ctl->closeButton()->normalImage()) << p.position;
        ctl->removeViewFromSuperview();
    }

    // A resized ad still expands and collapses to the frame from before the resize.
    auto ctl = presentedBanner();
    const platform::Rect banner = ctl->view()->frame();
    call(*ctl, "resize?width=200&height=100&offsetX=0&offsetY=0&allowOffscreen=true");
    // The frame to restore must be kept from the first resize only. Saving it again here, or at
    // the expand, would bring the ad back at a resized size instead of the banner's.
    call(*ctl, "resize?width=300&height=100&offsetX=0&offsetY=0&allowOffscreen=true");
    call(*ctl, "expand");
    EXPECT_EQ("ads_close", ctl->closeButton()->normalImage());
    call(*ctl, "close");
    EXPECT_EQ(banner, ctl->view()->frame());
}

// The controllers share one delegate, so its list is cleared before each step whose events are
// compared.
TEST_F(WebAdsTest, CloseInEachState) {
    // Loading: ignored.
    auto a = makeController();
    a->setRichMediaStandard("mraid");
    a->load("http://ads.test/a");
    // Presented without finishLoad(), so the bridge is still in LOADING although the ad is on
    // screen.
    a->present();
    call(*a, "close");
    EXPECT_TRUE(a->visible());
    EXPECT_EQ(ScriptBridge::LOADING, a->bridge().state());

    // Default, while the inline ad is still sliding in: ignored; once on screen: hidden.
    auto b = makeController();
    b->setFrame(0, 0, 640, 100);
    b->setRichMediaStandard("mraid");
    b->load("http://ads.test/b");
    page(*b).finishLoad();
    b->present();
    // Makes sure the slide-in is still running; otherwise the next close would be accepted and the
    // check would say nothing about the animation.
    ASSERT_TRUE(b->isVisibilityChangeExpected());
    call(*b, "close");
    EXPECT_EQ(ScriptBridge::DEFAULT, b->bridge().state());
    seconds(0.8);
    delegate.events.clear();
    call(*b, "close");
    EXPECT_EQ(ScriptBridge::HIDDEN, b->bridge().state());
    EXPECT_TRUE(hasScript(*b, STATE_HIDDEN));
    EXPECT_TRUE(b->isVisibilityChangeExpected());  // sliding out
    call(*b, "close");                              // hidden: ignored
    seconds(0.8);
    EXPECT_FALSE(b->visible());
    // One "hidden", although the page sent close twice after the list was cleared.
    EXPECT_EQ(std::vector<std::string>{"hidden"}, delegate.events);

    // Shown again it stays hidden: "close" is ignored, its close button dismisses it.
    b->setUIProperties(R"({"animation":"none"})");
    b->present();
    EXPECT_EQ(ScriptBridge::HIDDEN, b->bridge().state());
    call(*b, "close");
    EXPECT_TRUE(b->visible());
    call(*b, "resize?width=200&height=100&offsetX=0&offsetY=0&allowOffscreen=true");
    EXPECT_EQ(ScriptBridge::HIDDEN, b->bridge().state());

    // The full-screen counterpart: no frame is set, and close takes effect right after present(),
    // with no wait for a slide.
    auto c = makeController();
    c->setRichMediaStandard("mraid");
    c->load("http://ads.test/c");
    page(*c).finishLoad();
    c->present();
    call(*c, "close");
    EXPECT_EQ(ScriptBridge::HIDDEN, c->bridge().state());
    delegate.events.clear();
    c->present();
    call(*c, "close");
    EXPECT_TRUE(c->visible());
    ASSERT_NE(nullptr, c->closeButton());
    c->closeButton()->tap();
    EXPECT_FALSE(c->visible());
    EXPECT_EQ(std::vector<std::string>{"hidden"}, delegate.events);
}

// The custom-close flag can be set before a button exists. An argument given with expand replaces
// it, and a later useCustomClose changes the button already on screen.
TEST_F(WebAdsTest, UseCustomCloseRedrawsAnExpandedButton) {
    auto ctl = presentedBanner();
    call(*ctl, "useCustomClose?useCustomClose=true");
    EXPECT_TRUE(ctl->bridge().customClose());
    EXPECT_EQ(nullptr, ctl->closeButton());
    call(*ctl, "expand?useCustomClose=false");
    EXPECT_EQ("ads_close", ctl->closeButton()->normalImage());
    call(*ctl, "useCustomClose?useCustomClose=true");
    EXPECT_EQ("", ctl->closeButton()->normalImage());
    // The address is decoded once: "%3Fa%3D1" becomes "?a=1". The calls with an empty and with a
    // missing url add no event, so one link is reported.
    call(*ctl, "open?url=http%3A%2F%2Fshop.test%2F%3Fa%3D1");
    call(*ctl, "open?url=");
    call(*ctl, "open");
    EXPECT_EQ((std::vector<std::string>{"loaded:1", "expanded", "link:http://shop.test/?a=1"}), delegate.events);
}

}  // namespace
}  // namespace webadstest
