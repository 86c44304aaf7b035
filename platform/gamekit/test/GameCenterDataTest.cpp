// The GameKit stand-in's Game Center: ranks and ranges of scores with the local
// player's own, the best score kept across a restart of the file, achievement
// progress, the errors of signed-out and failing requests, refused files, and
// the authentication notice after each outcome.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include <gamekit/Achievement.h>
#include <gamekit/GameCenterData.h>
#include <gamekit/Leaderboard.h>
#include <gamekit/LocalPlayer.h>
#include <io/test/TempDir.h>
#include <lang/EventProcessor.h>
#include <lang/Exception.h>
#include <ui/ViewController.h>

namespace {

using namespace platform;

// Drives the GameKit classes through their posted answers, with pump() running the event queue so
// that handlers are called. The fixture points the data folder at a temporary directory, signs in
// G:1 and stores three scores; its load and report helpers send one request, pump once and return
// what the handler got. Handlers capture locals by reference, so a test has to pump before those
// locals go away. A reset() in the middle of a test drops the memory, so the next read shows what
// reached the file.
void pump() { lang::event::EventProcessor::getDefault().process(0); }

// Both singletons outlive a test, so their memory is cleared before and after each one.
class GameKitData : public ::testing::Test {
protected:
    void SetUp() override {
        // The path comes first because signIn and setState below write their files under it.
        io::setAppDataPath(dir.path + "/");
        LocalPlayer::localPlayer().reset();
        GameCenterData::shared().reset();
        signIn("G:1");
        GameCenterDataState s;
        s.categories = {{"lb.b", "Bravo"}, {"lb.a", "Alpha"}};
        s.descriptions = {{"ach.1", "First", "Done first", false}, {"ach.2", "Secret", "Found", true}};
        // Stored out of order on purpose: G:2 comes before G:1 with the same 50, so keeping the
        // stored order for ties would fail the ranking test. The ranks of 0 are replaced on
        // loading.
        s.scores["lb.a"] = {{"G:2", "lb.a", 50, 0}, {"G:3", "lb.a", 70, 0}, {"G:1", "lb.a", 50, 0}};
        ASSERT_TRUE(GameCenterData::shared().setState(s));
    }
    void TearDown() override {
        LocalPlayer::localPlayer().reset();
        GameCenterData::shared().reset();
    }
    static void signIn(const char* id, bool authenticated = true) {
        LocalPlayerState p;
        p.authenticated = authenticated;
        p.player = {id, "alias", "Name"};
        // G:3 is the only friend, so the friends scope holds G:3 and G:1 but not G:2.
        p.friends = {{"G:3", "three", "Three"}};
        ASSERT_TRUE(LocalPlayer::localPlayer().setState(p));
    }
    // The starting values, called false and maxRange -1, differ from those of a real answer, so a
    // handler that did not run shows up.
    struct Loaded {
        bool called = false;
        std::vector<GameKitScore> scores;
        std::optional<GameKitError> error;
        std::optional<GameKitScore> local;
        int maxRange = -1;
    };
    static Loaded load(int location, int length, int scope = Leaderboard::SCOPE_GLOBAL, const char* category = "lb.a") {
        Loaded out;
        lang::Ptr<Leaderboard> board(new Leaderboard());
        board->category = category;
        board->rangeLocation = location;
        board->rangeLength = length;
        board->playerScope = scope;
        // The handler gets a raw pointer because a Ptr in it would itself keep the board alive and
        // hide whether the request does. It is valid inside the handler, since the posted function
        // still holds its own reference.
        Leaderboard* raw = board.get();
        board->loadScores([&out, raw](const std::vector<GameKitScore>& s, const std::optional<GameKitError>& e) {
            // Reads the local score and maxRange inside the handler, which proves that they are
            // set before it runs.
            out = Loaded{true, s, e, raw->localPlayerScore(), raw->maxRange()};
        });
        board = nullptr;  // the request keeps it
        EXPECT_FALSE(out.called) << "answers wait for the pump";
        pump();
        EXPECT_TRUE(out.called);
        return out;
    }
    static std::optional<GameKitError> report(const char* category, int64_t value) {
        // Starts as an error with code 0, so a handler that was not called is not mistaken for
        // success, which is nullopt.
        std::optional<GameKitError> out = GameKitError(0, "not called");
        // The player id is left empty because reportScore fills in the signed-in player's.
        Leaderboard::reportScore(GameKitScore{"", category, value, 0},
                                 [&out](const std::optional<GameKitError>& e) { out = e; });
        pump();
        return out;
    }
    iotest::TempDir dir;
};

TEST_F(GameKitData, ScoresAreRankedBestFirstAndSlicedByTheRange) {
    // Equal values rank in player id order.
    const struct {
        int location, length;
        std::vector<std::pair<std::string, int>> expected;  // player, rank
    } cases[] = {
        {1, 25, {{"G:3", 1}, {"G:1", 2}, {"G:2", 3}}},
        {2, 1, {{"G:1", 2}}},
        {3, 5, {{"G:2", 3}}},
        {4, 5, {}},
    };
    // With three scores, location 2 and length 1 give rank 2 alone, location 3 and length 5 are
    // cut off at the end, and location 4 gives an empty page without an error.
    for (const auto& c : cases) {
        const Loaded got = load(c.location, c.length);
        ASSERT_FALSE(got.error) << c.location;
        ASSERT_EQ(got.scores.size(), c.expected.size()) << c.location;
        for (size_t i = 0; i < got.scores.size(); ++i) {
            EXPECT_EQ(got.scores[i].playerID, c.expected[i].first);
            EXPECT_EQ(got.scores[i].rank, c.expected[i].second);
            EXPECT_EQ(got.scores[i].category, "lb.a");
        }
        EXPECT_EQ(got.maxRange, 3);
        ASSERT_TRUE(got.local);
        // G:1 has rank 2 in each case, including the pages that do not contain it.
        EXPECT_EQ(got.local->rank, 2);
        EXPECT_EQ(got.local->value, 50);
    }
    const Loaded friends = load(1, 25, Leaderboard::SCOPE_FRIENDS);
    ASSERT_EQ(friends.scores.size(), 2u) << "the player and the friend G:3";
    EXPECT_EQ(friends.maxRange, 2);
    EXPECT_EQ(load(0, 5).error->code, GameKitError::UNKNOWN) << "ranks start at 1";
    // The category exists but has no scores, which is an empty answer and not an error.
    const Loaded empty = load(1, 5, Leaderboard::SCOPE_GLOBAL, "lb.b");
    EXPECT_TRUE(empty.scores.empty());
    EXPECT_FALSE(empty.local);
    EXPECT_FALSE(empty.error);
}

// G:1 starts at 50, so 40 is dropped and 90 replaces it. The -5 is kept because a first score has
// nothing to be compared with, not even 0.
TEST_F(GameKitData, TheBestScoreOfEachPlayerIsKeptInTheFile) {
    EXPECT_FALSE(report("lb.a", 40)) << "lower: accepted, nothing changes";
    EXPECT_FALSE(report("lb.a", 90));
    EXPECT_FALSE(report("lb.b", -5));
    EXPECT_EQ(report("lb.unknown", 1)->code, GameKitError::UNKNOWN);
    GameCenterData::shared().reset();  // read back from the file
    const Loaded got = load(1, 1);
    ASSERT_EQ(got.scores.size(), 1u);
    EXPECT_EQ(got.scores[0].playerID, "G:1");
    EXPECT_EQ(got.scores[0].value, 90);
    EXPECT_EQ(GameCenterData::shared().state().scores["lb.b"].at(0).value, -5);
    // The refused report must not leave an empty list behind for its category.
    EXPECT_EQ(GameCenterData::shared().state().scores.count("lb.unknown"), 0u);
}

TEST_F(GameKitData, AchievementProgressOnlyGrowsAndCompletesAtOneHundred) {
    // Starts with a value, so the first check fails unless the handler really sets it to none.
    std::optional<std::vector<GameKitAchievement>> list = std::vector<GameKitAchievement>{};
    bool answered = false;
    auto loadList = [&] {
        answered = false;
        Achievement::loadAchievements(
            [&](const std::optional<std::vector<GameKitAchievement>>& l, const std::optional<GameKitError>& e) {
                answered = true;
                list = l;
                EXPECT_FALSE(e);
            });
        pump();
        // ASSERT returns from the lambda only; the test body goes on after a failure here.
        ASSERT_TRUE(answered);
    };
    loadList();
    EXPECT_FALSE(list) << "none yet: no list and no error";

    std::vector<std::optional<GameKitError>> errors;
    auto reportOne = [&](const char* id, double percent) {
        Achievement::reportAchievement(id, percent, [&](const std::optional<GameKitError>& e) { errors.push_back(e); });
        pump();
    };
    // Expected results: 10 after 30 leaves 30, and 250 is held at 100 and counts as completed. An
    // id without a description and a NaN are each answered with an error and add nothing to the
    // list.
    reportOne("ach.2", 30);
    reportOne("ach.2", 10);
    reportOne("ach.1", 250);
    reportOne("ach.9", 100);
    reportOne("ach.1", std::nan(""));
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_FALSE(errors[0] || errors[1] || errors[2]);
    EXPECT_TRUE(errors[3]) << "not described";
    EXPECT_TRUE(errors[4]) << "not a number";
    GameCenterData::shared().reset();
    loadList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    // ach.2 was reported first and is expected first, although the descriptions list ach.1 before
    // it.
    EXPECT_EQ((*list)[0].identifier, "ach.2");
    EXPECT_EQ((*list)[0].percentComplete, 30);
    EXPECT_FALSE((*list)[0].completed);
    EXPECT_TRUE((*list)[0].hidden) << "from its description";
    EXPECT_EQ((*list)[1].percentComplete, 100);
    EXPECT_TRUE((*list)[1].completed);
}

TEST_F(GameKitData, SignedOutAndQueuedFailuresAnswerWithTheirError) {
    // Uses a domain other than the default, so the test shows that the queued error arrives
    // unchanged.
    GameCenterData::shared().failNext(GameCenterData::LOAD_CATEGORIES, GameKitError(3, "offline", "NSURLErrorDomain"));
    std::vector<std::optional<GameKitError>> errors;
    std::vector<std::string> categories, titles;
    auto loadCategories = [&] {
        Leaderboard::loadCategories(
            [&](const std::vector<std::string>& c, const std::vector<std::string>& t, const std::optional<GameKitError>& e) {
                categories = c;
                titles = t;
                errors.push_back(e);
            });
        pump();
    };
    // The first call uses up the queued failure and the second answers normally.
    loadCategories();
    loadCategories();
    ASSERT_EQ(errors.size(), 2u);
    ASSERT_TRUE(errors[0]);
    EXPECT_EQ(errors[0]->domain, "NSURLErrorDomain");
    EXPECT_EQ(errors[0]->code, 3);
    EXPECT_FALSE(errors[1]) << "one failure per queued error";
    // lb.b stands before lb.a in the fixture, so an answer sorted by identifier would fail here.
    EXPECT_EQ(categories, (std::vector<std::string>{"lb.b", "lb.a"})) << "the game's order";
    EXPECT_EQ(titles, (std::vector<std::string>{"Bravo", "Alpha"}));

    // Keeps the player id and clears only the flag, so the requests must fail because of the
    // sign-in state and not because of an empty id.
    signIn("G:1", false);
    loadCategories();
    EXPECT_EQ(errors.back()->code, GameKitError::NOT_AUTHENTICATED);
    EXPECT_EQ(errors.back()->domain, GameKitError::ERROR_DOMAIN);
    EXPECT_EQ(report("lb.a", 1)->code, GameKitError::NOT_AUTHENTICATED);
    EXPECT_EQ(load(1, 1).error->code, GameKitError::NOT_AUTHENTICATED);
}

// Runs without the fixture, so it sets its own folder and clears the shared data itself.
TEST(GameKitDataFile, RefusedFilesAreMovedAsideAndTheDataStartsEmpty) {
    iotest::TempDir dir;
    io::setAppDataPath(dir.path + "/");
    GameCenterData::shared().reset();
    // In order: a root that is not an object, missing scores, an identifier that is a number, and
    // one player listed twice in a leaderboard. The last would break the one entry per player that
    // reportScore relies on when it takes the first match.
    const char* const bad[] = {
        "[]",
        "{\"categories\": [], \"descriptions\": [], \"achievements\": {}}",
        "{\"categories\": [{\"identifier\": 1, \"title\": \"t\"}], \"descriptions\": [], \"achievements\": {},"
        " \"scores\": {}}",
        "{\"categories\": [], \"descriptions\": [], \"achievements\": {}, \"scores\": {\"lb\": [{\"playerID\": \"p\","
        " \"value\": 1}, {\"playerID\": \"p\", \"value\": 2}]}}",
    };
    for (const char* text : bad) {
        EXPECT_THROW(GameCenterData::decode(text), lang::Exception) << text;
        iotest::writeFile(dir / GameCenterData::FILE_NAME, text);
        // The reset makes the state() call on the next line read the file just written; that read
        // is what moves it aside, so the check for the .damaged file has to come after it.
        GameCenterData::shared().reset();
        EXPECT_TRUE(GameCenterData::shared().state().categories.empty());
        // The .damaged file is removed after the check, so it cannot satisfy the check of the next
        // round.
        EXPECT_TRUE(std::ifstream(dir / (std::string(GameCenterData::FILE_NAME) + ".damaged")).good()) << text;
        ::remove((dir / (std::string(GameCenterData::FILE_NAME) + ".damaged")).c_str());
    }
    GameCenterData::shared().reset();
}

TEST_F(GameKitData, EveryAuthenticationOutcomeIsFollowedByTheNotice) {
    std::vector<std::string> events;
    LocalPlayer& player = LocalPlayer::localPlayer();
    // Records the sign-in state at the moment of the notice, which shows both that the notice came
    // and what an observer would see.
    const int id = player.addAuthenticationObserver([&] { events.push_back(player.isAuthenticated() ? "in" : "out"); });
    const LocalPlayer::AuthenticateHandler handler = [&](const lang::Ptr<ViewController>& view,
                                                         const std::optional<GameKitError>& e) {
        events.push_back(view ? "view" : e ? "error " + std::to_string(e->code) : "handler");
        // Refusing from inside the handler posts the second answer while the queue is being
        // processed, which is why this case pumps twice.
        if (view) static_cast<GameKitLoginViewController*>(view.get())->refuse();
    };
    player.setAuthenticateHandler(handler);
    pump();
    EXPECT_EQ(events, (std::vector<std::string>{"handler", "in"}));

    events.clear();
    signIn("G:1", false);
    player.setAuthenticateHandler(handler);
    pump();
    pump();
    // Handing out the view brings no notice; only the refusal does, after its error 2, CANCELLED.
    EXPECT_EQ(events, (std::vector<std::string>{"view", "error 2", "out"}));

    events.clear();
    // The scripted error 16 answers the first call and is then used up, so the second call gets 6
    // for the signed-out player.
    player.failNextAuthentication(GameKitError(GameKitError::NOT_SUPPORTED, "Not supported."));
    player.authenticateWithCompletionHandler(
        [&](const std::optional<GameKitError>& e) { events.push_back(e ? "error " + std::to_string(e->code) : "ok"); });
    pump();
    player.authenticateWithCompletionHandler(
        [&](const std::optional<GameKitError>& e) { events.push_back(e ? "error " + std::to_string(e->code) : "ok"); });
    pump();
    EXPECT_EQ(events, (std::vector<std::string>{"error 16", "out", "error 6", "out"}));

    // Needed before the test ends as well: the observer refers to the local events, and the
    // reset() in TearDown does not remove observers.
    player.removeAuthenticationObserver(id);
    events.clear();
    // An empty handler must be accepted, and the removed observer must stay silent at the notice
    // that follows.
    player.authenticateWithCompletionHandler(nullptr);
    pump();
    EXPECT_TRUE(events.empty());
}

}  // namespace
