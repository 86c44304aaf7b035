// The notification relay (replay, order, null listener, latest only, failures,
// re-entry) and registration for push notifications.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <pf/RemoteNotifications.h>

#include "PfTestFixture.h"

namespace {

// Exercises the relay that passes push payloads and device tokens to listeners, then the
// registration calls behind it. The relay calls listeners directly, in the order they were added,
// and keeps the latest payload and token so that a listener added later receives them inside
// addListener. Its state is static, and the fixture resets it between tests, which matters because
// the listeners here are locals that are not removed. Registration depends on the system version
// in the current device profile and completes through the event processor.
struct Recorder : pf::RemoteNotificationsListener {
    explicit Recorder(std::vector<std::string>* log, const std::string& name) : log(log), name(name) {}
    void onRemoteNotification(const std::string& payload) override { log->push_back(name + " payload " + payload); }
    void onDeviceTokenReceived(const std::string& token) override { log->push_back(name + " token " + token); }
    std::vector<std::string>* log;
    std::string name;
};

// Both callbacks throw, so payload and token delivery can each be checked for failure.
struct Thrower : pf::RemoteNotificationsListener {
    void onRemoteNotification(const std::string&) override { throw std::runtime_error("listener failed"); }
    void onDeviceTokenReceived(const std::string&) override { throw std::runtime_error("listener failed"); }
};

using Relay = pftest::PfTest;
using pf::RemoteNotifications;

}  // namespace

TEST_F(Relay, EarlyTokenAndPayloadReplayTokenFirst) {
    std::vector<std::string> log;
    Recorder a(&log, "a");
    // The payload arrives before the token here, yet the replay gives the token first: the order
    // is fixed by kind, not by arrival.
    RemoteNotifications::notifyRemoteNotification("{\"p\":1}");
    RemoteNotifications::notifyDeviceToken("ABCD");
    RemoteNotifications::addListener(&a);
    EXPECT_EQ((std::vector<std::string>{"a token ABCD", "a payload {\"p\":1}"}), log);
}

TEST_F(Relay, DeliversInRegistrationOrderAndReplaysOnlyTheLatest) {
    std::vector<std::string> log;
    Recorder a(&log, "a"), b(&log, "b"), late(&log, "late");
    RemoteNotifications::addListener(&a);
    RemoteNotifications::addListener(nullptr);  // ignored
    RemoteNotifications::addListener(&b);
    // Each payload reaches both listeners before the next one starts, because delivery happens
    // inside the notify call.
    RemoteNotifications::notifyRemoteNotification("first");
    RemoteNotifications::notifyRemoteNotification("second");
    EXPECT_EQ((std::vector<std::string>{"a payload first", "b payload first", "a payload second",
                                        "b payload second"}),
              log);
    log.clear();
    // Only the newcomer gets the replay; the listeners already present would otherwise see
    // "second" twice. No token was sent, so none is replayed.
    RemoteNotifications::addListener(&late);
    EXPECT_EQ((std::vector<std::string>{"late payload second"}), log);
}

TEST_F(Relay, EmptyValuesAreDeliveredButNotReplayed) {
    std::vector<std::string> log;
    Recorder a(&log, "a"), late(&log, "late");
    RemoteNotifications::addListener(&a);
    RemoteNotifications::notifyRemoteNotification("");
    RemoteNotifications::notifyDeviceToken("");
    EXPECT_EQ((std::vector<std::string>{"a payload ", "a token "}), log);
    log.clear();
    // An empty text counts as nothing stored, so the newcomer hears nothing although the present
    // listener was called for both values.
    RemoteNotifications::addListener(&late);
    EXPECT_TRUE(log.empty());
    // An empty payload also replaces an earlier non-empty one.
    RemoteNotifications::notifyRemoteNotification("x");
    RemoteNotifications::notifyRemoteNotification("");
    log.clear();
    Recorder later(&log, "later");
    RemoteNotifications::addListener(&later);
    EXPECT_TRUE(log.empty());
}

TEST_F(Relay, ListenerFailurePassesAndTheValueIsNotStored) {
    Thrower thrower;
    RemoteNotifications::addListener(&thrower);
    // The exception travels through the relay to the caller. The value is stored only after the
    // listeners have returned, so a failed delivery leaves nothing to replay.
    EXPECT_THROW(RemoteNotifications::notifyRemoteNotification("lost"), std::runtime_error);
    EXPECT_THROW(RemoteNotifications::notifyDeviceToken("T"), std::runtime_error);
    // Replay goes to the newcomer only; it finds nothing stored.
    std::vector<std::string> log;
    Recorder later(&log, "later");
    RemoteNotifications::addListener(&later);
    EXPECT_TRUE(log.empty());
}

// A listener that registers another from its callback: no deadlock, and the
// newcomer gets the stored token and also the payload being delivered.
TEST_F(Relay, ListenerMayRegisterAnotherWhileCalled) {
    std::vector<std::string> log;
    Recorder inner(&log, "inner");
    struct Registrar : pf::RemoteNotificationsListener {
        pf::RemoteNotificationsListener* next = nullptr;
        void onRemoteNotification(const std::string&) override {
            // Adding the next listener replays the stored token to it at once, in the middle of
            // the payload's delivery. The pointer is then cleared so that a further payload would
            // not add it again.
            if (next) RemoteNotifications::addListener(next);
            next = nullptr;
        }
        void onDeviceTokenReceived(const std::string&) override {}
    } registrar;
    registrar.next = &inner;
    RemoteNotifications::notifyDeviceToken("T1");
    RemoteNotifications::addListener(&registrar);
    // The delivery loop has to pick up a listener added while it runs. The payload must not be
    // stored until the loop is done, or the newcomer would get it twice, once by replay and once
    // by delivery.
    RemoteNotifications::notifyRemoteNotification("P");
    EXPECT_EQ((std::vector<std::string>{"inner token T1", "inner payload P"}), log);
}

using Registration = pftest::PfTest;

TEST_F(Registration, EnableRegistersSettingsOnceAndAsksForAToken) {
    platform::RemoteNotificationCenter& center = platform::RemoteNotificationCenter::shared();
    platform::LocalNotificationCenter& local = platform::LocalNotificationCenter::shared();
    // Settings are registered with the local center and tokens requested from the remote one. The
    // count is compared with its starting value, so registrations made before this test do not
    // matter.
    const int before = local.settingsRegistrations();
    RemoteNotifications::registerForNotifications(true);
    const int settings = local.settingsRegistrations();
    RemoteNotifications::registerForNotifications(true);
    // Once per process, whichever service or test came first: at most one here,
    // and none by the second call.
    EXPECT_LE(settings - before, 1);
    EXPECT_EQ(settings, local.settingsRegistrations());
    EXPECT_EQ(7, local.registeredTypes());
    // Unlike the settings, the request for a token is repeated on every call.
    EXPECT_EQ(2, center.registrations());
    EXPECT_EQ(0, center.registeredTypes());  // the newer registration has no type mask
    // The registration completes on the event processor, so the state is checked only after a
    // pump. Unregistering below takes effect without one.
    pftest::pump();
    EXPECT_TRUE(center.isRegistered());
    RemoteNotifications::registerForNotifications(false);
    EXPECT_FALSE(center.isRegistered());
}

TEST_F(Registration, OlderSystemsUseTheTypeMask) {
    platform::DeviceProfile old = platform::DeviceProfile::phone();
    old.systemVersion = "7.1";
    // Has to be set before registering, since the version decides the route. On 7.1 the types go
    // to the remote center as a mask, where the fixture's default profile left 0 in the test
    // above.
    platform::setCurrentDevice(old);
    RemoteNotifications::registerForNotifications(true);
    EXPECT_EQ(7, platform::RemoteNotificationCenter::shared().registeredTypes());
}
