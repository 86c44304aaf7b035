// The platform-side answer of a social service to one request, and the result
// objects it may carry. An absent optional is a property left unset; an error
// present makes the answer a failure.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvs {
namespace social {

// A failure: the domain is the service's name (or the requested name).
struct SocialError {
    enum Code : int64_t {
        UNSUPPORTED_SERVICE = 2000,
        NOT_AUTHENTICATED = 2002,
        UNKNOWN_REQUEST = 2003,
        FRIENDS_LOAD_FAILED = 2004
    };
    std::string domain;
    int64_t code = 0;
    std::string toString() const;  // "<domain> <code>"
};

// The common base of the result objects, so a response can carry any of them.
class SocialObject {
public:
    virtual ~SocialObject();
};

class SocialUser : public SocialObject {
public:
    std::optional<std::string> userId;
    std::optional<std::string> userName;
    std::optional<std::string> name;
    std::optional<std::string> profileImageURL;
    std::optional<std::map<std::string, std::string>> customParams;
};

class SocialUserProfile : public SocialUser {
public:
    std::optional<std::string> accessToken;
    std::optional<std::string> appId;
};

class SocialSharingResult : public SocialObject {
public:
    std::optional<std::string> sharedPostId;
};

class SocialGetFriendsResult : public SocialObject {
public:
    std::vector<SocialUser> friends;
    std::optional<std::string> nextPage;
};

class SocialAppRequestResult : public SocialObject {
public:
    std::optional<bool> canceled;
};

struct SocialServiceResponse {
    std::optional<std::string> serviceName;  // set by every service
    std::shared_ptr<const SocialObject> result;
    std::optional<SocialError> error;
    int64_t socialNetworkReturnCode = 0;
    std::optional<std::string> socialNetworkMessage;
};

}  // namespace social
}  // namespace qvs
