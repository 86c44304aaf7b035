// The identity service's social-network roads: the login through the provider,
// its completion on a worker, and the logout of the linked network.
#include <identity/detail/IdentityImpl.h>

#include <core/Exception.h>
#include <identity/AccountUUID.h>
#include <identity/SocialNetworkLoginProvider.h>
#include <lang/EventProcessor.h>
#include <social/Social.h>

namespace qvs {
namespace identity {

void IdentityImpl::startSocialLogin(Identity::LoginMethod method, const std::shared_ptr<LoginCall>& call,
                                    const Identity::OnSuccess& onSuccess) {
    SocialNetworkLoginProvider* provider;
    {
        std::lock_guard<std::mutex> g(providerMutex_);
        if (!socialLoginProvider_)
            socialLoginProvider_.reset(new SocialNetworkLoginProvider(
                std::weak_ptr<IdentitySessionBase>(weak_from_this()), social_));
        provider = socialLoginProvider_.get();
    }
    // The completion may come on any thread, also after this identity is gone.
    std::weak_ptr<IdentityImpl> self = weak_from_this();
    provider->login(method, [self, call, onSuccess](bool ok, const Tokens& tokens) {
        std::shared_ptr<IdentityImpl> impl = self.lock();
        if (!impl) return;
        if (!ok) {
            impl->callOnFailure(call, 5, "Failed to login");
            return;
        }
        IdentityImpl* raw = impl.get();
        raw->dispatcher().enqueue([raw, call, tokens, onSuccess] { raw->onSocialNetworkLoggedIn(call, tokens, onSuccess); });
    });
}

void IdentityImpl::onSocialNetworkLoggedIn(const std::shared_ptr<LoginCall>& call, const Tokens& tokens,
                                           const Identity::OnSuccess& onSuccess) {
    if (disposed_) return;
    try {
        const std::string publicIdBefore = getUserProfile().getPublicAccountId();
        const int stateBefore = getAccountState();
        fetchUserProfile(tokens.getAccessToken());
        setTokens(tokens);
        if (getAccountState() == 1 && stateBefore == 0 && getUserProfile().getPublicAccountId() == publicIdBefore)
            generateNewAccountUUID();
        if (!disposed_) lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, Identity::EVENT_LOGIN_SUCCEEDED);
        if (onSuccess) post(onSuccess);
    } catch (const Exception& e) {
        raiseLoginFailed(e.getCode());
        callOnFailure(call, 5, "Failed to login");
    } catch (const std::exception& e) {
        // The JSON layer or a file: reported with its own text.
        raiseLoginFailed(-1);
        callOnFailure(call, -1, e.what());
    }
}

void IdentityImpl::logoutSocialNetwork() {
    const int service = User::toSocialServiceType(getUserProfile().getExternalNetwork().network);
    if (service == 0 || !social_) return;
    // The social services are the main thread's: a refused login on a worker
    // hands the logout over.
    Social* social = social_;
    const auto code = static_cast<Social::Service>(service);
    if (onOwnerThread())
        social->logout(code);
    else
        post([social, code] { social->logout(code); });
}

}  // namespace identity
}  // namespace qvs
