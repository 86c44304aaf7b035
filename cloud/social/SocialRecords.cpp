// The social records: service names and codes, the responses' and users' texts.
#include <social/Social.h>

#include <social/BaseSocialService.h>
#include <social/SocialServiceRequest.h>
#include <social/SocialServiceResponse.h>
#include <util/JSON.h>

namespace qvs {

// The names are function-local statics, so the returned reference stays valid after the call and a
// first call from several threads at once still builds each text once. A code outside the three,
// such as 7, gets the shared empty name instead of failing.
const std::string& Social::getServiceName(int32_t service) {
    static const std::string none;
    static const std::string facebook = "Facebook";
    static const std::string others = "Others";
    static const std::string platform = "Platform";
    switch (service) {
        case FACEBOOK: return facebook;
        case OTHERS: return others;
        case PLATFORM: return platform;
        default: return none;
    }
}

// Compares with the texts of getServiceName, so the two functions undo each other for codes 1 to
// 3: PLATFORM gives "Platform", which comes back as 3.
Social::Service Social::getServiceFromName(const std::string& name) {
    if (name == getServiceName(FACEBOOK)) return FACEBOOK;
    if (name == getServiceName(PLATFORM)) return PLATFORM;
    if (name == getServiceName(OTHERS)) return OTHERS;
    return NONE;
}

Social::Response::~Response() = default;
std::string Social::Response::toString() const { return std::string(); }

Social::User::~User() = default;

std::string Social::User::toString() const {
    std::string out = "userId: " + userId + ", userName: " + userName + ", name: " + name +
                      ", profileImageURL: " + profileImageURL;
    // Appended only when there are parameters, so the text of a user without them ends at the
    // image URL.
    if (!customParams.empty()) out += ", customParams: " + util::JSON(customParams).toString();
    return out;
}

std::string Social::GetUserProfileResponse::toString() const {
    return user.toString() + ", accessToken: " + accessToken + ", appId: " + appId;
}

std::string Social::SharingResponse::toString() const { return "sharedPostId: " + sharedPostId; }

// Each friend is closed by "} ", so one friend gives "friends: {...} . Next page: p" and none
// gives "friends: . Next page: p".
std::string Social::GetFriendsResponse::toString() const {
    std::string out = "friends: ";
    for (const User& f : friends) out += "{" + f.toString() + "} ";
    return out + ". Next page: " + nextPage;
}

Social::SharingRequest::~SharingRequest() = default;

namespace social {

SocialServiceRequest::~SocialServiceRequest() = default;
BaseSocialService::~BaseSocialService() = default;
// Being virtual, it makes the result objects polymorphic, so the holder of a response can find the
// real kind with dynamic_cast.
SocialObject::~SocialObject() = default;

// A request for "Facebook" while it is not registered prints as "Facebook 2000".
std::string SocialError::toString() const { return domain + " " + std::to_string(code); }

}  // namespace social
}  // namespace qvs
