// Shared pieces of the SDK bridge's and the adapters' tests: a delegate and a
// view listener that record every report as text, a key window to present
// from, and a fresh process state of every network stand-in and adapter.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <ads/ErrorCode.h>
#include <ads/ViewListener.h>
#include <adnetworks/AdColony.h>
#include <adnetworks/FBAdSettings.h>
#include <adnetworks/FBFullScreenAd.h>
#include <adnetworks/UnityAds.h>
#include <adnetworks/VungleSDK.h>
#include <adsdk/AdColonySdk.h>
#include <adsdk/AdsSdkFactory.h>
#include <adsdk/AdsSdkInterfaceDelegate.h>
#include <adsdk/UnityAdsSdk.h>
#include <adsdk/VungleSdk.h>
#include <lang/EventProcessor.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

namespace adsdktest {

// Turns each report into one line of text in order of arrival, so a test can compare a whole
// sequence at once, missing and surplus reports included.
struct RecordingDelegate : qvs::ads::AdsSdkInterfaceDelegate {
    void onAdReady(bool ready) override { events.push_back(std::string("ready ") + (ready ? "YES" : "NO")); }
    void onAdError(int code, const std::string& message) override {
        events.push_back("error " + std::to_string(code) + " " + message);
    }
    // Goes through the two-argument overload, so both forms are recorded alike: code -5 becomes
    // "error -5 watchdog".
    void onAdError(int code) override { onAdError(code, qvs::ads::errorToString(code)); }
    void onAdShown() override { events.push_back("shown"); }
    void onAdHidden(bool completed) override { events.push_back(std::string("hidden ") + (completed ? "YES" : "NO")); }
    void onClick() override { events.push_back("click"); }
    void onAdSizeChanged(int w, int h) override { events.push_back("size " + std::to_string(w) + "x" + std::to_string(h)); }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        // Swapping empties the record, so each take() returns what came since the one before.
        out.swap(events);
        return out;
    }
    std::vector<std::string> events;
};

// Lines end with the placement where one is recorded, so a report with an empty placement keeps
// its trailing space, as in "state 3 ". Errors carry no placement.
struct RecordingListener : qvs::ads::ViewListener {
    void stateChanged(qvs::ads::View*, int state, const std::string& placement) override {
        events.push_back("state " + std::to_string(state) + " " + placement);
    }
    void sizeChanged(qvs::ads::View*, int w, int h, const std::string& placement) override {
        events.push_back("size " + std::to_string(w) + "x" + std::to_string(h) + " " + placement);
    }
    void clicked(qvs::ads::View*, const std::string& id, const std::string& placement) override {
        events.push_back("clicked " + id + " " + placement);
    }
    // Not recorded: a test cannot tell from take() whether this was called, and the same holds for
    // the other empty overrides below.
    void videoClicked(qvs::ads::View*, int, const std::string&, const std::string&) override {}
    void shown(qvs::ads::View*, const std::string& id, const std::string& placement) override {
        // Recorded as "impression" to keep it apart from "state 1", which also follows when an ad
        // opens.
        events.push_back("impression " + id + " " + placement);
    }
    void videoCompleted(qvs::ads::View*, int percent, const std::string& id, const std::string& placement) override {
        events.push_back("videoCompleted " + std::to_string(percent) + " " + id + " " + placement);
    }
    void trackThirdParty(qvs::ads::View*, const std::string&, const std::string&) override {}
    void linkClicked(qvs::ads::View*, const std::string&, bool, const std::string&) override {}
    void error(qvs::ads::View*, int code, const std::string& message) override {
        events.push_back("error " + std::to_string(code) + " " + message);
    }
    void openAppStoreRequested(const std::string&) override {}
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

// Gives each test clean networks and a window to present from. A test calls make(), drives the
// adapter, pumps the event queue and then compares delegate.take() with the expected lines.
struct AdsSdkTest : ::testing::Test {
    void SetUp() override {
        resetNetworks();
        window = new platform::Window(platform::Rect{0, 0, 1024, 768});
        window->setRootViewController(lang::Ptr<platform::ViewController>(new platform::ViewController("Root")));
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The adapter goes first, so calls still queued run without it. The second pump runs what
        // is due after the reset, and the window is let go last.
        adapter.reset();
        pump();
        resetNetworks();
        pump();
        window = nullptr;
    }
    static void resetNetworks() {
        platform::AdColony::resetForTesting();
        platform::FBAdSettings::resetForTesting();
        platform::FBFullScreenAd::resetForTesting();
        platform::UnityAds::resetForTesting();
        platform::VungleSDK::sharedSDK().resetForTesting();
        qvs::ads::AdColonySdk::resetForTesting();
        qvs::ads::UnityAdsSdk::resetForTesting();
        qvs::ads::VungleSdk::resetForTesting();
    }
    // One pump of dt seconds, then any calls that became due at once.
    static void pump(float dt = 0) {
        lang::event::EventProcessor::getDefault().process(dt);
        lang::event::EventProcessor::getDefault().process(0);
    }
    // An adapter of the network className for type, reporting to delegate.
    void make(const char* className, int type = 0) {
        // The new adapter is created before the assignment releases the fixture's hold on the
        // previous one. It replaces the networks' state in no way, so a second make() in a test
        // meets a network that is already configured.
        adapter = qvs::ads::AdsSdkFactory::createSdk(className, type);
        // A failed ASSERT returns from make() alone; the calling test goes on with a null adapter.
        ASSERT_TRUE(adapter);
        adapter->setDelegate(&delegate);
    }
    platform::ViewController* root() { return window->rootViewController().get(); }
    // Gives an empty string when nothing is presented, which is how tests check that an ad has
    // left the screen.
    std::string presentedKind() {
        platform::ViewController* p = root()->presentedViewController();
        return p ? p->kind() : "";
    }

    lang::Ptr<platform::Window> window;
    // Declared before the adapter, so it is destroyed after it; the adapter holds a plain pointer
    // to it.
    RecordingDelegate delegate;
    std::shared_ptr<qvs::ads::AdsSdkInterface> adapter;
};

}  // namespace adsdktest
