// The sample game's player-facing services end to end: the terms and erasure
// dialogs of the start-up with cloudsim keeping the answers, a purchase that
// the store stand-in approves and cloudsim credits once, and Game Center over
// the GameKit stand-in from the scripts' initGameCenter to a reported score.
#include "ServicesEndToEndFixture.h"

#include <cloudsim/PrivacyService.h>
#include <payment/CommerceEndpoints.h>
#include <privacy/GDPRContext.h>

namespace gameluatest {
namespace {

const int64_t ERASURE_MS = 4102444800000LL;  // 2100-01-01
// cloudsim keeps privacy records by the application id of the request paths.
constexpr const char* PLAYER = "PlumoraFull";

using ServicesEndToEndPlayer = ServicesEndToEnd;

TEST_F(ServicesEndToEndPlayer, TheStartUpDialogsAskOnceAndCloudsimKeepsTheAnswers) {
    util::JSON tos(util::JSON::Type::Array);
    tos.asArray().push_back(cloudsim::PrivacyService::tosConsent("NOT_ANSWERED", "https://terms.example/tos"));
    server.privacy().setConsents(PLAYER, tos);
    server.privacy().scheduleErasure(PLAYER, ERASURE_MS);
    ASSERT_TRUE(loggedIn());
    run("showGdprStartupDialogs()");
    ASSERT_TRUE(frameUntil([&] { return alerts().size() == 2; }));
    const std::string player = privacyPlayer();
    ASSERT_EQ(player, PLAYER);
    const int terms = alertStarting("Terms of Service");
    const int erasure = alertStarting("Your purchases");
    ASSERT_GE(terms, 0);
    ASSERT_GE(erasure, 0);
    // Cancel the scheduled erasure, then accept the terms.
    ASSERT_TRUE(alerts().press(static_cast<size_t>(erasure), 0));
    ASSERT_TRUE(alerts().press(static_cast<size_t>(alertStarting("Terms of Service")), 0));
    ASSERT_TRUE(frameUntil([&] {
        const util::JSON list = server.privacy().consents(player);
        return !list.asArray().empty() && list.asArray()[0].getString("answer") == "YES" &&
               server.privacy().erasure(player).isNull();
    }));
    // cloudsim changed its records before answering: the dialogs close once the
    // answers reach the game, and a start-up call before then would skip them.
    ASSERT_TRUE(frameUntil([] { return !qvs::GDPRContext::anyDialogShowing(); }));
    play(1);
    EXPECT_TRUE(alerts().empty()) << "nothing asked twice";
    // Answered: a second start-up asks nothing.
    const std::string consents = "/consent/1/apps/" + player + "/player/consents";
    const size_t before = server.count(consents);
    run("showGdprStartupDialogs()");
    ASSERT_TRUE(frameUntil([&] { return server.count(consents) > before; }));
    play(0.5);
    EXPECT_TRUE(alerts().empty());
}

TEST_F(ServicesEndToEndPlayer, AnApprovedPurchaseReachesTheScriptsAndIsCreditedOnce) {
    ASSERT_TRUE(loggedIn());
    game->onLoginAccepted();  // the account's accepted login sets the payment up
    ASSERT_NE(game->payment, nullptr);
    ASSERT_TRUE(frameUntil([&] { return holds("answers", "onPaymentProviderInitializationResponse"); }));
    const std::vector<std::string> init = take("answers");
    ASSERT_EQ(init.size(), 1u);
    EXPECT_NE(init[0].find("status=SUCCESS"), std::string::npos) << init[0];
    EXPECT_NE(init[0].find("gems.small={client_data={quantity=5},price=0,99 EUR}"), std::string::npos) << init[0];

    store().scriptPayment({platform::PaymentQueue::APPROVE, 0});
    run("e2e.tx = payment_paymentRequestPurchase('gems.small')");
    const std::string tx = game->get<lua::LuaTable>("e2e").get<std::string>("tx");
    ASSERT_FALSE(tx.empty());
    ASSERT_TRUE(frameUntil([&] { return holds("answers", "onPurchaseResponse"); }));
    const std::vector<std::string> purchase = take("answers");
    ASSERT_EQ(purchase.size(), 1u);
    EXPECT_EQ(purchase[0].rfind("onPurchaseResponse{iapid=gems.small,receipt_id=", 0), 0u) << purchase[0];
    EXPECT_NE(purchase[0].find("status=SUCCESS"), std::string::npos) << purchase[0];
    EXPECT_NE(purchase[0].find("transaction_id=" + tx), std::string::npos) << purchase[0];
    const std::string path = qvs::payment::endpoints::PURCHASE.serverPath("PlumoraFull");
    ASSERT_TRUE(frameUntil([&] { return accountCredits() == 1; }));
    play(1);
    EXPECT_EQ(accountCredits(), 1u) << "credited once";
    EXPECT_EQ(server.count(path), 1u);
    EXPECT_TRUE(take("answers").empty()) << "one answer";
}

TEST_F(ServicesEndToEndPlayer, GameCenterFromTheScriptsToAReportedScore) {
    run("initGameCenter()");
    EXPECT_TRUE(take("gameCenter").empty()) << "GameKit answers on a later pump";
    ASSERT_TRUE(frameUntil([&] { return holds("gameCenter", "hideLoadingInitGameCenter"); }));
    const std::vector<std::string> calls = take("gameCenter");
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "enableGameCenter{}");
    EXPECT_EQ(calls[1], "hideLoadingInitGameCenter{}");
    EXPECT_EQ(eval("gameCenterEnabled"), "true");
    EXPECT_EQ(eval("gameCenter.localPlayerID"), E2E_PLAYER);
    EXPECT_EQ(eval("gameCenter.leaderboards['lb.a'].title"), "Alpha");

    run("postHighscore('lb.a', 12.9)");
    std::optional<int64_t> stored;
    ASSERT_TRUE(frameUntil([&] {
        platform::GameCenterDataState state = platform::GameCenterData::shared().state();
        for (const platform::GameKitScore& s : state.scores["lb.a"])
            if (s.playerID == E2E_PLAYER) stored = s.value;
        return stored.has_value();
    }));
    EXPECT_EQ(*stored, 12) << "whole points, truncated";
}

}  // namespace
}  // namespace gameluatest
