/*
 * Builds a token set from loose values, a stored refresh token or the server's session, and tells
 * when the access token is due for renewal. The expiry is kept as an absolute second, so isExpired
 * just compares it with the clock. Expiry 0 is reserved for none known.
 */
#include <identity/Tokens.h>

#include <lang/Clock.h>

#include <cmath>

namespace qvs {

uint64_t nowSeconds() {
    const double s = lang::clock::wallSeconds();
    // A negative double has no defined conversion to an unsigned type, so such a clock reads as 0.
    return s > 0 ? static_cast<uint64_t>(std::floor(s)) : 0;
}

Tokens::Tokens(const std::string& accessToken, const std::string& refreshToken, uint64_t expiresAt,
               const std::string& segment)
    : accessToken_(accessToken), refreshToken_(refreshToken), segment_(segment), expiresAt_(expiresAt) {}

Tokens::Tokens(const std::string& refreshToken, const std::string& segment)
    : refreshToken_(refreshToken), segment_(segment) {}

Tokens::Tokens(const util::JSON& session) {
    const util::JSON::Array& segments = session.getArray("segments");
    for (const util::JSON& s : segments) {
        const int64_t value = s.asNumber().intValue;
        if (!segment_.empty()) segment_ += ", ";
        segment_ += std::to_string(value);
    }
    const util::JSON& auth = session.get("userAuth");
    accessToken_ = auth.getString("accessToken");
    refreshToken_ = auth.getString("refreshToken");
    const int32_t expiresIn = static_cast<int32_t>(auth.get("expiresIn").asNumber().intValue);
    // No lower bound: a non-positive lifetime gives tokens that are already expired.
    const int64_t at = static_cast<int64_t>(nowSeconds()) + expiresIn;
    // Never 0, which isExpired takes for no expiry: now 100 and expiresIn -200 give 1, long
    // expired.
    expiresAt_ = at > 0 ? static_cast<uint64_t>(at) : 1;
}

bool Tokens::isExpired() const {
    if (accessToken_.empty()) return true;
    if (expiresAt_ == 0) return false;
    // Adding to now avoids the unsigned wrap that expiresAt_ - 600 would give for a small value
    // such as 1.
    return nowSeconds() + EXPIRY_MARGIN_SECONDS >= expiresAt_;
}

void Tokens::clear() {
    accessToken_.clear();
    refreshToken_.clear();
    segment_.clear();
    expiresAt_ = 0;
}

}  // namespace qvs
