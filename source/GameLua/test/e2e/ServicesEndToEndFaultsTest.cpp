// The services' road end to end with cloudsim failing every endpoint the road
// asks on its first request: the game goes on, without a crash, through the
// login, the start-up dialogs, the four kinds of ad, server time, the variant
// configuration and a purchase; each tracking post is counted once, a consent
// cloudsim keeps is the answer the player gave, and a purchase is credited once
// with one answer to the scripts.
#include "AdsEndToEndFixture.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <cloudsim/AssetsService.h>
#include <cloudsim/PrivacyService.h>
#include <lang/Log.h>
#include <privacy/ErasureDialog.h>
#include <webads/WebView.h>
#include <webads/ZVTWebViewController.h>
#include <webview/WebViewStandIn.h>

namespace gameluatest {
namespace {

const char* const PLAYER = "PlumoraFull";
const int64_t ERASURE_MS = 4102444800000LL;  // 2100-01-01
// Every path the road asks cloudsim, the ads' contents and pixels included.
const std::vector<std::string> ENDPOINTS = {
    "/session/1/apps/PlumoraFull/sessions",
    "/session/1/apps/PlumoraFull/time",
    "/apdrive/1/apps/PlumoraFull/assets",
    "/cdn/sample_content.txt",
    "/cdn/variantconfig.json",
    "/catalog/1/apps/PlumoraFull/products",
    "/wallet/1/apps/PlumoraFull/vouchers",
    "/wallet/1/apps/PlumoraFull/paymentBroker/purchase",
    "/consent/1/apps/PlumoraFull/player/consents",
    "/erasure/1/apps/PlumoraFull/player",
    "/erasure/1/apps/PlumoraFull/player/cancel",
    "/ads/1.0/gameList",
    "/ads/1.0/ad",
    "/ads/content",
    "/ads/pages/wexel.html",
    "/v/e2e.mp4",
    "/px/imp",
    "/px/start",
    "/px/complete",
    "/ads/1.0/track/download",
    "/ads/1.0/track/ready",
    "/ads/1.0/track/image",
    "/ads/1.0/track/link",
    "/ads/1.0/track/start",
    "/ads/1.0/track/close",
    "/ads/1.0/track/video",
};

// The log records of the process while it lives; any thread.
struct LogRecords : lang::log::Listener {
    LogRecords() { lang::log::addLogListener(this); }
    ~LogRecords() override { lang::log::removeLogListener(this); }
    void onLog(const lang::log::Record& record) override {
        std::lock_guard<std::mutex> g(lock);
        messages.push_back(record.message);
    }
    // Records whose message starts with prefix.
    int count(const std::string& prefix) {
        std::lock_guard<std::mutex> g(lock);
        return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                              [&](const std::string& m) { return m.rfind(prefix, 0) == 0; }));
    }
    std::mutex lock;
    std::vector<std::string> messages;
};

struct ServicesEndToEndFaults : AdsEndToEnd, ::testing::WithParamInterface<cloudsim::Fault::Kind> {
    void SetUp() override {
        // The login's retry waits on the calendar clock: frames move it, from now.
        wallClock = std::make_unique<lang::clock::ManualWallClock>(lang::clock::wallSeconds());
        wall = wallClock.get();
        AdsEndToEnd::SetUp();
    }
    void TearDown() override {
        AdsEndToEnd::TearDown();
        wall = nullptr;
        wallClock.reset();
    }
    // Fails the first request of each path with kind: REPLY answers 503 and
    // cloudsim does nothing of the request; RESET carries the request out and
    // closes the connection before the answer.
    void failOnce(const std::vector<std::string>& paths, cloudsim::Fault::Kind kind) {
        for (const std::string& path : paths) {
            cloudsim::Fault f;
            f.path = path;
            f.kind = kind;
            f.status = 503;
            f.body = "{\"error\":\"unavailable\"}";
            f.count = 1;
            server.addFault(f);
        }
    }
    // Frames in steps of a second of clock time until done, at most clockSeconds
    // of clock time and wallSeconds of wall time: retries wait on the clock.
    // Frames run far faster than the clock they show, so a short clock bound is a
    // short wall bound too: what must come (answers over the network) is waited
    // for with the default hour, which only the wall bound cuts on a slow machine.
    bool playUntil(const std::function<bool()>& done, int clockSeconds = 3600, int wallSeconds = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(wallSeconds);
        for (int second = 0; second < clockSeconds; ++second) {
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            for (int i = 0; i < 60 && !done(); ++i) {
                frame();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        return done();
    }
    // The player leaves the game for an hour and comes back: a new ads session,
    // which asks again for the placements that failed and for those whose ad
    // has gone stale (an ad whose content failed to load among them).
    void comeBackLater() {
        game->activate(false, 0);
        clock.advanceMicros(3660000000ull);
        wall->advanceSeconds(3660);
        frame();
        game->activate(true, 3660000);
    }
    // The state the scripts heard last for the placement; "" before any.
    std::string lastState(const std::string& placement) {
        const std::string prefix = "adStateChanged{1=" + placement + ",2=";
        std::string last;
        lua::LuaTable t = game->get<lua::LuaTable>("e2e").get<lua::LuaTable>("ads");
        for (int i = 1, n = t.size(); i <= n; ++i) {
            const std::string call = t.get<std::string>(i);
            if (call.rfind(prefix, 0) == 0) last = call.substr(prefix.size(), call.size() - prefix.size() - 1);
        }
        return last;
    }
    // Everything the scripts heard from the ads object, kept.
    std::vector<std::string> heardAll() {
        std::vector<std::string> out;
        lua::LuaTable t = game->get<lua::LuaTable>("e2e").get<lua::LuaTable>("ads");
        for (int i = 1, n = t.size(); i <= n; ++i) out.push_back(t.get<std::string>(i));
        return out;
    }
    int heardCount(const std::string& call) {
        const std::vector<std::string> all = heardAll();
        return static_cast<int>(std::count(all.begin(), all.end(), call));
    }
    // The posts to path for placement that cloudsim answered: all but the one the
    // schedule failed (the path's first request of all).
    int delivered(const std::string& path, const std::string& placement) {
        const std::vector<cloudsim::Exchange> all = requests(path);
        const int failed = !all.empty() && form(all[0], "ctx") == placement ? 1 : 0;
        return static_cast<int>(posts(path, placement).size()) - failed;
    }
    // Purchases credited to any account: a login whose answer was lost leaves
    // an account the game never heard of.
    size_t creditsOfAllAccounts() {
        const util::JSON accounts = server.section("accounts");
        const util::JSON* list = accounts.tryGet("accounts");
        size_t n = 0;
        if (list && list->type() == util::JSON::Type::Object)
            for (const auto& account : list->asObject()) n += server.commerce().purchaseCredits(account.first);
        return n;
    }
    std::unique_ptr<lang::clock::ManualWallClock> wallClock;
    bool awaitRetried(const std::string& call) {
        return playUntil([&] { return heard(call); });
    }
};

TEST_P(ServicesEndToEndFaults, EveryEndpointFailingOnceLeavesTheRoadWhole) {
    util::JSON tos(util::JSON::Type::Array);
    tos.asArray().push_back(cloudsim::PrivacyService::tosConsent("NOT_ANSWERED", "https://terms.example/tos"));
    server.privacy().setConsents(PLAYER, tos);
    server.privacy().scheduleErasure(PLAYER, ERASURE_MS);
    server.assets().addAsset("variantconfig.json", "{\"speed\": 7}");
    answerNativeImage("Native.f");
    answerRichMedia("Interstitial.f");
    answerVast("RewardVideo.f");
    answerOtherNetwork("RewardSdk.f");
    failOnce(ENDPOINTS, GetParam());
    LogRecords logs;

    ASSERT_TRUE(playUntil([&] { return game->cloudConfigurationApplied; })) << story();

    // A failed read of the consents or of the erasure puts up nothing; the
    // game's next start-up call asks again.
    for (int call = 0; call < 3 && alerts().size() < 2; ++call) {
        run("showGdprStartupDialogs()");
        playUntil([&] { return alerts().size() == 2; }, 120);  // may not come: a failed read shows nothing
    }
    ASSERT_TRUE(playUntil([&] { return alerts().size() == 2; })) << story();
    ASSERT_TRUE(alerts().press(static_cast<size_t>(alertStarting("Your purchases")), 0));
    ASSERT_TRUE(alerts().press(static_cast<size_t>(alertStarting("Terms of Service")), 0));
    // The cancel's first request fails: the player is told (an unanswered
    // cancel may have been carried out; a refused one was not).
    ASSERT_TRUE(playUntil([&] { return alertStarting(qvs::ErasureDialog::CANCEL_FAILED_MESSAGE) >= 0; }))
        << "a failed cancel does not pass for one that worked";
    if (GetParam() == cloudsim::Fault::REPLY) {
        EXPECT_FALSE(server.privacy().erasure(PLAYER).isNull());
    }
    ASSERT_TRUE(playUntil([&] {
        const util::JSON list = server.privacy().consents(PLAYER);
        return !list.asArray().empty() && list.asArray()[0].getString("answer") == "YES";
    })) << "the terms the player accepted";
    closeEveryAlert();

    const std::vector<std::string> placements = {"Native.f", "Interstitial.f", "RewardVideo.f", "RewardSdk.f"};
    auto allReady = [&] {
        for (const std::string& p : placements)
            if (lastState(p) != "ready") return false;
        return true;
    };
    run("_G.native_WexelAds.addPlacementNative('Native.f', function() end)");
    for (size_t i = 1; i < placements.size(); ++i) run("_G.native_WexelAds.addPlacement('" + placements[i] + "')");
    // A failed ad stays failed, and says nothing, until the player's next visit;
    // each endpoint fails only once, so the first visits back bring every ad.
    // Each visit gives the answers a few seconds of real time, however fast the
    // frames run; the player comes back until a minute of real time is used.
    const auto visitsEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!playUntil(allReady, 3600, 3) && std::chrono::steady_clock::now() < visitsEnd) comeBackLater();
    ASSERT_TRUE(allReady()) << story();

    run("_G.native_WexelAds.trackImpression('Native.f')");
    run("_G.native_WexelAds.click('Native.f')");
    playUntil([&] { return !posts(TRACK_IMAGE, "Native.f").empty() && !posts(TRACK_LINK, "Native.f").empty(); });

    ASSERT_EQ(eval("_G.native_WexelAds.show('Interstitial.f')"), "true") << story();
    ASSERT_TRUE(awaitRetried("adStateChanged{1=Interstitial.f,2=shown}")) << story();
    auto* controller =
        dynamic_cast<qvs::ads::ZVTWebViewController*>(window->rootViewController()->presentedViewController());
    ASSERT_NE(controller, nullptr);
    playUntil([&] { return controller->visible() && !controller->isVisibilityChangeExpected(); });
    static_cast<platform::WebViewStandIn&>(*controller->webView().view())
        .scriptNavigate("js-call:track?type=impression&id=rm1");
    playUntil([&] { return !posts(TRACK_IMAGE, "Interstitial.f").empty(); });
    ASSERT_NE(controller->closeButton(), nullptr);
    controller->closeButton()->tap();
    ASSERT_TRUE(awaitRetried("adStateChanged{1=Interstitial.f,2=hidden}")) << story();

    // The rewarded videos, played to their ends: completed, then one outcome of
    // the completion post.
    for (const char* p : {"RewardVideo.f", "RewardSdk.f"}) {
        const std::string reward = std::string("adRewardStateChanged{1=") + p + ",2=";
        ASSERT_EQ(eval(std::string("_G.native_WexelAds.show('") + p + "')"), "true") << p << "\n" << story();
        ASSERT_TRUE(awaitRetried(std::string("adStateChanged{1=") + p + ",2=hidden}")) << p << "\n" << story();
        ASSERT_TRUE(playUntil([&] { return heard(reward + "confirmed") || heard(reward + "failed"); })) << story();
    }

    run("_G.ServerTime.tryToSynchronize()");
    EXPECT_TRUE(playUntil([&] { return eval("_G.ServerTime.isSynchronized()") == "true"; }));
    EXPECT_TRUE(playUntil([&] {
        run("_G.VariantConfig.applyConfig()");
        return eval("_G.VariantConfig.speed") == "7";
    }));

    game->onLoginAccepted();
    ASSERT_NE(game->payment, nullptr);
    ASSERT_TRUE(playUntil([&] { return holds("answers", "onPaymentProviderInitializationResponse"); }));
    take("answers");
    store().scriptPayment({platform::PaymentQueue::APPROVE, 0});
    run("e2e.tx = payment_paymentRequestPurchase('gems.small')");
    ASSERT_TRUE(playUntil([&] { return holds("answers", "onPurchaseResponse"); }));
    play(2);

    // One answer to the purchase, credited once (and only when it succeeded).
    const std::vector<std::string> purchase = take("answers");
    ASSERT_EQ(purchase.size(), 1u) << ::testing::PrintToString(purchase);
    const bool bought = purchase[0].find("status=SUCCESS") != std::string::npos;
    EXPECT_EQ(creditsOfAllAccounts(), bought ? 1u : 0u) << purchase[0];

    // Each reward ends once: completed, then confirmed when its completion post
    // was answered, failed when it was not.
    for (const char* p : {"RewardVideo.f", "RewardSdk.f"}) {
        std::vector<std::string> rewards;
        for (const std::string& a : heardAll())
            if (a.rfind(std::string("adRewardStateChanged{1=") + p + ",", 0) == 0)
                rewards.push_back(a.substr(0, a.find(",3=")));
        const bool answered = delivered(TRACK_VIDEO, p) == 1;
        EXPECT_EQ(rewards, (std::vector<std::string>{std::string("adRewardStateChanged{1=") + p + ",2=completed",
                                                     std::string("adRewardStateChanged{1=") + p + ",2=" +
                                                         (answered ? "confirmed" : "failed")}));
    }

    // Every tracking event ends in one answered post or one log record of its
    // failure, never in two posts.
    std::map<std::pair<std::string, std::string>, int> events = {
        {{"ready", "Native.f"}, heardCount("adStateChanged{1=Native.f,2=ready}")},
        {{"ready", "Interstitial.f"}, heardCount("adStateChanged{1=Interstitial.f,2=ready}")},
        {{"ready", "RewardVideo.f"}, heardCount("adStateChanged{1=RewardVideo.f,2=ready}")},
        {{"ready", "RewardSdk.f"}, heardCount("adStateChanged{1=RewardSdk.f,2=ready}")},
        {{"image", "Native.f"}, 1},       {{"image", "Interstitial.f"}, 1}, {{"link", "Native.f"}, 1},
        {{"start", "Interstitial.f"}, 1}, {{"start", "RewardVideo.f"}, 1},  {{"start", "RewardSdk.f"}, 1},
        {{"close", "Interstitial.f"}, 1}, {{"close", "RewardVideo.f"}, 1},  {{"close", "RewardSdk.f"}, 1},
        {{"video", "RewardVideo.f"}, 1},  {{"video", "RewardSdk.f"}, 1},
    };
    // cloudsim journals a post as it arrives, the client logs its failure once
    // the answer (or the closed connection) reached it, and the last posts may
    // still be on their way: the events are counted once all are accounted for.
    auto outcomes = [&](const std::pair<std::string, std::string>& e) {
        const std::string failure = "track/" + e.first + " for " + e.second + " failed";
        return delivered("/ads/1.0/track/" + e.first, e.second) + logs.count(failure);
    };
    playUntil([&] {
        for (const auto& e : events)
            if (outcomes(e.first) < e.second) return false;
        return true;
    });
    for (const auto& e : events)
        EXPECT_EQ(outcomes(e.first), e.second) << "track/" << e.first.first << " for " << e.first.second;
    // The schedule covers every endpoint the road asked.
    for (const cloudsim::Exchange& x : server.journal())
        EXPECT_NE(std::find(ENDPOINTS.begin(), ENDPOINTS.end(), x.path), ENDPOINTS.end()) << x.path;
}

INSTANTIATE_TEST_SUITE_P(Faults, ServicesEndToEndFaults,
                         ::testing::Values(cloudsim::Fault::REPLY, cloudsim::Fault::RESET),
                         [](const ::testing::TestParamInfo<cloudsim::Fault::Kind>& info) {
                             return std::string(info.param == cloudsim::Fault::REPLY ? "Answer503" : "ConnectionReset");
                         });

}  // namespace
}  // namespace gameluatest
