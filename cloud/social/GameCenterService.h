// The social service of the platform's game network ("Platform", service code
// 3) over the GameKit stand-in's local player: login (presenting GameKit's
// login view on the top view controller), the player's profile and friends.
// Main thread, as GameKit answers there.
#pragma once

#include <social/BaseSocialService.h>

namespace qvs {
namespace social {

class GameCenterService : public BaseSocialService {
public:
    static constexpr const char* CLASS_NAME = "GameCenterService";

    // pf::isGameCenterEnabled.
    static bool isAvailable();
    // "Platform".
    static std::string classServiceName();

    GameCenterService();

    std::string serviceName() const override { return serviceName_; }
    std::string displayName() const override { return displayName_; }
    std::optional<std::string> preferredAccount() const override { return preferredAccount_; }
    void setPreferredAccount(const std::optional<std::string>& account) override { preferredAccount_ = account; }
    std::vector<std::string> cachedAccounts() const override { return {}; }
    std::optional<Color> brandColor() const override { return std::nullopt; }

    bool onOpenUrl(const std::optional<std::string>&, const Social::AppLinkData*, const std::string&) override {
        return false;
    }
    void onActivate(bool) override {}
    bool isLoggedIn() override;
    // The parameters are not read; handler must be set.
    void loginWithParams(const std::map<std::string, std::string>& params, const LoginHandler& handler) override;
    void logout() override {}
    bool supportMultipleAccounts() override { return false; }
    bool isAccountAvailable() override { return true; }
    // Never calls the handler.
    void accessAccountWithCompletionHandler(const AccountsHandler&) override {}
    // Not signed in: error 2002. A profile or friends request is served; any other: 2003.
    void startRequest(const std::shared_ptr<const SocialServiceRequest>& request,
                      const ResponseHandler& handler) override;

    void getUserProfile(const SocialGetUserProfileRequest& request, const ResponseHandler& handler);
    void getFriends(const SocialGetFriendsRequest& request, const ResponseHandler& handler);

private:
    void onLoginHandler(const LoginHandler& handler);
    SocialServiceResponse response() const;
    SocialServiceResponse errorResponse(int64_t code) const;

    std::string serviceName_;
    std::string displayName_;
    std::optional<std::string> preferredAccount_;
};

}  // namespace social
}  // namespace qvs
