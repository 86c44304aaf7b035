// The common identity: a token set behind a recursive state lock, the two header
// lines every request carries, and the single re-login on demand. A derived
// identity implements login() and stores what it obtained with setTokens().
// Any thread; the state lock also serialises logins.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <core/IdentitySessionBase.h>
#include <identity/Tokens.h>

namespace qvs {

class IdentityBase : public IdentitySessionBase {
public:
    IdentityBase();
    ~IdentityBase() override;

    // "X-Access-Token: " + getAccessToken(), "Wexel-Sgs: " + getSegment(), also when empty.
    std::vector<std::string> getHeaders() override;
    std::string getAccountId() override;
    std::string getPublicAccountId() override;
    // The stored access token, without an expiry check.
    std::string getAccessToken() override;

    // Obtains tokens and stores them with setTokens; throws qvs::Exception.
    virtual void login() = 0;
    virtual void logout();
    virtual bool isLoggedIn();
    // A usable access token: when the tokens are expired, exactly one of the
    // threads asking logs in again while the others wait and then re-check.
    // Exceptions of login() pass to the caller.
    virtual std::string getAccessToken(bool force);
    // Logs in first when the tokens are expired.
    virtual std::string getRefreshToken(bool force);
    virtual std::string getSegment();
    virtual std::string getCurrentAccessToken();
    virtual std::string getRefreshToken();
    virtual void invalidateAccessToken();
    // Stores tokens; an empty segment keeps the previous non-empty one.
    virtual void setTokens(const Tokens& tokens);
    virtual void clearRefreshToken();

    // An empty token logs in through getAccessToken(false) (an empty token
    // counts as expired); a refused one is invalidated and logs in again.
    bool loginAfterRefusal(bool tokenWasEmpty) override;

    // Runs f under the state lock when no other thread holds it (a login).
    bool runIfStateFree(const std::function<void()>& f) override;

    // A copy of the token set (tests and diagnostics).
    Tokens getTokens();

protected:
    // Held by derived identities across a whole login.
    std::recursive_mutex& stateLock();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qvs
