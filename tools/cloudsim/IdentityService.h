// cloudsim's identity endpoints: POST /identity/2.0/access checks the device
// form's keys and order and its client signature, and hands out fresh tokens.
#pragma once

#include <mutex>
#include <string>

#include <util/JSON.h>

namespace cloudsim {

class Server;
struct Exchange;

class IdentityService {
public:
    // The form's keys in the only order accepted: these always ...
    static const char* const FIXED_KEYS[11];
    // ... then any of these, in this order.
    static const char* const OPTIONAL_KEYS[5];

    explicit IdentityService(Server& server);

    // Answers of the access endpoint; defaults 3600 and "3, 7".
    void setExpiresIn(int seconds);
    void setSegment(const std::string& segment);

    bool isValidAccessToken(const std::string& token) const;
    // Makes a token issued elsewhere (an account's) valid for the services here.
    void acceptAccessToken(const std::string& token);
    // Tokens handed out so far; the installations seen.
    size_t issuedCount() const;
    util::JSON devices() const;

    // The signature the client must have sent (OpenSSL, independent of the client).
    static std::string expectedSignature(const std::string& secret, const std::string& saltHex,
                                         const std::string& clientId);

private:
    void access(Exchange& exchange);

    Server& server_;
    mutable std::mutex lock_;  // guards the members below and the section
    int expiresIn_ = 3600;
    std::string segment_ = "3, 7";
    size_t issued_ = 0;
};

}  // namespace cloudsim
