// The cloud configuration of a configured cloud: the process's one qvs::Identity,
// shared by the game's cloud objects, and its account login (method 0), started
// on a short-lived fetch thread and run on the identity's own workers, so that
// frames never wait. The login is the one the account object and the server
// time share (services/SessionLogin.h): the identity sends one session request. A fetch starts from a poll
// at most once every RETRY_SECONDS of wall time until one succeeds; its outcome
// reaches the main thread, which logs it (tag "Cloud"): "cloud: account logged
// in" with the segment, account state and public account id, or "cloud: offline"
// with the error. No token and no secret is ever logged. Offline, nothing is sent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <GameLua/services/CloudConfiguration.h>
#include <core/IdentitySessionParameters.h>
#include <GameLua/services/CloudSettings.h>

namespace qvs {
class Identity;
namespace analytics {
class SessionManager;
}
}

namespace services {

class CloudDownloads;
class SessionLogin;

class DeviceCloudConfiguration : public CloudConfiguration {
public:
    static constexpr int64_t RETRY_SECONDS = 60;

    DeviceCloudConfiguration(const Parameters& parameters, const CloudSettings& settings);
    // A login still running ends on the identity's workers and reports nothing.
    ~DeviceCloudConfiguration() override;

    std::shared_ptr<Identity> getIdentity() override;
    // Main thread.
    bool pollCloudConfiguration() override;
    void clearFetched() override;

    // Main thread: true from a fetch's start until its outcome was delivered.
    bool isFetching() const;
    qvs::Identity& account();
    // A shared handle of the same identity. The services made over it take the
    // session of getIdentity() (services/CloudSession.h), which waits for the
    // shared login instead of logging in by itself.
    std::shared_ptr<qvs::Identity> accountHandle() const { return account_; }

    // The identity's session record: the base URL without a trailing "/", the
    // product, version, secret, channel and definition; locale and build empty.
    static qvs::IdentitySessionParameters sessionParameters(const Parameters& parameters,
                                                            const CloudSettings& settings);
    // Every service is offered ("ads", "channel", any other name).
    static bool isServiceAvailable(const std::string& serviceName);

    struct State;

private:
    // Starts the fetch thread (main thread); a thread that cannot start is a
    // failed fetch, logged.
    void startFetch();
    static void fetchCloudConfiguration(const std::shared_ptr<State>& state,
                                        const std::shared_ptr<qvs::Identity>& identity,
                                        const std::shared_ptr<SessionLogin>& login);
    static void autoLogin(const std::shared_ptr<State>& state, const std::shared_ptr<qvs::Identity>& identity,
                          const std::shared_ptr<SessionLogin>& login);
    void startAnalytics();

    const bool offline_;
    std::shared_ptr<qvs::Identity> account_;
    // The account's one login, shared with the account object and the server time.
    std::shared_ptr<SessionLogin> login_;
    std::shared_ptr<Identity> identity_;
    std::shared_ptr<State> state_;  // shared with the login's callbacks
    // The engine's analytics events over the account identity, queued from the
    // constructor on; nothing sends them.
    std::unique_ptr<qvs::analytics::SessionManager> analytics_;
    // The sample asset and content downloads, started after the first login.
    std::unique_ptr<CloudDownloads> downloads_;
};

}  // namespace services
