// The cloud client's social service: one process-wide façade over the platform's
// social-network services (SocialServiceManager), speaking in service codes,
// request records and response records with function-object callbacks. Any
// thread, no change of thread: each callback runs where the service answers, or
// at once inside the call when no such service is registered.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qvs {

class Social {
public:
    enum Service : int32_t { NONE = 0, FACEBOOK = 1, OTHERS = 2, PLATFORM = 3 };

    // "Facebook", "Others", "Platform" for 1, 2, 3; "" for any other value.
    static const std::string& getServiceName(int32_t service);
    // Exact, case-sensitive; any other text ("" included) gives NONE.
    static Service getServiceFromName(const std::string& name);

    class Response {
    public:
        enum Status : int32_t { CANCELED = 0, SUCCESS = 1, ERROR = 2 };
        static constexpr int32_t NO_RETURN_CODE = -32767;

        virtual ~Response();
        // "" for the base; each response kind prints its payload.
        virtual std::string toString() const;

        int32_t status = CANCELED;
        int32_t service = NONE;
        int32_t socialNetworkReturnCode = NO_RETURN_CODE;
        std::string socialNetworkMessage;
    };

    class User {
    public:
        virtual std::string toString() const;
        virtual ~User();

        std::string userId;
        std::string userName;
        std::string name;
        std::string profileImageURL;
        std::map<std::string, std::string> customParams;
    };

    class GetUserProfileResponse : public Response {
    public:
        std::string toString() const override;
        User user;
        std::string accessToken;
        std::string appId;
    };

    class SharingResponse : public Response {
    public:
        std::string toString() const override;
        std::string sharedPostId;
    };

    class GetFriendsResponse : public Response {
    public:
        std::string toString() const override;
        std::vector<User> friends;
        std::string nextPage;
    };

    struct SharingRequest {
        virtual ~SharingRequest();
        int32_t sharingType = 0;
        std::string title;
        std::string text;
        std::string imageURL;
        std::string url;
    };

    struct GetFriendsRequest {
        // 0: the friends' identifiers only; any other value: identifiers and names.
        int32_t friendsType = 0;
        std::string pagination;
    };

    struct AppRequest {
        int32_t interactionMode = 0;
        std::vector<std::string> userIds;
        std::string title;
        std::string message;
        std::map<std::string, std::string> customParams;
    };

    struct AppInviteRequest {
        std::string appLinkUrl;
        std::string previewImageUrl;
    };

    // Handed, unread, to every service with an opened URL.
    struct AppLinkData {
        int32_t kind = 0;
        std::string data;
    };

    // An empty callback is allowed and never called.
    using LoginCallback = std::function<void(bool success, const std::string& userId)>;
    using SharingCallback = std::function<void(const SharingResponse&)>;
    using GetUserProfileCallback = std::function<void(const GetUserProfileResponse&)>;
    using GetFriendsCallback = std::function<void(const GetFriendsResponse&)>;
    using ResponseCallback = std::function<void(const Response&)>;

    // The process-wide instance, made on the first call and never destroyed.
    static Social* getInstance();

    virtual ~Social();
    Social(const Social&) = delete;
    Social& operator=(const Social&) = delete;

    // Creates the services the codes name (SocialServiceManager::configure).
    virtual void configure(const std::vector<Service>& services);
    virtual int getNumOfServices();
    // The registered services' codes in the manager's order (NONE for a name that is none of the three).
    virtual std::vector<Service> getServices();

    // Not registered: logs "Service: '<name>' appears to be invalid or unavailable"
    // and calls back (false, "") at once.
    virtual void login(Service service, const LoginCallback& callback);
    virtual void logout(Service service);
    virtual bool isLoggedIn(Service service);

    // Not registered: the callback runs at once with status ERROR and the code of
    // the service's name; otherwise it runs with the service's answer.
    virtual void share(const SharingRequest& request, Service service, const SharingCallback& callback);
    virtual void getUserProfile(Service service, const GetUserProfileCallback& callback);
    virtual void getFriends(const GetFriendsRequest& request, Service service, const GetFriendsCallback& callback);
    // A result reporting canceled gives status CANCELED.
    virtual void sendAppRequest(const AppRequest& request, Service service, const ResponseCallback& callback);
    virtual void sendAppInvite(const AppInviteRequest& request, Service service, const ResponseCallback& callback);

    // True when some service handled the URL.
    virtual bool onOpenUrl(const std::string& url, const AppLinkData* appLinkData,
                           const std::string& sourceApplication);
    virtual void onActivate(bool active);

    // The parameters login hands to the service; empty unless set.
    virtual std::map<std::string, std::string> configuration();
    virtual void setConfiguration(const std::map<std::string, std::string>& configuration);

    class Impl;

protected:
    Social();

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace qvs
