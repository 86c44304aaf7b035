// The process-wide registry of social-network services keyed by service name,
// through which qvs::Social reaches them, and a fan-out of one request to
// several services whose requests complete one after another. Service classes
// are made by class name from factories registered with registerServiceClass.
// One mutex guards the registry and the pending requests; services are always
// called without it held.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <social/BaseSocialService.h>
#include <social/Queue.h>
#include <social/Social.h>

namespace qvs {
namespace social {

class SocialServiceManager {
public:
    using FanOutHandler = std::function<void(const std::vector<SocialServiceResponse>& responses)>;

    // A service class: whether it can be made on this device, its service name,
    // and a new instance.
    struct ServiceClass {
        std::function<bool()> isAvailable;
        std::function<std::string()> serviceName;
        std::function<std::unique_ptr<BaseSocialService>()> create;
    };

    struct RequestMetaData {
        std::shared_ptr<const SocialServiceRequest> request;
        std::vector<std::string> services;
        FanOutHandler handler;
    };

    // The one manager, made on first use and never destroyed.
    static SocialServiceManager& sharedInstance();
    // The class names createService finds. "GameCenterService" is registered from
    // the start; replacing an entry affects only later createService calls.
    static void registerServiceClass(const std::string& className, const ServiceClass& serviceClass);
    static void unregisterServiceClass(const std::string& className);

    SocialServiceManager();
    SocialServiceManager(const SocialServiceManager&) = delete;
    SocialServiceManager& operator=(const SocialServiceManager&) = delete;

    // For each code in order: 1 creates "FacebookService", 2 turns sharing to other
    // applications on, 3 creates "GameCenterService", any other turns it off.
    void configure(const std::vector<Social::Service>& services);
    // Nothing when the class is unknown, unavailable, or its name already registered.
    void createService(const std::string& className);

    bool isOtherEnabled() const;
    int getNumOfServices() const;
    // In registration order.
    std::vector<std::string> getServiceNames() const;
    // Null when none is registered under name. The manager owns its services,
    // which live as long as it does.
    BaseSocialService* socialServiceForName(const std::string& name) const;

    // Offers the URL to every service; true when at least one handled it.
    bool onOpenUrl(const std::optional<std::string>& url, const Social::AppLinkData* appLinkData,
                   const std::string& sourceApplication);
    void onActivate(bool active);

    // Sends request to the named services once the requests pushed before it have
    // completed; handler gets every answer (an error 2000 for each name with no
    // service). A request naming no service completes at once with no answers.
    void startRequest(const std::shared_ptr<const SocialServiceRequest>& request,
                      const std::vector<std::string>& services, const FanOutHandler& handler);

private:
    struct Pending;
    void startRequestWithMetaData(const std::shared_ptr<RequestMetaData>& metaData);
    void answer(const std::shared_ptr<Pending>& pending, const SocialServiceResponse& response);
    void complete(const std::shared_ptr<Pending>& pending);

    mutable std::recursive_mutex mutex_;
    bool shareToOtherEnabled_ = false;
    std::vector<std::pair<std::string, std::unique_ptr<BaseSocialService>>> socialServices_;
    Queue<std::shared_ptr<RequestMetaData>> pendingRequests_;
};

}  // namespace social
}  // namespace qvs
