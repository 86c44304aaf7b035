// An access token with its expiry on the engine's millisecond clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qvs {

class AccessToken {
public:
    // expiry: milliseconds of lang::currentTimeMillis; 0 means no valid token.
    AccessToken(const std::string& token, int64_t expiry);
    AccessToken(const AccessToken& other);
    AccessToken& operator=(const AccessToken& other);
    ~AccessToken();

    const std::string& getToken() const;
    int64_t getExpiry() const;
    // True from the expiry's millisecond on.
    bool isExpired() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qvs
