// A key window with a root controller on a phone-sized device, a manual clock
// pumped in frames, a recording controller delegate and a recording in-ad player.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <device/DeviceProfile.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <ui/ViewController.h>
#include <ui/Window.h>
#include <webads/AdVideoPlayer.h>
#include <webads/ZVTWebViewController.h>
#include <webview/WebViewStandIn.h>

namespace webadstest {

// Every delegate message as one line ("hidden", "link:URL", "track:TYPE:ID", ...).
class RecordingDelegate : public qvs::ads::ZVTWebViewControllerDelegate {
public:
    std::vector<std::string> events;
    void onWebViewHidden() override { events.push_back("hidden"); }
    void onWebViewExpanded() override { events.push_back("expanded"); }
    void onWebViewCollapsed() override { events.push_back("collapsed"); }
    void onWebViewLinkClicked(const std::string& url) override { events.push_back("link:" + url); }
    void onWexelTrackEvent(const std::string& type, const std::string& id) override {
        events.push_back("track:" + type + ":" + id);
    }
    void onVideoEnded(const std::string& id, float percent) override {
        events.push_back("videoEnded:" + id + ":" + std::to_string(static_cast<int>(percent)));
    }
    void onVideoStarted() override { events.push_back("videoStarted"); }
    void onWebViewPageLoaded(bool ok) override { events.push_back(ok ? "loaded:1" : "loaded:0"); }
    void onOpenAppStore(const std::string& id) override { events.push_back("appStore:" + id); }
};

// A player that is a controller of the presentation model, so that presenting it
// covers the ad as the real one does.
class RecordingPlayer : public qvs::ads::AdVideoPlayer {
public:
    struct Controller : platform::ViewController {
        Controller() : platform::ViewController("RecordingPlayer") {}
    };

    explicit RecordingPlayer(qvs::ads::AdVideoPlayerDelegate* d) : delegate(d), controller(new Controller()) {}
    void setDelegate(qvs::ads::AdVideoPlayerDelegate* d) override { delegate = d; }
    void setMode(int m, const std::string& p) override {
        mode = m;
        properties = p;
    }
    void load(const std::string& u) override { url = u; }
    void present(platform::ViewController& presenter) override { presenter.presentViewController(controller, true); }
    // The player closes: off screen, then the end.
    void finish(float percent) {
        if (platform::ViewController* p = controller->presentingViewController()) p->dismissViewController(true);
        if (delegate) delegate->onVideoPlayerDismissed();
        if (delegate) delegate->onVideoPlayerEnded(percent);
    }

    qvs::ads::AdVideoPlayerDelegate* delegate;
    lang::Ptr<Controller> controller;
    int mode = 0;
    std::string properties;
    std::string url;
};

class WebAdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setCurrentDevice(platform::DeviceProfile::phone());  // 320 x 568 points, scale 2
        window = new platform::Window(platform::Rect{0, 0, 320, 568});
        root = new platform::ViewController("Root");
        root->view()->setFrame(platform::Rect{0, 0, 320, 568});
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        platform::clearPresentationRecords();
        players.clear();
        qvs::ads::setAdVideoPlayerMaker([this](qvs::ads::AdVideoPlayerDelegate* d) {
            auto p = std::make_unique<RecordingPlayer>(d);
            players.push_back(p.get());
            return std::unique_ptr<qvs::ads::AdVideoPlayer>(std::move(p));
        });
        frames(1);
    }
    void TearDown() override {
        qvs::ads::setAdVideoPlayerMaker(nullptr);
        platform::setCurrentDevice(platform::DeviceProfile::tablet());
    }

    // Pumps the main thread for seconds of clock time, in 0.1 s frames.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            clock.advanceMillis(100);
            lang::event::processEvents();
        }
    }
    void seconds(double s) { frames(static_cast<int>(s * 10 + 0.5)); }

    lang::Ptr<qvs::ads::ZVTWebViewController> makeController(bool newsFeed = false) {
        return lang::Ptr<qvs::ads::ZVTWebViewController>(new qvs::ads::ZVTWebViewController(&delegate, newsFeed));
    }
    // An inline banner 320 x 50 points at the top.
    lang::Ptr<qvs::ads::ZVTWebViewController> makeInline(const std::string& standard) {
        auto c = makeController();
        c->setFrame(0, 0, 640, 100);
        c->setUIProperties(R"({"animation":"none"})");
        c->setRichMediaStandard(standard);
        return c;
    }
    // An MRAID banner, loaded and on screen.
    lang::Ptr<qvs::ads::ZVTWebViewController> presentedBanner() {
        auto c = makeInline("mraid");
        c->load("http://ads.test/banner.html");
        page(*c).finishLoad();
        c->present();
        return c;
    }
    static platform::WebViewStandIn& page(qvs::ads::ZVTWebViewController& c) {
        return static_cast<platform::WebViewStandIn&>(*c.webView().view());
    }
    // The page sends a bridge command as the iframe navigation does.
    static bool call(qvs::ads::ZVTWebViewController& c, const std::string& command) {
        return page(c).navigate("js-call:" + command, platform::NAVIGATION_OTHER);
    }
    static bool hasScript(qvs::ads::ZVTWebViewController& c, const std::string& script) {
        for (const auto& s : page(c).scripts()) {
            if (s == script) return true;
        }
        return false;
    }

    lang::clock::ManualClock clock{1000000};
    lang::Ptr<platform::Window> window;
    lang::Ptr<platform::ViewController> root;
    RecordingDelegate delegate;
    std::vector<RecordingPlayer*> players;
};

}  // namespace webadstest
