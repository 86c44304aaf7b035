// What the program was launched with: the platform's launch-options dictionary
// as far as this system reads it.
#pragma once

#include <optional>
#include <string>

#include <lang/Ptr.h>
#include <notifications/LocalNotification.h>
#include <util/PlatformObject.h>

namespace framework {

struct LaunchOptions {
    // The remote-notification payload (a dictionary) of a launch by a push; null otherwise.
    lang::Ptr<util::PlatformObject> remoteNotification;
    // The local notification that fell due while the program was not running.
    std::optional<platform::LocalNotification> localNotification;
    // A launch by a monitored location region.
    bool location = false;
    // The URL the program was opened with and the opening application's id.
    std::string url;
    std::string sourceApplication;
};

}  // namespace framework
