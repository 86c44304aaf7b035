// Registers this installation's push token with the cloud, or withdraws it. The
// caller keeps the service alive until its callback has run on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <core/IdentitySessionBase.h>

namespace qvs {

class PushNotifications {
public:
    using OnSuccess = std::function<void()>;
    using OnError = std::function<void(int code, const std::string& message)>;

    // Throws qvs::Exception "PushNotifications: Identity is null." for a null identity.
    PushNotifications(const std::shared_ptr<IdentitySessionBase>& identity, const std::string& deviceToken);
    virtual ~PushNotifications();
    PushNotifications(const PushNotifications&) = delete;
    PushNotifications& operator=(const PushNotifications&) = delete;

    // Success only for status 200; any other status is onError(status, body).
    // Nothing is sent when either callback is empty.
    void registerDevice(const OnSuccess& onSuccess, const OnError& onError);
    void unregisterDevice(const OnSuccess& onSuccess, const OnError& onError);

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace qvs
