// Test fixture of the privacy services and dialogs: cloudsim with a logged-in
// device identity, the headless alert queue, the launcher's recorder, a recording
// exit hook, the engine log and the analytics events captured.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <alerts/HeadlessAlertQueue.h>
#include <cloudsim/PrivacyService.h>
#include <core/test/Await.h>
#include <core/test/EngineLogCapture.h>
#include <framework/ExitHook.h>
#include <identity/test/CloudFixture.h>
#include <lang/Analytics.h>
#include <lang/EventProcessor.h>
#include <launcher/UrlLauncher.h>

namespace privacytest {

constexpr const char* CONSENTS = "/consent/1/apps/app/player/consents";
constexpr const char* ERASURE = "/erasure/1/apps/app/player";
constexpr const char* CANCEL = "/erasure/1/apps/app/player/cancel";

// Every analytics event, on whichever thread reports it.
class AnalyticsCapture : public lang::analytics::Listener {
public:
    AnalyticsCapture() { lang::analytics::addAnalyticsListener(this); }
    ~AnalyticsCapture() override { lang::analytics::removeAnalyticsListener(this); }
    void onAnalyticsEvent(const lang::analytics::Record& r) override {
        std::lock_guard<std::mutex> g(lock_);
        records_.push_back(r);
    }
    // The parameters of the "gdpr_api" events, in order.
    std::vector<std::map<std::string, std::string>> gdpr() {
        std::lock_guard<std::mutex> g(lock_);
        std::vector<std::map<std::string, std::string>> out;
        for (const auto& r : records_)
            if (r.name == "gdpr_api") out.push_back(r.params);
        return out;
    }
    // How many "gdpr_api" events named that step.
    int count(const std::string& step) {
        int n = 0;
        for (const auto& p : gdpr()) {
            auto it = p.find("gdpr_event");
            n += it != p.end() && it->second == step;
        }
        return n;
    }

private:
    std::mutex lock_;
    std::vector<lang::analytics::Record> records_;
};

class PrivacyFixture : public cloudtest::CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        session.reset(identity.release());
        session->login();
        alerts().clear();
        platform::UrlLauncher::setRecorder(&launched);
        previousExit = framework::setExitHook([this](int code) { exits.push_back(code); });
    }
    void TearDown() override {
        closeEveryAlert();
        settle();
        framework::setExitHook(previousExit);
        platform::UrlLauncher::setRecorder(nullptr);
        CloudFixture::TearDown();
    }

    static platform::HeadlessAlertQueue& alerts() { return platform::HeadlessAlertQueue::instance(); }

    bool pumpUntil(const std::function<bool()>& done) { return cloudtest::pumpUntil(done); }
    // Pumps until n alerts are open.
    bool awaitAlerts(size_t n) {
        return pumpUntil([&] { return alerts().size() == n; });
    }
    // Lets posted work and deferred deletes run out.
    void settle() {
        for (int i = 0; i < 20; ++i) lang::event::processEvents(0.0f);
    }
    // Presses the first button of every alert, also of those that follow, so no
    // dialog chain outlives the test.
    void closeEveryAlert() {
        for (int round = 0; round < 20 && !alerts().empty(); ++round) {
            while (!alerts().empty()) alerts().press(0, 0);
            cloudtest::pumpUntil([&] { return !alerts().empty(); }, 300);
        }
    }

    void setTos(const std::string& answer, const std::string& url = "https://terms.example/tos") {
        util::JSON list(util::JSON::Type::Array);
        list.asArray().push_back(cloudsim::PrivacyService::tosConsent(answer, url));
        server.privacy().setConsents("app", list);
    }
    std::string serverTosAnswer() {
        const util::JSON list = server.privacy().consents("app");
        return list.asArray().empty() ? "" : list.asArray()[0].getString("answer");
    }

    std::shared_ptr<qvs::WexelDeviceIdentity> session;
    platform::UrlLauncher::Recorder launched;
    std::vector<int> exits;
    framework::ExitHook previousExit;
    AnalyticsCapture analytics;
    cloudtest::EngineLogCapture engineLog;
};

}  // namespace privacytest
