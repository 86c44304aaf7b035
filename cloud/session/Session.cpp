/*
 * Presents a refresh-token session to the cloud clients as an identity session. The token work is
 * done by SessionImpl, to which most calls are passed on; the account ids are simply empty here.
 */
#include <session/Session.h>

#include <session/detail/SessionImpl.h>

namespace qvs {

Session::Session() = default;

std::shared_ptr<Session> Session::create(const IdentitySessionParameters& parameters, const std::string& refreshToken,
                                         const AccessTokenSource& source) {
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<Session> session(new Session());
    session->impl_.reset(new SessionImpl(parameters, refreshToken, source));
    // A separate step, because the handle exists only once the session has been built.
    session->impl_->setSelf(session);
    return session;
}

Session::~Session() = default;

AccessToken Session::getAccessTokenWithExpiry() { return impl_->getAccessToken(); }
std::string Session::getRefreshToken() { return impl_->getRefreshToken(); }
void Session::updateAccessToken() { impl_->updateAccessToken(); }

// A session has no segment, so its requests carry the token line alone.
std::vector<std::string> Session::getHeaders() { return {"X-Access-Token: " + impl_->getCurrentToken()}; }
std::string Session::getAccountId() { return ""; }
std::string Session::getPublicAccountId() { return ""; }
std::string Session::getAccessToken() { return impl_->getCurrentToken(); }
const IdentitySessionParameters& Session::getServerUrl() const { return impl_->parameters(); }

bool Session::loginAfterRefusal(bool) {
    updateAccessToken();
    // The update returns no result, so success is judged from the expiry of the token now held.
    return !getAccessTokenWithExpiry().isExpired();
}

IdentitySessionBase::MissingTokenRule Session::whenAccessTokenMissing(bool) {
    return getRefreshToken().empty() ? NO_TOKENS : LOGIN_FIRST;
}

}  // namespace qvs
