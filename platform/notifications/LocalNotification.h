// One scheduled local notification as the notification service keeps it.
#pragma once

#include <map>
#include <string>

namespace platform {

struct LocalNotification {
    std::string id;         // given by the scheduler when scheduled; unique in its store
    double fireDate = 0;    // wall-clock seconds since 1970 (lang::clock::wallSeconds)
    std::string timeZone;   // name of the zone the date was made in ("" = none)
    std::string alertBody;
    std::string alertAction;  // "" = no action button
    int badgeNumber = 0;
    bool sound = false;       // the default notification sound
    std::map<std::string, std::string> userInfo;

    bool operator==(const LocalNotification& o) const {
        return id == o.id && fireDate == o.fireDate && timeZone == o.timeZone && alertBody == o.alertBody &&
               alertAction == o.alertAction && badgeNumber == o.badgeNumber && sound == o.sound &&
               userInfo == o.userInfo;
    }
};

}  // namespace platform
