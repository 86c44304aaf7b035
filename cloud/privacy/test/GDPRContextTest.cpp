// The GDPR context against cloudsim: both alerts, two contexts at once, the terms
// alert's return, the end on a refused cancel, state that lives on the server
// across client restarts, and the privacy page's address.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <core/Utils.h>
#include <identity/Identity.h>
#include <privacy/ErasureDialog.h>
#include <privacy/GDPRContext.h>
#include <privacy/PrivacyWeb.h>
#include <privacy/test/PrivacyFixture.h>

namespace {

using privacytest::CANCEL;
using privacytest::CONSENTS;
using qvs::GDPRContext;

const int64_t WHEN_MS = 4102444800000LL;

class GDPRContexts : public privacytest::PrivacyFixture {
protected:
    // As the game core does it: made, started and dropped.
    void initAndShow() { std::make_shared<GDPRContext>(session)->initAndShowDialogs(); }
    // Index of the open alert with that title prefix, or -1.
    int find(const std::string& prefix) {
        for (size_t i = 0; i < alerts().size(); ++i)
            if (alerts().at(i).title.rfind(prefix, 0) == 0 || alerts().at(i).message.rfind(prefix, 0) == 0)
                return static_cast<int>(i);
        return -1;
    }
    static constexpr const char* TERMS = "Terms of Service";
    static constexpr const char* WARNING = "Your purchases";
    // Waits for requests to settle with nothing more shown.
    void quiet() {
        cloudtest::pumpUntil([] { return false; }, 300);
    }
    // Waits (bounded generously) for what the server must come to hold, then settles.
    bool settleWhen(const std::function<bool()>& held) {
        const bool done = cloudtest::pumpUntil(held);
        quiet();
        return done;
    }
};

TEST_F(GDPRContexts, BothAlertsEachOnceForTwoContexts) {
    server.privacy().scheduleErasure("app", WHEN_MS);
    setTos("NOT_ANSWERED");
    initAndShow();
    ASSERT_TRUE(awaitAlerts(2));
    initAndShow();  // a second context while both are up
    quiet();
    EXPECT_EQ(alerts().size(), 2u);
    EXPECT_GE(find(TERMS), 0);
    EXPECT_GE(find(WARNING), 0);
    // Cancel the erasure, then accept.
    alerts().press(find(WARNING), 0);
    alerts().press(find(TERMS), 0);
    EXPECT_TRUE(settleWhen([&] { return server.privacy().erasure("app").isNull() && serverTosAnswer() == "YES"; }));
    EXPECT_TRUE(alerts().empty());
    EXPECT_TRUE(server.privacy().erasure("app").isNull());
    EXPECT_EQ(serverTosAnswer(), "YES");
    EXPECT_TRUE(exits.empty());
}

TEST_F(GDPRContexts, TermsAlertReturnsAfterItsTermsButtonNeverAfterAccept) {
    setTos("NO");
    initAndShow();
    ASSERT_TRUE(awaitAlerts(1));
    for (int i = 0; i < 2; ++i) {
        alerts().press(0, 1);
        ASSERT_TRUE(awaitAlerts(1));
        EXPECT_EQ(alerts().at(0).title, TERMS);
    }
    EXPECT_EQ(launched.opened.size(), 2u);
    reply(CONSENTS, 500, "lost");  // saving fails: the accept still stands for this run
    alerts().press(0, 0);
    quiet();
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(serverTosAnswer(), "NO");
}

TEST_F(GDPRContexts, NothingShownWhenAcceptedAndNothingScheduled) {
    setTos("YES");
    initAndShow();
    EXPECT_TRUE(settleWhen([&] { return server.count(CONSENTS) >= 1; }));
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(server.count(CONSENTS), 1u);
}

TEST_F(GDPRContexts, ARefusedCancelEndsTheApplication) {
    server.privacy().scheduleErasure("app", WHEN_MS, false);
    initAndShow();
    ASSERT_TRUE(awaitAlerts(1));
    alerts().press(0, 0);
    ASSERT_TRUE(pumpUntil([&] { return !exits.empty(); }));
    EXPECT_EQ(exits.size(), 1u);
    EXPECT_TRUE(alerts().empty());  // no word first
}

TEST_F(GDPRContexts, AnAcceptTheServerRecordedSurvivesARestartOneItLostDoesNot) {
    setTos("NOT_ANSWERED");
    // Run 1: the accept never reaches the server.
    initAndShow();
    ASSERT_TRUE(awaitAlerts(1));
    reply(CONSENTS, 503, "busy");
    alerts().press(0, 0);
    quiet();
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(serverTosAnswer(), "NOT_ANSWERED");
    // Run 2, a new client: the alert is back; this accept is recorded.
    auto restarted = std::shared_ptr<qvs::WexelDeviceIdentity>(makeIdentity(cloudtest::SECRET).release());
    restarted->login();
    std::make_shared<GDPRContext>(restarted)->initAndShowDialogs();
    ASSERT_TRUE(awaitAlerts(1));
    alerts().press(0, 0);
    EXPECT_TRUE(settleWhen([&] { return serverTosAnswer() == "YES"; }));
    EXPECT_EQ(serverTosAnswer(), "YES");
    // Run 3: no alert.
    auto third = std::shared_ptr<qvs::WexelDeviceIdentity>(makeIdentity(cloudtest::SECRET).release());
    third->login();
    std::make_shared<GDPRContext>(third)->initAndShowDialogs();
    quiet();
    EXPECT_TRUE(alerts().empty());
}

TEST_F(GDPRContexts, ACancelIsNeverReportedDoneUnlessTheServerSaysSo) {
    const struct {
        const char* name;
        bool applied;  // cloudsim applies it and the answer is lost, or it never gets it
    } cases[] = {{"answer lost", true}, {"never received", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.privacy().scheduleErasure("app", WHEN_MS);
        initAndShow();
        ASSERT_TRUE(awaitAlerts(1));
        if (c.applied) fault(CANCEL, cloudsim::Fault::RESET);
        else reply(CANCEL, 503, "busy");
        alerts().press(0, 0);
        ASSERT_TRUE(awaitAlerts(1));
        EXPECT_EQ(alerts().at(0).message, qvs::ErasureDialog::CANCEL_FAILED_MESSAGE);
        alerts().press(0, 0);
        quiet();
        EXPECT_TRUE(alerts().empty());
        // The next start (a new client) reads the server's state.
        auto restarted = std::shared_ptr<qvs::WexelDeviceIdentity>(makeIdentity(cloudtest::SECRET).release());
        restarted->login();
        std::make_shared<GDPRContext>(restarted)->initAndShowDialogs();
        if (c.applied) quiet();
        else EXPECT_TRUE(settleWhen([&] { return find(WARNING) >= 0; }));
        EXPECT_EQ(find(WARNING) >= 0, !c.applied);
        closeEveryAlert();
        EXPECT_TRUE(settleWhen([&] { return server.privacy().erasure("app").isNull(); }));
        EXPECT_TRUE(exits.empty());
    }
}

TEST_F(GDPRContexts, NotOwnedBySharedPtr) {
    GDPRContext context(session);
    EXPECT_THROW(context.initAndShowDialogs(), std::bad_weak_ptr);
    // Nothing to show before the terms are read: no reference is taken.
    EXPECT_NO_THROW(context.showTos());
}

TEST_F(GDPRContexts, PrivacyPageAddressReachesTheLauncherWithTheTokenMaskedInTheLog) {
    EXPECT_EQ(qvs::privacyWebUrl("https://b.example/a b", "t o&k", "my app", "pt-BR"),
              "https://b.example/a b/privacyweb/index.html?token=t%20o%26k&appId=my%20app&locale=pt-BR");
    qvs::openPrivacyWeb(session, "en_GB", "");
    qvs::PrivacyWeb::open(session, "");
    ASSERT_EQ(launched.opened.size(), 2u);
    const std::string token = session->getAccessToken();
    ASSERT_FALSE(token.empty());
    const std::string expected = server.url() + "/privacyweb/index.html?token=" + qvs::Utils::urlEncode(token) +
                                 "&appId=app&locale=en_GB";
    EXPECT_EQ(launched.opened[0], expected);
    const auto events = analytics.gdpr();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].at("locale"), "en_GB");
    EXPECT_EQ(events[1].at("locale"), "");  // as passed
    bool masked = false;
    for (const auto& m : log.messages()) masked = masked || m.find("Opening URL = ") != std::string::npos;
    EXPECT_TRUE(masked);
    expectNoSecretsIn(log.all(), {token});
    // A given server URL wins over the identity's.
    qvs::openPrivacyWeb(session, "de", "https://other.example");
    EXPECT_EQ(launched.opened.back().rfind("https://other.example/privacyweb/index.html?token=", 0), 0u);
}

TEST_F(GDPRContexts, PrivacyPageOfAnIdentityTakesTheTokenItHolds) {
    qvs::IdentitySessionParameters p;
    p.serverUrl = server.url();
    p.appId = "app";
    p.version = "1.0";
    p.clientSecret = cloudtest::SECRET;
    auto player = std::make_shared<qvs::Identity>(p);
    settle();
    server.clearJournal();
    qvs::PrivacyWeb::open(player, "en");
    ASSERT_EQ(launched.opened.size(), 1u);
    // Not logged in: an empty token, and no request to get one.
    EXPECT_EQ(launched.opened[0], server.url() + "/privacyweb/index.html?token=&appId=app&locale=en");
    EXPECT_TRUE(server.journal().empty());
}

}  // namespace
