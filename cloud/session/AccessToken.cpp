/*
 * Keeps a token's text and expiry behind a pointer, with copies that duplicate the contents, so
 * changing one token by assignment leaves the others alone.
 */
#include <session/AccessToken.h>

#include <lang/Clock.h>

namespace qvs {

struct AccessToken::Impl {
    std::string token;
    int64_t expiry;
};

AccessToken::AccessToken(const std::string& token, int64_t expiry) : impl_(new Impl{token, expiry}) {}
AccessToken::AccessToken(const AccessToken& other) : impl_(new Impl(*other.impl_)) {}
AccessToken& AccessToken::operator=(const AccessToken& other) {
    *impl_ = *other.impl_;
    return *this;
}
AccessToken::~AccessToken() = default;

const std::string& AccessToken::getToken() const { return impl_->token; }
int64_t AccessToken::getExpiry() const { return impl_->expiry; }
// With an expiry of 1000 the token is good at 999 and expired at 1000.
bool AccessToken::isExpired() const { return lang::currentTimeMillis() >= impl_->expiry; }

}  // namespace qvs
