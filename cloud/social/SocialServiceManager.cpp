/*
 * Keeps the created services in an ordered list and runs fan-out requests one at a time through a
 * queue whose head is the request in progress. startRequest pushes a request and starts it only if
 * it became the head; otherwise it waits for its turn. Answers are counted down in a Pending
 * record, and the last one leads to complete, which calls the handler, removes the head and starts
 * the next request. The class registry has its own mutex, apart from the manager's, and factories,
 * services and handlers are called with neither of them held by this code.
 */
#include <social/SocialServiceManager.h>

#include <lang/Log.h>
#include <social/GameCenterService.h>

namespace qvs {
namespace social {
namespace {

// The text goes in as an argument of "%s", so a percent sign in a service name or error is printed
// and not read as a format.
void logLine(const std::string& text) {
    lang::log::log("Social", __FILE__, __func__, __LINE__, lang::log::INFO, "%s", text.c_str());
}

struct ClassRegistry {
    std::mutex mutex;
    std::map<std::string, SocialServiceManager::ServiceClass> classes;  // guarded by mutex
};

// Built on first use, with the Game Center entry already in it, so a class may be registered
// during static initialization of another source file. It is never deleted and therefore stays
// usable while the process exits.
ClassRegistry& classRegistry() {
    static ClassRegistry* registry = [] {
        auto* r = new ClassRegistry();
        SocialServiceManager::ServiceClass gameCenter;
        gameCenter.isAvailable = &GameCenterService::isAvailable;
        gameCenter.serviceName = &GameCenterService::classServiceName;
        gameCenter.create = [] { return std::unique_ptr<BaseSocialService>(new GameCenterService()); };
        r->classes[GameCenterService::CLASS_NAME] = gameCenter;
        return r;
    }();
    return *registry;
}

}  // namespace

// One fan-out once started: answers outstanding and those already in.
struct SocialServiceManager::Pending {
    std::shared_ptr<RequestMetaData> metaData;
    size_t outstanding = 0;                    // guarded by the manager's mutex
    std::vector<SocialServiceResponse> results;  // guarded by the manager's mutex
};

SocialServiceManager& SocialServiceManager::sharedInstance() {
    static SocialServiceManager* manager = new SocialServiceManager();
    return *manager;
}

void SocialServiceManager::registerServiceClass(const std::string& className, const ServiceClass& serviceClass) {
    ClassRegistry& r = classRegistry();
    std::lock_guard<std::mutex> g(r.mutex);
    r.classes[className] = serviceClass;
}

void SocialServiceManager::unregisterServiceClass(const std::string& className) {
    ClassRegistry& r = classRegistry();
    std::lock_guard<std::mutex> g(r.mutex);
    r.classes.erase(className);
}

SocialServiceManager::SocialServiceManager() : pendingRequests_(3) { socialServices_.reserve(3); }

// The codes act in order and the last one touching the flag wins: {OTHERS, NONE} leaves sharing to
// other applications off, {NONE, OTHERS} leaves it on. Services already created are not removed by
// a later call.
void SocialServiceManager::configure(const std::vector<Social::Service>& services) {
    for (Social::Service code : services) {
        switch (code) {
            case Social::FACEBOOK: createService("FacebookService"); break;
            case Social::OTHERS: {
                std::lock_guard<std::recursive_mutex> g(mutex_);
                shareToOtherEnabled_ = true;
                break;
            }
            case Social::PLATFORM: createService(GameCenterService::CLASS_NAME); break;
            default: {
                std::lock_guard<std::recursive_mutex> g(mutex_);
                shareToOtherEnabled_ = false;
                break;
            }
        }
    }
}

void SocialServiceManager::createService(const std::string& className) {
    // The entry is copied so that its functions run after the registry's mutex is released. That
    // mutex is not recursive, and a factory that registered another class would otherwise block on
    // itself.
    ServiceClass serviceClass;
    {
        ClassRegistry& r = classRegistry();
        std::lock_guard<std::mutex> g(r.mutex);
        auto it = r.classes.find(className);
        if (it == r.classes.end()) return;
        serviceClass = it->second;
    }
    if (!serviceClass.isAvailable || !serviceClass.isAvailable() || !serviceClass.create) return;
    // Asks the class for its name first, which avoids building an instance that would be thrown
    // away. This check alone is not enough, since the mutex is released again before the service
    // is made.
    if (serviceClass.serviceName && socialServiceForName(serviceClass.serviceName())) return;
    std::unique_ptr<BaseSocialService> service = serviceClass.create();
    if (!service) return;
    const std::string name = service->serviceName();
    // Looks for the name once more, now under the same lock as the insertion, because another
    // thread may have added the service meanwhile. The losing instance is declared before the
    // guard, so it is destroyed after the mutex is released.
    std::lock_guard<std::recursive_mutex> g(mutex_);
    for (const auto& entry : socialServices_)
        if (entry.first == name) return;
    socialServices_.emplace_back(name, std::move(service));
}

bool SocialServiceManager::isOtherEnabled() const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    return shareToOtherEnabled_;
}

int SocialServiceManager::getNumOfServices() const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    return static_cast<int>(socialServices_.size());
}

std::vector<std::string> SocialServiceManager::getServiceNames() const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    std::vector<std::string> names;
    for (const auto& entry : socialServices_) names.push_back(entry.first);
    return names;
}

// The pointer remains good after the lock is gone: entries are never removed, and growth of the
// vector moves the unique_ptr, not the service it owns.
BaseSocialService* SocialServiceManager::socialServiceForName(const std::string& name) const {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    for (const auto& entry : socialServices_)
        if (entry.first == name) return entry.second.get();
    return nullptr;
}

namespace {
// The services in registration order; each lives as long as the manager.
std::vector<BaseSocialService*> snapshot(const std::vector<std::pair<std::string, std::unique_ptr<BaseSocialService>>>& s) {
    std::vector<BaseSocialService*> out;
    for (const auto& entry : s) out.push_back(entry.second.get());
    return out;
}
}  // namespace

bool SocialServiceManager::onOpenUrl(const std::optional<std::string>& url, const Social::AppLinkData* appLinkData,
                                     const std::string& sourceApplication) {
    // Works on a copy of the list, so a service may call back into the manager, or another thread
    // may add a service, without disturbing the loop.
    std::vector<BaseSocialService*> services;
    {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        services = snapshot(socialServices_);
    }
    bool handled = false;
    // The loop does not stop at the first service that handles the URL; the later ones still see
    // it.
    for (BaseSocialService* s : services)
        if (s->onOpenUrl(url, appLinkData, sourceApplication)) handled = true;
    return handled;
}

void SocialServiceManager::onActivate(bool active) {
    std::vector<BaseSocialService*> services;
    {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        services = snapshot(socialServices_);
    }
    for (BaseSocialService* s : services) s->onActivate(active);
}

void SocialServiceManager::startRequest(const std::shared_ptr<const SocialServiceRequest>& request,
                                        const std::vector<std::string>& services, const FanOutHandler& handler) {
    auto metaData = std::make_shared<RequestMetaData>(RequestMetaData{request, services, handler});
    bool first;
    {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        pendingRequests_.push(metaData);
        // Push and comparison share one lock, so of several threads only the one whose request is
        // at the head starts it. The others leave theirs for complete to start.
        first = pendingRequests_.top() == metaData;
    }
    if (first) startRequestWithMetaData(metaData);
}

void SocialServiceManager::startRequestWithMetaData(const std::shared_ptr<RequestMetaData>& metaData) {
    auto pending = std::make_shared<Pending>();
    pending->metaData = metaData;
    // The full count is set before any service is called. With two services, an answer given
    // inside the first call takes it from 2 to 1 and cannot complete the request early.
    pending->outstanding = metaData->services.size();
    pending->results.reserve(metaData->services.size());
    // Without names no answer would ever arrive to bring the request to its end, and the queue
    // behind it would stall.
    if (metaData->services.empty()) {
        complete(pending);
        return;
    }
    for (const std::string& name : metaData->services) {
        BaseSocialService* service = socialServiceForName(name);
        if (service) {
            // The callback holds pending by shared ownership but the manager by plain pointer, so
            // the manager must outlive every answer still to come.
            service->startRequest(metaData->request,
                                  [this, pending](const SocialServiceResponse& response) { answer(pending, response); });
            continue;
        }
        logLine("SocialServiceManager - unsupported service: " + name);
        // A name without a service is answered here on its behalf and counted like a real answer,
        // so the total still reaches zero.
        SocialServiceResponse unsupported;
        unsupported.serviceName = name;
        unsupported.error = SocialError{name, SocialError::UNSUPPORTED_SERVICE};
        bool done;
        {
            std::lock_guard<std::recursive_mutex> g(mutex_);
            pending->results.push_back(unsupported);
            done = --pending->outstanding == 0;
        }
        if (done) complete(pending);
    }
}

void SocialServiceManager::answer(const std::shared_ptr<Pending>& pending, const SocialServiceResponse& response) {
    logLine("response serviceName: " + (response.serviceName ? *response.serviceName : std::string("(null)")) +
            ", error: " + (response.error ? response.error->toString() : std::string("(null)")));
    bool done;
    {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        // A service that answers twice does not complete a request twice.
        if (pending->outstanding == 0) return;
        pending->results.push_back(response);
        // The decrement and the test are one step under the lock, so exactly one answer sees zero
        // and calls complete. Results are stored in order of arrival, not in the order of the
        // names.
        done = --pending->outstanding == 0;
    }
    if (done) complete(pending);
}

void SocialServiceManager::complete(const std::shared_ptr<Pending>& pending) {
    std::vector<SocialServiceResponse> results;
    {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        results = pending->results;
    }
    // The handler runs while its request is still at the head. A startRequest made inside the
    // handler is therefore queued and starts only after the handler returns.
    if (pending->metaData->handler) pending->metaData->handler(results);
    std::shared_ptr<RequestMetaData> next;
    {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        pendingRequests_.pop();
        next = pendingRequests_.top();
    }
    // The next request starts on the thread that brought the last answer. If its services also
    // answer at once, the calls nest one level deeper for each such request.
    if (next) startRequestWithMetaData(next);
}

}  // namespace social
}  // namespace qvs
