// The player's identity, created once by the game and handed as a shared handle
// to every cloud service as their session: logs the account in (the session
// login with the signed device definition and the stored refresh token, or a
// social network) on its own workers, keeps tokens and profile, and raises its
// events on the main thread. Accessors on any thread; login/logout normally on
// the main thread, where their callbacks run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <core/IdentitySessionBase.h>
#include <core/IdentitySessionParameters.h>
#include <identity/UserProfile.h>
#include <lang/Event.h>

namespace qvs {

class IdentityBase;

class Identity : public IdentitySessionBase {
public:
    enum LoginMethod : int32_t { LOGIN_DEVICE = 0, LOGIN_FACEBOOK = 2, LOGIN_GAME_CENTER = 3 };
    using OnSuccess = std::function<void()>;
    using OnFailure = std::function<void(int code, const std::string& message)>;

    // Enqueued on queue 0 of the default event processor: listeners run on the main thread.
    static lang::event::Event<void()> EVENT_LOGIN_SUCCEEDED;
    static lang::event::Event<void(int)> EVENT_LOGIN_FAILED;
    static lang::event::Event<void()> EVENT_LOGGED_OUT;

    // Main thread (the implementation's results are posted there).
    explicit Identity(const IdentitySessionParameters& parameters);
    // The implementation is disposed later, without blocking: a login in flight
    // finishes on its worker and calls nobody back.
    ~Identity() override;

    // Returns at once; exactly one of the callbacks runs later on the main thread.
    void login(LoginMethod method, const OnSuccess& onSuccess, const OnFailure& onFailure);
    void logout();
    // 2: no account; 1: registered or linked; 0: a guest account.
    int getAccountState();
    // A copy of the cached profile.
    UserProfile getUserProfile();
    bool isLoggedIn();
    // The access token held now: no expiry check, never a login.
    std::string getCurrentAccessToken();
    // Logs in first when the tokens are expired.
    std::string getRefreshToken();

    std::vector<std::string> getHeaders() override;
    std::string getAccountId() override;
    std::string getPublicAccountId() override;
    // A usable token: logs in again when the held one has expired.
    std::string getAccessToken() override;
    const IdentitySessionParameters& getServerUrl() const override;
    // What the HTTP clients log in again with after a refusal.
    virtual IdentityBase* getImpl();

    bool loginAfterRefusal(bool tokenWasEmpty) override;
    MissingTokenRule whenAccessTokenMissing(bool synchronous) override;
    std::string peekAccessToken() override;
    bool runIfStateFree(const std::function<void()>& f) override;

    class Impl;

private:
    std::shared_ptr<Impl> impl_;  // deleter: the implementation's deleteLater
};

}  // namespace qvs
