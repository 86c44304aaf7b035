// The push registration over the real cloud service: each request has its own
// qvs::PushNotifications, made and destroyed on the main thread (the service
// links itself to the main thread's events) and kept until the answer or the
// registration thread's bounded wait ends.
#pragma once

#include <memory>

#include <GameLua/services/PushService.h>

namespace qvs {
class IdentitySessionBase;
}

namespace services {

class CloudPush : public PushService {
public:
    // How long a registration thread waits for the answer, in milliseconds.
    static constexpr int ANSWER_WAIT_MS = 30000;

    explicit CloudPush(std::shared_ptr<qvs::IdentitySessionBase> session);
    void registerDevice(bool enable, const std::string& deviceToken) override;

private:
    std::shared_ptr<qvs::IdentitySessionBase> session_;
};

}  // namespace services
