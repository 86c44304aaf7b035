// What every social-network service offers the SocialServiceManager: login of
// the player, one request at a time answered by one response, opened URLs and
// activity changes. A service class registers a factory with the manager under
// its class name; the instance registers under its serviceName().
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <social/Social.h>
#include <social/SocialServiceRequest.h>
#include <social/SocialServiceResponse.h>

namespace qvs {
namespace social {

// An opaque grey or a brand colour, components 0..1.
struct Color {
    float red = 0, green = 0, blue = 0, alpha = 1;
};

class BaseSocialService {
public:
    // userId on success; error otherwise (exactly one of the two is set).
    using LoginHandler =
        std::function<void(const std::optional<std::string>& userId, const std::optional<SocialError>& error)>;
    using ResponseHandler = std::function<void(const SocialServiceResponse&)>;
    using AccountsHandler = std::function<void(const std::vector<std::string>& accounts, bool granted,
                                               const std::optional<SocialError>& error)>;

    virtual ~BaseSocialService();

    virtual std::string serviceName() const = 0;
    virtual std::string displayName() const = 0;
    virtual std::optional<std::string> preferredAccount() const = 0;
    virtual void setPreferredAccount(const std::optional<std::string>& account) = 0;
    virtual std::vector<std::string> cachedAccounts() const = 0;
    virtual std::optional<Color> brandColor() const = 0;

    // url is absent when the opened text is not a URL. True when handled.
    virtual bool onOpenUrl(const std::optional<std::string>& url, const Social::AppLinkData* appLinkData,
                           const std::string& sourceApplication) = 0;
    virtual void onActivate(bool active) = 0;
    virtual bool isLoggedIn() = 0;
    virtual void loginWithParams(const std::map<std::string, std::string>& params, const LoginHandler& handler) = 0;
    virtual void logout() = 0;
    virtual bool supportMultipleAccounts() = 0;
    virtual bool isAccountAvailable() = 0;
    virtual void accessAccountWithCompletionHandler(const AccountsHandler& handler) = 0;
    // The handler, when set, is called once with the answer, on the thread the service chooses.
    virtual void startRequest(const std::shared_ptr<const SocialServiceRequest>& request,
                              const ResponseHandler& handler) = 0;
};

}  // namespace social
}  // namespace qvs
