// Push registration and the process-wide relay of tokens and payloads.
#include <pf/RemoteNotifications.h>

#include <mutex>
#include <vector>

#include <notifications/RemoteNotificationCenter.h>
#include <pf/LocalNotifications.h>

namespace pf {
namespace {

struct Relay {
    std::recursive_mutex mutex;  // guards the three fields below; held while listeners run
    std::vector<RemoteNotificationsListener*> listeners;
    std::string lastPayload;
    std::string lastToken;
};

Relay& relay() {
    static Relay r;
    return r;
}

}  // namespace

RemoteNotifications::RemoteNotifications() = default;
RemoteNotifications::~RemoteNotifications() = default;

void RemoteNotifications::registerForNotifications(bool enable) {
    platform::RemoteNotificationCenter& center = platform::RemoteNotificationCenter::shared();
    if (!enable) {
        center.unregisterForRemoteNotifications();
        return;
    }
    LocalNotifications::registerUserNotificationSettingsOnce();
    if (center.answersNewerRegistration()) {
        center.registerForRemoteNotifications();
    } else {
        center.registerForRemoteNotificationTypes(7);
    }
}

void RemoteNotifications::addListener(RemoteNotificationsListener* listener) {
    if (!listener) return;
    Relay& r = relay();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    r.listeners.push_back(listener);
    if (!r.lastToken.empty()) listener->onDeviceTokenReceived(r.lastToken);
    if (!r.lastPayload.empty()) listener->onRemoteNotification(r.lastPayload);
}

void RemoteNotifications::notifyRemoteNotification(const std::string& payload) {
    Relay& r = relay();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    // By index: a listener may register another one while being called (listeners
    // are never removed, so indices stay valid). The newcomer is called here too,
    // so it does not miss the value that is being delivered.
    for (size_t i = 0; i < r.listeners.size(); ++i) r.listeners[i]->onRemoteNotification(payload);
    r.lastPayload = payload;
}

void RemoteNotifications::notifyDeviceToken(const std::string& token) {
    Relay& r = relay();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    for (size_t i = 0; i < r.listeners.size(); ++i) r.listeners[i]->onDeviceTokenReceived(token);
    r.lastToken = token;
}

void RemoteNotifications::resetRelayForTesting() {
    Relay& r = relay();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    r.listeners.clear();
    r.lastPayload.clear();
    r.lastToken.clear();
}

}  // namespace pf
