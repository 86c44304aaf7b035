// The work of a qvs::Session: the environment and its signature, the refresh
// request on the session's own worker, and the blocking token update.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <core/AsyncServiceBase.h>
#include <core/IdentitySessionParameters.h>
#include <session/Session.h>

namespace qvs {

namespace detail {

// A token answer ({"accessToken": string, "accessTokenExpiresIn": number of
// seconds, read as a signed 32-bit count}); false with the reason when unreadable.
bool parseTokenAnswer(const std::string& body, std::string& token, int32_t& expiresIn, std::string& error);
// True when the answer is a JSON object whose "sdkDebugLoggingEnabled" is true.
bool asksForDebugLogging(const std::string& body);

}  // namespace detail

class SessionImpl {
public:
    using OnBody = std::function<void(const std::string& body)>;
    using OnCode = std::function<void(Session::ErrorCode code)>;
    using OnToken = std::function<void(const AccessToken& token)>;

    // Added to the refresh request's timeout before a blocking update gives up
    // waiting for an answer that never comes (a stopped worker delivers none).
    static const int WAIT_MARGIN_MS = 2000;

    SessionImpl(const IdentitySessionParameters& parameters, const std::string& refreshToken,
                const Session::AccessTokenSource& source);
    ~SessionImpl();

    // The compact JSON environment (keys sorted), logged.
    static std::string getEnvironment(const IdentitySessionParameters& parameters);
    // HMAC-SHA256 of message keyed by the secret padded to 32 characters, in
    // URL-safe Base64 without "=" (43 characters).
    static std::string createSignature(const std::string& key, const std::string& message);
    // The status of a refresh answer as an error code (200 is not an error).
    static Session::ErrorCode errorCodeOf(int status);

    void refresh(std::string refreshToken, const IdentitySessionParameters& parameters, const OnBody& onSuccess,
                 const OnCode& onError);
    void refreshAccessToken(const OnToken& onToken, const OnCode& onError);
    void updateAccessToken();

    AccessToken getAccessToken();
    std::string getCurrentToken();
    std::string getRefreshToken();
    const IdentitySessionParameters& parameters() const { return parameters_; }
    bool isServerLoggingEnabled() const;

    // The refresh request's timeout in milliseconds (0: the client's default).
    void setRequestTimeout(int ms) { requestTimeout_ = ms; }
    void setSelf(const std::weak_ptr<Session>& self) { self_ = self; }
    core::AsyncServiceBase& service() { return *service_; }

private:
    // Stores the token of an answer text; false (and the JSON error's text) when unreadable.
    bool storeTokenAnswer(const std::string& body, std::string& error, AccessToken* stored);
    void checkDebugLogging(const std::string& body);
    int waitLimitMillis() const;

    std::unique_ptr<core::AsyncServiceBase> service_;
    std::weak_ptr<Session> self_;
    IdentitySessionParameters parameters_;
    std::string accessToken_;
    std::string refreshToken_;
    mutable std::recursive_mutex tokenLock_;  // the two tokens and the expiry
    std::recursive_mutex updateLock_;         // one update at a time
    int64_t expiry_ = 0;                      // engine milliseconds; 0: no valid token
    Session::AccessTokenSource source_;
    bool serverLogging_ = false;              // guarded by tokenLock_
    int requestTimeout_ = 0;
};

}  // namespace qvs
