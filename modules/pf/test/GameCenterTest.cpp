// The Game Center view: presented over the root, leaderboard and scope kept
// between views, listener calls.
#include <gtest/gtest.h>

#include <gamekit/GameCenterViewController.h>
#include <pf/GameCenterDelegate.h>

#include "PfTestFixture.h"

namespace {

// Drives the Game Center delegate from the outside: the delegate presents a platform view over the
// fixture's root controller, and the tests play the user by selecting a board on that view and
// closing it. Results are read back from the delegate, from the presentation records and from the
// event list this listener fills. The root has to exist before a view is shown, which the fixture
// below takes care of.
struct Views : pf::GameCenterListener {
    void onGameCenterViewShown() override { events.push_back("shown"); }
    void onGameCenterViewClosed() override { events.push_back("closed"); }
    std::vector<std::string> events;
};

struct GameCenter : pftest::PfTest {
    void SetUp() override {
        pftest::PfTest::SetUp();
        // Availability is a process-wide switch that the base fixture's reset does not touch, so
        // it is set both here and in TearDown; otherwise the test that turns it off would affect
        // later ones.
        platform::GameCenterViewController::setAvailable(true);
        showWindow();
    }
    void TearDown() override {
        platform::GameCenterViewController::setAvailable(true);
        pftest::PfTest::TearDown();
    }
    // Looks up what the root presents at this moment, so it must be called again after each show.
    // The cast gives null both when nothing is presented and when the controller is of another
    // type. It needs the root made by showWindow.
    platform::GameCenterViewController* open() {
        return dynamic_cast<platform::GameCenterViewController*>(root->presentedViewController());
    }
};

}  // namespace

TEST_F(GameCenter, KeepsBoardAndScopeUntilClosed) {
    Views views;
    lang::Ptr<pf::GameCenterDelegate> delegate(new pf::GameCenterDelegate(&views));
    delegate->showLeaderboard();
    platform::GameCenterViewController* view = open();
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(platform::GameCenterViewController::STATE_LEADERBOARDS, view->viewState());
    // A new delegate has no board to pass on, so the first view starts with an empty identifier
    // and the all-time scope.
    EXPECT_EQ("", view->leaderboardIdentifier());
    EXPECT_EQ(platform::GameCenterViewController::SCOPE_ALL_TIME, view->leaderboardTimeScope());

    view->selectLeaderboard("L", platform::GameCenterViewController::SCOPE_WEEK);
    // Not taken over before the view closes.
    EXPECT_EQ("", delegate->category());
    view->close();
    EXPECT_EQ(nullptr, root->presentedViewController());
    EXPECT_EQ("L", delegate->category());
    EXPECT_EQ(platform::GameCenterViewController::SCOPE_WEEK, delegate->timeScope());

    // The same delegate opens a second view, which starts from the board and scope taken over when
    // the first one closed, even though it shows achievements.
    delegate->showAchievements();
    view = open();
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(platform::GameCenterViewController::STATE_ACHIEVEMENTS, view->viewState());
    EXPECT_EQ("L", view->leaderboardIdentifier());
    EXPECT_EQ(platform::GameCenterViewController::SCOPE_WEEK, view->leaderboardTimeScope());
    view->close();
    EXPECT_EQ((std::vector<std::string>{"shown", "closed", "shown", "closed"}), views.events);

    const auto& r = platform::presentationRecords();
    // Two views, each presented and dismissed, make four records, so r[0] is the first
    // presentation and r[1] its dismissal.
    ASSERT_EQ(4u, r.size());
    EXPECT_EQ("GameCenterViewController", r[0].presented);
    EXPECT_EQ("Root", r[0].presenter);
    EXPECT_EQ(platform::PresentationRecord::DISMISS, r[1].action);
}

TEST_F(GameCenter, NoViewNoListenerCall) {
    Views views;
    lang::Ptr<pf::GameCenterDelegate> delegate(new pf::GameCenterDelegate(&views));
    // Switched off after the delegate was built, so the outcome has to depend on availability when
    // the view is shown, not at construction.
    platform::GameCenterViewController::setAvailable(false);
    delegate->showLeaderboard();
    EXPECT_TRUE(views.events.empty());
    EXPECT_EQ(nullptr, root->presentedViewController());
}

TEST_F(GameCenter, ViewOutlivingItsDelegateClosesQuietly) {
    Views views;
    {
        lang::Ptr<pf::GameCenterDelegate> delegate(new pf::GameCenterDelegate(&views));
        delegate->showLeaderboard();
    }
    // The test's reference to the delegate is gone, but the root still presents the view. Closing
    // it must not reach the listener through the dead delegate, which is why no "closed" follows
    // "shown".
    ASSERT_NE(nullptr, open());
    open()->close();
    EXPECT_EQ((std::vector<std::string>{"shown"}), views.events);
    // Nobody dismissed it: it stays until the root dismisses it.
    EXPECT_TRUE(root->dismissViewController(false));
}

TEST(GameCenterSwitch, IsEnabled) { EXPECT_TRUE(pf::isGameCenterEnabled()); }
