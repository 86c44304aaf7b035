// The Game Center glue over the GameKit stand-in, with the game's own bridge
// receiving every report: authentication either way, the load chain, and the
// score and achievement reports.
#include "GameKitGlueFixture.h"

namespace gameluatest {
namespace {

// Follows one sign-in from authenticate() into the game's tables. The script hears only of the
// enabled report and the end of loading; the answers of the loads show in the gameCenter table
// alone, as titles, scores and achievements.
TEST_F(GameKitGlue, ASignedInPlayerIsEnabledAndEveryLoadReachesTheGame) {
    platform::GameCenterDataState data = platform::GameCenterData::shared().state();
    data.achievements["G:1"] = {{"ach.2", 100, true, false}};
    ASSERT_TRUE(platform::GameCenterData::shared().setState(data));
    signIn(true);
    makeGlue();
    EXPECT_TRUE(glue->isAvailable());
    glue->authenticate();
    EXPECT_TRUE(takeCalls().empty()) << "GameKit answers at a later pump";
    drain();
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"enableGameCenter()", "hideLoadingInitGameCenter()"}));
    EXPECT_EQ(gameCenter().get<std::string>("localPlayerID"), "G:1");
    EXPECT_EQ(gameCenter().get<std::string>("localPlayerAlias"), "one");
    EXPECT_EQ(leaderboard("lb.a").get<std::string>("title"), "Alpha");
    EXPECT_EQ(leaderboard("lb.b").get<std::string>("title"), "Bravo");
    // lb.a's scores were loaded; lb.b holds none, so nothing answered it.
    EXPECT_FALSE(leaderboard("lb.a").get<bool>("loading"));
    // The fixture gives lb.a two scores, 70 for G:2 and 50 for G:1. The local player G:1 therefore
    // has rank 2 with 50, and entry 1 is G:2 with 70.
    EXPECT_EQ(leaderboard("lb.a").get<int>("range"), 2);
    EXPECT_EQ(leaderboard("lb.a").get<int>("localRank"), 2);
    EXPECT_EQ(leaderboard("lb.a").get<int>("localScore"), 50);
    EXPECT_EQ(leaderboard("lb.a").get<lua::LuaTable>(1).get<std::string>("playerID"), "G:2");
    EXPECT_EQ(leaderboard("lb.a").get<lua::LuaTable>(1).get<int>("score"), 70);
    EXPECT_TRUE(leaderboard("lb.b").get<bool>("loading"));
    EXPECT_FALSE(leaderboard("lb.b").isNumber("range"));
    // Descriptions, then the player's achievements.
    EXPECT_EQ(achievement("ach.1").get<std::string>("achievedText"), "Done first");
    EXPECT_FALSE(achievement("ach.1").get<bool>("completed"));
    EXPECT_TRUE(achievement("ach.2").get<bool>("completed"));
    EXPECT_FALSE(gameCenter().get<lua::LuaTable>("achievements").get<bool>("loading"));
}

// An empty answer and a failed one are told apart: the first clears the loading flag of the
// achievements, the second leaves the tables as they were.
TEST_F(GameKitGlue, WithoutAchievementsTheLoadingFlagIsClearedAndErrorsCallNothing) {
    enable();
    EXPECT_FALSE(gameCenter().get<lua::LuaTable>("achievements").get<bool>("loading")) << "no list, no error";

    platform::GameCenterData& data = platform::GameCenterData::shared();
    const GameKitError offline(3, "offline", "NSURLErrorDomain");
    data.failNext(platform::GameCenterData::LOAD_ACHIEVEMENTS, offline);
    data.failNext(platform::GameCenterData::LOAD_CATEGORIES, offline);
    data.failNext(platform::GameCenterData::LOAD_SCORES, offline);
    // The flag is raised and the range set to 99 by hand, since enable() left them at false and 2.
    // Finding both unchanged after the drain shows that the failed answers wrote nothing there.
    game->setAchievementsLoading(true);
    leaderboard("lb.a").set("range", 99);
    iotest::LogCapture log;
    glue->loadAchievements();
    glue->loadLeaderboardCategories();
    glue->getLeaderboardScoresForRange("lb.a", 1, 1);
    drain();
    EXPECT_TRUE(gameCenter().get<lua::LuaTable>("achievements").get<bool>("loading"));
    EXPECT_EQ(leaderboard("lb.a").get<int>("range"), 99);
    EXPECT_TRUE(log.has(lang::log::ERROR, "Error in loading leaderboardCategories."));
}

TEST_F(GameKitGlue, ALoginViewIsPresentedFromTheRootAndItsOutcomeReported) {
    const struct {
        bool accept;
        std::vector<std::string> calls;
    } cases[] = {
        {true, {"enableGameCenter()", "hideLoadingInitGameCenter()"}},
        {false, {"disableGameCenter()", "hideLoadingInitGameCenter()"}},
    };
    for (const auto& c : cases) {
        // The accepted case leaves the shared player authenticated, so each pass signs out again
        // before it makes its glue.
        signIn(false);
        makeGlue();
        glue->authenticate();
        drain();
        EXPECT_TRUE(takeCalls().empty()) << "the player is still looking at the login view";
        platform::ViewController* login = root()->presentedViewController();
        ASSERT_NE(login, nullptr);
        ASSERT_EQ(login->kind(), platform::GameKitLoginViewController::KIND);
        auto* view = static_cast<platform::GameKitLoginViewController*>(login);
        if (c.accept)
            view->accept();
        else
            view->refuse();
        EXPECT_EQ(root()->presentedViewController(), nullptr);
        drain();
        const std::vector<std::string> calls = takeCalls();
        // Only the first two calls are compared, so more may follow them; the size check keeps
        // begin() + 2 inside the list.
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 2), c.calls) << c.accept;
        EXPECT_EQ(platform::LocalPlayer::localPlayer().isAuthenticated(), c.accept);
        // Assigning a new glue in the next pass would build it before the old one is destroyed;
        // the reset makes the old one go first.
        glue.reset();
    }
}

// The script is not left waiting after an error: it gets the same two calls as after a refused
// login, and the error's text goes to the log.
TEST_F(GameKitGlue, AnAuthenticationErrorIsLogged) {
    signIn(false);
    makeGlue();
    platform::LocalPlayer::localPlayer().failNextAuthentication(GameKitError(3, "No network"));
    iotest::LogCapture log;
    glue->authenticate();
    drain();
    EXPECT_TRUE(log.has(lang::log::ERROR, "authenticateLocalPlayer ERROR No network"));
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"disableGameCenter()", "hideLoadingInitGameCenter()"}));
}

TEST_F(GameKitGlue, OlderSystemsUseTheCompletionHandlerAndShowItsError) {
    // The version decides how much is offered: 4.0 makes the glue unavailable and registers no
    // observer, while 5.1 is available but presents no login view.
    system("4.0");
    makeGlue();
    EXPECT_FALSE(glue->isAvailable());
    EXPECT_FALSE(delegate().isObservingAuthentication()) << "nothing registered";
    glue.reset();

    system("5.1");
    signIn(false);
    makeGlue();
    EXPECT_TRUE(glue->isAvailable());
    iotest::LogCapture log;
    glue->authenticate();
    drain();
    EXPECT_EQ(root()->presentedViewController(), nullptr) << "no login view below 6.0";
    // No failure is armed here. A signed-out player is enough to make the completion handler
    // report an error, which is both logged and shown as one alert.
    EXPECT_TRUE(log.has(lang::log::ERROR, "authenticateWithCompletionHandler failed!"));
    ASSERT_EQ(platform::HeadlessAlertQueue::instance().size(), 1u);
    EXPECT_EQ(platform::HeadlessAlertQueue::instance().at(0).title, "The local player is not authenticated.");
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"disableGameCenter()", "hideLoadingInitGameCenter()"}));

    signIn(true);
    glue->authenticate();
    drain();
    EXPECT_EQ(takeCalls()[0], "enableGameCenter()");
}

// A score arrives as a double and is kept as a signed 64-bit integer. The range has to be checked
// before the conversion, because converting NaN or a value that does not fit is undefined in C++.
TEST_F(GameKitGlue, HighscoresAreTruncatedAndValuesOutsideTheRangeRefused) {
    enable();
    glue->postHighscore("lb.b", 12.9);
    drain();
    EXPECT_EQ(storedScore("lb.b"), 12);
    EXPECT_TRUE(leaderboard("lb.b").get<bool>("posted"));

    // 9223372036854775808.0 is 2 to the 63rd, one more than the largest signed 64-bit integer, and
    // so the smallest double above the range. Its negative is exactly the lowest integer and is
    // accepted below.
    const double refused[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 9223372036854775808.0, 1e19, -1e30};
    for (double value : refused) {
        leaderboard("lb.a").set("posted", false);
        iotest::LogCapture log;
        glue->postHighscore("lb.a", value);
        drain();
        EXPECT_EQ(storedScore("lb.a"), 50) << value;
        EXPECT_FALSE(leaderboard("lb.a").get<bool>("posted")) << value;
        EXPECT_TRUE(log.has(lang::log::ERROR, "postHighscore refused")) << value;
    }
    glue->postHighscore("lb.a", -9223372036854775808.0);  // the lowest value still fits
    drain();
    EXPECT_TRUE(leaderboard("lb.a").get<bool>("posted"));

    // Through the game's native: the float widened, then truncated.
    game->postHighscore("lb.a", 99.75f);
    drain();
    // 99.75 is exact in a float, so widening it changes nothing and the cut gives 99.
    EXPECT_EQ(storedScore("lb.a"), 99);

    iotest::LogCapture log;
    leaderboard("lb.a").set("posted", false);
    // The 500 below is within the range, so it fails in the report itself: posted stays false and
    // the log names the category.
    platform::GameCenterData::shared().failNext(platform::GameCenterData::REPORT_SCORE, GameKitError(3, "offline"));
    glue->postHighscore("lb.a", 500.0);
    drain();
    EXPECT_TRUE(log.has(lang::log::ERROR, "reportScoreWithCompletionHandler failed for lb.a!"));
    EXPECT_FALSE(leaderboard("lb.a").get<bool>("posted"));
}

TEST_F(GameKitGlue, AnUnlockedAchievementIsKeptAndReported) {
    enable();
    game->unlockAchievement("ach.1", "");
    drain();
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"achievementRegisteredCallback(ach.1)"}));
    EXPECT_TRUE(achievement("ach.1").get<bool>("completed"));
    platform::GameCenterDataState state = platform::GameCenterData::shared().state();
    // The fixture seeds no achievements for G:1, so the single entry is the one just reported. The
    // game's call named no percentage, and it is kept at 100.
    const auto kept = state.achievements["G:1"];
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].completed);
    EXPECT_EQ(kept[0].percentComplete, 100);

    glue->unlockAchievement("ach.unknown", 100);
    drain();
    EXPECT_TRUE(takeCalls().empty()) << "a failed report calls nothing";
}

}  // namespace
}  // namespace gameluatest
