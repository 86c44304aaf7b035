// Logs the account in through a social network: the network's own login and user
// profile through qvs::Social, then the network's user id and token exchanged at
// the identity server's "external/auth" for the account's tokens. The exchange
// runs on a detached thread of its own per login.
#pragma once

#include <functional>
#include <memory>

#include <identity/Identity.h>
#include <identity/Tokens.h>
#include <social/Social.h>

namespace qvs {

class IdentitySessionBase;

class SocialNetworkLoginProvider {
public:
    // Called once per login on whatever thread finishes it; may be empty. A
    // callback that throws qvs::Exception when told of success is told again, of failure.
    using Callback = std::function<void(bool success, const Tokens& tokens)>;

    // identity: the session whose headers go with "external/auth". The login
    // thread holds it, so it may outlive both the provider and its caller.
    SocialNetworkLoginProvider(std::weak_ptr<IdentitySessionBase> identity, Social* social);
    ~SocialNetworkLoginProvider();
    SocialNetworkLoginProvider(const SocialNetworkLoginProvider&) = delete;
    SocialNetworkLoginProvider& operator=(const SocialNetworkLoginProvider&) = delete;

    void login(Identity::LoginMethod method, Callback callback);

    class Impl;

private:
    std::shared_ptr<Impl> impl_;  // shared with the social callbacks in flight
};

// LOGIN_FACEBOOK -> Social::FACEBOOK, LOGIN_GAME_CENTER -> Social::PLATFORM, else NONE.
Social::Service getSocialServiceType(Identity::LoginMethod method);

}  // namespace qvs
