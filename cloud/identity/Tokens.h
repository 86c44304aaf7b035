// The token set of an identity: access and refresh token, segment and the
// access token's expiry (wall-clock seconds since 1970; 0: none known). The
// access token counts as expired 600 s before the server's expiry.
#pragma once

#include <cstdint>
#include <string>

#include <util/JSON.h>

namespace qvs {

class Tokens {
public:
    static constexpr uint64_t EXPIRY_MARGIN_SECONDS = 600;

    Tokens() = default;
    Tokens(const std::string& accessToken, const std::string& refreshToken, uint64_t expiresAt,
           const std::string& segment);
    // A stored refresh token: no access token, no expiry.
    Tokens(const std::string& refreshToken, const std::string& segment);
    // The session form: "segments" (numbers, joined by ", ") and "userAuth" with
    // accessToken, refreshToken and expiresIn (seconds from now). Throws
    // util::JSON::KeyNotFound or util::JSON::BadType.
    explicit Tokens(const util::JSON& session);

    // Empty access token: expired; else expiresAt 0: never; else now >= expiresAt - 600.
    bool isExpired() const;
    void clear();
    void clearAccessToken() { accessToken_.clear(); }
    void clearRefreshToken() { refreshToken_.clear(); }

    std::string getAccessToken() const { return accessToken_; }
    std::string getRefreshToken() const { return refreshToken_; }
    std::string getSegment() const { return segment_; }
    void setSegment(const std::string& segment) { segment_ = segment; }
    uint64_t getExpiresAt() const { return expiresAt_; }

private:
    std::string accessToken_;
    std::string refreshToken_;
    std::string segment_;
    uint64_t expiresAt_ = 0;
};

// Wall-clock seconds through the clock seam (lang::clock::wallSeconds).
uint64_t nowSeconds();

}  // namespace qvs
