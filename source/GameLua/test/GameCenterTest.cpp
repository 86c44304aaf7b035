// The Game Center bridge over the scripted bridge: the "gameCenter" table, the
// request chain and the scripts' named functions.
#include "GameLuaFixture.h"

#include <GameLua/services/ScriptedGameCenter.h>

namespace gameluatest {
namespace {

// SetUp appends this to RECORDING_LOGIC. The loop variable is new on each pass, so each closure
// keeps its own name and hands it to record with the arguments; a call then shows up in takeCalls
// as text such as "enableGameCenter()".
const char GAME_CENTER_LOGIC[] =
    "for _, name in G.ipairs({'enableGameCenter', 'disableGameCenter', 'hideLoadingInitGameCenter',\n"
    "    'hideLoadingLeaderboards', 'hideLoadingAchievements', 'setIndicatorPositions',\n"
    "    'achievementRegisteredCallback'}) do\n"
    "  this[name] = function(...) record(name, ...) end\n"
    "end\n";

// Each test gets a game with the recording scripts loaded and a bridge whose replies it gives by
// hand with the answer methods. A request therefore stays open until the test answers it, which
// lets the states in between be checked.
struct GameCenterBridge : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        makeGame();
        packScript("scripts/gamelogic.lua", std::string(RECORDING_LOGIC) + GAME_CENTER_LOGIC);
        game->loadGameLogic("scripts/gamelogic.lua");
        // A fatal failure here leaves SetUp before the bridge is made, and googletest then skips
        // the test body, so no test runs on a null bridge.
        ASSERT_TRUE(game->gameLogicLoaded);
        // Drops what loading the script recorded, so a test's first takeCalls holds only what the
        // test caused.
        takeCalls();
        bridge = std::make_unique<services::ScriptedGameCenter>(game.ptr());
    }
    // Enabled with the categories and descriptions answered.
    void enable() {
        // The scripted state must be set before authenticate, which acts on it. Only the sign-in
        // is answered here: the category and description requests it starts stay open until
        // answerCategories and answerDescriptions.
        bridge->authentication = services::ScriptedGameCenter::AUTHENTICATED;
        bridge->authenticate();
    }
    // Looked up anew on each call, so after a second enable the helpers read the rebuilt table and
    // not the earlier one.
    lua::LuaTable gameCenter() { return game->get<lua::LuaTable>("gameCenter"); }
    lua::LuaTable leaderboard(const char* id) {
        return gameCenter().get<lua::LuaTable>("leaderboards").get<lua::LuaTable>(id);
    }
    lua::LuaTable achievement(const char* id) {
        return gameCenter().get<lua::LuaTable>("achievements").get<lua::LuaTable>(id);
    }
    static GameCenter::AchievementInfo description(const char* id, const char* title) {
        GameCenter::AchievementInfo a;
        a.identifier = id;
        a.title = title;
        a.achievedDescription = std::string(title) + " done";
        return a;
    }
    // The values go in by position: score(1, 100, "p1") gives player p1, alias "alias-p1", rank 1,
    // value 100 and the text "100". The category is "lb.a" even when a test answers for another
    // leaderboard.
    static GameCenter::Score score(int rank, int value, const char* player) {
        return GameCenter::Score{player, std::string("alias-") + player, rank, value, std::to_string(value), "lb.a"};
    }

    std::unique_ptr<services::ScriptedGameCenter> bridge;
};

TEST_F(GameCenterBridge, EnablingBuildsTheTableAndStartsTheChain) {
    enable();
    EXPECT_TRUE(game->get<bool>("gameCenterEnabled"));
    EXPECT_EQ(gameCenter().get<std::string>("localPlayerID"), "G:1");
    EXPECT_EQ(gameCenter().get<std::string>("localPlayerAlias"), "Player");
    EXPECT_TRUE(gameCenter().get<lua::LuaTable>("leaderboards").get<bool>("loading"));
    EXPECT_TRUE(gameCenter().get<lua::LuaTable>("achievements").get<bool>("loading"));
    // Both requests go out on enabling, neither waiting for the other's answer.
    EXPECT_EQ(bridge->categoryRequests, 1);
    EXPECT_EQ(bridge->descriptionRequests, 1);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"enableGameCenter()", "hideLoadingInitGameCenter()"}));

    // Answered with lb.b first, so the order of the range requests below can't come from the order
    // of the reply.
    bridge->answerCategories({{"lb.b", "B"}, {"lb.a", "A"}});
    EXPECT_FALSE(gameCenter().get<lua::LuaTable>("leaderboards").get<bool>("loading"));
    EXPECT_EQ(leaderboard("lb.a").get<std::string>("title"), "A");
    EXPECT_FALSE(leaderboard("lb.a").get<bool>("posted"));
    // The list's loading flag falls with the categories, but each entry has its own flag, which
    // stays up until scores for that entry arrive.
    EXPECT_TRUE(leaderboard("lb.b").get<bool>("loading"));
    ASSERT_EQ(bridge->ranges.size(), 2u);
    EXPECT_EQ(bridge->ranges[0].category, "lb.a") << "ascending order of identifier";
    EXPECT_EQ(bridge->ranges[1].category, "lb.b");
    EXPECT_EQ(bridge->ranges[0].location, 1);
    EXPECT_EQ(bridge->ranges[0].length, 1);
}

TEST_F(GameCenterBridge, ScoresFillTheEntryAndTheLaterOfOneRankWins) {
    enable();
    bridge->answerCategories({{"lb.a", "A"}});
    takeCalls();
    // Scores are stored in the entry under their rank. Rank 1 comes twice, so p3 with 120
    // overwrites p1 with 100, while p2 stays at 2.
    bridge->answerScores({score(1, 100, "p1"), score(2, 90, "p2"), score(1, 120, "p3")}, "lb.a", 50, 7, 33);
    lua::LuaTable entry = leaderboard("lb.a");
    EXPECT_EQ(entry.get<float>("range"), 50);
    EXPECT_EQ(entry.get<float>("localRank"), 7);
    EXPECT_EQ(entry.get<float>("localScore"), 33);
    EXPECT_FALSE(entry.get<bool>("loading"));
    EXPECT_EQ(entry.get<lua::LuaTable>(1).get<std::string>("playerID"), "p3");
    EXPECT_EQ(entry.get<lua::LuaTable>(1).get<float>("score"), 120);
    EXPECT_EQ(entry.get<lua::LuaTable>(2).get<std::string>("alias"), "alias-p2");
    EXPECT_TRUE(takeCalls().empty()) << "no safeToRefresh: no setIndicatorPositions";

    // The string and the number count as true in a Lua condition, yet neither triggers the
    // refresh: safeToRefresh must be the boolean true.
    for (const char* value : {"'yes'", "1", "false"}) {
        run(std::string("gameCenter.safeToRefresh = ") + value);
        bridge->answerScores({}, "lb.a", 50, 7, 33);
        EXPECT_TRUE(takeCalls().empty()) << value;
    }
    run("gameCenter.safeToRefresh = true");
    // An empty list still counts as an answer and calls setIndicatorPositions, but it removes no
    // ranks stored earlier.
    bridge->answerScores({}, "lb.a", 50, 7, 33);
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"setIndicatorPositions()"});
    EXPECT_EQ(leaderboard("lb.a").get<lua::LuaTable>(2).get<std::string>("playerID"), "p2") << "earlier ranks stay";

    bridge->answerScores({score(1, 1, "x")}, "lb.unknown", 1, 1, 1);
    EXPECT_TRUE(takeCalls().empty()) << "a list for no entry changes nothing";
    EXPECT_FALSE(gameCenter().get<lua::LuaTable>("leaderboards").isTable("lb.unknown"));
}

TEST_F(GameCenterBridge, RangeRequestsTruncateAndNeedAnEntry) {
    EXPECT_EQ(errorOf("getLeaderboardScoresForRange('lb.a', 1, 1)"),
              "Tried to get a Lua table from index 'gameCenter', but type was nil");
    enable();
    bridge->answerCategories({{"lb.a", "A"}});
    // Forgets the request made automatically for the new entry, so the count below covers only the
    // script's own calls.
    bridge->ranges.clear();
    // Fractions are cut off, not rounded: 1.9 becomes 1 and 10.7 becomes 10, where rounding would
    // give 2 and 11.
    run("getLeaderboardScoresForRange('lb.a', 1.9, 10.7)");
    ASSERT_EQ(bridge->ranges.size(), 1u);
    EXPECT_EQ(bridge->ranges[0].location, 1);
    EXPECT_EQ(bridge->ranges[0].length, 10);
    run("getLeaderboardScoresForRange('lb.none', 1, 5)");
    EXPECT_EQ(bridge->ranges.size(), 1u);
    EXPECT_FALSE(gameCenter().get<lua::LuaTable>("leaderboards").isTable("lb.none"));
}

TEST_F(GameCenterBridge, DescriptionsTakeTheScriptsIconsThenLoadTheAchievements) {
    // Icons are matched by the id inside each value, not by its key. The entry ach.10 is there to
    // show that the whole id must match: a prefix match could give ach.1 the icon 'x'.
    run("achievements = {first = {id = 'ach.1', icon = 'icon1.png'}, other = {id = 'ach.10', icon = 'x'},\n"
        "  [1] = {id = 'ach.2', icon = 'by-number'}, third = {id = 'ach.3', icon = 7}}");
    enable();
    bridge->answerDescriptions({description("ach.1", "One"), description("ach.2", "Two"), description("ach.3", "3")});
    EXPECT_EQ(achievement("ach.1").get<std::string>("icon"), "icon1.png");
    EXPECT_EQ(achievement("ach.1").get<std::string>("achievedText"), "One done");
    EXPECT_FALSE(achievement("ach.1").get<bool>("completed"));
    EXPECT_TRUE(achievement("ach.2").isNil("icon")) << "number keys are not looked at";
    EXPECT_TRUE(achievement("ach.3").isNil("icon")) << "a non-string icon is not taken";
    EXPECT_EQ(bridge->achievementRequests, 1);

    GameCenter::AchievementInfo done;
    done.identifier = "ach.1";
    done.completed = true;
    done.hidden = true;
    done.percentComplete = 100;
    // An achievement that had no description gets no entry of its own when the progress list names
    // it.
    GameCenter::AchievementInfo stray;
    stray.identifier = "ach.none";
    bridge->answerAchievements({done, stray});
    EXPECT_TRUE(achievement("ach.1").get<bool>("completed"));
    EXPECT_TRUE(achievement("ach.1").get<bool>("hidden"));
    EXPECT_EQ(achievement("ach.1").get<float>("percentComplete"), 100);
    EXPECT_FALSE(gameCenter().get<lua::LuaTable>("achievements").isTable("ach.none"));
    EXPECT_FALSE(gameCenter().get<lua::LuaTable>("achievements").get<bool>("loading"));
}

TEST_F(GameCenterBridge, AnEmptyDescriptionListStillLoadsAndNeitherClearsLoading) {
    enable();
    // The empty list still moves the chain on to the achievements request, and loading stays true
    // until that step ends.
    bridge->answerDescriptions({});
    EXPECT_EQ(bridge->achievementRequests, 1);
    EXPECT_TRUE(gameCenter().get<lua::LuaTable>("achievements").get<bool>("loading"));
    bridge->answerNeither();
    EXPECT_FALSE(gameCenter().get<lua::LuaTable>("achievements").get<bool>("loading"));
}

TEST_F(GameCenterBridge, PostingAndUnlockingNeedGameCenterEnabled) {
    bridge->authentication = services::ScriptedGameCenter::AUTHENTICATED;
    // Calls the game directly instead of going through authenticate, so the achievement table
    // exists while the test sets gameCenterEnabled itself.
    game->onGameCenterEnabled(bridge.get(), "G:1", "P");
    bridge->answerDescriptions({description("ach.1", "One")});
    // The last value is the string 'true', which doesn't count as enabled; only the boolean does.
    for (const char* value : {"nil", "false", "'true'"}) {
        run(std::string("gameCenterEnabled = ") + value);
        run("postHighscore('lb.a', 10) unlockAchievement('ach.1', '')");
        EXPECT_TRUE(bridge->postedScores.empty()) << value;
        EXPECT_TRUE(bridge->unlocks.empty()) << value;
    }
    run("gameCenterEnabled = true");
    // The score keeps its fraction, unlike the range arguments, which are truncated.
    run("postHighscore('lb.a', 10.5)");
    ASSERT_EQ(bridge->postedScores.size(), 1u);
    EXPECT_EQ(bridge->postedScores[0], (std::pair<std::string, float>("lb.a", 10.5f)));
}

TEST_F(GameCenterBridge, UnlockingOnlyAnOpenAchievementAtFullPercent) {
    enable();
    bridge->answerDescriptions({description("ach.1", "One"), description("ach.2", "Two")});
    // The second argument must be a string although its content has no effect on the unlock.
    // Comparing rfind from position 0 with 0 checks only how the message starts.
    EXPECT_EQ(errorOf("unlockAchievement('ach.1')").rfind("Excepted type STRING at stack position 2", 0), 0u);
    // A completed value that isn't a boolean also blocks the unlock, even one that reads 'no'.
    run("gameCenter.achievements['ach.2'].completed = 'no'");
    run("unlockAchievement('ach.2', '') unlockAchievement('ach.none', '')");
    EXPECT_TRUE(bridge->unlocks.empty());
    run("unlockAchievement('ach.1', 'ignored')");
    ASSERT_EQ(bridge->unlocks.size(), 1u);
    EXPECT_EQ(bridge->unlocks[0], (std::pair<std::string, float>("ach.1", 100.0f)));
    takeCalls();
    // The confirmation marks the entry as completed, and that is what stops the second unlock
    // below. The callback runs even for an id without an entry.
    bridge->answerAchievementUnlocked("ach.1");
    EXPECT_TRUE(achievement("ach.1").get<bool>("completed"));
    run("unlockAchievement('ach.1', '')");
    EXPECT_EQ(bridge->unlocks.size(), 1u) << "completed now";
    bridge->answerAchievementUnlocked("ach.none");
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"achievementRegisteredCallback(ach.1)",
                                                     "achievementRegisteredCallback(ach.none)"}));
}

TEST_F(GameCenterBridge, APostedScoreRefreshesOnlyTheScriptsLeaderboards) {
    // Only values under string keys count as the script's leaderboards: lb.a under main is
    // requested again after a post, while lb.b under 2 is just marked as posted.
    run("leaderboards = {main = 'lb.a', [2] = 'lb.b'}");
    enable();
    bridge->answerCategories({{"lb.a", "A"}, {"lb.b", "B"}});
    bridge->ranges.clear();
    bridge->answerScorePosted("lb.b");
    EXPECT_TRUE(leaderboard("lb.b").get<bool>("posted"));
    EXPECT_TRUE(bridge->ranges.empty()) << "a number key is not a listed leaderboard";
    bridge->answerScorePosted("lb.a");
    ASSERT_EQ(bridge->ranges.size(), 1u);
    EXPECT_EQ(bridge->ranges[0].category, "lb.a");
    bridge->answerScorePosted("lb.none");
    EXPECT_EQ(bridge->ranges.size(), 1u);
}

TEST_F(GameCenterBridge, ClosedViewsHideTheirLoadingOnlyForTheExactWords) {
    // Of the five words only the first two match; the plural, the capital letter and the empty
    // string cause no call.
    for (const char* type : {"leaderboard", "achievement", "leaderboards", "Achievement", ""})
        bridge->closeView(type);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"hideLoadingLeaderboards()", "hideLoadingAchievements()"}));
}

TEST_F(GameCenterBridge, ASecondEnableRebuildsEverything) {
    enable();
    bridge->answerCategories({{"lb.a", "A"}});
    bridge->answerDescriptions({description("ach.1", "One")});
    bridge->playerID = "G:2";
    enable();
    EXPECT_EQ(gameCenter().get<std::string>("localPlayerID"), "G:2");
    EXPECT_FALSE(gameCenter().get<lua::LuaTable>("leaderboards").isTable("lb.a"));
    EXPECT_FALSE(gameCenter().get<lua::LuaTable>("achievements").isTable("ach.1"));
    EXPECT_EQ(bridge->categoryRequests, 2);
}

TEST_F(GameCenterBridge, DisablingClearsTheGlobalIdButKeepsTheTable) {
    enable();
    takeCalls();
    bridge->authentication = services::ScriptedGameCenter::NOT_AUTHENTICATED;
    bridge->authenticate();
    EXPECT_FALSE(game->get<bool>("gameCenterEnabled"));
    // The global is now the number 0, while the table still holds the string "G:1" from the
    // earlier sign-in.
    EXPECT_EQ(game->get<float>("localPlayerID"), 0);
    EXPECT_EQ(gameCenter().get<std::string>("localPlayerID"), "G:1");
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"disableGameCenter()", "hideLoadingInitGameCenter()"}));

    // The unsupported state calls disableGameCenter alone, without the hideLoadingInitGameCenter
    // that follows a failed sign-in.
    bridge->authentication = services::ScriptedGameCenter::UNSUPPORTED;
    bridge->authenticate();
    EXPECT_FALSE(game->get<bool>("gameCenterSupported"));
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"disableGameCenter()"});
}

TEST_F(GameCenterBridge, BeforeAPlayerTheApplicationsBridgeAuthenticates) {
    // Without a bridge all four functions return quietly instead of raising a Lua error.
    run("initGameCenter() showLeaderboards() showAchievements() getLeaderboardScoresForPlayers()");
    EXPECT_EQ(bridge->authentications, 0) << "no bridge known yet";
    std::unique_ptr<GameCenter> appBridge = services.makeGameCenter(game.ptr(), &context);
    EXPECT_EQ(game->applicationGameCenter, appBridge.get());
    // No player is known yet, so the request goes to the application's bridge; after enable it
    // goes to the player's.
    run("initGameCenter()");
    EXPECT_EQ(services.record.gameCenterAuthentications, 1);
    enable();
    run("initGameCenter() showLeaderboards() showAchievements()");
    // One authentication comes from enable and one from the script's initGameCenter.
    EXPECT_EQ(bridge->authentications, 2);
    EXPECT_EQ(bridge->leaderboardViews, 1);
    EXPECT_EQ(bridge->achievementViews, 1);
    // appBridge is destroyed when the test body ends, before the fixture's game, so the game's raw
    // pointer to it is cleared first.
    game->applicationGameCenter = nullptr;
}

}  // namespace
}  // namespace gameluatest
