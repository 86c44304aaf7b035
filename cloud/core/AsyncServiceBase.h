// The base of a cloud service that talks to the servers without blocking: a name
// (its worker thread's and its log tag), its own HTTP task queue drained by one
// worker thread, where its requests' callbacks run, and post/postDelayed to hand
// work to the main thread. Derived destructors call unlinkRun and stopThread
// before destroying their own fields, so no callback runs into a half-destroyed
// service.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <core/AsyncHttpClient.h>
#include <lang/Event.h>
#include <lang/Link.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>
#include <net/HttpTaskQueue.h>

namespace qvs {
namespace core {

class AsyncServiceBase {
public:
    using HttpSuccess = AsyncHttpClient::OnSuccess;
    using HttpFailure = AsyncHttpClient::OnError;
    using Identity = AsyncHttpClient::Identity;
    using CallbackEvent = lang::event::Event<void(const std::function<void()>&)>;

    enum HttpMethod { DELETE_METHOD = 0, GET_METHOD = 1, POST_METHOD = 2, PUT_METHOD = 3 };

    // Starts the worker thread, named after the service unless the name is empty.
    explicit AsyncServiceBase(const std::string& name);
    // Not on the worker thread nor from a callback running there.
    virtual ~AsyncServiceBase();
    AsyncServiceBase(const AsyncServiceBase&) = delete;
    AsyncServiceBase& operator=(const AsyncServiceBase&) = delete;

    // Posted functions not yet run are dropped from now on. Idempotent.
    void unlinkRun();
    // Closes the queue and waits for the worker thread; answers still in flight are
    // never delivered. Idempotent; not on the worker thread.
    void stopThread();

    // Any thread: fn runs on the main thread at the next pump (after delay
    // seconds of pumps), unless unlinkRun came first. fn must not be empty.
    void post(const std::function<void()>& fn);
    void postDelayed(const std::function<void()>& fn, float delay);

    // Service requests with the identity's headers and one re-login. A
    // qvs::Exception while preparing reaches onError as code 500 on the main thread.
    void httpGet(Identity identity, const ServiceRequest& request, const HttpSuccess& onSuccess,
                 const HttpFailure& onError, bool silent);
    void httpPut(Identity identity, const ServiceRequest& request, const HttpSuccess& onSuccess,
                 const HttpFailure& onError, bool silent);
    void httpPost(Identity identity, const ServiceRequest& request, const HttpSuccess& onSuccess,
                  const HttpFailure& onError, bool silent);
    // A method value outside 0..3 sends nothing and calls nothing.
    void invokeAsyncHttpMethod(int method, Identity identity, const ServiceRequest& request,
                               net::HttpTaskQueue& queue, const HttpSuccess& onSuccess, const HttpFailure& onError,
                               bool silent);

    // Ready requests: no identity headers, no re-login.
    void httpGet(const Request& request, const HttpSuccess& onSuccess, const HttpFailure& onError, bool silent);
    void httpPost(const Request& request, const HttpSuccess& onSuccess, const HttpFailure& onError, bool silent);
    void httpHead(const Request& request, const HttpSuccess& onSuccess, const HttpFailure& onError, bool silent);

    const std::string& name() const { return name_; }
    net::HttpTaskQueue& queue() { return *queue_; }

private:
    template <class F>
    void guarded(const HttpFailure& onError, F&& send);

    CallbackEvent event_;
    lang::Ptr<lang::event::Link> link_;
    std::unique_ptr<net::HttpTaskQueue> queue_;
    std::unique_ptr<lang::Thread> thread_;
    std::string name_;
};

// The four process-wide application-activity events, registered at start-up in
// this order; nothing in the cloud client raises them.
const lang::event::Event<void()>& applicationActivityEvent(int index);

}  // namespace core
}  // namespace qvs
