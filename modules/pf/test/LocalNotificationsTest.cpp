// Local notifications by event name: refusals, scheduling, replacing, cancelling,
// listeners, and delivery through the service while running.
#include <gtest/gtest.h>

#include <vector>

#include <lang/Clock.h>
#include <pf/LocalNotifications.h>

#include "PfTestFixture.h"

namespace {

// Schedules notifications by event name through the pf class and inspects the result in the
// platform's shared notification center. A manual wall clock makes fire dates exact, and user
// defaults decide whether scheduling is allowed and whether it has sound. For delivery, the center
// hands a due notification to the fixture's deliver function, which extracts the event name and
// passes it to the registered listeners. The listener registry is static and holds plain pointers,
// so listeners have to be removed before they are destroyed.
struct Listener : pf::LocalNotificationsListener {
    void onLocalNotification(const std::string& eventName) override { events.push_back(eventName); }
    std::vector<std::string> events;
};

struct LocalNotifications : pftest::PfTest {
    void TearDown() override {
        // Runs after every test, including those that never added the listener, so removeListener
        // has to accept an unregistered pointer. Without it the static registry would keep a
        // pointer to a destroyed member.
        pf::LocalNotifications::removeListener(&listener);
        pftest::PfTest::TearDown();
    }
    // Returns the list by value: a snapshot that has to be fetched again after scheduling or
    // cancelling.
    static std::vector<platform::LocalNotification> scheduled() {
        return platform::LocalNotificationCenter::shared().scheduled();
    }
    // What the application delegate does with a notification that arrives.
    static void deliver(const platform::LocalNotification& n) {
        const std::string name = pf::LocalNotifications::getEventName(n);
        if (!name.empty()) pf::LocalNotifications::notifyListeners(name);
    }

    // Fire dates are this time plus the delay, so a delay of 90.5 gives 2000090.5.
    lang::clock::ManualWallClock wall{2000000.0};
    pf::LocalNotifications notifications;
    Listener listener;
};

}  // namespace

TEST_F(LocalNotifications, NegativeDelayIsLoggedAndRefused) {
    // Has to exist before the refused call, since it only holds records logged during its
    // lifetime.
    iotest::LogCapture log;
    EXPECT_FALSE(notifications.addNotificationAfter("daily", "Come back", -1.0f));
    ASSERT_EQ(1u, log.records.size());
    const lang::log::Record& r = log.records[0];
    EXPECT_EQ("Notification -1.000000 seconds in the past; 'daily' not posted", r.message);
    EXPECT_EQ("LocalNotificationsImpl", r.tag);
    EXPECT_EQ(lang::log::WARNING, r.level);
    EXPECT_STREQ("addNotificationAfter", r.function);
    EXPECT_TRUE(scheduled().empty());
}

TEST_F(LocalNotifications, ScheduledWithTheNotificationsProperties) {
    ASSERT_TRUE(notifications.addNotificationAfter("daily", "Come back", 90.5f));
    const auto list = scheduled();
    ASSERT_EQ(1u, list.size());
    // Exact comparison works because 90.5 has an exact float representation.
    EXPECT_EQ(2000090.5, list[0].fireDate);
    EXPECT_EQ("Come back", list[0].alertBody);
    EXPECT_EQ("", list[0].alertAction);
    EXPECT_EQ(1, list[0].badgeNumber);
    EXPECT_FALSE(list[0].sound);
    // The zone depends on the machine running the test, so only its presence is checked.
    EXPECT_FALSE(list[0].timeZone.empty());
    EXPECT_EQ((std::map<std::string, std::string>{{"eventName", "daily"}}), list[0].userInfo);
}

TEST_F(LocalNotifications, UserDefaultsSwitchNotificationsAndSound) {
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    struct Case {
        const char* notifications;  // "" = absent
        bool sound;
        // With the notifications key absent, scheduling is allowed. The last row turns sound on
        // but notifications off, which shows that the sound setting alone does not let one
        // through.
        bool scheduled;
    } cases[] = {{"", false, true}, {"true", true, true}, {"false", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notifications);
        // Removed in each round, so that the row for an absent key does not see a value from
        // earlier.
        defaults.removeObject("notifications");
        if (*c.notifications) defaults.setBool("notifications", std::string(c.notifications) == "true");
        defaults.setBool("notificationsSound", c.sound);
        ASSERT_TRUE(defaults.synchronize());
        // Without this, the notification scheduled by the second row would still be in the list
        // when the third row expects none.
        notifications.cancelAllNotifications();
        EXPECT_EQ(c.scheduled, notifications.addNotificationAfter("e", "t", 10));
        const auto list = scheduled();
        ASSERT_EQ(c.scheduled ? 1u : 0u, list.size());
        if (c.scheduled) {
            EXPECT_EQ(c.sound, list[0].sound);
        }
    }
}

TEST_F(LocalNotifications, SameEventNameReplacesAndCancelGoesByName) {
    ASSERT_TRUE(notifications.addNotificationAfter("daily", "first", 60));
    ASSERT_TRUE(notifications.addNotificationAfter("weekly", "other", 600));
    // Replaces the first "daily" instead of adding a third entry, leaving "daily" at 2000120 and
    // "weekly" at 2000600.
    ASSERT_TRUE(notifications.addNotificationAfter("daily", "second", 120));
    auto list = scheduled();
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("second", list[0].alertBody);
    EXPECT_EQ(2000120.0, list[0].fireDate);
    EXPECT_EQ("weekly", list[1].userInfo.at("eventName"));

    EXPECT_TRUE(notifications.cancelNotification("weekly"));
    // The first cancel took the only match, so a repeat reports false, just like a name that was
    // never scheduled.
    EXPECT_FALSE(notifications.cancelNotification("weekly"));
    EXPECT_FALSE(notifications.cancelNotification("unknown"));
    list = scheduled();
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("daily", list[0].userInfo.at("eventName"));
    notifications.cancelAllNotifications();
    EXPECT_TRUE(scheduled().empty());
}

TEST_F(LocalNotifications, CancelByEmptyNameSparesNotificationsWithoutOne) {
    // This one is put directly into the center and carries no event name. Its name reads as an
    // empty text, so a plain comparison with "" would match and cancel it.
    platform::LocalNotification foreign;
    foreign.fireDate = 2000100.0;
    platform::LocalNotificationCenter::shared().schedule(foreign);
    EXPECT_FALSE(notifications.cancelNotification(""));
    EXPECT_EQ(1u, scheduled().size());
}

TEST_F(LocalNotifications, ZeroDelayFiresAtOnceIntoTheListeners) {
    pf::LocalNotifications::addListener(&listener);
    pf::LocalNotifications::addListener(&listener);  // held once
    platform::LocalNotificationCenter::shared().startDelivery(&LocalNotifications::deliver);
    // Zero is the lowest accepted delay: the fire date equals the clock's time, so the
    // notification is due immediately. The listener hears it once although it was added twice.
    ASSERT_TRUE(notifications.addNotificationAfter("now", "text", 0));
    // Delivery goes through the event processor, so the listener's events are checked only after
    // it has run.
    pftest::pump();
    EXPECT_EQ((std::vector<std::string>{"now"}), listener.events);
    EXPECT_TRUE(scheduled().empty());

    pf::LocalNotifications::removeListener(&listener);
    ASSERT_TRUE(notifications.addNotificationAfter("unheard", "text", 0));
    pftest::pump();
    // The second notification was accepted, but the count stays at 1 because nobody was registered
    // any more.
    EXPECT_EQ(1u, listener.events.size());
}

TEST_F(LocalNotifications, NotificationWithoutEventNameNotifiesNobody) {
    pf::LocalNotifications::addListener(&listener);
    platform::LocalNotification n;
    // The user info is not empty here; it just lacks the eventName key, which must read as an
    // empty name rather than fail.
    n.userInfo["other"] = "x";
    EXPECT_EQ("", pf::LocalNotifications::getEventName(n));
    deliver(n);
    EXPECT_TRUE(listener.events.empty());
    n.userInfo["eventName"] = "named";
    deliver(n);
    EXPECT_EQ((std::vector<std::string>{"named"}), listener.events);
}

TEST_F(LocalNotifications, ListenerRemovedByAnotherIsNotCalled) {
    struct Remover : pf::LocalNotificationsListener {
        pf::LocalNotificationsListener* victim = nullptr;
        void onLocalNotification(const std::string&) override { pf::LocalNotifications::removeListener(victim); }
    } remover;
    // The remover is registered first and so runs first. A notify loop over a copied list would
    // still call the victim unless it checked that the listener is still registered.
    remover.victim = &listener;
    pf::LocalNotifications::addListener(&remover);
    pf::LocalNotifications::addListener(&listener);
    pf::LocalNotifications::notifyListeners("e");
    // The remover is a local object, so it has to leave the static registry before the test
    // returns.
    pf::LocalNotifications::removeListener(&remover);
    EXPECT_TRUE(listener.events.empty());
}

TEST(LocalNotificationsStatic, IsSupported) { EXPECT_TRUE(pf::LocalNotifications::isSupported()); }
