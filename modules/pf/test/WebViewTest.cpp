// pf::WebView and its controller over the scripted web view.
#include <gtest/gtest.h>

#include <io/test/TempDir.h>
#include <launcher/UrlLauncher.h>
#include <device/DeviceProfile.h>
#include <pf/QXWebViewController.h>
#include <pf/WebView.h>
#include <pf/WebViewScripts.h>
#include <ui/ViewController.h>
#include <ui/Window.h>
#include <webview/WebViewStandIn.h>

namespace {

// Drives pf::WebView through a scripted page object, so loads, failures and clicks happen exactly
// when a test asks for them. Calls on the view go down to the page, which records its frame,
// alpha, animations and scripts. Calls such as navigate and finishLoad on the page travel up
// through the view to its listener. The listener is this recorder, which stores what it is told
// and answers link clicks with linkAnswer. The fixture builds the window before the view, because
// a new view places its page in the root view.
struct Recorder : pf::WebViewListener {
    struct Load {
        bool success;
        std::string title;
    };
    void onPageLoaded(bool success, const std::string& title, pf::WebView* view) override {
        loads.push_back({success, title});
        views.push_back(view);
    }
    int onLinkClicked(const std::string& url, pf::WebView* view) override {
        links.push_back(url);
        views.push_back(view);
        return linkAnswer;
    }
    void onCallFromJavaScript(const std::string& message, pf::WebView* view) override {
        calls.push_back(message);
        views.push_back(view);
    }
    std::vector<Load> loads;
    std::vector<std::string> links, calls;
    std::vector<pf::WebView*> views;
    int linkAnswer = 1;
};

class WebViewTest : public ::testing::Test {
protected:
    // The order matters: the device scale and the window's root controller must be in place before
    // the view is created, and last() must be asked right after that, since it gives the newest
    // page.
    void SetUp() override {
        platform::DeviceProfile phone = platform::DeviceProfile::phone();  // scale 2
        platform::setCurrentDevice(phone);
        window = new platform::Window(platform::Rect{0, 0, 320, 568});
        window->setRootViewController(lang::Ptr<platform::ViewController>(new platform::ViewController("root")));
        window->makeKeyAndVisible();
        platform::UrlLauncher::setRecorder(&opened);
        view = new pf::WebView(20, 40, 600, 800, true);
        view->setListener(&listener);
        page = platform::WebViewStandIn::last();
        ASSERT_NE(page, nullptr);
        // Drops whatever creating the view recorded, so tests can count scripts and loads from
        // zero.
        page->clearRecords();
    }
    // The view goes first, while the listener, the window and the recorder still exist. The
    // launcher's pointer is cleared because it refers to a fixture member, and the device is set
    // back because it is global state that later tests would see.
    void TearDown() override {
        view = nullptr;
        platform::UrlLauncher::setRecorder(nullptr);
        window = nullptr;
        platform::setCurrentDevice(platform::DeviceProfile::tablet());
    }

    // Builds the expected script from the inside out: the flag goes into the notice, then the
    // notice goes into the asynchronous wrapper.
    std::string visibility(bool shown) const {
        return pf::fillPlaceholder(pf::JS_ASYNC_WRAPPER,
                                   pf::fillPlaceholder(pf::JS_VISIBILITY_CHANGED, shown ? "true" : "false"));
    }

    lang::Ptr<platform::Window> window;
    platform::UrlLauncher::Recorder opened;
    Recorder listener;
    lang::Ptr<pf::WebView> view;
    // Borrowed from the view and not to be used once the view is gone; a test that needs the page
    // longer takes its own lang::Ptr to it.
    platform::WebViewStandIn* page = nullptr;
};

TEST_F(WebViewTest, NewViewSitsInTheRootViewInvisibleAndTransparentInPoints) {
    EXPECT_EQ(page->parent(), window->rootViewController()->view().get());
    EXPECT_EQ(page->alpha(), 0.0f);
    EXPECT_FALSE(page->isOpaque());
    EXPECT_TRUE(page->hasClearBackground());
    // The view takes pixels and the page takes points, so at scale 2 the 20, 40, 600, 800 of the
    // fixture become 10, 20, 300, 400.
    EXPECT_EQ(page->frame(), (platform::Rect{10, 20, 300, 400}));
    view->relocate(50, 60);
    view->resize(100, 200);
    EXPECT_EQ(page->frame(), (platform::Rect{25, 30, 50, 100}));
    EXPECT_EQ(view->getListener(), &listener);
    // Setting a listener also links the other way, giving the listener a pointer to its view.
    EXPECT_EQ(listener.webView, view.get());
}

TEST_F(WebViewTest, ShowFadesInAndHideIsImmediateEachQueueingTheVisibilityNotice) {
    lang::Ptr<platform::View> other(new platform::View());
    // Without a sibling above it the page would already be last among the children, and the check
    // for being brought to the front would prove nothing.
    window->rootViewController()->view()->addSubview(other);  // now above the page
    view->show();
    EXPECT_EQ(page->parent()->children().back().get(), page) << "brought to the front";
    // The alpha already has its final value here; the fade shows only in the recorded animation.
    EXPECT_EQ(page->alpha(), 1.0f);
    ASSERT_EQ(page->animations().size(), 1u);
    EXPECT_EQ(page->animations()[0].name, "show");
    EXPECT_EQ(page->animations()[0].duration, 0.5);
    EXPECT_EQ(page->scripts(), std::vector<std::string>{visibility(true)});
    view->hide();
    EXPECT_EQ(page->alpha(), 0.0f);
    // Still the single animation from show(), so hiding added none.
    EXPECT_EQ(page->animations().size(), 1u);
    EXPECT_EQ(page->scripts().back(), visibility(false));
    view->hide();  // also when already hidden
    // One notice for show() and one for each hide(), including the hide() that changed nothing.
    EXPECT_EQ(page->scripts().size(), 3u);
}

TEST_F(WebViewTest, FinishedLoadInjectsBothScriptsThenReportsTheTitle) {
    page->setScriptResult("document.title", "Help");
    view->loadUrl("https://example.org/help");
    EXPECT_EQ(page->url(), "https://example.org/help");
    page->finishLoad();
    // The order is part of the contract: the native call function first, then the web view call
    // function joined with the interface declaration in one script, and last the title query whose
    // result reaches the listener.
    ASSERT_EQ(page->scripts().size(), 3u);
    EXPECT_EQ(page->scripts()[0], pf::JS_CALL_NATIVE_FUNCTION);
    EXPECT_EQ(page->scripts()[1], std::string(pf::JS_CALL_WEBVIEW_FUNCTION) +
                                      pf::buildJavaScriptInterface("Wexel.Platform.WebView", {"show", "hide"}, 1));
    EXPECT_EQ(page->scripts()[2], "document.title");
    ASSERT_EQ(listener.loads.size(), 1u);
    EXPECT_TRUE(listener.loads[0].success);
    EXPECT_EQ(listener.loads[0].title, "Help");
    EXPECT_EQ(listener.views[0], view.get());
}

// Code -999 is reported as a successful load, with the page's current title, only in
// URL_ERROR_DOMAIN. Another code in that domain, or the same code in another domain, is a failure
// with an empty title, even though the page could still supply one.
TEST_F(WebViewTest, FailedLoads) {
    page->setScriptResult("document.title", "Old page");
    page->failLoad(platform::URL_ERROR_DOMAIN, -999);
    page->failLoad(platform::URL_ERROR_DOMAIN, -1009);
    page->failLoad("WebKitErrorDomain", -999);
    ASSERT_EQ(listener.loads.size(), 3u);
    EXPECT_TRUE(listener.loads[0].success);
    EXPECT_EQ(listener.loads[0].title, "Old page");
    for (int i : {1, 2}) {
        EXPECT_FALSE(listener.loads[i].success);
        EXPECT_EQ(listener.loads[i].title, "");
    }
}

TEST_F(WebViewTest, ClickedLinksFollowTheListenersCode) {
    view->loadUrl("https://example.org/start");
    struct Case {
        int code;
        bool loads;
        bool external;
    };
    // Answer 0 drops the link and 2 hands it to the launcher instead of the page. Other answers,
    // such as 7 and -3, load in the page just as 1 does.
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {7, true, false}, {-3, true, false}};
    for (const Case& c : cases) {
        // Earlier rows may have moved the page, so a refused link is compared with the address
        // just before it.
        const std::string before = page->url();
        const std::string link = "https://example.org/link" + std::to_string(c.code);
        listener.linkAnswer = c.code;
        opened.opened.clear();
        EXPECT_EQ(page->navigate(link, platform::NAVIGATION_LINK_CLICKED), c.loads) << c.code;
        EXPECT_EQ(page->url(), c.loads ? link : before) << c.code;
        EXPECT_EQ(opened.opened, c.external ? std::vector<std::string>{link} : std::vector<std::string>{})
            << c.code;
    }
    EXPECT_EQ(listener.links.size(), 5u);
}

TEST_F(WebViewTest, OtherNavigationsLoadWithoutAsking) {
    // The listener is asked only about clicked links; these other navigation types go ahead and
    // leave its link list empty.
    for (int type : {1, 2, 3, 4, 5}) EXPECT_TRUE(page->navigate("https://example.org/x", type));
    EXPECT_TRUE(listener.links.empty());
}

TEST_F(WebViewTest, WithoutListenerLinksLoadAndCallsAreDropped) {
    lang::Ptr<pf::WebView> bare(new pf::WebView(0, 0, 10, 10, false));
    // Creating the second view makes its page the newest, so this is not the fixture's page.
    platform::WebViewStandIn* p = platform::WebViewStandIn::last();
    EXPECT_TRUE(p->isOpaque());
    EXPECT_TRUE(p->navigate("https://example.org/a", platform::NAVIGATION_LINK_CLICKED));
    // A js-call address is refused as a navigation even with nobody to receive the message, so the
    // page stays where it was.
    EXPECT_FALSE(p->navigate("js-call:ping()", platform::NAVIGATION_OTHER));
    EXPECT_EQ(p->url(), "https://example.org/a");
}

// The text after the prefix is percent decoded before it is passed on, and a message that cannot
// be decoded is dropped. The prefix takes precedence over the navigation type: the clicked js-call
// is not offered as a link.
TEST_F(WebViewTest, JsCallReachesTheListenerDecoded) {
    EXPECT_FALSE(page->navigate("js-call:fn('a%20b')", platform::NAVIGATION_OTHER));
    EXPECT_FALSE(page->navigate("js-call:bad%zz", platform::NAVIGATION_LINK_CLICKED));
    EXPECT_FALSE(page->navigate("js-call:bad%FF", platform::NAVIGATION_OTHER));
    EXPECT_EQ(listener.calls, std::vector<std::string>{"fn('a b')"});
    EXPECT_TRUE(listener.links.empty());
    EXPECT_EQ(page->loads(), 0);
}

// The name must match in full and undecoded, so neither show2 nor a name with an escaped dot has
// any effect. Such addresses are still refused as navigations.
TEST_F(WebViewTest, WvCallShowsAndHidesOnlyForTheExactNames) {
    EXPECT_FALSE(page->navigate("wv-call:Wexel.Platform.WebView.show2", platform::NAVIGATION_OTHER));
    EXPECT_EQ(page->alpha(), 0.0f);
    EXPECT_FALSE(page->navigate("wv-call:Wexel.Platform.WebView.show", platform::NAVIGATION_OTHER));
    EXPECT_EQ(page->alpha(), 1.0f);
    EXPECT_FALSE(page->navigate("wv-call:Wexel.Platform.WebView%2Ehide", platform::NAVIGATION_OTHER));
    EXPECT_EQ(page->alpha(), 1.0f) << "wv-call names are not decoded";
    EXPECT_FALSE(page->navigate("wv-call:Wexel.Platform.WebView.hide", platform::NAVIGATION_OTHER));
    EXPECT_EQ(page->alpha(), 0.0f);
}

TEST_F(WebViewTest, ExecuteJavaScriptGivesTheResultOrNull) {
    page->setScriptResult("1+1", "2");
    auto two = view->executeJavaScript("1+1");
    ASSERT_TRUE(two);
    EXPECT_EQ(*two, "2");
    // No result was scripted for this text, which gives an empty optional, as distinct from an
    // empty string.
    EXPECT_FALSE(view->executeJavaScript("void 0"));
    view->asyncExecuteJavaScript("go()");
    EXPECT_EQ(page->scripts().back(), "function webViewAsyncExecute() {go()}; setTimeout(webViewAsyncExecute, 0);");
}

TEST_F(WebViewTest, LocalPagesComeFromTheBundleWithTheirOwnBase) {
    iotest::TempDir bundle;
    iotest::FolderGuard guard;
    io::setBundlePath(bundle.path + "/");
    mkdir((bundle / "pages").c_str(), 0755);
    iotest::writeFile(bundle / "pages/help.html", "<p>help</p>");
    iotest::writeFile(bundle / "pages/bad.html", "\xff\xfe");
    view->loadLocalUrl("pages/help.html");
    EXPECT_EQ(page->html(), "<p>help</p>");
    // The page's own file address is its base, so relative references resolve beside it in the
    // bundle.
    EXPECT_EQ(page->url(), "file://" + bundle.path + "/pages/help.html");
    // In turn: no such file, content that is not UTF-8, no directory part, and a path leading
    // upwards. The load count stays at the 1 from the good page.
    for (const char* path : {"pages/missing.html", "pages/bad.html", "help.html", "../pages/help.html"}) {
        view->loadLocalUrl(path);
        EXPECT_EQ(page->loads(), 1) << path;
    }
}

TEST_F(WebViewTest, DestructionLeavesTheScreenAndDetaches) {
    // This extra reference keeps the page alive after its view, so the test can still inspect it
    // and fire a late event.
    lang::Ptr<platform::WebViewStandIn> keep(page);
    view = nullptr;
    EXPECT_EQ(keep->parent(), nullptr);
    EXPECT_EQ(keep->delegate(), nullptr);
    EXPECT_GE(keep->stops(), 1);
    // A load that finishes after the view has gone must reach neither the dead view nor the
    // listener.
    keep->finishLoad();
    EXPECT_TRUE(listener.loads.empty());
}

TEST_F(WebViewTest, ListenerMayDeleteTheViewWhileReporting) {
    // Clears the fixture's own pointer from inside the callback, so the view dies while its
    // navigation handling is still on the call stack. The answer 2 must still be carried out,
    // which means the code after the callback cannot rely on members of the view.
    struct Deleting : Recorder {
        lang::Ptr<pf::WebView>* owner = nullptr;
        int onLinkClicked(const std::string&, pf::WebView*) override {
            *owner = nullptr;
            return 2;
        }
    } deleting;
    deleting.owner = &view;
    view->setListener(&deleting);
    EXPECT_FALSE(page->navigate("https://example.org/x", platform::NAVIGATION_LINK_CLICKED));
    EXPECT_FALSE(view);
    EXPECT_EQ(opened.opened, std::vector<std::string>{"https://example.org/x"});
}

}  // namespace
