// Test fixture of the ads service: cloudsim with its ad server, a qvs::Identity
// over it (logged in on request), recording views installed as every kind's
// maker, the engine log and the analytics events captured, and helpers over
// cloudsim's record of the ad posts.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <ads/Ads.h>
#include <ads/Config.h>
#include <ads/View.h>
#include <ads/ViewFactory.h>
#include <ads/ViewListener.h>
#include <ads/detail/AdsImpl.h>
#include <cloudsim/AdsService.h>
#include <core/test/Await.h>
#include <core/test/EngineLogCapture.h>
#include <identity/test/IdentityFixture.h>
#include <lang/Analytics.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <launcher/UrlLauncher.h>
#include <util/JSON.h>

namespace adstest {

using cloudtest::pumpUntil;

constexpr const char* AD = "/ads/1.0/ad";
constexpr const char* GAME_LIST = "/ads/1.0/gameList";
constexpr const char* DOWNLOAD = "/ads/1.0/track/download";

using Pairs = std::vector<std::pair<std::string, std::string>>;
using AdMap = std::map<std::string, std::string>;

// A view that records what the service asks of it; the test decides its answers.
class RecordingView : public qvs::ads::View {
public:
    explicit RecordingView(qvs::ads::ViewListener* listener) : View(listener) {}
    void load(const AdMap& params) override {
        loads.push_back(params);
        loading = true;
    }
    // Answers showAnswer / hideAnswer; an accepted change moves the view on or
    // off screen, stamps it and, with reportsShowHide, reports it as a kind does.
    bool show(const std::string& p) override {
        placement = p;
        shows.push_back(p);
        if (!showAnswer) return false;
        if (!onScreen) {
            onScreen = true;
            shownAt = lang::currentTimeMillis();
            if (reportsShowHide) report(1);
        }
        return true;
    }
    bool hide(const std::string& p) override {
        placement = p;
        hides.push_back(p);
        if (!hideAnswer) return false;
        if (onScreen) {
            onScreen = false;
            hiddenAt = lang::currentTimeMillis();
            if (reportsShowHide) report(0);
        }
        return true;
    }
    bool isShown() const override { return onScreen; }
    void unload() override { loading = ready = false; }
    bool isLoading() const override { return loading; }
    bool isReady() const override { return ready; }
    // Reports a state to the listener as a kind would.
    void report(int state) { listener->stateChanged(this, state, placement); }
    // As the kinds do before a READY or FAILED report.
    void forgetPlacement() { placement.clear(); }

    std::vector<AdMap> loads;
    std::vector<std::string> shows, hides;
    bool onScreen = false, loading = false, ready = false;
    bool showAnswer = false, hideAnswer = false, reportsShowHide = false;
    qvs::ads::ViewFactory::Spec spec{};
    int kind = -1;
};

class AnalyticsCapture : public lang::analytics::Listener {
public:
    AnalyticsCapture() { lang::analytics::addAnalyticsListener(this); }
    ~AnalyticsCapture() override { lang::analytics::removeAnalyticsListener(this); }
    void onAnalyticsEvent(const lang::analytics::Record& r) override {
        std::lock_guard<std::mutex> g(lock_);
        if (r.name == "ads_sdk_metrics") metrics.push_back(r.params);
    }
    std::vector<AdMap> all() {
        std::lock_guard<std::mutex> g(lock_);
        return metrics;
    }

private:
    std::mutex lock_;
    std::vector<AdMap> metrics;
};

class AdsFixture : public cloudtest::IdentityFixture {
protected:
    void SetUp() override {
        IdentityFixture::SetUp();
        qvs::ads::Config::forgetDeviceParameters();
        platform::UrlLauncher::clearOpenableURLs();
        for (int kind = 0; kind < 4; ++kind)
            qvs::ads::ViewFactory::setMaker(static_cast<qvs::ads::ViewFactory::Kind>(kind),
                                            [this, kind](const qvs::ads::ViewFactory::Spec& spec) {
                                                auto view = std::make_shared<RecordingView>(spec.listener);
                                                view->spec = spec;
                                                view->kind = kind;
                                                views.push_back(view);
                                                return view;
                                            });
        session = makeIdentity();
    }
    void TearDown() override {
        ads.reset();
        views.clear();
        session.reset();
        for (int kind = 0; kind < 4; ++kind)
            qvs::ads::ViewFactory::setMaker(static_cast<qvs::ads::ViewFactory::Kind>(kind), nullptr);
        platform::UrlLauncher::clearOpenableURLs();
        qvs::ads::Config::forgetDeviceParameters();
        IdentityFixture::TearDown();
    }

    bool loginNow() {
        bool done = false;
        session->login(qvs::Identity::LOGIN_DEVICE, [&] { done = true; }, [&](int, const std::string&) {});
        return pumpUntil([&] { return done; }, 10000) && !session->getAccountId().empty();
    }
    // A logged-in session and a service whose configuration is ready.
    void startReady() {
        ASSERT_TRUE(loginNow());
        makeAds();
        ASSERT_TRUE(pumpUntil([&] { return impl().config->isReady(); }));
    }
    void makeAds() {
        ads.reset(new qvs::Ads(session));
        ads->setStateChangedCallback([this](const std::string& p, qvs::Ads::State s) {
            states.push_back(p + ":" + std::to_string(static_cast<int>(s)));
        });
    }
    qvs::Ads::Impl& impl() { return ads->impl(); }
    qvs::ads::Ad& record(const std::string& name) { return impl().placements.at(name); }

    void answers(const std::string& ctx, const std::vector<std::string>& jsonAnswers) {
        util::JSON list(util::JSON::Type::Array);
        for (const auto& a : jsonAnswers) list.asArray().push_back(util::JSON::parse(a));
        server.ads().setAnswers(ctx, list);
    }
    // Cloudsim's record of the posts to path, in order.
    std::vector<cloudsim::Exchange> posts(const std::string& path) {
        std::vector<cloudsim::Exchange> out;
        for (const auto& x : server.journal())
            if (x.path == path) out.push_back(x);
        return out;
    }
    static std::vector<std::string> keys(const cloudsim::Exchange& x) {
        std::vector<std::string> k;
        for (const auto& p : x.form) k.push_back(p.first);
        return k;
    }
    static std::string value(const cloudsim::Exchange& x, const std::string& key) {
        for (const auto& p : x.form)
            if (p.first == key) return p.second;
        return "<absent>";
    }
    // Pumps until the placement's requester has left REQUESTING and its report ran.
    bool awaitAnswer(const std::string& name) {
        return pumpUntil([&] {
            auto s = record(name).requester->getState();
            return s == qvs::ads::AdRequester::READY || s == qvs::ads::AdRequester::FAILED;
        }) && settle();
    }
    // Lets queued main-thread work run without advancing time.
    bool settle(int ms = 30) {
        pumpUntil([] { return false; }, ms);
        return true;
    }
    // Steps the event processor's clock by seconds; a call whose delay ran out
    // runs on the pump that follows.
    static void step(float seconds) {
        lang::event::processEvents(seconds);
        lang::event::processEvents(0.0f);
    }
    std::shared_ptr<RecordingView> lastView() { return views.empty() ? nullptr : views.back(); }

    std::shared_ptr<qvs::Identity> session;
    std::unique_ptr<qvs::Ads> ads;
    std::vector<std::shared_ptr<RecordingView>> views;
    std::vector<std::string> states;
    cloudtest::EngineLogCapture engineLog;
    AnalyticsCapture analytics;
};

}  // namespace adstest
