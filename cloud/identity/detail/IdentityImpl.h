// The identity service behind qvs::Identity: a level-2 identity over the device
// identity that works on its own task dispatcher (up to 3 workers, 1 kept) and
// posts its results to the main thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <core/Configuration.h>
#include <core/ServiceImplBase.h>
#include <identity/Identity.h>
#include <identity/IdentityLevel2.h>

namespace qvs {

class Social;
class SocialNetworkLoginProvider;

namespace identity {

// One login call's failure road: its own onFailure, reported at most once.
struct LoginCall {
    explicit LoginCall(const Identity::OnFailure& f) : onFailure(f) {}
    Identity::OnFailure onFailure;
    std::atomic<bool> reported{false};
};

class IdentityImpl : public IdentityLevel2, public std::enable_shared_from_this<IdentityImpl>, public ServiceImplBase {
public:
    static constexpr const char* REFRESH_TOKEN_KEY = "WexelIdentityRefreshToken";

    IdentityImpl(const std::shared_ptr<IdentityBase>& device, Social* social);
    ~IdentityImpl() override;

    std::vector<std::string> getHeaders() override;
    const IdentitySessionParameters& getServerUrl() const override;
    // The session login on the calling thread; throws qvs::Exception.
    void login() override;
    void logout() override;
    std::string getRefreshTokenKey() override { return REFRESH_TOKEN_KEY; }
    void onLoginRequired() override;
    void onDispose() override;

    // The public login: returns at once.
    void login(Identity::LoginMethod method, const Identity::OnSuccess& onSuccess,
               const Identity::OnFailure& onFailure);
    // Worker bodies.
    void loginRequest(const std::shared_ptr<LoginCall>& call, const Identity::OnSuccess& onSuccess);
    void onSocialNetworkLoggedIn(const std::shared_ptr<LoginCall>& call, const Tokens& tokens,
                                 const Identity::OnSuccess& onSuccess);
    // Reports to call's onFailure on the main thread, once per call.
    void callOnFailure(const std::shared_ptr<LoginCall>& call, int code, const std::string& message);
    // The same for the login call whose worker runs on this thread (none for a
    // session login that an HTTP client started: its caller gets the exception).
    void callOnFailure(int code, const std::string& message);
    int getAccountState();
    Configuration& configuration() { return *configuration_; }
    bool isDisposed() const { return disposed_.load(); }
    // The main thread: the one that made this identity.
    bool onOwnerThread() const { return std::this_thread::get_id() == ownerThread_; }
    // The shared handle's deleter: deleteLater on the main thread, where the
    // service base's event links live (posted there when the last handle goes
    // elsewhere, e.g. on a social-login thread).
    static void release(IdentityImpl* impl);

private:
    // The status policy of a session login answer; returns normally only for 200.
    void handleSessionAnswer(int status, const std::string& body);
    void raiseLoginFailed(int code);
    void startSocialLogin(Identity::LoginMethod method, const std::shared_ptr<LoginCall>& call,
                          const Identity::OnSuccess& onSuccess);
    void logoutSocialNetwork();

    std::unique_ptr<SocialNetworkLoginProvider> socialLoginProvider_;  // created at the first social login
    std::mutex providerMutex_;                                         // guards socialLoginProvider_
    Social* social_;
    // Its service's event link belongs to the main thread: destroyed there.
    std::unique_ptr<Configuration> configuration_;
    const std::thread::id ownerThread_ = std::this_thread::get_id();
    std::atomic<bool> loginWithoutRefreshToken_{false};
    std::atomic<bool> disposed_{false};
};

}  // namespace identity

class Identity::Impl : public identity::IdentityImpl {
public:
    using identity::IdentityImpl::IdentityImpl;
};

}  // namespace qvs
