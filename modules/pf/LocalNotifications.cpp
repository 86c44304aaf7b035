// Local notifications by event name over the notification service.
#include <pf/LocalNotifications.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

#include <lang/Clock.h>
#include <lang/Log.h>
#include <notifications/LocalNotificationCenter.h>
#include <pf/AppSettings.h>

namespace pf {
namespace {

// Schedules local notifications identified by an event name in their userInfo, and passes such
// names to listeners. addNotificationAfter checks the delay and the settings, registers the
// notification types, cancels a pending notification of the same name and then schedules the new
// one. No table of pending notifications is kept here; cancelNotification searches the center's
// scheduled list instead. The listeners are unowned pointers in one process-wide list without a
// lock, so each must be removed before it is destroyed.
std::vector<LocalNotificationsListener*>& listeners() {
    static std::vector<LocalNotificationsListener*> list;
    return list;
}

// The name of the system's default time zone: $TZ, else /etc/timezone, else "UTC".
std::string defaultTimeZone() {
    if (const char* tz = std::getenv("TZ")) {
        // A leading colon is dropped, so ":Europe/Paris" gives "Europe/Paris". An empty TZ counts
        // as unset and falls through to the file.
        if (*tz) return *tz == ':' ? tz + 1 : tz;
    }
    std::ifstream in("/etc/timezone");
    std::string name;
    if (in && std::getline(in, name) && !name.empty()) return name;
    return "UTC";
}

}  // namespace

LocalNotificationsListener::~LocalNotificationsListener() = default;

LocalNotifications::LocalNotifications() = default;
LocalNotifications::~LocalNotifications() = default;

bool LocalNotifications::isSupported() { return true; }

void LocalNotifications::registerUserNotificationSettingsOnce() {
    // A system without the settings registration does not use up the once.
    platform::LocalNotificationCenter& center = platform::LocalNotificationCenter::shared();
    if (!center.answersSettingsRegistration()) return;
    static std::once_flag once;
    std::call_once(once, [&center] {
        center.registerUserNotificationSettings(platform::LocalNotificationCenter::TYPE_BADGE |
                                                platform::LocalNotificationCenter::TYPE_SOUND |
                                                platform::LocalNotificationCenter::TYPE_ALERT);
    });
}

bool LocalNotifications::addNotificationAfter(const std::string& eventName, const std::string& text,
                                              float seconds) {
    // A delay of 0 is accepted and gives a fire date of now. A negative one returns before the
    // cancel below, so a pending notification of the same name stays.
    if (seconds < 0) {
        lang::log::log(LOG_TAG, __FILE__, "addNotificationAfter", __LINE__, lang::log::WARNING,
                       "Notification %f seconds in the past; '%s' not posted", static_cast<double>(seconds),
                       eventName.c_str());
        return false;
    }
    AppSettings settings;
    // A missing key means enabled, so notifications are on until the setting is stored as false.
    const bool enabled = settings.hasKey("notifications") ? settings.getBool("notifications") : true;
    if (!enabled) return false;
    // Comes after the settings check, so nothing is registered while notifications are switched
    // off.
    registerUserNotificationSettingsOnce();
    // Must precede schedule: the search goes by name, so run afterwards it could cancel the new
    // notification instead of the old one.
    cancelNotification(eventName);

    platform::LocalNotification n;
    // The delay becomes an absolute wall-clock time: 90 s at a clock reading of 1000 gives 1090.
    n.fireDate = lang::clock::wallSeconds() + static_cast<double>(seconds);
    n.timeZone = defaultTimeZone();
    n.alertBody = text;
    n.badgeNumber = 1;
    n.userInfo[EVENT_NAME_KEY] = eventName;
    n.sound = settings.getBool("notificationsSound");
    platform::LocalNotificationCenter::shared().schedule(n);
    return true;
}

bool LocalNotifications::cancelNotification(const std::string& eventName) {
    platform::LocalNotificationCenter& center = platform::LocalNotificationCenter::shared();
    for (const platform::LocalNotification& n : center.scheduled()) {
        // The count check keeps notifications without the key from matching an empty eventName,
        // since getEventName answers "" for them. The search ends at the first match.
        if (n.userInfo.count(EVENT_NAME_KEY) && getEventName(n) == eventName) return center.cancel(n.id);
    }
    return false;
}

void LocalNotifications::cancelAllNotifications() { platform::LocalNotificationCenter::shared().cancelAll(); }

void LocalNotifications::addListener(LocalNotificationsListener* listener) {
    auto& list = listeners();
    // Null and repeated pointers are ignored, so adding a listener twice still gets it one call
    // per event.
    if (listener && std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

void LocalNotifications::removeListener(LocalNotificationsListener* listener) {
    auto& list = listeners();
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

void LocalNotifications::notifyListeners(const std::string& eventName) {
    // A listener may add or remove listeners while being told: walk a copy, and
    // skip those removed meanwhile (they may be gone).
    const std::vector<LocalNotificationsListener*> list = listeners();
    for (LocalNotificationsListener* l : list) {
        // Looked up again for each listener, because the previous callback may have changed the
        // list. Listeners added meanwhile are not in the copy and first hear of the next event.
        const auto& live = listeners();
        if (std::find(live.begin(), live.end(), l) != live.end()) l->onLocalNotification(eventName);
    }
}

std::string LocalNotifications::getEventName(const platform::LocalNotification& notification) {
    auto it = notification.userInfo.find(EVENT_NAME_KEY);
    return it == notification.userInfo.end() ? std::string() : it->second;
}

}  // namespace pf
