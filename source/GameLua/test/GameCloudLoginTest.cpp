// The game's cloud start-up with cloud settings given: its frames poll the account
// login, which runs against the local cloud while frames go on, and the game
// learns of the identity service once the outcome reached the main thread.
#include "GameLuaFixture.h"

#include <chrono>
#include <thread>

#include <cloudsim/IdentityService.h>
#include <cloudsim/Server.h>

namespace gameluatest {
namespace {

struct GameCloudLogin : GameLuaTest {
    static cloudsim::Server::Options simOptions() {
        cloudsim::Server::Options o;
        o.secret = gamelua::detail::cloudClientSecret();  // the game's own setting
        o.stallLimitSeconds = 10;
        return o;
    }
    // Frames until the game announced a service, at most 20 s of them.
    std::vector<std::string> playUntilAnnounced() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::vector<std::string> events;
        while (events.empty() && std::chrono::steady_clock::now() < end) {
            game->update(0.01f);
            pump();
            for (const std::string& c : takeCalls())
                if (c.rfind("sendEvent(EID_SERVICE_AVAILABILITY", 0) == 0) events.push_back(c);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return events;
    }

    cloudsim::Server server{simOptions()};
    iotest::LogCapture log;
};

constexpr const char* SESSIONS = "/session/1/apps/PlumoraFull/sessions";

TEST_F(GameCloudLogin, TheGameStartsWithTheAccountLoggedIn) {
    services.script.cloud = services::CloudSettings{server.url(), false};
    makeGame();
    loadRecordingLogic();
    EXPECT_FALSE(game->cloudConfiguration->getIdentity()->isLoggedIn());
    const std::vector<std::string> events = playUntilAnnounced();
    EXPECT_EQ(events, std::vector<std::string>{
                          "sendEvent(EID_SERVICE_AVAILABILITY_CHANGED,{available=true,serviceName=identityLevel2})"});
    EXPECT_TRUE(game->cloudConfiguration->getIdentity()->isLoggedIn());
    EXPECT_TRUE(log.has(lang::log::INFO, "cloud: account logged in, segment \"3, 7\", account state 0, public account id \"pub-"));
    EXPECT_EQ(server.count(SESSIONS), 1u);
    EXPECT_EQ(services.record.cloudPolls, 0) << "the scripted stand-in is not used";
    EXPECT_EQ(services.record.accountInitializations, 1);
}

TEST_F(GameCloudLogin, OfflineTheGamePlaysOnWithoutTheService) {
    services.script.cloud = services::CloudSettings{server.url(), true};
    makeGame();
    loadRecordingLogic();
    for (int i = 0; i < 20; ++i) {
        game->update(0.01f);
        pump();
    }
    EXPECT_TRUE(log.has(lang::log::INFO, "cloud: offline (offline setting)"));
    EXPECT_EQ(server.count(SESSIONS), 0u);
    EXPECT_FALSE(game->cloudConfigurationApplied);
    int updates = 0;
    for (const std::string& c : takeCalls()) updates += c.rfind("update(", 0) == 0;
    EXPECT_EQ(updates, 20) << "every frame ran the script's update";
}

}  // namespace
}  // namespace gameluatest
