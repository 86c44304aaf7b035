/*
 * Sends the cloud's HTTP requests on a task queue and repeats those refused for their token. For
 * requests with an identity, send has prepare add the session's headers and wrap the success
 * callback in a ResponseHandler; submit then hands the request to the proxy. The handler passes
 * answers on, or logs in and submits once more with the caller's own callback. Requests that are
 * already complete take the shorter way through sendReady, without session or repeat. Both ways
 * draw their log ids from one counter, and the queue must outlive its requests.
 */
#include <core/AsyncHttpClient.h>

#include <exception>

#include <core/CloudLogSink.h>
#include <core/CloudNetworkAccessProxyAsync.h>
#include <core/DefaultTimeout.h>
#include <core/Exception.h>
#include <core/Log.h>
#include <core/LogMask.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>
#include <net/AsyncHttpRequest.h>

namespace qvs {
namespace core {

namespace {

const char* const kFile = "core/AsyncHttpClient";

const char* methodName(int method) {
    // Indexed by the numeric value of Method, so the order here must match the enum. There is no
    // range check.
    static const char* const names[] = {"DEL", "GET", "POST", "PUT"};
    return names[method];
}

std::string bodyForLog(const Request& request) {
    // An encoded body is not readable text, so a placeholder is logged. The search is
    // case-sensitive and looks anywhere in the header line.
    for (const std::string& line : request.getHeaders())
        if (line.find("Content-Encoding:") != std::string::npos) return "**** Binary payload ****";
    return maskSecrets(request.getBody());
}

// The request for the identity with its header lines (they carry the current token).
Request compose(const ServiceRequest& serviceRequest, IdentitySessionBase& identity) {
    // Built anew for each attempt: a repeat after a login needs the header lines of the new token,
    // and those of the first attempt still hold the old one.
    Request request = serviceRequest.createRequest(identity);
    for (const std::string& line : identity.getHeaders()) request.addHeader(line);
    return request;
}

void logRequest(const char* tag, int method, int id, const Request& request, bool onRelogin) {
    if (!isCloudLogWanted()) return;  // masking is a pass over every text
    const std::string url = maskSecrets(request.getUrl());
    const char* kind = onRelogin ? ", on relogin" : "";
    if (method == AsyncHttpClient::PUT || method == AsyncHttpClient::POST)
        qvs::log(tag, kFile, "logRequest", __LINE__, "Request (ID: %d%s): %s %s Data:%s", id, kind,
                 methodName(method), url.c_str(), bodyForLog(request).c_str());
    else
        qvs::log(tag, kFile, "logRequest", __LINE__, "Request (ID: %d%s): %s %s", id, kind, methodName(method),
                 url.c_str());
}

void logHeaders(const char* tag, int id, const Request& request) {
    if (!isCloudLogWanted()) return;
    // Headers are masked line by line, since the session's lines carry the access token.
    for (const std::string& line : request.getHeaders())
        qvs::log(tag, kFile, "logHeaders", __LINE__, "(Request ID: %d) Header: %s", id, maskSecrets(line).c_str());
}

// Runs fn on the thread that runs the queue (the service's worker), in line with
// the queue's answers: a request the transport refuses at once (no URL) carries
// it there. Nothing runs when the queue is closed first.
void onQueueThread(net::HttpTaskQueue& queue, const std::function<void()>& fn) {
    net::AsyncHttpRequest carrier = net::AsyncHttpRequest::get("", 0);
    // Both outcomes run fn, so it does not matter how the carrier request ends.
    carrier.setOnComplete([fn](net::HttpResponse&&) { fn(); });
    carrier.setOnFail([fn](net::HttpError&&) { fn(); });
    carrier.submit(queue);
}

}  // namespace

// Texts of the 401 errors this client raises itself, as opposed to a 401 answer of the server,
// which reaches onSuccess as a response.
const char* const AsyncHttpClient::IDENTITY_GONE = "identity is gone";
const char* const AsyncHttpClient::RELOGIN_FAILED = "re-login failed";

// One per service request; travels with the first submission.
struct AsyncHttpClient::ResponseHandler {
    // Client and queue are plain pointers, not owned; both must live until the answer has been
    // handled.
    AsyncHttpClient* client;
    net::HttpTaskQueue* queue;
    // True when the request was prepared without an access token. Its answer is then never passed
    // on directly, whatever the status.
    bool tokenWasEmpty;
    // Held weakly, so a pending request does not keep the session alive.
    Identity identity;
    // The service request is kept instead of the finished one, because the repeat has to be
    // composed again with the new token.
    ServiceRequest request;
    bool silent;
    std::string tag;
    int id;
    Method method;
    OnSuccess onSuccess;
    OnError onError;

    void operator()(const net::HttpResponse&& response) const {
        // With a token, every status but 401 goes to the caller, so a 500 also arrives through
        // onSuccess and the caller must check the status. A 401 leads to a login, and so does even
        // a 200 if the token was empty.
        if (response.statusCode != 401 && !tokenWasEmpty) {
            onSuccess(std::move(response));
            return;
        }
        std::shared_ptr<IdentitySessionBase> held = identity.lock();
        if (!held) {
            onError(net::HttpError(401, IDENTITY_GONE));
            return;
        }
        try {
            // A refused login ends the request here; the server's first answer is dropped in
            // favour of the error.
            if (!client->relogin(*held, tokenWasEmpty)) {
                onError(net::HttpError(401, RELOGIN_FAILED));
                return;
            }
            Request again = compose(request, *held);
            if (!silent) logRequest(tag.c_str(), method, id, again, true);
            // The caller's onSuccess is passed, not this handler, so a second 401 is delivered as
            // it is and cannot start an endless chain of logins. The id stays the same, which ties
            // both attempts together in the log.
            client->submit(method, *queue, again, effectiveTimeout(again.getTimeout()), onSuccess, onError, id,
                           tag.c_str());
        } catch (const std::exception&) {
            // If the login or the repeat throws, the caller gets the first answer, for example the
            // original 401.
            onSuccess(std::move(response));
        }
    }
};

AsyncHttpClient::AsyncHttpClient() : proxy_(new CloudNetworkAccessProxyAsync) {}

AsyncHttpClient& AsyncHttpClient::getInstance() {
    static AsyncHttpClient client;
    return client;
}

// Three results: true with an access token, false when it is missing but the session still has a
// way to get one, and an exception when both tokens are gone. In the last case no request is sent,
// as a login could not succeed either.
bool AsyncHttpClient::checkAccessTokenNotEmpty(const std::shared_ptr<IdentitySessionBase>& identity) {
    if (!identity->peekAccessToken().empty()) return true;
    if (identity->whenAccessTokenMissing(false) == IdentitySessionBase::NO_TOKENS) {
        lang::log::log("AsyncHttpClient", kFile, "checkAccessTokenNotEmpty", __LINE__, lang::log::WARNING,
                       "Failed to send http request: access and refresh tokens are empty.");
        throw Exception("AsyncHttpClient: access and refresh tokens are empty");
    }
    return false;
}

bool AsyncHttpClient::relogin(IdentitySessionBase& identity, bool tokenWasEmpty) {
    return identity.loginAfterRefusal(tokenWasEmpty);
}

void AsyncHttpClient::submit(Method method, net::HttpTaskQueue& queue, const Request& request, int timeout,
                             const OnSuccess& onSuccess, const OnError& onError, int id, const char* tag) {
    const std::string url = request.getUrl();
    const auto& headers = request.getHeaders();
    // Only POST and PUT hand the body on; a body set on a DEL or GET request is not passed to the
    // proxy.
    switch (method) {
        case DEL: proxy_->del(queue, url, headers, timeout, onSuccess, onError, id, tag); break;
        case GET: proxy_->get(queue, url, headers, timeout, onSuccess, onError, id, tag); break;
        case POST: proxy_->post(queue, url, headers, request.getBody(), timeout, onSuccess, onError, id, tag); break;
        case PUT: proxy_->put(queue, url, headers, request.getBody(), timeout, onSuccess, onError, id, tag); break;
    }
}

void AsyncHttpClient::send(Method method, Identity identity, const ServiceRequest& serviceRequest,
                           net::HttpTaskQueue& queue, const OnSuccess& onSuccess, const OnError& onError,
                           bool silent, const char* tag) {
    const int id = ++nextId_;
    std::shared_ptr<IdentitySessionBase> held = identity.lock();
    if (!held) {
        // Reported through the queue, so the callback does not run inside the caller's own call to
        // send.
        onQueueThread(queue, [onError] { onError(net::HttpError(401, IDENTITY_GONE)); });
        return;
    }
    // Reading the token waits while another thread logs the identity in: then
    // the request is prepared on the queue's worker, never on the caller's thread.
    // The identity's lock is let go before submitting: the queue's callbacks run
    // under their task's lock and may take the identity's (a re-login).
    std::function<void()> submission;
    const bool prepared = held->runIfStateFree(
        [&] { submission = prepare(method, held, serviceRequest, queue, onSuccess, onError, silent, tag, id); });
    // submission is set only if the state was free. It is run here, after runIfStateFree has
    // returned and the identity's lock is released.
    if (prepared) {
        submission();
        return;
    }
    // The tag is copied and the queue taken by address, because the function below runs after send
    // has returned. It captures the weak identity, so waiting in the queue does not prolong the
    // session's life.
    const std::string tagText = tag ? tag : "";
    net::HttpTaskQueue* target = &queue;
    onQueueThread(queue, [this, method, identity, serviceRequest, target, onSuccess, onError, silent, tagText, id] {
        // The session may have ended while the function waited, so it has to be locked again.
        std::shared_ptr<IdentitySessionBase> again = identity.lock();
        if (!again) {
            onError(net::HttpError(401, IDENTITY_GONE));
            return;
        }
        std::string failure;
        try {
            // The trailing call submits at once; no lock of the identity is held here, since
            // prepare has already returned.
            prepare(method, again, serviceRequest, *target, onSuccess, onError, silent, tagText.c_str(), id)();
            return;
        } catch (const std::exception& e) {
            // The text is copied because the exception object ends with this block, while the
            // error is delivered later.
            failure = e.what();
        }
        // As for a failure while preparing on the caller's thread: code 500 on the main thread.
        lang::event::EventProcessor::getDefault().enqueueFunction(
            0, [onError, failure] { onError(net::HttpError(500, std::string(failure))); }, 0);
    });
}

// Does everything that needs the session's state and returns the submission as a function, so the
// caller can run it after releasing the identity's lock. The function holds copies of the request
// and callbacks, and only the queue by address.
std::function<void()> AsyncHttpClient::prepare(Method method, const std::shared_ptr<IdentitySessionBase>& held,
                                               const ServiceRequest& serviceRequest, net::HttpTaskQueue& queue,
                                               const OnSuccess& onSuccess, const OnError& onError, bool silent,
                                               const char* tag, int id) {
    const Identity identity = held;
    // Must come before the request is composed: without any token it throws, and nothing is built
    // or sent. A missing access token alone does not stop the request; it is noted in the handler,
    // which then logs in and repeats.
    const bool tokenPresent = checkAccessTokenNotEmpty(held);
    Request request = compose(serviceRequest, *held);
    const std::string tagText = tag ? tag : "";
    ResponseHandler handler{this,   &queue,  !tokenPresent, identity,  serviceRequest,
                            silent, tagText, id,            method,    onSuccess,
                            onError};
    net::HttpTaskQueue* target = &queue;
    return [this, method, request, target, handler, onError, silent, tagText, id] {
        if (!silent) {
            logRequest(tagText.c_str(), method, id, request, false);
            logHeaders(tagText.c_str(), id, request);
        }
        // The handler takes the place of onSuccess, while onError is passed directly: a transport
        // failure triggers no login and no repeat.
        submit(method, *target, request, effectiveTimeout(request.getTimeout()), handler, onError, id,
               tagText.c_str());
    };
}

// The request is sent as it was given. With no identity there are no session headers to add, and a
// 401 is passed to onSuccess like any other answer.
void AsyncHttpClient::sendReady(ReadyMethod method, const char* name, const Request& request, net::HttpTaskQueue& queue,
                                const OnSuccess& onSuccess, const OnError& onError, bool silent, const char* tag) {
    const int id = ++nextId_;
    const int timeout = effectiveTimeout(request.getTimeout());
    // Asking first whether the log is wanted saves masking the address and body for nothing.
    if (!silent && isCloudLogWanted()) {
        qvs::log(tag, kFile, "sendReady", __LINE__, "Request (ID: %d): %s %s Data:%s", id, name,
                 maskSecrets(request.getUrl()).c_str(), bodyForLog(request).c_str());
        logHeaders(tag, id, request);
    }
    const std::string url = request.getUrl();
    if (method == READY_POST)
        proxy_->post(queue, url, request.getHeaders(), request.getBody(), timeout, onSuccess, onError, id, tag);
    else if (method == READY_GET)
        proxy_->get(queue, url, request.getHeaders(), timeout, onSuccess, onError, id, tag);
    else
        proxy_->head(queue, url, request.getHeaders(), timeout, onSuccess, onError, id, tag);
}

// The four forms with an identity differ only in the method; login and repeat are handled in send
// and the functions behind it.
void AsyncHttpClient::put(Identity identity, const ServiceRequest& request, net::HttpTaskQueue& queue,
                          const OnSuccess& onSuccess, const OnError& onError, bool silent, const char* tag) {
    send(PUT, std::move(identity), request, queue, onSuccess, onError, silent, tag);
}
void AsyncHttpClient::post(Identity identity, const ServiceRequest& request, net::HttpTaskQueue& queue,
                           const OnSuccess& onSuccess, const OnError& onError, bool silent, const char* tag) {
    send(POST, std::move(identity), request, queue, onSuccess, onError, silent, tag);
}
void AsyncHttpClient::get(Identity identity, const ServiceRequest& request, net::HttpTaskQueue& queue,
                          const OnSuccess& onSuccess, const OnError& onError, bool silent, const char* tag) {
    send(GET, std::move(identity), request, queue, onSuccess, onError, silent, tag);
}
void AsyncHttpClient::del(Identity identity, const ServiceRequest& request, net::HttpTaskQueue& queue,
                          const OnSuccess& onSuccess, const OnError& onError, bool silent, const char* tag) {
    send(DEL, std::move(identity), request, queue, onSuccess, onError, silent, tag);
}
// The forms without an identity take a finished Request and share sendReady, which gets the
// method's name only for the log.
void AsyncHttpClient::post(const Request& request, net::HttpTaskQueue& queue, const OnSuccess& onSuccess,
                           const OnError& onError, bool silent, const char* tag) {
    sendReady(READY_POST, "POST", request, queue, onSuccess, onError, silent, tag);
}
void AsyncHttpClient::get(const Request& request, net::HttpTaskQueue& queue, const OnSuccess& onSuccess,
                          const OnError& onError, bool silent, const char* tag) {
    sendReady(READY_GET, "GET", request, queue, onSuccess, onError, silent, tag);
}
void AsyncHttpClient::head(const Request& request, net::HttpTaskQueue& queue, const OnSuccess& onSuccess,
                           const OnError& onError, bool silent, const char* tag) {
    sendReady(READY_HEAD, "HEAD", request, queue, onSuccess, onError, silent, tag);
}

}  // namespace core
}  // namespace qvs
