// The Game Center glue's tests' fixture: the game with the Game Center names
// recorded, GameKit's stand-in with two categories, two achievements and two
// scores, a key window to present from, and a glue made on request.
#pragma once

#include "GameKitStandIns.h"
#include "GameLuaFixture.h"

#include <cmath>
#include <limits>

#include <GameLua/services/GameCenterSessionDelegate.h>
#include <GameLua/services/GameKitGameCenter.h>
#include <alerts/HeadlessAlertQueue.h>
#include <device/DeviceProfile.h>
#include <gamekit/GameCenterData.h>
#include <gamekit/LocalPlayer.h>
#include <ui/Window.h>

namespace gameluatest {

using platform::GameKitError;

// Must be joined behind RECORDING_LOGIC in one script, because it uses that text's locals G and
// record, which a separately loaded chunk could not see.
inline const char GLUE_LOGIC[] =
    "for _, name in G.ipairs({'enableGameCenter', 'disableGameCenter', 'hideLoadingInitGameCenter',\n"
    "    'hideLoadingLeaderboards', 'hideLoadingAchievements', 'setIndicatorPositions',\n"
    "    'achievementRegisteredCallback'}) do\n"
    "  this[name] = function(...) record(name, ...) end\n"
    "end\n";

inline const float GLUE_PI = 3.14159265358979f;

struct GameKitGlue : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        // Kept so that TearDown() can undo a version set by system(); the current device is
        // process-wide.
        device = platform::currentDevice();
        resetGameKitStandIns();
        window = makeKeyWindow();

        platform::GameCenterDataState data;
        data.categories = {{"lb.b", "Bravo"}, {"lb.a", "Alpha"}};
        data.descriptions = {{"ach.1", "First", "Done first", false}, {"ach.2", "Second", "Done second", false}};
        // Only lb.a gets scores: G:2 leads with 70, and G:1, the player of signIn(), is second
        // with 50.
        data.scores["lb.a"] = {{"G:2", "lb.a", 70, 0}, {"G:1", "lb.a", 50, 0}};
        ASSERT_TRUE(platform::GameCenterData::shared().setState(data));

        makeGame();
        packScript("scripts/gamelogic.lua", std::string(RECORDING_LOGIC) + GLUE_LOGIC);
        game->loadGameLogic("scripts/gamelogic.lua");
        ASSERT_TRUE(game->gameLogicLoaded);
        drain();  // the game's own start-up reports
        takeCalls();
    }
    void TearDown() override {
        // The glue goes first, while the game and the context it was given still exist; the game
        // is released only in GameLuaTest::TearDown().
        glue.reset();
        releaseGameKitStandIns(window);
        platform::setCurrentDevice(device);
        GameLuaTest::TearDown();
    }
    // The identity G:1 is set either way; only the authenticated flag differs. A failed assertion
    // in here leaves this helper, not the test that called it.
    void signIn(bool authenticated) {
        platform::LocalPlayerState p;
        p.authenticated = authenticated;
        p.player = {"G:1", "one", "One"};
        ASSERT_TRUE(platform::LocalPlayer::localPlayer().setState(p));
    }
    void system(const char* version) {
        platform::DeviceProfile d = platform::currentDevice();
        d.systemVersion = version;
        platform::setCurrentDevice(d);
    }
    void makeGlue() { glue = std::make_unique<services::GameKitGameCenter>(game.ptr(), &context); }
    // Signed in, authenticated and every load of the chain answered.
    void enable() {
        // authenticate() alone sets off the loads. The recorded calls are emptied at the end, so a
        // test sees only what it causes itself.
        signIn(true);
        makeGlue();
        glue->authenticate();
        drain();
        takeCalls();
    }
    static void drain() {
        // An answer can start the next load, whose own answer then needs a later pass, so the two
        // passes of the base class's pump() may not be enough.
        for (int i = 0; i < 8; ++i) lang::event::EventProcessor::getDefault().process(0);
    }
    lua::LuaTable gameCenter() { return game->get<lua::LuaTable>("gameCenter"); }
    lua::LuaTable leaderboard(const char* id) {
        return gameCenter().get<lua::LuaTable>("leaderboards").get<lua::LuaTable>(id);
    }
    lua::LuaTable achievement(const char* id) {
        return gameCenter().get<lua::LuaTable>("achievements").get<lua::LuaTable>(id);
    }
    std::optional<int64_t> storedScore(const char* category) {
        platform::GameCenterDataState state = platform::GameCenterData::shared().state();
        // The state is a local copy, so operator[] adding an empty list for an unknown category
        // leaves the shared data alone. The result is then nullopt, as it is when G:1 has no score
        // there.
        for (const platform::GameKitScore& s : state.scores[category])
            if (s.playerID == "G:1") return s.value;
        return std::nullopt;
    }
    services::GameCenterSessionDelegate& delegate() { return services::GameCenterSessionDelegate::shared(); }
    platform::ViewController* root() { return window->rootViewController().get(); }

    platform::DeviceProfile device;
    lang::Ptr<platform::Window> window;
    std::unique_ptr<services::GameKitGameCenter> glue;
};

}  // namespace gameluatest
