// A cloud session that already holds a refresh token: it renews its short-lived
// access token with a signed "sessions/refresh" call describing the application
// and the device, and serves the cloud clients as their identity session.
// Made only through Session::create, held by a shared handle.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <core/IdentitySessionBase.h>
#include <session/AccessToken.h>

namespace qvs {

class SessionImpl;

class Session : public IdentitySessionBase {
public:
    // The code handed to refresh error callbacks.
    enum ErrorCode {
        BAD_REQUEST = 0,         // 400
        NOT_FOUND = 1,           // 404
        GONE = 2,                // 410
        UNAUTHORIZED = 3,        // 401 or 403
        NO_ANSWER = 4,           // transport failure, or the request could not be prepared
        STATUS_460 = 6,          // 460
        UNEXPECTED_ANSWER = 7,   // any other status, or a 200 without a readable token
    };

    // Returns the text of an access-token answer ({"accessToken", "accessTokenExpiresIn"}).
    using AccessTokenSource = std::function<std::string()>;

    // A session over the parameters with its refresh token; source (may be
    // empty) answers for a session without a refresh token.
    static std::shared_ptr<Session> create(const IdentitySessionParameters& parameters,
                                           const std::string& refreshToken,
                                           const AccessTokenSource& source = AccessTokenSource());
    ~Session() override;

    // The access token and its expiry, copied under the token lock. (Named apart
    // from the identity session's getAccessToken, which gives the text alone.)
    AccessToken getAccessTokenWithExpiry();
    std::string getRefreshToken();
    // Blocks until a refresh has ended, successfully or not; the result is seen
    // only through getAccessTokenWithExpiry. Neither on the main thread while a
    // refresh could be prepared there, nor on the session's worker thread.
    void updateAccessToken();

    // --- as an identity session
    std::vector<std::string> getHeaders() override;  // "X-Access-Token: " alone
    std::string getAccountId() override;             // "": a session knows no account
    std::string getPublicAccountId() override;       // ""
    std::string getAccessToken() override;           // the current token, never refreshed here
    const IdentitySessionParameters& getServerUrl() const override;
    // Updates the access token; true when the new one has not expired.
    bool loginAfterRefusal(bool tokenWasEmpty) override;
    // NO_TOKENS without a refresh token, else LOGIN_FIRST.
    MissingTokenRule whenAccessTokenMissing(bool synchronous) override;

    SessionImpl& getImpl() { return *impl_; }

private:
    Session();
    std::unique_ptr<SessionImpl> impl_;
};

}  // namespace qvs
