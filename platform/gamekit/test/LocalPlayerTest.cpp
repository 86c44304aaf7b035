// The local player stand-in's file: a saved player read back by a fresh start,
// files it refuses (moved aside, the player signed out), and answers that wait
// for the main thread's pump.
#include <gtest/gtest.h>

#include <gamekit/LocalPlayer.h>
#include <io/test/TempDir.h>
#include <lang/EventProcessor.h>
#include <lang/Exception.h>

namespace {

using platform::LocalPlayer;

// Drives the one shared LocalPlayer against a temporary application-data folder. A test either
// stores a state through setState or writes the file by hand, then calls reset() so that the next
// question has to be answered from the file. Loads take another path: their callbacks run inside
// lang::event::processEvents, so a test pumps before it looks at the results. The player outlives
// each test, which is why the fixture resets it both before and after.
class LocalPlayerFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is switched before the reset, so what the player reads next comes from this
        // test's directory.
        io::setAppDataPath(dir.path + "/");
        LocalPlayer::localPlayer().reset();
    }
    void TearDown() override { LocalPlayer::localPlayer().reset(); }
    iotest::TempDir dir;
};

TEST_F(LocalPlayerFile, TheSignedInPlayerSurvivesARestart) {
    LocalPlayer& player = LocalPlayer::localPlayer();
    EXPECT_FALSE(player.isAuthenticated()) << "no file: signed out";
    platform::LocalPlayerState s;
    s.authenticated = true;
    s.player = {"G:9", "nine", "Nine \xC3\xA9"};
    s.friends = {{"G:10", "ten", "Ten"}};
    ASSERT_TRUE(player.setState(s));
    // Drops the state held in memory; the checks below can then pass only if setState wrote the
    // file.
    player.reset();
    EXPECT_TRUE(player.isAuthenticated());
    EXPECT_EQ(player.playerID(), "G:9");
    // The two bytes C3 A9 are one UTF-8 letter and must come back unchanged.
    EXPECT_EQ(player.displayName(), "Nine \xC3\xA9");
    EXPECT_EQ(player.state().friends.at(0).alias, "ten");
}

TEST_F(LocalPlayerFile, RefusedFilesAreMovedAsideAndThePlayerIsSignedOut) {
    // One reason for refusal each: empty text, a root that is not an object, a number for the
    // flag, no player, an empty playerID, no displayName, a byte that is not UTF-8, and a friend
    // that is a string instead of an object.
    const char* const bad[] = {
        "",
        "[]",
        "{\"authenticated\": 1, \"player\": {\"playerID\": \"p\", \"alias\": \"\", \"displayName\": \"\"}}",
        "{\"authenticated\": true}",
        "{\"authenticated\": true, \"player\": {\"playerID\": \"\", \"alias\": \"a\", \"displayName\": \"d\"}}",
        "{\"authenticated\": true, \"player\": {\"playerID\": \"p\", \"alias\": \"a\"}}",
        "{\"authenticated\": true, \"player\": {\"playerID\": \"\xFF\", \"alias\": \"a\", \"displayName\": \"d\"}}",
        "{\"authenticated\": true, \"player\": {\"playerID\": \"p\", \"alias\": \"a\", \"displayName\": \"d\"},"
        " \"friends\": [\"G:1\"]}",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // Each text is tried twice: straight through decode, which throws, and then as the file,
        // where the same fault must end in a signed-out player and no exception.
        EXPECT_THROW(LocalPlayer::decode(text), lang::Exception);
        iotest::writeFile(dir / LocalPlayer::FILE_NAME, text);
        LocalPlayer::localPlayer().reset();
        EXPECT_FALSE(LocalPlayer::localPlayer().isAuthenticated());
        EXPECT_TRUE(iotest::readFile(dir / LocalPlayer::FILE_NAME).empty()) << "moved aside";
    }
}

TEST_F(LocalPlayerFile, FriendLoadsAnswerAtALaterPump) {
    platform::LocalPlayerState s;
    s.authenticated = true;
    s.player = {"G:1", "a", "A"};
    s.friends = {{"G:2", "b", "B"}, {"G:3", "c", "C"}};
    ASSERT_TRUE(LocalPlayer::localPlayer().setState(s));
    std::vector<std::string> ids;
    int calls = 0;
    LocalPlayer::localPlayer().loadFriends([&](const std::vector<std::string>& got,
                                                const std::optional<platform::GameKitError>& error) {
        ++calls;
        EXPECT_FALSE(error);
        ids = got;
    });
    // The callback must not run inside loadFriends itself.
    EXPECT_EQ(calls, 0);
    lang::event::processEvents(0.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ids, (std::vector<std::string>{"G:2", "G:3"}));
    std::vector<platform::GameKitPlayer> players;
    // Identifiers may name a friend or the local player. Here "G:3" is a friend, "unknown" is
    // dropped without an answer of its own, and "G:1" is the player, so two entries return in the
    // order asked.
    LocalPlayer::loadPlayersForIdentifiers({"G:3", "unknown", "G:1"},
                                           [&](const std::vector<platform::GameKitPlayer>& got,
                                               const std::optional<platform::GameKitError>&) { players = got; });
    lang::event::processEvents(0.0f);
    // Stops the test here on a wrong size, since the lines below index the vector.
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].displayName, "C");
    EXPECT_EQ(players[1].playerID, "G:1");
}

}  // namespace
