// Receiver of remote-notification payloads and the push device token.
#pragma once

#include <string>

namespace pf {

class RemoteNotificationsListener {
public:
    // The payload's JSON text.
    virtual void onRemoteNotification(const std::string& payload) = 0;
    // Upper-case hexadecimal of the token's bytes; "" for a nil token.
    virtual void onDeviceTokenReceived(const std::string& token) = 0;

protected:
    ~RemoteNotificationsListener() = default;
};

}  // namespace pf
