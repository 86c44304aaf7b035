// The local-notification service: the application's scheduled notifications, kept
// in "LocalNotifications.json" of the application-data folder so they outlive the
// process, as the system keeps them.
//
// Delivery. Nothing fires until the host calls startDelivery(receiver) at launch.
// Notifications that fell due while the program was not delivering are taken out
// of the schedule then, and the latest of them is returned: the launch option.
// From then on each scheduled notification fires once, on the main thread, from a
// timed entry of the default lang::event::EventProcessor (queue 0), so it runs
// inside the frame that pumps the processor: the entry's delay is the time left on
// the wall clock (lang::clock::wallSeconds); an entry that runs early (the wall
// clock and the frame clock disagree) waits again for the rest. A fired
// notification leaves the schedule and goes to the receiver. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <notifications/LocalNotification.h>

namespace platform {

class LocalNotificationCenter {
public:
    static constexpr const char* FILE_NAME = "LocalNotifications.json";
    static constexpr const char* LOG_TAG = "LocalNotificationCenter";
    // Bits of the user-notification settings.
    enum Type { TYPE_BADGE = 1, TYPE_SOUND = 2, TYPE_ALERT = 4 };

    using Receiver = std::function<void(const LocalNotification&)>;

    static LocalNotificationCenter& shared();

    // The store's file format. parse throws lang::Exception (util::JSON's on bad
    // JSON) for text that is not a store; an empty text is an empty store.
    static std::vector<LocalNotification> parse(const std::string& text);
    static std::string serialize(const std::vector<LocalNotification>& notifications);

    // Adds the notification (a fresh id is given; the one passed is ignored),
    // saves the store and, while delivering, arms its timed entry. Returns the id,
    // or "" (logged, nothing scheduled) when a text of it is not UTF-8.
    std::string schedule(const LocalNotification& notification);
    // The scheduled notifications, earliest fire date first.
    std::vector<LocalNotification> scheduled() const;
    // False when no notification has the id.
    bool cancel(const std::string& id);
    void cancelAll();

    // Whether the system offers the settings registration (system version 8 or later
    // on the current device profile).
    bool answersSettingsRegistration() const;
    void registerUserNotificationSettings(int types);
    int registeredTypes() const { return registeredTypes_; }
    int settingsRegistrations() const { return settingsRegistrations_; }

    // See the top of this file. A second call replaces the receiver and gives no
    // launch option again (nothing is due then that has not fired).
    std::optional<LocalNotification> startDelivery(Receiver receiver);
    void stopDelivery();
    bool isDelivering() const { return delivering_; }

    // Forgets the in-memory store, stops delivery and disarms pending entries (tests,
    // after changing the data folder). The settings registration, like the
    // system's, lasts for the process.
    void reset();

private:
    LocalNotificationCenter() = default;
    void ensureLoaded() const;
    void save() const;
    void arm(const std::string& id, double fireDate);
    void fire(const std::string& id, unsigned generation);

    mutable bool loaded_ = false;
    mutable std::vector<LocalNotification> store_;
    mutable unsigned long nextId_ = 1;
    bool delivering_ = false;
    unsigned generation_ = 0;  // bumped by reset/stopDelivery: older entries do nothing
    Receiver receiver_;
    int registeredTypes_ = 0;
    int settingsRegistrations_ = 0;
};

}  // namespace platform
