// The cloud configuration of a configured cloud: one device identity shared by
// the game's cloud objects, and its first login on a fetch thread of its own, so
// that frames never wait. A fetch starts from a poll at most once every
// RETRY_SECONDS of wall time until one succeeds; its outcome reaches the main
// thread through the default event processor, which logs it (tag "Cloud"):
// "cloud: device logged in" with the segment, or "cloud: offline" with the
// error. No token and no secret is ever logged. Offline, nothing is sent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <GameLua/services/CloudConfiguration.h>
#include <GameLua/services/CloudSettings.h>
#include <lang/Thread.h>

namespace qvs {
class WexelDeviceIdentity;
}

namespace services {

class DeviceCloudConfiguration : public CloudConfiguration {
public:
    static constexpr int64_t RETRY_SECONDS = 60;

    DeviceCloudConfiguration(const Parameters& parameters, const CloudSettings& settings);
    // Waits for a running fetch (bounded by the login's request timeout) and logs
    // an outcome not yet delivered; a post still queued then does nothing.
    ~DeviceCloudConfiguration() override;

    std::shared_ptr<Identity> getIdentity() override;
    // Main thread.
    bool pollCloudConfiguration() override;
    void clearFetched() override;

    // Main thread: true from a fetch's start until its outcome was delivered.
    bool isFetching() const;
    qvs::WexelDeviceIdentity& deviceIdentity();

    struct State;

private:
    void startFetch();

    const bool offline_;
    std::shared_ptr<qvs::WexelDeviceIdentity> device_;
    std::shared_ptr<Identity> identity_;
    std::shared_ptr<State> state_;  // shared with the fetch thread and its post
    lang::Thread thread_;           // the last fetch thread, joined before the next
};

}  // namespace services
