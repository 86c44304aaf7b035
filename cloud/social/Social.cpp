// The social façade: codes to service names, records to platform requests and
// the services' answers back to records.
#include <social/Social.h>

#include <mutex>

#include <core/AsyncServiceBase.h>
#include <lang/EventProcessor.h>
#include <lang/Link.h>
#include <lang/Log.h>
#include <social/SocialServiceManager.h>
#include <social/SocialServiceUtils.h>

namespace qvs {

using social::SocialServiceManager;
using social::SocialServiceResponse;
using social::SocialServiceUtils;

// Holds what the façade keeps between calls, the event links and the configuration, along with the
// shared path of the request methods. It is built with the Social instance, so these listeners do
// not exist before the first getInstance().
class Social::Impl {
public:
    Impl() {
        // Activity events 1 and 3 of the four the cloud core declares.
        lang::event::EventProcessor& processor = lang::event::EventProcessor::getDefault();
        // The index counts from zero, so 0 is event 1 and 2 is event 3. The lambdas look the
        // manager up when an event fires, so nothing has to be captured or kept alive for them.
        links.push_back(processor.doListen(core::applicationActivityEvent(0),
                                           [] { SocialServiceManager::sharedInstance().onActivate(true); }, false));
        links.push_back(processor.doListen(core::applicationActivityEvent(2),
                                           [] { SocialServiceManager::sharedInstance().onActivate(false); }, false));
        for (const lang::Ptr<lang::event::Link>& link : links) link->connect();
    }

    // The request road: the service's answer converted into a fresh response of
    // type R, filled further by payload; or, with no such service, status ERROR
    // at once.
    template <class R, class Callback, class Payload>
    static void request(Service code, const std::shared_ptr<const social::SocialServiceRequest>& platformRequest,
                        const Callback& callback, Payload payload) {
        const std::string& name = getServiceName(code);
        social::BaseSocialService* service = SocialServiceManager::sharedInstance().socialServiceForName(name);
        if (!service) {
            // This answer is given before request returns, so a caller must be ready for its
            // callback to run inside its own call.
            if (callback) {
                R response;
                response.status = Response::ERROR;
                response.service = getServiceFromName(name);
                callback(response);
            }
            return;
        }
        // The answer may come after the caller's callback object is gone, so the lambda keeps its
        // own copy.
        const Callback copy = callback;
        // A handler is passed even when the callback is empty: the request still runs and only its
        // answer is dropped.
        service->startRequest(platformRequest, [copy, payload](const SocialServiceResponse& answer) {
            if (!copy) return;
            R response;
            // The general conversion must come before payload, since a payload may overwrite what
            // it set, as applyCanceled does with the status.
            SocialServiceUtils::convertSocialServiceResponse(answer, &response);
            payload(answer, response);
            copy(response);
        });
    }

    std::vector<lang::Ptr<lang::event::Link>> links;
    // Read by logins on other threads (the social-network login's own thread).
    std::mutex configurationMutex;
    std::map<std::string, std::string> configuration;  // guarded by configurationMutex
};

Social* Social::getInstance() {
    // Allocated once and not deleted here, so the instance and its links are not torn down by
    // static destructors at exit. Initialization of a local static is thread-safe, so concurrent
    // first calls get the same object.
    static Social* instance = new Social();
    return instance;
}

Social::Social() : impl_(new Impl()) {}

Social::~Social() = default;

void Social::configure(const std::vector<Service>& services) { SocialServiceManager::sharedInstance().configure(services); }

int Social::getNumOfServices() { return SocialServiceManager::sharedInstance().getNumOfServices(); }

std::vector<Social::Service> Social::getServices() {
    std::vector<Service> codes;
    for (const std::string& name : SocialServiceManager::sharedInstance().getServiceNames())
        codes.push_back(getServiceFromName(name));
    return codes;
}

// An unknown or unavailable service is answered at once with false and an empty user id; otherwise
// the service decides when the answer comes.
void Social::login(Service code, const LoginCallback& callback) {
    const std::string& name = getServiceName(code);
    social::BaseSocialService* service = SocialServiceManager::sharedInstance().socialServiceForName(name);
    if (!service) {
        lang::log::log("Social", __FILE__, __func__, __LINE__, lang::log::INFO,
                       "Service: '%s' appears to be invalid or unavailable", name.c_str());
        if (callback) callback(false, std::string());
        return;
    }
    const LoginCallback copy = callback;
    std::map<std::string, std::string> params;
    {
        // The lock covers only the copying of the settings. A service may answer inside
        // loginWithParams, as GameCenterService does for a player already signed in, and a
        // callback that then called setConfiguration would deadlock if the mutex were still held.
        std::lock_guard<std::mutex> g(impl_->configurationMutex);
        params = SocialServiceUtils::convertStringMap(&impl_->configuration);
    }
    service->loginWithParams(params,
                             [copy](const std::optional<std::string>& userId,
                                    const std::optional<social::SocialError>& error) {
                                 // Success means that no error was given. A missing user id
                                 // becomes an empty string, so callers should test the flag and
                                 // not the id.
                                 if (copy) copy(!error, userId ? *userId : std::string());
                             });
}

void Social::logout(Service code) {
    if (auto* service = SocialServiceManager::sharedInstance().socialServiceForName(getServiceName(code)))
        service->logout();
}

bool Social::isLoggedIn(Service code) {
    auto* service = SocialServiceManager::sharedInstance().socialServiceForName(getServiceName(code));
    // A code without a service counts as logged out.
    return service && service->isLoggedIn();
}

void Social::share(const SharingRequest& request, Service code, const SharingCallback& callback) {
    Impl::request<SharingResponse>(code, SocialServiceUtils::convertSharingRequest(&request), callback,
                                   [](const SocialServiceResponse& answer, SharingResponse& response) {
                                       // The cast gives null when the answer has no result, as
                                       // with an error, or has one of another type. The converter
                                       // is called all the same, so it has to accept null.
                                       SocialServiceUtils::convertSocialSharingResult(
                                           dynamic_cast<const social::SocialSharingResult*>(answer.result.get()),
                                           &response);
                                   });
}

void Social::getUserProfile(Service code, const GetUserProfileCallback& callback) {
    Impl::request<GetUserProfileResponse>(
        code, std::make_shared<social::SocialGetUserProfileRequest>(), callback,
        [](const SocialServiceResponse& answer, GetUserProfileResponse& response) {
            // As in share, a failed request reaches the converter as a null profile.
            SocialServiceUtils::convertSocialUserProfile(
                dynamic_cast<const social::SocialUserProfile*>(answer.result.get()), &response);
        });
}

void Social::getFriends(const GetFriendsRequest& request, Service code, const GetFriendsCallback& callback) {
    Impl::request<GetFriendsResponse>(code, SocialServiceUtils::convertGetFriendsRequest(&request), callback,
                                      [](const SocialServiceResponse& answer, GetFriendsResponse& response) {
                                          // GameCenterService, for one, sends its friends as a
                                          // SocialGetFriendsResult; an error answer from it
                                          // carries no result and is passed on as null.
                                          SocialServiceUtils::convertSocialGetFriendsResult(
                                              dynamic_cast<const social::SocialGetFriendsResult*>(
                                                  answer.result.get()),
                                              &response);
                                      });
}

namespace {
// Application requests and invitations: a result reporting canceled is status 0.
void applyCanceled(const SocialServiceResponse& answer, Social::Response& response) {
    const auto* result = dynamic_cast<const social::SocialAppRequestResult*>(answer.result.get());
    // The flag may be absent, so its presence is tested before its value. An absent or false flag,
    // or a result of another type, leaves the status that request has already converted.
    if (result && result->canceled && *result->canceled) response.status = Social::Response::CANCELED;
}
}  // namespace

void Social::sendAppRequest(const AppRequest& request, Service code, const ResponseCallback& callback) {
    // The answer carries nothing beyond the plain Response, so the payload step only has to adjust
    // the status.
    Impl::request<Response>(code, SocialServiceUtils::convertAppRequest(&request), callback, &applyCanceled);
}

void Social::sendAppInvite(const AppInviteRequest& request, Service code, const ResponseCallback& callback) {
    Impl::request<Response>(code, SocialServiceUtils::convertAppInviteRequest(&request), callback, &applyCanceled);
}

bool Social::onOpenUrl(const std::string& url, const AppLinkData* appLinkData, const std::string& sourceApplication) {
    // Text that is not a URL is still passed on, as an absent url, so services get to see the link
    // data and source application.
    return SocialServiceManager::sharedInstance().onOpenUrl(SocialServiceUtils::convertURL(url), appLinkData,
                                                            sourceApplication);
}

// Takes the same path as the two activity listeners in Impl, for callers that report a change
// themselves.
void Social::onActivate(bool active) { SocialServiceManager::sharedInstance().onActivate(active); }

std::map<std::string, std::string> Social::configuration() {
    std::lock_guard<std::mutex> g(impl_->configurationMutex);
    // Returns a copy made under the lock, so the caller can read it freely while another thread
    // sets a new configuration.
    return impl_->configuration;
}

void Social::setConfiguration(const std::map<std::string, std::string>& configuration) {
    std::lock_guard<std::mutex> g(impl_->configurationMutex);
    // Replaces the whole map, so keys missing from the new one are gone. A login that has already
    // copied its parameters goes on with the old values.
    impl_->configuration = configuration;
}

}  // namespace qvs
