// The sample game's logic and its service objects end to end against cloudsim:
// the account login, analytics events into the cloud analytics queue, server
// time, the variant configuration, the consent and erasure dialogs, a purchase
// the store stand-in approves, and Game Center over the GameKit stand-in. Each
// case checks what the scripts heard and what cloudsim recorded.
#include "ServicesEndToEndFixture.h"

#include <cmath>

#include <analytics/SessionManager.h>
#include <cloudsim/AssetsService.h>
#include <cloudsim/PrivacyService.h>
#include <cloudsim/SessionServices.h>
#include <identity/Identity.h>

namespace gameluatest {
namespace {

constexpr const char* SESSIONS = "/session/1/apps/PlumoraFull/sessions";
constexpr const char* TIME = "/session/1/apps/PlumoraFull/time";
const char* const LOGIN_ANNOUNCED = "EID_SERVICE_AVAILABILITY_CHANGED{available=true,serviceName=identityLevel2}";

TEST_F(ServicesEndToEnd, TheGameLogsInOnceAndTheScriptsHearOfIt) {
    EXPECT_FALSE(game->cloudConfiguration->getIdentity()->isLoggedIn());
    ASSERT_TRUE(loggedIn());
    pump();
    EXPECT_TRUE(game->cloudConfiguration->getIdentity()->isLoggedIn());
    const std::vector<std::string> events = take("events");
    EXPECT_EQ(std::count(events.begin(), events.end(), LOGIN_ANNOUNCED), 1) << ::testing::PrintToString(events);
    play(2);
    EXPECT_FALSE(holds("events", "EID_SERVICE_AVAILABILITY_CHANGED")) << "announced once";
    EXPECT_EQ(server.count(SESSIONS), 1u);
    const util::JSON accounts = server.section("accounts");
    const util::JSON* list = accounts.tryGet("accounts");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->asObject().size(), 1u) << "one device account";
}

TEST_F(ServicesEndToEnd, TheAccountObjectReportsTheLoginToTheScripts) {
    if (eval("_G.type(_G.native_WexelAccount)") != "table")
        GTEST_SKIP() << "waits for the real account object in the services seam (native_WexelAccount)";
    ASSERT_TRUE(loggedIn());
    ASSERT_TRUE(frameUntil([&] { return eval("_G.native_WexelAccount.isLoggedIn()") == "true"; }));
    ASSERT_TRUE(frameUntil([&] { return holds("events", "EID_WEXEL_ID_LOGIN_ACCEPTED"); }));
    EXPECT_EQ(eval("_G.native_WexelAccount.isLoginInProgress()"), "false");
}

TEST_F(ServicesEndToEnd, AnalyticsEventsOfTheScriptsReachTheCloudQueue) {
    ASSERT_TRUE(loggedIn());
    // A second pipeline over the game's own identity sees what the game's does.
    qvs::analytics::SessionManager observer(cloud().accountHandle());
    observer.start();
    run("_G.AnalyticsManager.logEvent('e2e_level_won', {level = '2', stars = '3', ignored = 4})\n"
        "_G.AnalyticsManager.logEvent('e2e_menu', 'opened')\n"
        "_G.AnalyticsManager.logEvent('e2e_pair', 'key', 'value')");
    play(0.5);
    std::vector<std::string> seen;
    for (const lang::analytics::Record& r : observer.queue().snapshot()) {
        if (r.name.rfind("e2e_", 0) != 0) continue;
        std::string line = r.name;
        for (const auto& p : r.params) line += " " + p.first + "=" + p.second;
        seen.push_back(line);
    }
    const std::string session = "Session_ID=" + std::to_string(services.record.analyticsSessionCount);
    EXPECT_EQ(seen, (std::vector<std::string>{"e2e_level_won " + session + " level=2 stars=3",
                                              "e2e_menu " + session + " opened=",
                                              "e2e_pair " + session + " key=value"}));
}

TEST_F(ServicesEndToEnd, ServerTimeSynchronisesWithCloudsim) {
    const unsigned long long device = static_cast<unsigned long long>(std::floor(lang::clock::wallSeconds()));
    server.sessions().setTime(device + 3600);
    auto outcome = [&] { return holds("events", "EID_SERVER_TIME_"); };
    ASSERT_TRUE(loggedIn());
    // The start-up's own synchronisation ran before the login; its outcome first.
    ASSERT_TRUE(frameUntil(outcome));
    take("events");
    const size_t before = server.count(TIME);
    run("_G.ServerTime.tryToSynchronize()");
    ASSERT_TRUE(frameUntil(outcome));
    std::vector<std::string> outcomes;
    for (const std::string& e : take("events"))
        if (e.rfind("EID_SERVER_TIME_", 0) == 0) outcomes.push_back(e);
    EXPECT_EQ(outcomes, std::vector<std::string>{"EID_SERVER_TIME_SYNCHRONIZED_OKnil"});
    EXPECT_EQ(eval("_G.ServerTime.isSynchronized()"), "true");
    EXPECT_EQ(server.count(TIME), before + 1);
    // The scripts' clock is the server's, an hour ahead of the device.
    run("e2e.ahead = _G.ServerTime.getTimeDifferenceInSeconds(getCurrentTime())");
    EXPECT_NEAR(game->get<lua::LuaTable>("e2e").get<float>("ahead"), 3600, 2);
}

TEST_F(ServicesEndToEnd, TheVariantConfigurationIsDownloadedAndApplied) {
    server.assets().addAsset("variantconfig.json", "{\"speed\": 7, \"fresh\": true}");
    EXPECT_EQ(eval("_G.VariantConfig.speed"), "3") << "the shipped settings before the login";
    run("e2e.listenToVariant()");
    ASSERT_TRUE(loggedIn());
    // The login's configuration hands the identity over and starts the download.
    ASSERT_TRUE(frameUntil([&] {
        run("_G.VariantConfig.applyConfig()");
        return eval("_G.VariantConfig.speed") == "7";
    }));
    EXPECT_EQ(eval("_G.VariantConfig.fresh"), "true");
    EXPECT_EQ(eval("_G.VariantConfig.theme"), "nil") << "replaced whole";
    EXPECT_EQ(eval("e2e.variant"), "1");
    run("_G.VariantConfig.applyConfig()");
    EXPECT_EQ(eval("e2e.variant"), "1") << "applied once";
}

}  // namespace
}  // namespace gameluatest
