// cloudsim's session refresh: POST /session/1/apps/{app}/sessions/refresh
// decodes the "env" description of application and device, checks its fields
// and its HMAC-SHA256 signature (OpenSSL, independent of the client) and hands
// a known refresh token a fresh access token that the session-scoped endpoints
// accept (session tokens carry no segment line). Known refresh tokens live in the state file's "sessionRefresh" section.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace cloudsim {

class Server;
struct Exchange;

class SessionRefreshService {
public:
    explicit SessionRefreshService(Server& server);

    void addRefreshToken(const std::string& token);
    // The "accessTokenExpiresIn" of the next answers (seconds; 3600 at start).
    void setExpiresIn(int seconds);
    // The signature a client must send for an "env" value.
    static std::string expectedSignature(const std::string& secret, const std::string& env);
    // The decoded environment texts of the accepted refreshes, and the access tokens issued.
    std::vector<std::string> environments() const;
    std::vector<std::string> issuedTokens() const;
    bool isSessionToken(const std::string& token) const;

private:
    void refresh(Exchange& x);
    // An "env" value's JSON text, or "" when it is no padded URL-safe Base64.
    static std::string decodeEnv(const std::string& env);
    static bool validEnvironment(const std::string& text, const std::string& appId);

    Server& server_;
    mutable std::mutex lock_;  // guards the members below
    int expiresIn_ = 3600;
    std::vector<std::string> environments_;
    std::vector<std::string> issued_;
};

}  // namespace cloudsim
