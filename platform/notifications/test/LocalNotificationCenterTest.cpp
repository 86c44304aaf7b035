// The local-notification service: the store and its file, launch options, and
// delivery through the default event processor on the wall clock.
#include <gtest/gtest.h>

#include <vector>

#include <io/AppFolders.h>
#include <io/test/TempDir.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <notifications/LocalNotificationCenter.h>
#include <statefile/test/FileSizeLimit.h>

using platform::LocalNotification;
using platform::LocalNotificationCenter;

namespace {

LocalNotification note(double fireDate, const std::string& event, const std::string& body = "text") {
    LocalNotification n;
    n.fireDate = fireDate;
    n.alertBody = body;
    n.badgeNumber = 1;
    n.timeZone = "Europe/Paris";
    n.userInfo["eventName"] = event;
    return n;
}

// A timed entry becomes ready in the pump after the one that counts its delay
// down, so each step is two pumps: the time, then a frame.
void pump(float dt) {
    // The first call uses up the delay and the second runs what became ready. With a single call a
    // due notification would still be waiting when the test checks firedEvents.
    lang::event::EventProcessor::getDefault().process(dt);
    lang::event::EventProcessor::getDefault().process(0);
}

// The center is one object for the whole process, so each test gets its own data folder and resets
// the center on both sides. The receiver records the event names in firing order, which is what
// the delivery tests compare.
struct LocalNotificationCenterTest : ::testing::Test {
    void SetUp() override {
        io::setAppDataPath(dir.path + "/");
        // After the path is set, so that the next access loads the store from the new folder and
        // not from memory left by an earlier test.
        center().reset();
    }
    // The receiver captures this fixture, so delivery has to stop before the fixture is destroyed.
    void TearDown() override { center().reset(); }
    static LocalNotificationCenter& center() { return LocalNotificationCenter::shared(); }
    std::vector<std::string> firedEvents;
    LocalNotificationCenter::Receiver receiver() {
        return [this](const LocalNotification& n) {
            auto it = n.userInfo.find("eventName");
            firedEvents.push_back(it == n.userInfo.end() ? "?" : it->second);
        };
    }

    iotest::TempDir dir;
    iotest::FolderGuard folders;
    // Stands still until a test moves it. Fire dates therefore read as offsets from 1000000: a
    // note for 1000030 is due in 30 seconds.
    lang::clock::ManualWallClock wall{1000000.0};
};

}  // namespace

// The first entry carries what a text format loses most easily: a fraction of a second, quotes, a
// newline and a negative badge. The second has just an id, so the defaults must survive as well.
TEST(LocalNotificationStore, RoundTripKeepsEveryField) {
    LocalNotification a = note(1767225600.123456, "daily", "Come back \"now\"\n");
    a.id = "7";
    a.sound = true;
    a.alertAction = "Play";
    a.badgeNumber = -3;
    a.userInfo["other"] = "x";
    LocalNotification b;
    b.id = "8";
    const std::vector<LocalNotification> list{a, b};
    EXPECT_EQ(list, LocalNotificationCenter::parse(LocalNotificationCenter::serialize(list)));
    EXPECT_TRUE(LocalNotificationCenter::parse("").empty());
    EXPECT_TRUE(LocalNotificationCenter::parse(R"({"notifications": []})").empty());
}

TEST(LocalNotificationStore, RejectsMalformedStores) {
    // The cases go from the outer shape inwards: root, list, entry, id, fireDate, badge, sound,
    // userInfo and a repeated id, with cut-off JSON last. The fireDate 1.797693134862315e308 is
    // still a finite double, so it is the 1e14 bound that refuses it and not the reader.
    const char* cases[] = {
        "[]",
        "{}",
        R"({"notifications": {}})",
        R"({"notifications": [1]})",
        R"({"notifications": [{"fireDate": 1}]})",
        R"({"notifications": [{"id": "", "fireDate": 1}]})",
        R"({"notifications": [{"id": 1, "fireDate": 1}]})",
        R"({"notifications": [{"id": "1"}]})",
        R"({"notifications": [{"id": "a1", "fireDate": 1}]})",
        R"({"notifications": [{"id": "1", "fireDate": 1.797693134862315e308}]})",
        R"({"notifications": [{"id": "1", "fireDate": "soon"}]})",
        R"({"notifications": [{"id": "1", "fireDate": 1, "badge": 1e300}]})",
        R"({"notifications": [{"id": "1", "fireDate": 1, "sound": 1}]})",
        R"({"notifications": [{"id": "1", "fireDate": 1, "userInfo": {"eventName": 5}}]})",
        R"({"notifications": [{"id": "1", "fireDate": 1}, {"id": "1", "fireDate": 2}]})",
        R"({"notifications": [)",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // Also accepts exceptions derived from lang::Exception, which the cut-off text needs
        // because the JSON reader throws its own type.
        EXPECT_THROW(LocalNotificationCenter::parse(text), lang::Exception);
    }
}

// The later notification is scheduled first, so the order checked below cannot simply be the order
// of insertion.
TEST_F(LocalNotificationCenterTest, ScheduleSurvivesARestartInFireOrder) {
    const std::string late = center().schedule(note(2000000.0, "late"));
    const std::string early = center().schedule(note(1500000.0, "early"));
    EXPECT_NE(late, early);
    center().reset();  // a new process
    const auto list = center().scheduled();
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(early, list[0].id);
    EXPECT_EQ("early", list[0].userInfo.at("eventName"));
    EXPECT_EQ("Europe/Paris", list[0].timeZone);
    EXPECT_EQ(late, list[1].id);
    // New ids continue after the stored ones.
    const std::string next = center().schedule(note(3000000.0, "next"));
    // The id counter must be restored from the file: starting again at 1 after the reset would
    // hand out an id that is already stored.
    EXPECT_NE(next, early);
    EXPECT_NE(next, late);
    EXPECT_TRUE(center().cancel(early));
    EXPECT_FALSE(center().cancel(early));
    // Forces a reload from disk, which shows that the cancellation was saved and not just applied
    // in memory.
    center().reset();
    ASSERT_EQ(2u, center().scheduled().size());
    center().cancelAll();
    center().reset();
    EXPECT_TRUE(center().scheduled().empty());
}

// A key of userInfo that differed from another only in a byte that is not UTF-8
// was written as a duplicate, and the next launch moved the whole store aside.
TEST_F(LocalNotificationCenterTest, TextThatIsNotUTF8IsRefusedAndTheStoreKept) {
    const std::string kept = center().schedule(note(2000000.0, "kept"));
    LocalNotification twoKeys = note(2100000.0, "x");
    // The byte 0xff does not occur in UTF-8. The two texts below are subtler: c0 af is an overlong
    // form of "/", and ed a0 80 encodes the surrogate U+D800. Together they cover a userInfo key,
    // the body and a userInfo value.
    twoKeys.userInfo["eventName\xff"] = "y";
    LocalNotification badBody = note(2200000.0, "x", "\xc0\xaf");
    LocalNotification badEvent = note(2300000.0, "\xed\xa0\x80");
    for (const LocalNotification& n : {twoKeys, badBody, badEvent}) {
        iotest::LogCapture log;
        EXPECT_EQ("", center().schedule(n));
        EXPECT_TRUE(log.has(lang::log::WARNING, "Notification not scheduled: Text is not UTF-8"));
    }
    center().reset();
    const auto list = center().scheduled();
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(kept, list[0].id);
    // A file moved aside here would mean that a refused text had reached the store and made it
    // unreadable on reload.
    EXPECT_FALSE(iotest::fileExists(dir / (std::string(LocalNotificationCenter::FILE_NAME) + ".damaged")));
}

// At 1000050 the notes for 1000010 and 1000020 are overdue and the one for 1000100 is not. The
// later of the two overdue notes becomes the option, and the earlier one is dropped without being
// reported.
TEST_F(LocalNotificationCenterTest, LatestDueWhileStoppedIsTheLaunchOption) {
    center().schedule(note(1000010.0, "first"));
    center().schedule(note(1000020.0, "second"));
    center().schedule(note(1000100.0, "future"));
    center().reset();
    wall.setSeconds(1000050.0);
    const auto option = center().startDelivery(receiver());
    ASSERT_TRUE(option.has_value());
    EXPECT_EQ("second", option->userInfo.at("eventName"));
    // The due ones have left the schedule, also on disk; none reaches the receiver.
    center().reset();
    const auto left = center().scheduled();
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ("future", left[0].userInfo.at("eventName"));
    EXPECT_FALSE(center().startDelivery(receiver()).has_value());
    // Gives an entry wrongly armed for an overdue note the chance to run; without the pump the
    // empty list would prove nothing.
    pump(0);
    EXPECT_TRUE(firedEvents.empty());
}

TEST_F(LocalNotificationCenterTest, FiresInsideThePumpWhenTheWallClockSaysSo) {
    EXPECT_FALSE(center().startDelivery(receiver()).has_value());
    // Due exactly at the current wall time, so no delay is left and the pump with zero seconds is
    // enough to fire it.
    center().schedule(note(1000000.0, "now"));
    center().schedule(note(1000030.0, "later"));
    pump(0);
    EXPECT_EQ((std::vector<std::string>{"now"}), firedEvents);
    // Frame time passes but the wall clock stands: the entry waits again instead of
    // firing early, for the 30 s still left on the wall clock.
    pump(40);
    EXPECT_EQ(1u, firedEvents.size());
    // The wall clock is now at 1000029, one second short. The next step brings it to 1000030, and
    // the entry fires on the exact second.
    wall.advanceSeconds(29);
    pump(29);
    EXPECT_EQ(1u, firedEvents.size());
    wall.advanceSeconds(1);
    pump(1);
    EXPECT_EQ((std::vector<std::string>{"now", "later"}), firedEvents);
    EXPECT_TRUE(center().scheduled().empty());
    // The reload shows that the fired notifications have left the file too, so a restart would not
    // offer them again.
    center().reset();
    EXPECT_TRUE(center().scheduled().empty());
}

// Both notes share the fire date 1000005, so nothing but the id tells the cancelled one from the
// one that must fire.
TEST_F(LocalNotificationCenterTest, CancelledOrStoppedNotificationsDoNotFire) {
    center().startDelivery(receiver());
    const std::string id = center().schedule(note(1000005.0, "cancelled"));
    center().schedule(note(1000005.0, "kept"));
    EXPECT_TRUE(center().cancel(id));
    wall.advanceSeconds(10);
    pump(10);
    EXPECT_EQ((std::vector<std::string>{"kept"}), firedEvents);

    // The wall clock stands at 1000010 here, so the note is 10 seconds away when delivery stops.
    // Advancing by 20 seconds takes it well past due, and its entry must still do nothing.
    center().schedule(note(1000020.0, "after stop"));
    center().stopDelivery();
    wall.advanceSeconds(20);
    pump(20);
    EXPECT_EQ(1u, firedEvents.size());
    // Still scheduled: it becomes the next launch's option.
    const auto option = center().startDelivery(receiver());
    ASSERT_TRUE(option.has_value());
    EXPECT_EQ("after stop", option->userInfo.at("eventName"));
}

TEST_F(LocalNotificationCenterTest, DamagedStoreIsMovedAsideAndStartsEmpty) {
    const std::string path = dir / LocalNotificationCenter::FILE_NAME;
    // Well-formed JSON whose entry lacks the required fireDate, so the refusal comes from the
    // store's own checks and not from the JSON reader.
    iotest::writeFile(path, R"({"notifications": [{"id": "1"}]})");
    iotest::LogCapture log;
    EXPECT_TRUE(center().scheduled().empty());
    EXPECT_TRUE(log.has(lang::log::ERROR, "is damaged"));
    // The damaged text is kept unchanged under the new name, where it can still be inspected after
    // a new store has been written.
    EXPECT_EQ(R"({"notifications": [{"id": "1"}]})", iotest::readFile(path + ".damaged"));
    center().schedule(note(1000100.0, "new"));
    EXPECT_EQ(1u, LocalNotificationCenter::parse(iotest::readFile(path)).size());
}

TEST_F(LocalNotificationCenterTest, FailedWriteLeavesTheOldStore) {
    center().schedule(note(1000100.0, "kept"));
    const std::string path = dir / LocalNotificationCenter::FILE_NAME;
    const std::string before = iotest::readFile(path);
    {
        // Eight bytes above the old size leaves no room for a second entry with a body of 2048
        // characters, so the save has to fail. The block ends the limit before the file is read
        // back.
        platformtest::FileSizeLimit limit(before.size() + 8);
        iotest::LogCapture log;
        center().schedule(note(1000200.0, std::string(2048, 'x')));
    }
    // Byte equality rules out a partly written file as well as an emptied one.
    EXPECT_EQ(before, iotest::readFile(path));
}

TEST_F(LocalNotificationCenterTest, SettingsRegistrationNeedsSystemEight) {
    EXPECT_TRUE(center().answersSettingsRegistration());  // the default profile runs 9.0
    // The count lasts for the process and reset does not clear it, so the test compares with the
    // value found here instead of with 0.
    const int before = center().settingsRegistrations();
    // 7 is badge, sound and alert together: 1 + 2 + 4.
    center().registerUserNotificationSettings(7);
    EXPECT_EQ(before + 1, center().settingsRegistrations());
    EXPECT_EQ(7, center().registeredTypes());
}
