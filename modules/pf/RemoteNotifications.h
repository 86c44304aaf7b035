// Push notifications: registration with the notification service, and the
// process-wide relay that hands the device token and every payload to the
// registered listeners and keeps the latest of each for listeners that come later.
//
// The relay's recursive mutex guards its listeners and the two stored values and
// is held while listeners run, so a listener may call the relay from its callback.
#pragma once

#include <string>

#include <lang/Object.h>
#include <pf/RemoteNotificationsListener.h>

namespace pf {

class RemoteNotifications : public lang::Object {
public:
    RemoteNotifications();
    ~RemoteNotifications() override;

    // true: registers the user-notification settings (once per process) and asks
    // for a device token; false: unregisters. Main thread.
    static void registerForNotifications(bool enable);

    // Appends listener (not owned, never removed; null is ignored) and replays the
    // stored token, then the stored payload, when not empty.
    static void addListener(RemoteNotificationsListener* listener);

    // Each calls every listener in registration order, then stores the value. A
    // listener's exception passes to the caller and the value is then not stored.
    static void notifyRemoteNotification(const std::string& payload);
    static void notifyDeviceToken(const std::string& token);

    // Forgets listeners and stored values (tests).
    static void resetRelayForTesting();
};

}  // namespace pf
