// The cloud's push registration as the game's registration thread uses it: one
// register or unregister request for a device token over the game's identity.
#pragma once

#include <string>

namespace services {

class PushService {
public:
    virtual ~PushService() = default;
    // Runs on the registration thread, never on the main thread: sends the
    // request and returns once its answer arrived on the main thread or the
    // bounded wait ended. Throws qvs::Exception when the request cannot be made.
    virtual void registerDevice(bool enable, const std::string& deviceToken) = 0;
};

}  // namespace services
