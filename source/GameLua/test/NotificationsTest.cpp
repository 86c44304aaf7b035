// The notifications bridge: local notifications of the scripts, the device token
// and the cloud registration thread (scripted push service).
#include "GameLuaFixture.h"

#include <mutex>

#include <lang/Log.h>
#include <lang/Thread.h>

namespace gameluatest {
namespace {

// Log records of any thread.
struct ThreadLog : lang::log::Listener {
    // The listener is registered by address, so the destructor takes it out before the mutex and
    // the records are destroyed.
    ThreadLog() { lang::log::addLogListener(this); }
    ~ThreadLog() override { lang::log::removeLogListener(this); }
    void onLog(const lang::log::Record& r) override {
        // Records may arrive from the registration thread while the test thread searches the list
        // in waitFor, so both take the lock.
        std::lock_guard<std::mutex> lock(mutex);
        records.push_back(r);
    }
    // Waits up to 5 s for a record holding text.
    bool waitFor(int level, const std::string& text) {
        // 500 rounds with a sleep of 10 ms make up the 5 s. A record counts when its level and its
        // whole message are equal to those asked for.
        for (int i = 0; i < 500; ++i) {
            {
                // The lock ends with this block, before the sleep; otherwise a thread that wants
                // to log would be held up for the whole pause.
                std::lock_guard<std::mutex> lock(mutex);
                for (const auto& r : records)
                    if (r.level == level && r.message == text) return true;
            }
            lang::Thread::sleep(10);
        }
        return false;
    }
    std::mutex mutex;
    std::vector<lang::log::Record> records;
};

struct Notifications : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        makeGame();
        loadRecordingLogic();
        // Events recorded while the game and its scripts were set up would spoil the counts, so
        // each test starts from an empty list.
        services.record.analyticsEvents.clear();
    }
    // The notification centre is shared by the process, not owned by the game. The list comes back
    // by value, so it has to be fetched again after a change.
    static std::vector<platform::LocalNotification> scheduled() {
        return platform::LocalNotificationCenter::shared().scheduled();
    }
    static platform::RemoteNotificationCenter& remote() { return platform::RemoteNotificationCenter::shared(); }
};

TEST_F(Notifications, AddingLogsTheAnalyticsEventFirstThenSchedules) {
    run("ok = addLocalNotificationAfter('EID_COME_BACK', 60, 'Come back!')");
    EXPECT_TRUE(game->get<bool>("ok"));
    ASSERT_EQ(services.record.analyticsEvents.size(), 1u);
    EXPECT_EQ(services.record.analyticsEvents[0].first, "Push Notification Sent");
    EXPECT_EQ(services.record.analyticsEvents[0].second,
              (std::map<std::string, std::string>{{"Type", "EID_COME_BACK"}, {"TextString", "Come back!"}}));
    const auto list = scheduled();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].alertBody, "Come back!");
    // The event id travels in the user info, apart from the visible text.
    EXPECT_EQ(list[0].userInfo.at("eventName"), "EID_COME_BACK");

    // Refused by the facade: false, and the event was still logged.
    run("ok = addLocalNotificationAfter('EID_PAST', -1, 'late')");
    // The delay of -1 is refused after the event went out, so the number of events grows to 2
    // while the schedule stays at 1.
    EXPECT_FALSE(game->get<bool>("ok"));
    EXPECT_EQ(services.record.analyticsEvents.size(), 2u);
    EXPECT_EQ(scheduled().size(), 1u);
}

TEST_F(Notifications, ArgumentsInTheWrongOrderAreALuaError) {
    // The text stands where the delay belongs. The check fails before the native starts, so
    // neither the event nor the notification is made.
    EXPECT_EQ(errorOf("addLocalNotificationAfter('E', 'text', 60)").rfind(
                  "Excepted type NUMBER at stack position 2 but found STRING", 0),
              0u);
    EXPECT_TRUE(scheduled().empty());
    EXPECT_TRUE(services.record.analyticsEvents.empty()) << "the native did not run";
}

TEST_F(Notifications, WithoutAnalyticsManagerAddingStillSchedules) {
    // Without a manager the event is skipped, but the native must still schedule and answer true.
    game->analyticsManager.reset();
    run("ok = addLocalNotificationAfter('E', 5, 'T')");
    EXPECT_TRUE(game->get<bool>("ok"));
    EXPECT_EQ(scheduled().size(), 1u);
}

TEST_F(Notifications, RemovingCancelsThatEventOnly) {
    run("addLocalNotificationAfter('A', 60, 'a') addLocalNotificationAfter('B', 60, 'b')");
    run("ok = removeLocalNotification('A')");
    EXPECT_TRUE(game->get<bool>("ok"));
    const auto list = scheduled();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].userInfo.at("eventName"), "B");
    run("ok = removeLocalNotification('unknown')");
    EXPECT_TRUE(game->get<bool>("ok")) << "true also when nothing was scheduled";
}

TEST_F(Notifications, RemovingAllLeavesNothingScheduled) {
    run("addLocalNotificationAfter('A', 60, 'a')");
    run("removeAllLocalNotifications()");
    EXPECT_TRUE(scheduled().empty()) << "the inactivity notification is cleared with the rest";
}

TEST_F(Notifications, ReceivedNotificationsCallTheNamedFunction) {
    run("received = {} function onNote(e) received[#received + 1] = e end");
    game->onLocalNotification("EID_X");  // no callback name: nothing is called
    EXPECT_EQ(game->get<lua::LuaTable>("received").size(), 0);
    run("setLocalNotificationCallback('onNote')");
    // This goes through the platform's listeners, not straight to the game as the calls around it
    // do, so it also shows that the game is registered there.
    pf::LocalNotifications::notifyListeners("EID_Y");
    lua::LuaTable received = game->get<lua::LuaTable>("received");
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.get<std::string>(1), "EID_Y");
    run("setLocalNotificationCallback('')");
    game->onLocalNotification("EID_Z");
    EXPECT_EQ(game->get<lua::LuaTable>("received").size(), 1);
}

TEST_F(Notifications, OnlyTheFirstTokenIsUsed) {
    game->onDeviceTokenReceived("token-1");
    // The first request is awaited before the other tokens come in, so the count below cannot be
    // mistaken for a slow first one.
    EXPECT_EQ(services.push.waitFor(1, 5000).size(), 1u);
    game->onDeviceTokenReceived("token-2");
    game->onDeviceTokenReceived("token-1");
    EXPECT_EQ(game->deviceToken, "token-1");
    // Nothing signals that a request was not sent. The short pause gives an unwanted one time to
    // arrive before the count is checked.
    lang::Thread::sleep(20);
    const auto requests = services.push.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].enable);
    EXPECT_EQ(requests[0].token, "token-1");
}

TEST_F(Notifications, TheSettingDecidesBetweenRegisteringAndUnregistering) {
    struct Case {
        const char* settings;
        bool enable;
    };
    // Only the boolean true switches registration off. The string 'yes', a missing key and missing
    // settings all leave it on.
    const Case cases[] = {
        {"settings = {remoteNotificationsDisabled = true}", false},
        {"settings = {remoteNotificationsDisabled = false}", true},
        {"settings = {remoteNotificationsDisabled = 'yes'}", true},
        {"settings = {}", true},
        {"settings = nil", true},
    };
    size_t count = 0;
    for (const Case& c : cases) {
        // A token is taken only while none is stored, so each case clears it to make "tok" the
        // first one again.
        game->deviceToken.clear();
        run(c.settings);
        game->onDeviceTokenReceived("tok");
        // The service keeps the requests of the earlier cases, so case n waits for n requests and
        // looks at the last one.
        const auto requests = services.push.waitFor(++count, 5000);
        ASSERT_EQ(requests.size(), count) << c.settings;
        EXPECT_EQ(requests.back().enable, c.enable) << c.settings;
        pump();  // the platform's registration answers on the main thread
        EXPECT_EQ(remote().isRegistered(), c.enable) << c.settings;
    }
}

TEST_F(Notifications, SwitchingOffClearsThenUnregistersSwitchingOnOnlyRegisters) {
    // The token causes the first request by itself. Switching on adds the second and switching off
    // the third, which is why the checks at the end look at indexes 1 and 2.
    game->onDeviceTokenReceived("tok");
    services.push.waitFor(1, 5000);
    run("addLocalNotificationAfter('A', 60, 'a')");
    run("setNotificationsEnabled(true)");
    EXPECT_EQ(scheduled().size(), 1u) << "switching on leaves the local notifications alone";
    pump();
    EXPECT_TRUE(remote().isRegistered());
    run("setNotificationsEnabled(false)");
    // The local notifications are gone as soon as the native returns, while the platform's
    // registration changes only after the pump below.
    EXPECT_TRUE(scheduled().empty());
    pump();
    EXPECT_FALSE(remote().isRegistered());
    const auto requests = services.push.waitFor(3, 5000);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[1].enable);
    EXPECT_FALSE(requests[2].enable);
}

TEST_F(Notifications, RegistrationsReachTheServiceInTheOrderAsked) {
    game->onDeviceTokenReceived("tok");
    // The token's own request must be through first, or the hold set below would catch it instead
    // of the "on" request.
    ASSERT_EQ(services.push.waitFor(1, 5000).size(), 1u);
    // The "on" request waits for a later one to overtake it; none may, so the
    // server keeps the player's last choice.
    services.push.holdNext(2000);
    run("setNotificationsEnabled(true)");
    run("setNotificationsEnabled(false)");
    // The limit is well above the hold of 2000 ms, so the held request has time to finish.
    const auto requests = services.push.waitFor(3, 10000);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[1].enable);
    EXPECT_FALSE(requests[2].enable);
}

TEST_F(Notifications, BeforeATokenOnlyThePlatformIsAsked) {
    // The centre is shared and may have counted registrations before this test, so only the
    // difference is checked.
    const int before = remote().registrations();
    run("setNotificationsEnabled(true)");
    EXPECT_EQ(remote().registrations(), before + 1);
    lang::Thread::sleep(20);
    EXPECT_TRUE(services.push.requests().empty());
}

TEST_F(Notifications, RegistrationFailuresAreLoggedOnTheThread) {
    ThreadLog log;
    services.push.setThrows(1);
    game->onDeviceTokenReceived("tok");
    // An exception with a text has it added after the colon. The second mode throws something
    // without a readable text, which gives the fixed "Unknown exception" message. Either way the
    // thread ends with a warning.
    EXPECT_TRUE(log.waitFor(lang::log::WARNING, "Can't registerDevice to Remote Notification Service: push refused"));
    services.push.setThrows(2);
    // The token is already stored and a second one would be ignored, so the setting is used to
    // start another registration.
    run("setNotificationsEnabled(true)");
    EXPECT_TRUE(log.waitFor(lang::log::WARNING,
                            "Can't registerDevice to Remote Notification Service. Unknown exception"));
}

TEST_F(Notifications, TheGameMayGoWhileARegistrationRuns) {
    game->onDeviceTokenReceived("tok");
    // The request is started but not awaited before the game is dropped; it still has to arrive
    // with the right token.
    game = nullptr;  // the thread holds copies only
    const auto requests = services.push.waitFor(1, 5000);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].token, "tok");
}

}  // namespace
}  // namespace gameluatest
