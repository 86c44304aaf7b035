// The launch options as the product keeps them.
#include <GameLua/Plumora.h>

#include <cstdlib>

#include <device/DeviceProfile.h>
#include <lang/Log.h>
#include <pf/LocalNotifications.h>
#include <util/PlatformObjectJSON.h>

Plumora::LaunchProperties& Plumora::launchProperties() {
    // One record shared by the whole process, built on the first call; the reference lets callers
    // change it.
    static LaunchProperties properties;
    return properties;
}

bool Plumora::handleLaunchOptions(const framework::LaunchOptions& options) {
    // atof reads the leading number, so 9.3.5 counts as 9.3 and text without one as 0, which
    // returns before anything is recorded.
    if (std::atof(platform::currentDevice().systemVersion.c_str()) < 4.0) return false;
    lang::log::log("", "source/GameLua", "handleAppSpecificLaunchingOptions", __LINE__, lang::log::INFO,
                   "handleAppSpecificLaunchingOptions...");
    LaunchProperties& p = launchProperties();
    if (options.location) {
        // A location takes precedence: a local notification in the same options then goes
        // unrecorded, while a remote one is tested separately.
        p.hasLocationOption = true;
    } else if (options.localNotification) {
        p.hasLocalNotificationOption = true;
        p.localNotificationEventName = pf::LocalNotifications::getEventName(*options.localNotification);
    }
    if (options.remoteNotification) {
        p.hasRemoteNotificationOption = true;
        p.remoteNotificationPayload = util::toJSONString(options.remoteNotification.ptr());
        lang::log::log("", "source/GameLua", "handleAppSpecificLaunchingOptions", __LINE__, lang::log::INFO,
                       "UIApplicationLaunchOptionsRemoteNotificationKey: payload: %s",
                       p.remoteNotificationPayload.c_str());
    }
    // A local notification alone gives false. The flags outlast the call, so one set earlier still
    // counts here.
    return p.hasLocationOption || p.hasRemoteNotificationOption;
}
