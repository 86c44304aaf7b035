/*
 * Forwards the public identity calls to an implementation that derives from IdentityBase, and
 * adapts it to the hooks a session must offer. The constructor assembles the device identity and
 * hands it, with the Social instance, to that implementation. HTTP clients come back through
 * whenAccessTokenMissing() and loginAfterRefusal() when a token is absent or refused.
 */
#include <identity/Identity.h>

#include <core/Application.h>
#include <identity/WexelDeviceIdentity.h>
#include <identity/detail/IdentityImpl.h>
#include <social/Social.h>

namespace qvs {

lang::event::Event<void()> Identity::EVENT_LOGIN_SUCCEEDED("Identity::EVENT_LOGIN_SUCCEEDED");
lang::event::Event<void(int)> Identity::EVENT_LOGIN_FAILED("Identity::EVENT_LOGIN_FAILED");
lang::event::Event<void()> Identity::EVENT_LOGGED_OUT("Identity::EVENT_LOGGED_OUT");

Identity::Identity(const IdentitySessionParameters& p) {
    const std::string channel =
        p.distributionChannel.empty() ? Application::getDefaultDistributionChannel() : p.distributionChannel;
    auto device = std::make_shared<WexelDeviceIdentity>(p.serverUrl, p.appId, p.version, p.clientSecret, p.locale,
                                                        channel, p.definition, p.build);
    // The custom deleter runs Impl::release instead of a plain delete once the last reference
    // goes, so destroying the Identity does not destroy the implementation on the spot.
    impl_ = std::shared_ptr<Impl>(new Impl(device, Social::getInstance()), [](Impl* impl) { Impl::release(impl); });
}

Identity::~Identity() = default;

void Identity::login(LoginMethod method, const OnSuccess& onSuccess, const OnFailure& onFailure) {
    impl_->login(method, onSuccess, onFailure);
}

void Identity::logout() { impl_->logout(); }
int Identity::getAccountState() { return impl_->getAccountState(); }
UserProfile Identity::getUserProfile() { return impl_->getUserProfile(); }
bool Identity::isLoggedIn() { return impl_->isLoggedIn(); }
std::string Identity::getCurrentAccessToken() { return impl_->getCurrentAccessToken(); }
std::string Identity::getRefreshToken() { return impl_->getRefreshToken(true); }

std::vector<std::string> Identity::getHeaders() { return impl_->getHeaders(); }
std::string Identity::getAccountId() { return impl_->getAccountId(); }
std::string Identity::getPublicAccountId() { return impl_->getPublicAccountId(); }
std::string Identity::getAccessToken() { return impl_->getAccessToken(false); }
const IdentitySessionParameters& Identity::getServerUrl() const { return impl_->getServerUrl(); }
// The pointer is borrowed; impl_ keeps the ownership.
IdentityBase* Identity::getImpl() { return impl_.get(); }

bool Identity::loginAfterRefusal(bool tokenWasEmpty) {
    if (tokenWasEmpty) {
        // The returned token is dropped; the call is made for the login it triggers when the held
        // token is missing.
        getAccessToken();
    } else {
        // A refused token may still be unexpired by the clock, so it is cleared and login() is
        // called directly instead of asking for a usable token.
        getImpl()->invalidateAccessToken();
        getImpl()->login();
    }
    return true;
}

IdentitySessionBase::MissingTokenRule Identity::whenAccessTokenMissing(bool synchronous) {
    // getRefreshToken() can itself log in and block, so it is asked for synchronous callers alone;
    // the others get LOGIN_FIRST at once.
    if (synchronous && getRefreshToken().empty()) return NO_TOKENS;
    return LOGIN_FIRST;
}

std::string Identity::peekAccessToken() { return getCurrentAccessToken(); }
bool Identity::runIfStateFree(const std::function<void()>& f) { return impl_->runIfStateFree(f); }

}  // namespace qvs
