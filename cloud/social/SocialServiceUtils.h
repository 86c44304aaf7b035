// Conversions between qvs::Social's records and the platform-side requests and
// answers, the top view controller (through a hook the application sets), the
// URL query parser, and the social screens' three greys.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <lang/Ptr.h>
#include <social/BaseSocialService.h>
#include <social/Social.h>
#include <social/SocialServiceRequest.h>
#include <social/SocialServiceResponse.h>
#include <ui/ViewController.h>

namespace qvs {
namespace social {

class SocialServiceUtils {
public:
    static std::string convertString(const std::string* text);
    static std::vector<std::string> convertStringVector(const std::vector<std::string>* texts);
    static std::vector<std::string> convertServices(const std::vector<std::string>* services);
    static std::map<std::string, std::string> convertStringMap(const std::map<std::string, std::string>* map);
    // The text as a URL, or nothing when it does not parse as one (empty, a
    // character outside the URL set, a bad percent escape).
    static std::optional<std::string> convertURL(const std::string& text);

    // Empty texts and URLs that do not parse stay unset.
    static std::shared_ptr<SocialSharingRequest> convertSharingRequest(const Social::SharingRequest* request);
    static std::shared_ptr<SocialGetFriendsRequest> convertGetFriendsRequest(const Social::GetFriendsRequest* request);
    static std::shared_ptr<SocialAppRequest> convertAppRequest(const Social::AppRequest* request);
    static std::shared_ptr<SocialAppInviteRequest> convertAppInviteRequest(const Social::AppInviteRequest* request);

    // Status 2 with an error, else 1; the service's code (0 when the name is
    // absent or none of the three); the return code cut to its low 32 bits.
    static void convertSocialServiceResponse(const SocialServiceResponse& from, Social::Response* to);
    // Each does nothing when either side is null; unset properties leave fields as they were.
    static void convertSocialUserProfile(const SocialUserProfile* from, Social::GetUserProfileResponse* to);
    static void convertSocialSharingResult(const SocialSharingResult* from, Social::SharingResponse* to);
    static void convertSocialGetFriendsResult(const SocialGetFriendsResult* from, Social::GetFriendsResponse* to);
    static void convertSocialUser(const SocialUser* from, Social::User* to);

    // The root view controller of the application's key window (null: none).
    using RootViewControllerHook = std::function<lang::Ptr<platform::ViewController>()>;
    static void setRootViewControllerHook(const RootViewControllerHook& hook);
    // The end of the chain of controllers presented over the root; null without a root.
    static lang::Ptr<platform::ViewController> topViewController();

    // "k=v" pieces split at "&"; a piece is used only when it splits at "=" into
    // exactly two parts; the value is percent-decoded (UTF-8), the key is not; a
    // value that does not decode drops the piece; a later key wins.
    static std::map<std::string, std::string> parseURLQueryString(const std::string& query);

    static Color disabledGray();
    static Color textGray();
    static Color borderGray();
};

}  // namespace social
}  // namespace qvs
