// The platform-side requests that qvs::Social hands to a social service, one
// class per kind. An absent optional is a property the platform leaves unset;
// URL properties hold only texts that parse as URLs (SocialServiceUtils).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qvs {
namespace social {

class SocialServiceRequest {
public:
    virtual ~SocialServiceRequest();
    // The class name, for log lines.
    virtual const char* className() const { return "SocialServiceRequest"; }
};

class SocialGetUserProfileRequest : public SocialServiceRequest {
public:
    const char* className() const override { return "SocialGetUserProfileRequest"; }
};

class SocialSharingRequest : public SocialServiceRequest {
public:
    const char* className() const override { return "SocialSharingRequest"; }
    int sharingType = 0;
    std::optional<std::string> title;
    std::optional<std::string> text;
    std::optional<std::string> imageURL;
    std::optional<std::string> url;
    std::optional<std::map<std::string, std::string>> serviceMentions;
};

class SocialGetFriendsRequest : public SocialServiceRequest {
public:
    const char* className() const override { return "SocialGetFriendsRequest"; }
    int friendsType = 0;
    std::optional<std::string> pagination;
};

class SocialAppRequest : public SocialServiceRequest {
public:
    const char* className() const override { return "SocialAppRequest"; }
    int interactionMode = 0;
    std::optional<std::vector<std::string>> userIds;
    std::optional<std::string> title;
    std::optional<std::string> message;
    std::optional<std::map<std::string, std::string>> customParams;
};

class SocialAppInviteRequest : public SocialServiceRequest {
public:
    const char* className() const override { return "SocialAppInviteRequest"; }
    std::optional<std::string> appLinkUrl;
    std::optional<std::string> previewImageUrl;
};

}  // namespace social
}  // namespace qvs
