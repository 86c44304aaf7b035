// The notifications bridge: local notifications for the scripts, the device
// token of the push facade and the cloud registration on a short-lived thread.
#include <GameLua/GameLua.h>

#include <exception>
#include <memory>
#include <utility>

#include <GameLua/services/PushService.h>
#include <core/Exception.h>
#include <lang/Log.h>
#include <lang/Thread.h>

namespace {

const char* const SOURCE = "source/GameLua";
const char* const INACTIVITY_EVENT = "EID_INACTIVITY_NOTIFICATION_3";
const float INACTIVITY_SECONDS = 86400.0f;

}  // namespace

bool GameLua::addLocalNotificationAfter(const std::string& eventName, float seconds, const std::string& text) {
    if (analyticsManager)
        analyticsManager->logEvent("Push Notification Sent", {{"Type", eventName}, {"TextString", text}});
    // The facade of this platform takes no icon and no fourth string; the game's
    // would always be "drawable/notification_icon" and "".
    return localNotifications->addNotificationAfter(eventName, text, seconds);
}

bool GameLua::removeLocalNotification(const std::string& eventName) {
    localNotifications->cancelNotification(eventName);
    return true;
}

void GameLua::removeAllLocalNotifications() {
    // Scheduled first and cleared with the rest: nothing stays scheduled.
    localNotifications->addNotificationAfter(INACTIVITY_EVENT, "(empty)", INACTIVITY_SECONDS);
    localNotifications->cancelAllNotifications();
}

void GameLua::setLocalNotificationCallback(const std::string& name) { localNotificationCallback = name; }

void GameLua::setNotificationsEnabled(bool enabled) {
    if (!enabled) removeAllLocalNotifications();
    setRemoteNotificationsEnabled(enabled);
}

void GameLua::onLocalNotification(const std::string& eventName) {
    if (localNotificationCallback.empty()) return;
    call(localNotificationCallback.c_str(), eventName);
}

void GameLua::onRemoteNotification(const std::string&) {}

void GameLua::onDeviceTokenReceived(const std::string& token) {
    if (!deviceToken.empty()) return;
    deviceToken = token;
    bool enabled = true;
    if (isTable("settings")) {
        lua::LuaTable settings = tableField("settings");
        if (settings.isBoolean("remoteNotificationsDisabled"))
            enabled = !settings.get<bool>("remoteNotificationsDisabled");
    }
    setRemoteNotificationsEnabled(enabled);
}

void GameLua::setRemoteNotificationsEnabled(bool enabled) {
    pf::RemoteNotifications::registerForNotifications(enabled);
    try {
        // The thread gets copies of what it needs and never touches this object,
        // which may be destroyed while it runs.
        std::shared_ptr<services::PushService> push;
        if (!deviceToken.empty() && cloudConfiguration) {
            push = services::current().makePushService(cloudConfiguration->getIdentity());
        }
        std::string token = deviceToken;
        lang::Thread thread([enabled, push, token] { registerForNotificationService(enabled, push, token); }, false);
        thread.detach();
    } catch (const std::exception&) {
        lang::log::log("", SOURCE, "setRemoteNotificationsEnabled", __LINE__, lang::log::ERROR,
                       "Can't create thread in GameLua::setRemoteNotificationsEnabled");
    }
}

void GameLua::registerForNotificationService(bool enabled, const std::shared_ptr<services::PushService>& push,
                                             const std::string& token) {
    if (!push || token.empty()) return;
    try {
        push->registerDevice(enabled, token);
    } catch (const qvs::Exception& e) {
        lang::log::log("", SOURCE, "registerForNotificationService", __LINE__, lang::log::WARNING,
                       "Can't registerDevice to Remote Notification Service: %s", e.what());
    } catch (...) {
        lang::log::log("", SOURCE, "registerForNotificationService", __LINE__, lang::log::WARNING,
                       "Can't registerDevice to Remote Notification Service. Unknown exception");
    }
}
