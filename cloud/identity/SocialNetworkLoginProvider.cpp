/*
 * Turns a social network login into tokens from the identity server. The steps run in a chain: log
 * in to the network if needed, ask for the user's profile, then post its attributes to
 * "external/auth" on a detached thread and parse the answer. Each step passes the callback on, and
 * the resulting tokens are handed to it, not stored here. Pending steps hold weak references, so
 * they keep neither the provider nor the identity alive while waiting.
 */
#include <identity/SocialNetworkLoginProvider.h>

#include <core/Exception.h>
#include <core/JsonBody.h>
#include <identity/HttpCloudClient.h>
#include <identity/IdentityLevel2.h>
#include <identity/LevelOneLogin.h>
#include <identity/User.h>
#include <lang/Thread.h>
#include <util/JSON.h>

namespace qvs {

Social::Service getSocialServiceType(Identity::LoginMethod method) {
    switch (method) {
        case Identity::LOGIN_FACEBOOK: return Social::FACEBOOK;
        case Identity::LOGIN_GAME_CENTER: return Social::PLATFORM;
        // LOGIN_DEVICE has no social service and ends here with NONE.
        default: return Social::NONE;
    }
}

class SocialNetworkLoginProvider::Impl : public std::enable_shared_from_this<Impl> {
public:
    Impl(std::weak_ptr<IdentitySessionBase> identity, Social* social) : identity_(std::move(identity)), social_(social) {}

    void login(Identity::LoginMethod method, const Callback& callback) {
        const Social::Service service = getSocialServiceType(method);
        // Without a Social instance the callback is told of the failure inside this call, before
        // login() returns.
        if (!social_) return tell(callback, false, Tokens());
        social_->configure({service});
        // An existing network session skips the network login and goes straight to the profile.
        if (social_->isLoggedIn(service)) return askProfile(service, callback);
        // The network may answer after the provider is gone. The lambda then finds no object to
        // lock and reports failure instead of touching freed memory.
        std::weak_ptr<Impl> self = weak_from_this();
        social_->login(service, [self, service, callback](bool success, const std::string&) {
            if (!success) return tell(callback, false, Tokens());
            if (auto impl = self.lock()) impl->askProfile(service, callback);
            else tell(callback, false, Tokens());
        });
    }

    // {"provider": name, "externalAttributes": {accessToken, userId, clientId, each when not empty}}.
    static util::JSON createExternalAuthBody(const Social::GetUserProfileResponse& response) {
        util::JSON attributes(util::JSON::Type::Object);
        if (!response.accessToken.empty()) attributes["accessToken"] = response.accessToken;
        if (!response.user.userId.empty()) attributes["userId"] = response.user.userId;
        if (!response.appId.empty()) attributes["clientId"] = response.appId;
        util::JSON body(util::JSON::Type::Object);
        body["provider"] = User::socialNetworkToString(User::fromSocialServiceType(response.service));
        // Added even when empty: a response with just the user id "42" gives {"userId": "42"}, and
        // one with no values gives an empty object.
        body["externalAttributes"] = attributes;
        return body;
    }

private:
    static void tell(const Callback& callback, bool success, const Tokens& tokens) {
        if (callback) callback(success, tokens);
    }

    void askProfile(Social::Service service, const Callback& callback) {
        // Copied to a local so the lambda captures no pointer to this object; the provider may be
        // destroyed before the profile arrives, and the static onUserProfile() still works.
        std::weak_ptr<IdentitySessionBase> identity = identity_;
        social_->getUserProfile(service, [identity, callback](const Social::GetUserProfileResponse& response) {
            onUserProfile(identity, response, callback);
        });
    }

    static void onUserProfile(const std::weak_ptr<IdentitySessionBase>& identity,
                              const Social::GetUserProfileResponse& response, const Callback& callback) {
        if (response.status != Social::Response::SUCCESS) return tell(callback, false, Tokens());
        // The exchange blocks on HTTP, so it leaves the thread that delivered the profile. The
        // callback then runs on this new thread, and callers that need another one must switch
        // themselves.
        lang::Thread thread([identity, response, callback] { loginWithExternalAuth(identity, response, callback); },
                            false);
        thread.detach();
    }

    // On the detached login thread. The identity is held for the whole exchange;
    // when it is already gone the login ends without a word.
    static void loginWithExternalAuth(const std::weak_ptr<IdentitySessionBase>& weakIdentity,
                                      const Social::GetUserProfileResponse& response, const Callback& callback) {
        std::shared_ptr<IdentitySessionBase> identity = weakIdentity.lock();
        if (!identity) return;
        try {
            ServiceRequest request = IdentityLevel2::createIdentityServiceRequest("external/auth");
            request.setBody(JsonBody(createExternalAuthBody(response)));
            // Sent in the identity's session, so a missing or refused token can cause a login here
            // before the answer comes. A status outside 200 to 299 throws and is reported below as
            // a plain failure, without its code or text.
            const net::HttpResponse answer = HttpCloudClient().post(*identity, request, false);
            const Tokens tokens = parseAccessResponse(answer.body);
            tell(callback, true, tokens);
        } catch (const Exception&) {
            tell(callback, false, Tokens());
        }
    }

    std::weak_ptr<IdentitySessionBase> identity_;
    // Not owned and possibly null; login() tests it before any other use. It must outlive this
    // object.
    Social* social_;
};

SocialNetworkLoginProvider::SocialNetworkLoginProvider(std::weak_ptr<IdentitySessionBase> identity, Social* social)
    : impl_(std::make_shared<Impl>(std::move(identity), social)) {}

SocialNetworkLoginProvider::~SocialNetworkLoginProvider() = default;

void SocialNetworkLoginProvider::login(Identity::LoginMethod method, Callback callback) {
    impl_->login(method, callback);
}

}  // namespace qvs
