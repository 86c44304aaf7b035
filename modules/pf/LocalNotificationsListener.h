// Receiver of the event names of local notifications that arrive while running.
#pragma once

#include <string>

namespace pf {

class LocalNotificationsListener {
public:
    virtual ~LocalNotificationsListener();
    virtual void onLocalNotification(const std::string& eventName) = 0;
};

}  // namespace pf
