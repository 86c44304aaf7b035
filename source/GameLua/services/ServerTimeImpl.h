// The server clock behind "ServerTime": one network-time request per
// synchronisation, started from a short-lived joinable thread, and the
// difference between the device clock and the server's. Results and fields live
// on the main thread; each outcome is queued as a ServerTime event. Over a shared
// login, a synchronisation waits on the main thread until that login has
// settled, so that its request carries the login's token.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <GameLua/services/ServerTime.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>

namespace qvs {
class IdentitySessionBase;
class NetworkTime;
}  // namespace qvs

namespace services {

class SessionLogin;

class ServerTimeImpl : public lang::Object {
public:
    // login: the login shared by the objects over identity, or null.
    explicit ServerTimeImpl(std::shared_ptr<qvs::IdentitySessionBase> identity,
                            std::shared_ptr<SessionLogin> login = nullptr);
    // Waits for the last synchronisation thread; an answer not yet delivered is dropped.
    ~ServerTimeImpl() override;

    // Main thread. Ignored while one runs.
    void synchronizeServerTime();
    bool isSynchronized() const { return syncStatus_ == 0; }
    bool isSyncInProgress() const { return syncInProgress_; }
    // Seconds, device clock minus server clock at the last success; 0 before one.
    int64_t timeDifference() const { return timeDifference_; }
    // The device's wall clock (lang::clock::wallSeconds) minus the difference.
    int64_t serverSeconds() const;

    // The kind of a transport failure's text.
    static ServerTime::EServerTimeError classify(const std::string& message);

private:
    void startSync();
    void onTime(unsigned long long serverSeconds);
    void onError(const std::string& message);

    std::shared_ptr<qvs::IdentitySessionBase> identity_;
    std::shared_ptr<SessionLogin> login_;
    int64_t timeDifference_ = 0;
    uint64_t lastServerTime_ = 0;  // seconds since 1970
    int syncStatus_ = 1;           // 0 synchronised; 1 before the first success and after a failure
    bool syncInProgress_ = false;
    std::shared_ptr<qvs::NetworkTime> networkTime_;
    lang::Ptr<lang::Thread> thread_;  // the last one started; released (joined) first on destruction
    // Dropped with the object: a synchronisation still waiting for the login then finds nobody.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace services
