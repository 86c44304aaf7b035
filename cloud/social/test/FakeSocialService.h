// Test service: a social service whose answers a test holds back and releases,
// or gives at once, and that records what it was offered.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <social/BaseSocialService.h>
#include <social/SocialServiceManager.h>

namespace socialtest {

using namespace qvs::social;

// A test sets the plain fields to choose how the service behaves, then hands it to a manager.
// startRequest records the request and either answers within the call or queues the handler, and
// release() answers the queue one handler at a time. lock_ guards requests and held, because
// requests can arrive on one thread while another releases them.
class FakeSocialService : public BaseSocialService {
public:
    explicit FakeSocialService(const std::string& name) : name_(name) {}

    std::string serviceName() const override { return name_; }
    std::string displayName() const override { return name_; }
    std::optional<std::string> preferredAccount() const override { return std::nullopt; }
    void setPreferredAccount(const std::optional<std::string>&) override {}
    std::vector<std::string> cachedAccounts() const override { return {}; }
    std::optional<Color> brandColor() const override { return std::nullopt; }
    bool onOpenUrl(const std::optional<std::string>& url, const qvs::Social::AppLinkData*,
                   const std::string&) override {
        ++urlsOffered;
        // The offer is counted even when the URL is unset, but an unset URL is not handled
        // whatever handlesUrls says.
        return handlesUrls && url.has_value();
    }
    void onActivate(bool active) override { activations.push_back(active); }
    bool isLoggedIn() override { return loggedIn; }
    // Answers before returning: an id and no error when loggedIn, otherwise no id and an error in
    // the service's own name. The parameters are kept in both cases so that a test can compare
    // them.
    void loginWithParams(const std::map<std::string, std::string>& params, const LoginHandler& handler) override {
        loginParams = params;
        if (loggedIn)
            handler(std::string("fake-user"), std::nullopt);
        else
            handler(std::nullopt, SocialError{name_, 1});
    }
    void logout() override { ++logouts; }
    bool supportMultipleAccounts() override { return false; }
    bool isAccountAvailable() override { return true; }
    void accessAccountWithCompletionHandler(const AccountsHandler&) override {}
    void startRequest(const std::shared_ptr<const SocialServiceRequest>& request,
                      const ResponseHandler& handler) override {
        std::lock_guard<std::mutex> g(lock_);
        requests.push_back(request);
        if (answerAtOnce) {
            handler(answerFor());
        } else {
            held.push_back(handler);
        }
    }
    // Answers the oldest held request; false when none is held.
    bool release() {
        ResponseHandler h;
        {
            // The handler is moved out of the queue under the lock but called after the block
            // ends. It can make the manager start its next waiting request on this same service,
            // and startRequest takes lock_ again.
            std::lock_guard<std::mutex> g(lock_);
            if (held.empty()) return false;
            h = held.front();
            held.erase(held.begin());
        }
        h(answerFor());
        return true;
    }
    SocialServiceResponse answerFor() const {
        SocialServiceResponse r;
        // The error stays unset, so the answer counts as a success unless result says it was
        // canceled.
        r.serviceName = name_;
        r.result = result;
        r.socialNetworkReturnCode = 12;
        return r;
    }

    std::string name_;
    bool loggedIn = true;
    bool handlesUrls = false;
    bool answerAtOnce = true;
    // Goes into each answer as it stands at that moment; when null, the answer carries no result.
    std::shared_ptr<const SocialObject> result;
    std::map<std::string, std::string> loginParams;
    int urlsOffered = 0;
    int logouts = 0;
    std::vector<bool> activations;
    std::mutex lock_;
    std::vector<std::shared_ptr<const SocialServiceRequest>> requests;
    std::vector<ResponseHandler> held;
};

// Registers a class that makes one FakeSocialService named serviceName and keeps
// a pointer to it; unregisters on destruction.
class FakeClass {
public:
    FakeClass(const std::string& className, const std::string& serviceName, bool available = true)
        : className_(className) {
        SocialServiceManager::ServiceClass c;
        c.isAvailable = [available] { return available; };
        c.serviceName = [serviceName] { return serviceName; };
        // The function keeps a pointer to this FakeClass, so the object must stay alive and in
        // place while the class is registered. The raw pointer is noted before ownership moves to
        // the caller, and it is good only as long as the caller keeps the service.
        c.create = [this, serviceName] {
            auto s = std::make_unique<FakeSocialService>(serviceName);
            made.push_back(s.get());
            return std::unique_ptr<BaseSocialService>(std::move(s));
        };
        SocialServiceManager::registerServiceClass(className, c);
    }
    ~FakeClass() { SocialServiceManager::unregisterServiceClass(className_); }
    std::vector<FakeSocialService*> made;

private:
    std::string className_;
};

}  // namespace socialtest
