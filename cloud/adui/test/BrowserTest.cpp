// The in-app browser: layout, loads and the spinner, back and forward, the share
// menu, the error alert, the navigation policy and the deferred dismiss.
#include <gtest/gtest.h>

#include <memory>

#include <adui/ActionSheet.h>
#include <adui/EmbeddedBrowser.h>
#include <adui/Pasteboard.h>
#include <adui/ZVTBrowserController.h>
#include <alerts/HeadlessAlertQueue.h>
#include <launcher/UrlLauncher.h>
#include <lang/EventProcessor.h>
#include <ui/Window.h>
#include <webview/WebViewStandIn.h>

namespace {

using platform::Rect;
using qvs::ads::ActionSheet;
using qvs::ads::EmbeddedBrowser;
using qvs::ads::ZVTBrowserController;

// Drives the browser as its owner and a player would: through EmbeddedBrowser, toolbar taps, and
// results played by a scripted web page. Alerts, menus and launched addresses go to in-memory
// queues and a recorder that the tests read and answer. Transitions finish only when events are
// processed, so pump() marks the point where a presentation or dismissal is complete, and a test
// that skips it is looking at the middle of one. By default the owner's callback deletes browser_,
// so a null browser_ means the browser has left the screen.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = new platform::Window(Rect{0, 0, 1024, 768});
        root_ = new platform::ViewController("Root");
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
        platform::clearPresentationRecords();
        platform::HeadlessAlertQueue::instance().clear();
        ActionSheet::clearAll();
        platform::UrlLauncher::clearOpenableURLs();
        // Addresses handed to the system are collected in launched_. TearDown() has to detach the
        // recorder, because it belongs to this fixture and goes away with it.
        platform::UrlLauncher::setRecorder(&launched_);
        browser_ = std::make_unique<EmbeddedBrowser>([this] {
            ++hidden_;
            browser_.reset();  // as the ads service does
        });
    }
    void TearDown() override {
        // The browser goes first and the events are pumped after it, so transition steps still
        // queued run while the window and root exist and find the owner gone.
        browser_.reset();
        pump();
        platform::UrlLauncher::setRecorder(nullptr);
        platform::UrlLauncher::clearOpenableURLs();
        platform::HeadlessAlertQueue::instance().clear();
        ActionSheet::clearAll();
    }
    static void pump() {
        // One pass is not enough for a deferred close: the first ends the presentation and starts
        // the dismissal, and a later one reports the browser hidden.
        for (int i = 0; i < 3; ++i) lang::event::processEvents(0.0f);
    }
    ZVTBrowserController& browser() { return *browser_->controller(); }
    // The cast is unchecked and relies on the web view created in this test build being a
    // WebViewStandIn.
    platform::WebViewStandIn& page() { return static_cast<platform::WebViewStandIn&>(*browser().webView()); }
    // Presented and through its transition.
    void show() {
        browser_->present();
        pump();
        // A failed ASSERT here returns from show() only; the calling test carries on.
        ASSERT_FALSE(browser().isBeingPresentedOrDismissed());
    }

    lang::Ptr<platform::Window> window_;
    lang::Ptr<platform::ViewController> root_;
    platform::UrlLauncher::Recorder launched_;
    std::unique_ptr<EmbeddedBrowser> browser_;
    int hidden_ = 0;
};

TEST_F(BrowserTest, ToolbarLayoutOverTheWholeWindow) {
    show();
    EXPECT_EQ(&browser(), root_->presentedViewController());
    EXPECT_EQ((Rect{0, 0, 1024, 44}), browser().toolbar()->frame());
    // The page takes what the toolbar leaves: 768 - 44 = 724 points of height.
    EXPECT_EQ((Rect{0, 44, 1024, 724}), browser().webView()->frame());
    EXPECT_EQ((Rect{979, 7, 30, 30}), browser().actionButton()->frame());
    EXPECT_EQ((Rect{934, 7, 30, 30}), browser().forwardButton()->frame());
    EXPECT_EQ((Rect{889, 7, 30, 30}), browser().backButton()->frame());
    EXPECT_EQ((Rect{844, 7, 30, 30}), browser().refreshButton()->frame());
    EXPECT_EQ((Rect{804, 7, 30, 30}), browser().spinner()->frame());
    EXPECT_EQ((Rect{15, 7, 30, 30}), browser().closeButton()->frame());

    const std::vector<platform::View*> bar = {browser().closeButton(),   browser().spinner(),
                                              browser().refreshButton(), browser().backButton(),
                                              browser().forwardButton(), browser().actionButton()};
    // Sizes are compared first, so the loop does not index past the toolbar's children.
    ASSERT_EQ(bar.size(), browser().toolbar()->children().size());
    for (size_t i = 0; i < bar.size(); ++i) EXPECT_EQ(bar[i], browser().toolbar()->children()[i].get()) << i;
    ASSERT_EQ(2u, browser().view()->children().size());
    EXPECT_EQ(browser().toolbar(), browser().view()->children()[0].get());
    EXPECT_EQ(browser().webView(), browser().view()->children()[1].get());
    EXPECT_EQ("ads_browser_open_in_browser", browser().actionButton()->backgroundImage);
    EXPECT_EQ("ads_browser_back_down", browser().closeButton()->highlightedImage);

    // A second appearance builds no second toolbar.
    browser().viewWillAppear();
    // The extra viewWillAppear() lays the views out again, but viewLoaded_ keeps viewDidLoad()
    // from building them again.
    EXPECT_EQ(2u, browser().view()->children().size());
    EXPECT_EQ(6u, browser().toolbar()->children().size());
}

TEST_F(BrowserTest, TextWithoutSchemeLoadsOverHttpAndTheShareMenuUsesTheGivenText) {
    // Loaded before it is presented, which works because the web view exists from construction.
    browser_->load("example.com/offer");
    show();
    EXPECT_EQ("http://example.com/offer", page().url());
    EXPECT_EQ("example.com/offer", browser().url());

    browser().actionButton()->tap();
    ASSERT_EQ(1u, ActionSheet::openCount());
    const ActionSheet& sheet = ActionSheet::top();
    // The test device is a tablet: no cancel button.
    EXPECT_EQ((std::vector<std::string>{"Open in Safari", "Copy link"}), sheet.buttons);
    EXPECT_EQ(-1, sheet.cancelButtonIndex);
    EXPECT_EQ(1, sheet.style);
    EXPECT_TRUE(sheet.title.empty());
    // The toolbar sits at the origin, so the button's rectangle in the browser's view equals its
    // frame in the bar.
    EXPECT_EQ(browser().actionButton()->frame(), sheet.fromRect);
    browser().actionButton()->tap();  // one menu per opening
    EXPECT_EQ(1u, ActionSheet::openCount());

    // A later page does not change what the menu acts on.
    page().navigate("https://example.com/next", platform::NAVIGATION_LINK_CLICKED);
    // Button 1 is "Copy link". It copies the text given to load(), not the page the link has since
    // moved to.
    ASSERT_TRUE(ActionSheet::press(1));
    EXPECT_EQ("example.com/offer", qvs::ads::Pasteboard::general().string());
    EXPECT_FALSE(browser().isActionSheetOpen());

    // "Open in Safari" hands over the web address the text was loaded as.
    browser().actionButton()->tap();
    ASSERT_TRUE(ActionSheet::press(0));
    EXPECT_EQ(std::vector<std::string>{"http://example.com/offer"}, launched_.opened);
    // A text that made no URL (nothing loaded) opens nothing.
    browser_->load("no url here");
    browser().actionButton()->tap();
    ASSERT_TRUE(ActionSheet::press(0));
    EXPECT_EQ(1u, launched_.opened.size());
    browser().actionButton()->tap();
    ASSERT_TRUE(ActionSheet::press(1));
    EXPECT_EQ("no url here", qvs::ads::Pasteboard::general().string());
}

TEST_F(BrowserTest, SpinnerFollowsPendingLoadsAndHistoryDrivesBackAndForward) {
    show();
    browser_->load("https://a.example/");
    // Exactly one: goTo() counts the load, and the test page does not ask shouldStartLoad() about
    // a load the browser itself requested.
    EXPECT_EQ(1, browser().pendingLoads());
    EXPECT_TRUE(browser().spinner()->isAnimating());
    page().finishLoad();
    EXPECT_EQ(0, browser().pendingLoads());
    EXPECT_FALSE(browser().spinner()->isAnimating());
    page().finishLoad();  // never below 0
    EXPECT_EQ(0, browser().pendingLoads());
    EXPECT_FALSE(browser().backEnabled());

    // navigate() plays a navigation started by the page, so it goes through shouldStartLoad(),
    // which counts it and adds the second history entry.
    ASSERT_TRUE(page().navigate("https://a.example/b", platform::NAVIGATION_LINK_CLICKED));
    EXPECT_EQ(1, browser().pendingLoads());
    // A cancelled load lowers the count as a finished one does, and its page stays in the history.
    page().failLoad(platform::URL_ERROR_DOMAIN, platform::URL_ERROR_CANCELLED);
    EXPECT_EQ(0, browser().pendingLoads());
    EXPECT_TRUE(browser().backEnabled());
    EXPECT_FALSE(browser().forwardEnabled());

    // Going back loads the first page again without recording a visit, which is why the second
    // page is still ahead for the forward button.
    browser().backButton()->tap();
    EXPECT_EQ("https://a.example/", page().url());
    EXPECT_FALSE(browser().backEnabled());
    EXPECT_TRUE(browser().forwardEnabled());
    browser().forwardButton()->tap();
    EXPECT_EQ("https://a.example/b", page().url());
    EXPECT_TRUE(browser().backEnabled());
    EXPECT_FALSE(browser().forwardEnabled());

    const int reloads = page().reloads();
    browser().refreshButton()->tap();
    EXPECT_EQ(reloads + 1, page().reloads());
    EXPECT_TRUE(browser().spinner()->isAnimating());
}

TEST_F(BrowserTest, LoadErrorsShowOneAlertExceptInterruptedAndCancelledLoads) {
    show();
    auto& alerts = platform::HeadlessAlertQueue::instance();
    // Domain and code have to match together: 102 is silent only from the web engine and -999 only
    // from URL loading; swapped, each one raises an alert.
    const struct {
        const char* domain;
        int code;
        bool alert;
    } cases[] = {
        {ZVTBrowserController::WEB_KIT_ERROR_DOMAIN, 102, false},
        {platform::URL_ERROR_DOMAIN, -999, false},
        {ZVTBrowserController::WEB_KIT_ERROR_DOMAIN, -999, true},
        {platform::URL_ERROR_DOMAIN, 102, true},
        {platform::URL_ERROR_DOMAIN, -1009, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.domain) + " " + std::to_string(c.code));
        page().failLoad(c.domain, c.code);
        ASSERT_EQ(c.alert ? 1u : 0u, alerts.size());
        if (!c.alert) continue;
        EXPECT_EQ("Error", alerts.at(0).title);
        EXPECT_FALSE(alerts.at(0).message.empty());
        EXPECT_EQ(std::vector<std::string>{"OK"}, alerts.at(0).buttons);
        // A second failure while the alert is open is dropped, not queued behind it.
        page().failLoad(platform::URL_ERROR_DOMAIN, -1001);  // one alert at a time
        EXPECT_EQ(1u, alerts.size());
        // Answering the alert empties the queue and clears errorAlertOpen_, so the next row starts
        // from nothing.
        ASSERT_TRUE(alerts.press(0, 0));
        EXPECT_FALSE(browser().isErrorAlertOpen());
    }
    page().failLoad(platform::URL_ERROR_DOMAIN, -1009);
    EXPECT_EQ("The Internet connection appears to be offline.", alerts.at(0).message);
}

TEST_F(BrowserTest, NavigationPolicy) {
    platform::UrlLauncher::addOpenableURL("otherapp://open?x=1");
    const struct {
        const char* url;
        int type;
        bool loaded;
        bool opened;
        bool closes;
    } cases[] = {
        {"http://a.example/", platform::NAVIGATION_OTHER, true, false, false},
        {"HTTPS://a.example/", platform::NAVIGATION_LINK_CLICKED, true, false, false},
        {"unknown://not-installed", platform::NAVIGATION_LINK_CLICKED, true, false, false},
        // Another application reached by a redirect, a script or a form: cancelled.
        {"otherapp://open?x=1", platform::NAVIGATION_OTHER, false, false, false},
        {"otherapp://open?x=1", platform::NAVIGATION_FORM_SUBMITTED, false, false, false},
        // Tapped: handed over, and the browser leaves.
        {"otherapp://open?x=1", platform::NAVIGATION_LINK_CLICKED, false, true, true},
    };
    // The row that closes has to stay last: the callback deletes browser_, and a further row would
    // have nothing to show.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " " + std::to_string(c.type));
        launched_.opened.clear();
        show();
        ASSERT_NE(nullptr, browser_);
        EXPECT_EQ(c.loaded, page().navigate(c.url, c.type));
        EXPECT_EQ(c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{}, launched_.opened);
        // The tapped link has only started the dismissal by now; the owner hears of it once the
        // events have run.
        pump();
        ASSERT_EQ(c.closes, browser_ == nullptr);
        // controller() is evaluated only in rows where the browser stays, since browser_ is null
        // after a close.
        EXPECT_EQ(c.closes ? nullptr : browser_->controller(), root_->presentedViewController());
    }
    EXPECT_EQ(1, hidden_);
}

TEST_F(BrowserTest, CloseTappedWhileSlidingInIsCarriedOutOnceShown) {
    browser_->load("https://a.example/");
    browser_->present();
    ZVTBrowserController* controller = &browser();
    EXPECT_TRUE(controller->isBeingPresentedOrDismissed());
    // The transition is still running, so the tap stops the page and clears the count but merely
    // notes the dismissal for later.
    controller->closeButton()->tap();
    EXPECT_EQ(controller, root_->presentedViewController());  // still sliding in
    EXPECT_EQ(0, controller->pendingLoads());
    EXPECT_GT(page().stops(), 0);

    // A single pass, not pump(), so the test can stop between the two steps: the dismissal has
    // begun and Root presents nothing, yet the owner has not been told.
    lang::event::processEvents(0.0f);  // fully shown: the deferred dismiss starts
    EXPECT_EQ(nullptr, root_->presentedViewController());
    ASSERT_NE(nullptr, browser_);
    EXPECT_EQ(0, hidden_);
    pump();  // off screen: the owner is told once
    EXPECT_EQ(1, hidden_);
    EXPECT_EQ(nullptr, browser_);
    // One presentation and one dismissal: the early tap added no record of its own.
    ASSERT_EQ(2u, platform::presentationRecords().size());
    EXPECT_EQ(platform::PresentationRecord::DISMISS, platform::presentationRecords()[1].action);
}

TEST_F(BrowserTest, CloseWhenShownDismissesAtOnceAndPresentingAgainWorks) {
    bool hiddenAgain = false;
    // Replaces the fixture's browser with one whose callback does not delete it, so the same
    // object can be presented twice.
    browser_ = std::make_unique<EmbeddedBrowser>([&] { hiddenAgain = true; });
    show();
    browser().closeButton()->tap();
    EXPECT_EQ(nullptr, root_->presentedViewController());
    pump();
    EXPECT_TRUE(hiddenAgain);
    hiddenAgain = false;
    show();  // the service presents the same browser for its next link
    EXPECT_EQ(browser_->controller(), root_->presentedViewController());
    browser().closeButton()->tap();
    pump();
    EXPECT_TRUE(hiddenAgain);
}

TEST_F(BrowserTest, NoCallbackReachesAnOwnerGoneDuringATransition) {
    show();
    browser().closeButton()->tap();  // dismiss transition running
    // The step that would report the browser hidden is still queued; it must not reach the deleted
    // owner, so hidden_ stays 0.
    browser_.reset();
    pump();
    EXPECT_EQ(0, hidden_);

    // An owner gone while its browser slides in, with an alert and a menu open.
    browser_ = std::make_unique<EmbeddedBrowser>([this] { ++hidden_; });
    browser_->present();
    // Opens the error alert while the browser is still sliding in; the next line opens the menu,
    // so both are waiting when the owner goes.
    page().failLoad(platform::URL_ERROR_DOMAIN, -1004);
    browser().actionButton()->tap();
    browser_.reset();
    // Root still presents the controller, so it outlives its owner and completes its appearance
    // without one.
    pump();
    root_->dismissViewController(false);  // the last reference to the controller
    pump();
    // The alert and the menu have outlived the controller. Both answers are accepted, but their
    // handlers find the controller gone and do nothing.
    EXPECT_TRUE(platform::HeadlessAlertQueue::instance().press(0, 0));
    EXPECT_TRUE(ActionSheet::press(1));
    EXPECT_EQ(0, hidden_);
}

}  // namespace
