// The process-wide asynchronous cloud client: numbers each request, composes a
// service request for its identity with the identity's header lines, logs it
// (secrets masked), submits it to the caller's task queue and, after a 401 or
// when the token was empty at sending, logs the identity in again and sends the
// request once more. Every request ends in exactly one callback, except when the
// queue is closed first (its service is being destroyed): then none runs.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <core/IdentitySessionBase.h>
#include <core/NetworkAccessProxyAsync.h>
#include <core/Request.h>
#include <core/ServiceRequest.h>

namespace qvs {
namespace core {

class AsyncHttpClient {
public:
    using OnSuccess = NetworkAccessProxyAsync::OnSuccess;
    using OnError = NetworkAccessProxyAsync::OnError;
    using Identity = std::weak_ptr<IdentitySessionBase>;

    static AsyncHttpClient& getInstance();

    // Service requests. Callbacks run on the thread running the queue (also the
    // 401 "identity is gone" of an identity already gone at sending). The caller
    // never waits for another thread's login: while one holds the identity, the
    // request is prepared on the queue's thread instead. A qvs::Exception from
    // composing the request passes to the caller, or, when it was prepared on the
    // queue's thread, reaches onError as code 500 on the main thread. Both
    // callbacks must be set.
    void put(Identity identity, const ServiceRequest& request, net::HttpTaskQueue& queue, const OnSuccess& onSuccess,
             const OnError& onError, bool silent, const char* tag);
    void post(Identity identity, const ServiceRequest& request, net::HttpTaskQueue& queue,
              const OnSuccess& onSuccess, const OnError& onError, bool silent, const char* tag);
    void get(Identity identity, const ServiceRequest& request, net::HttpTaskQueue& queue, const OnSuccess& onSuccess,
             const OnError& onError, bool silent, const char* tag);
    void del(Identity identity, const ServiceRequest& request, net::HttpTaskQueue& queue, const OnSuccess& onSuccess,
             const OnError& onError, bool silent, const char* tag);

    // Ready requests: no identity headers, no token check, no re-login.
    void post(const Request& request, net::HttpTaskQueue& queue, const OnSuccess& onSuccess, const OnError& onError,
              bool silent, const char* tag);
    void get(const Request& request, net::HttpTaskQueue& queue, const OnSuccess& onSuccess, const OnError& onError,
             bool silent, const char* tag);
    void head(const Request& request, net::HttpTaskQueue& queue, const OnSuccess& onSuccess, const OnError& onError,
              bool silent, const char* tag);

    // True when the identity holds an access token now.
    bool checkAccessTokenNotEmpty(const std::shared_ptr<IdentitySessionBase>& identity);

    // The messages of the 401 errors that end a request that cannot be re-sent.
    static const char* const IDENTITY_GONE;
    static const char* const RELOGIN_FAILED;

    enum Method { DEL = 0, GET = 1, POST = 2, PUT = 3 };

private:
    AsyncHttpClient();
    struct ResponseHandler;

    void send(Method method, Identity identity, const ServiceRequest& request, net::HttpTaskQueue& queue,
              const OnSuccess& onSuccess, const OnError& onError, bool silent, const char* tag);
    // Checks the token and composes the request, reading the identity (on the
    // caller's thread or the queue's); answers the step that logs and submits it,
    // to be run once the identity's lock is no longer held.
    std::function<void()> prepare(Method method, const std::shared_ptr<IdentitySessionBase>& held,
                                  const ServiceRequest& request, net::HttpTaskQueue& queue,
                                  const OnSuccess& onSuccess, const OnError& onError, bool silent, const char* tag,
                                  int id);
    enum ReadyMethod { READY_GET, READY_POST, READY_HEAD };
    void sendReady(ReadyMethod method, const char* methodName, const Request& request, net::HttpTaskQueue& queue,
                   const OnSuccess& onSuccess, const OnError& onError, bool silent, const char* tag);
    void submit(Method method, net::HttpTaskQueue& queue, const Request& request, int timeout,
                const OnSuccess& onSuccess, const OnError& onError, int id, const char* tag);
    // True when the identity may be asked again (its tokens renewed).
    bool relogin(IdentitySessionBase& identity, bool tokenWasEmpty);

    std::unique_ptr<NetworkAccessProxyAsync> proxy_;
    std::atomic<int> nextId_{0};
};

}  // namespace core
}  // namespace qvs
