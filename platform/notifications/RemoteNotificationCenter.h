// Remote-notification registration and delivery, simulated. Registering asks for a
// device token, which arrives asynchronously on the main thread (queue 0 of the
// default lang::event::EventProcessor, pumped by the frame): by default a token of
// 32 random bytes made once per process. Tests script the token (or a nil one) or
// a failure, and inject payloads, which arrive the same way. The host connects its
// handlers at launch. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <lang/Ptr.h>
#include <util/PlatformObject.h>

namespace platform {

class RemoteNotificationCenter {
public:
    struct Handlers {
        // The token's raw bytes; nullopt for a nil token.
        std::function<void(const std::optional<std::string>& token)> onToken;
        // The error's localized description.
        std::function<void(const std::string& description)> onFailure;
        std::function<void(const lang::Ptr<util::PlatformObject>& payload)> onNotification;
    };

    static RemoteNotificationCenter& shared();

    void setHandlers(const Handlers& handlers) { handlers_ = handlers; }

    // Whether the system offers the newer registration (system version 8 or later).
    bool answersNewerRegistration() const;
    // The newer registration, and the older one with a type mask.
    void registerForRemoteNotifications();
    void registerForRemoteNotificationTypes(int types);
    void unregisterForRemoteNotifications();
    bool isRegistered() const { return registered_; }
    int registrations() const { return registrations_; }
    int registeredTypes() const { return types_; }

    // Scripting: the next registrations deliver this token (nullopt: nil) ...
    void setScriptedToken(const std::optional<std::string>& token);
    // ... or fail with this description (empty: no failure).
    void setScriptedFailure(const std::string& description);
    // A payload arriving from the push service.
    void injectNotification(const lang::Ptr<util::PlatformObject>& payload);

    // The default simulated token of this process (32 bytes).
    static const std::string& simulatedToken();

    // Back to unregistered, default script, no handlers (tests).
    void reset();

private:
    RemoteNotificationCenter() = default;
    void deliverRegistration();

    Handlers handlers_;
    bool registered_ = false;
    int registrations_ = 0;
    int types_ = 0;
    bool tokenScripted_ = false;
    std::optional<std::string> token_;
    std::string failure_;
    unsigned generation_ = 0;
};

}  // namespace platform
