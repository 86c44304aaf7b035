// Fixture of the display, click and view-report tests: the ads fixture's
// service on a manual clock, ads delivered by cloudsim into scripted views, the
// reward results and analytics events heard, and a key window for the browser
// and the store page.
#pragma once

#include <ads/test/AdsFixture.h>

#include <algorithm>
#include <memory>

#include <alerts/HeadlessAlertQueue.h>
#include <lang/Clock.h>
#include <storekit/StoreProductViewController.h>
#include <ui/Window.h>

namespace adstest {

constexpr const char* TRACK_IMAGE = "/ads/1.0/track/image";
constexpr const char* TRACK_LINK = "/ads/1.0/track/link";
constexpr const char* TRACK_VIDEO = "/ads/1.0/track/video";
constexpr const char* TRACK_READY = "/ads/1.0/track/ready";
constexpr const char* TRACK_START = "/ads/1.0/track/start";
constexpr const char* TRACK_CLOSE = "/ads/1.0/track/close";
constexpr const char* PIXEL = "/ads/pixel";

// Every analytics event by name, from any thread.
class EventCapture : public lang::analytics::Listener {
public:
    EventCapture() { lang::analytics::addAnalyticsListener(this); }
    ~EventCapture() override { lang::analytics::removeAnalyticsListener(this); }
    void onAnalyticsEvent(const lang::analytics::Record& r) override {
        std::lock_guard<std::mutex> g(lock_);
        events_.emplace_back(r.name, r.params);
    }
    std::vector<AdMap> named(const std::string& name) {
        std::lock_guard<std::mutex> g(lock_);
        std::vector<AdMap> out;
        for (const auto& e : events_)
            if (e.first == name) out.push_back(e.second);
        return out;
    }

private:
    std::mutex lock_;
    std::vector<std::pair<std::string, AdMap>> events_;
};

class FlowFixture : public AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        window = new platform::Window(platform::Rect{0, 0, 1024, 768});
        root = new platform::ViewController("Root");
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        platform::StoreProductViewController::resetScript();
        platform::StoreProductViewController::setSupported(true);
        platform::UrlLauncher::setRecorder(&launched);
    }
    void TearDown() override {
        ads.reset();
        for (int i = 0; i < 3; ++i) lang::event::processEvents(0.0f);
        clock.reset();
        platform::UrlLauncher::setRecorder(nullptr);
        platform::StoreProductViewController::resetScript();
        platform::HeadlessAlertQueue::instance().clear();
        root = nullptr;
        window = nullptr;
        AdsFixture::TearDown();
    }

    // A logged-in service with its configuration, then time frozen.
    void start() {
        startReady();
        clock.reset(new lang::clock::ManualClock(lang::clock::bootMicros()));
        ads->setRewardResultCallback([this](const std::string& p, qvs::Ads::RewardResult r, const std::string& d) {
            rewards.push_back(p + ":" + std::to_string(static_cast<int>(r)) + d);
        });
    }
    // Moves the clock and the event processor's delays on together.
    void advance(float seconds) {
        clock->advanceMillis(static_cast<uint64_t>(seconds * 1000.0f));
        step(seconds);
    }
    // Registers name (with a renderer when native), lets cloudsim answer with the
    // ad and returns the view made for it, not yet loaded.
    std::shared_ptr<RecordingView> deliver(const std::string& name, const std::string& answer, bool native = false) {
        answers(name, {answer});
        const size_t made = views.size();
        if (native)
            ads->addPlacement(name, [](const std::string&, const std::string&, const std::vector<unsigned char>&) {
                return true;
            });
        else
            ads->addPlacement(name);
        EXPECT_TRUE(awaitAnswer(name));
        return views.size() > made ? lastView() : nullptr;
    }
    // The view finishes loading (load taking loadMs) and reports READY.
    static void finishLoad(RecordingView& view, int64_t loadMs = 40) {
        view.loadStartedAt = lang::currentTimeMillis();
        view.loadFinishedAt = view.loadStartedAt + loadMs;
        view.loading = false;
        view.ready = true;
        view.forgetPlacement();
        view.report(qvs::Ads::READY);
    }
    // deliver and finishLoad; the view shows and hides when asked, reporting it.
    std::shared_ptr<RecordingView> ready(const std::string& name, const std::string& answer, bool native = false) {
        auto view = deliver(name, answer, native);
        if (!view) return nullptr;
        view->showAnswer = view->hideAnswer = view->reportsShowHide = true;
        finishLoad(*view);
        return view;
    }
    // Waits for n posts to path; true when exactly n arrived.
    bool awaitPosts(const std::string& path, size_t n) {
        pumpUntil([&] { return posts(path).size() >= n; });
        settle(50);
        return posts(path).size() == n;
    }
    std::vector<std::string> engineErrors(const std::string& tag = "Ads/Manager") {
        std::vector<std::string> out;
        for (const auto& r : engineLog.records())
            if (r.tag == tag && r.level == lang::log::ERROR) out.push_back(r.message);
        return out;
    }
    std::string pixel(const std::string& tag) { return server.url() + std::string(PIXEL) + "?e=" + tag; }
    // The "e" of every pixel cloudsim was asked for, sorted (they run side by side).
    std::vector<std::string> pixelsHit() {
        std::vector<std::string> out;
        for (const auto& x : posts(PIXEL))
            for (const auto& q : x.query)
                if (q.first == "e") out.push_back(q.second);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<lang::clock::ManualClock> clock;
    lang::Ptr<platform::Window> window;
    lang::Ptr<platform::ViewController> root;
    platform::UrlLauncher::Recorder launched;
    std::vector<std::string> rewards;
    EventCapture events;
};

}  // namespace adstest
