// Local notifications identified by an event name: scheduling after a delay,
// cancelling, and the listener list through which received ones reach the game.
// The host (the application delegate) connects the notification service to it:
//   platform::LocalNotificationCenter::shared().startDelivery(
//       [](const platform::LocalNotification& n) { /* didReceiveLocalNotification */ });
// and in that path resets the badge, takes getEventName(n) and, when it is not
// empty, calls notifyListeners. Main thread only.
#pragma once

#include <string>
#include <vector>

#include <lang/Object.h>
#include <notifications/LocalNotification.h>
#include <pf/LocalNotificationsListener.h>

namespace pf {

class LocalNotifications : public lang::Object {
public:
    // User-info key that carries the event name.
    static constexpr const char* EVENT_NAME_KEY = "eventName";
    static constexpr const char* LOG_TAG = "LocalNotificationsImpl";

    LocalNotifications();
    ~LocalNotifications() override;

    // Always true.
    static bool isSupported();

    // Schedules text to fire after seconds, replacing the first notification with
    // the same event name. False (logged) for a negative delay, false when the user
    // default "notifications" is false.
    bool addNotificationAfter(const std::string& eventName, const std::string& text, float seconds);
    // Cancels the notification scheduled for eventName (the first one found);
    // false when none.
    bool cancelNotification(const std::string& eventName);
    void cancelAllNotifications();

    // Each listener is held once (not owned).
    static void addListener(LocalNotificationsListener* listener);
    static void removeListener(LocalNotificationsListener* listener);
    static void notifyListeners(const std::string& eventName);

    // Nothing to do on this platform; the game calls it every frame.
    void update() {}

    // The user info's "eventName"; "" when missing.
    static std::string getEventName(const platform::LocalNotification& notification);

    // Registers badge, sound and alert once per process (thread-safe).
    static void registerUserNotificationSettingsOnce();
};

}  // namespace pf
