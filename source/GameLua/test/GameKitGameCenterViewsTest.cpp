// The Game Center glue's views with their rotations, the alert policy, answers
// after the glue is gone, and the seam that makes the glue.
#include "GameKitGlueFixture.h"

namespace gameluatest {
namespace {

// A view request first loads the categories and presents only once they are answered. The open
// view gets one rotation for each orientation given, and closing it adds a turn back if their
// number was odd.
TEST_F(GameKitGlue, ViewsOpenAfterTheCategoriesAndRotateBackOnlyWhenTurnedAnOddNumberOfTimes) {
    enable();
    const struct {
        bool leaderboard;
        int turns;
        // One turn gives 1 + 1 = 2 rotations, two turns give 2 + 0 = 2, and an untouched view has
        // none.
        size_t rotationsAfterClose;  // the turns, plus the turn back when odd
    } cases[] = {{true, 0, 0}, {true, 1, 2}, {true, 2, 2}, {false, 1, 2}, {false, 2, 2}};
    for (const auto& c : cases) {
        if (c.leaderboard)
            glue->showLeaderboards();
        else
            glue->showAchievements();
        EXPECT_EQ(delegate().presentedViewController(), nullptr) << "the categories load first";
        drain();
        EXPECT_EQ(takeCalls(), (std::vector<std::string>{c.leaderboard ? "hideLoadingLeaderboards()"
                                                                        : "hideLoadingAchievements()"}));
        auto* shown = static_cast<platform::GameCenterViewController*>(delegate().presentedViewController());
        ASSERT_NE(shown, nullptr);
        // Holds a reference of its own: closing ends the presentation, and the rotations are still
        // read from the view afterwards.
        lang::Ptr<platform::GameCenterViewController> keep(shown);
        EXPECT_EQ(shown->viewState(), c.leaderboard ? platform::GameCenterViewController::STATE_LEADERBOARDS
                                                    : platform::GameCenterViewController::STATE_ACHIEVEMENTS);
        EXPECT_EQ(c.leaderboard ? delegate().showingLeaderboard() : delegate().showingAchievements(), true);
        EXPECT_TRUE(shown->viewRotations().empty()) << "no turn on 5.0 and later";
        for (int i = 0; i < c.turns; ++i) glue->setOrientationType(i % 2 ? 1 : 3);
        if (c.turns) {
            EXPECT_FLOAT_EQ(shown->viewRotations()[0], 1.5f * GLUE_PI);
        }
        EXPECT_EQ(delegate().orientationChanged(), c.turns % 2 == 1);
        shown->close();
        EXPECT_EQ(delegate().presentedViewController(), nullptr);
        EXPECT_FALSE(delegate().showingLeaderboard() || delegate().showingAchievements());
        EXPECT_EQ(shown->viewRotations().size(), c.rotationsAfterClose) << c.turns;
        if (c.turns % 2) {
            EXPECT_FLOAT_EQ(shown->viewRotation(), -GLUE_PI);
        }
    }
    // Below 5.0 the view is turned as it is presented, by the last orientation given.
    system("4.3");
    // The glue is still the one made under the newer system, so the version has to be read when a
    // view is presented, not once at construction. The loop ended with orientation 1; this 3
    // arrives while no view is open and is kept for the next one.
    glue->setOrientationType(3);
    glue->showLeaderboards();
    drain();
    auto* shown = static_cast<platform::GameCenterViewController*>(delegate().presentedViewController());
    ASSERT_NE(shown, nullptr);
    EXPECT_FLOAT_EQ(shown->viewRotation(), 3 * GLUE_PI / 2);
    shown->close();
}

TEST_F(GameKitGlue, AViewThatCannotOpenShowsTheCategoriesError) {
    enable();
    platform::GameCenterData::shared().failNext(platform::GameCenterData::LOAD_CATEGORIES,
                                                GameKitError(3, "Game Center is offline."));
    glue->showAchievements();
    drain();
    // The script still gets its hideLoadingAchievements() call although no view opens, and the
    // error's text becomes the title of the alert.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"hideLoadingAchievements()"}));
    EXPECT_EQ(delegate().presentedViewController(), nullptr);
    ASSERT_EQ(platform::HeadlessAlertQueue::instance().size(), 1u);
    EXPECT_EQ(platform::HeadlessAlertQueue::instance().at(0).title, "Game Center is offline.");
    EXPECT_EQ(platform::HeadlessAlertQueue::instance().at(0).buttons, (std::vector<std::string>{"OK"}));
}

// showAlert() takes the error and whether an alert is allowed. Codes 2 and 7, an empty message or
// a false flag give no alert. Otherwise the title is the error's own message, or a general text
// when the domain is NSURLErrorDomain.
TEST_F(GameKitGlue, TheAlertPolicy) {
    enable();
    const std::map<std::string, std::string> described{{"NSLocalizedDescription", "Lost."}};
    const struct {
        GameKitError error;
        bool allow;
        const char* alert;  // null: no alert
    } cases[] = {
        {GameKitError(2, "Cancelled."), true, nullptr},
        {GameKitError(7, "In progress."), true, nullptr},
        {GameKitError(3, "Offline."), false, nullptr},
        {GameKitError(3, ""), true, nullptr},
        {GameKitError(3, "Offline."), true, "Offline."},
        {GameKitError(-1009, "Lost.", "NSURLErrorDomain"), true, "Error occured, when accessing Game Center."},
        {GameKitError(-1009, "Lost.", "NSURLErrorDomain"), false, nullptr},
        {GameKitError(-1009, "", "NSURLErrorDomain"), true, nullptr},
    };
    for (const auto& c : cases) {
        platform::HeadlessAlertQueue::instance().clear();
        delegate().showAlert(c.error, c.allow);
        if (!c.alert) {
            EXPECT_TRUE(platform::HeadlessAlertQueue::instance().empty()) << c.error.code << " " << c.error.message;
            continue;
        }
        ASSERT_EQ(platform::HeadlessAlertQueue::instance().size(), 1u) << c.error.code;
        EXPECT_EQ(platform::HeadlessAlertQueue::instance().at(0).title, c.alert);
        EXPECT_EQ(platform::HeadlessAlertQueue::instance().at(0).message, "");
    }
    platform::HeadlessAlertQueue::instance().clear();
    // The same network error with an NSLocalizedDescription in its userInfo shows that description
    // in place of the general text.
    GameKitError withText(-1009, "Lost.", "NSURLErrorDomain");
    withText.userInfo = described;
    delegate().showAlert(withText, true);
    ASSERT_EQ(platform::HeadlessAlertQueue::instance().size(), 1u);
    EXPECT_EQ(platform::HeadlessAlertQueue::instance().at(0).title, "Lost.");

    // Not supported: Game Center goes away for good, without an alert.
    platform::HeadlessAlertQueue::instance().clear();
    takeCalls();
    delegate().showAlert(GameKitError(GameKitError::NOT_SUPPORTED, "Not supported."), true);
    EXPECT_TRUE(platform::HeadlessAlertQueue::instance().empty());
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"disableGameCenter()"}));
    EXPECT_FALSE(game->get<bool>("gameCenterSupported"));
    EXPECT_FALSE(delegate().isObservingAuthentication());
    // The player is still signed in, so with the observer in place this could bring another
    // enabled report. The call goes straight to the player, past the glue, to show that the
    // delegate no longer listens.
    platform::LocalPlayer::localPlayer().authenticateWithCompletionHandler(nullptr);
    drain();
    EXPECT_TRUE(takeCalls().empty()) << "no more authentication notices";
}

// Five requests are outstanding when the glue is destroyed, and their answers come in the drain
// after it. They must then leave the script, the tables and the delegate alone, since the glue
// they were meant for no longer exists.
TEST_F(GameKitGlue, AnswersAfterTheGlueIsGoneAreDropped) {
    enable();
    glue->loadLeaderboardCategories();
    glue->getLeaderboardScoresForRange("lb.a", 1, 1);
    glue->loadAchievements();
    glue->postHighscore("lb.a", 80.0);
    glue->showLeaderboards();
    leaderboard("lb.a").set("range", 99);
    glue.reset();
    drain();
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_EQ(leaderboard("lb.a").get<int>("range"), 99);
    EXPECT_FALSE(leaderboard("lb.a").get<bool>("posted"));
    // The 80 has replaced the seeded 50: destroying the glue drops the answer, not the report.
    EXPECT_EQ(storedScore("lb.a"), 80) << "GameKit itself still kept the score";
    EXPECT_EQ(delegate().presentedViewController(), nullptr);
    // The delegate is shared by the whole process and outlives the glue, so it must not keep a
    // pointer to it.
    EXPECT_EQ(delegate().gameCenter(), nullptr);
}

TEST_F(GameKitGlue, TheSeamMakesTheGlueWhenAsked) {
    services.script.gameKit = true;
    std::unique_ptr<GameCenter> made = services.makeGameCenter(game.ptr(), &context);
    EXPECT_NE(dynamic_cast<services::GameKitGameCenter*>(made.get()), nullptr);
    EXPECT_EQ(game->applicationGameCenter, made.get());
    // The made glue is destroyed at the end of this body while the game lives until TearDown(), so
    // the game's pointer is cleared first.
    game->applicationGameCenter = nullptr;
}

}  // namespace
}  // namespace gameluatest
