/*
 * Turns each call into an asynchronous request submitted to the caller's queue. The verb methods
 * create the request with its URL and timeout; those with a body append it first, and all of them
 * meet in submitHttpTaskWithoutBody. That step adds the headers, wraps the caller's callbacks in
 * logging ones and submits. The request ID and tag only label the log lines, so that an answer can
 * be matched to its request.
 */
#include <core/CloudNetworkAccessProxyAsync.h>

#include <string>

#include <core/CloudLogSink.h>
#include <core/Log.h>
#include <core/LogMask.h>

namespace qvs {
namespace core {

namespace {
const char* const kFile = "core/CloudNetworkAccessProxyAsync";
}

NetworkAccessProxyAsync::~NetworkAccessProxyAsync() = default;

void CloudNetworkAccessProxyAsync::del(net::HttpTaskQueue& queue, const std::string& url, const Headers& headers,
                                       int timeout, const OnSuccess& onSuccess, const OnError& onError,
                                       int requestId, const char* tag) {
    // The timeout goes to the request unchanged, with no test for values below 1, unlike in the
    // blocking transport.
    submitHttpTaskWithoutBody(net::AsyncHttpRequest::del(url, timeout), queue, headers, onSuccess, onError,
                              requestId, tag);
}

void CloudNetworkAccessProxyAsync::get(net::HttpTaskQueue& queue, const std::string& url, const Headers& headers,
                                       int timeout, const OnSuccess& onSuccess, const OnError& onError,
                                       int requestId, const char* tag) {
    submitHttpTaskWithoutBody(net::AsyncHttpRequest::get(url, timeout), queue, headers, onSuccess, onError,
                              requestId, tag);
}

void CloudNetworkAccessProxyAsync::head(net::HttpTaskQueue& queue, const std::string& url, const Headers& headers,
                                        int timeout, const OnSuccess& onSuccess, const OnError& onError,
                                        int requestId, const char* tag) {
    submitHttpTaskWithoutBody(net::AsyncHttpRequest::head(url, timeout), queue, headers, onSuccess, onError,
                              requestId, tag);
}

void CloudNetworkAccessProxyAsync::post(net::HttpTaskQueue& queue, const std::string& url, const Headers& headers,
                                        const std::string& body, int timeout, const OnSuccess& onSuccess,
                                        const OnError& onError, int requestId, const char* tag) {
    submitHttpTaskWithBody(net::AsyncHttpRequest::post(url, timeout), queue, headers, body, onSuccess, onError,
                           requestId, tag);
}

void CloudNetworkAccessProxyAsync::put(net::HttpTaskQueue& queue, const std::string& url, const Headers& headers,
                                       const std::string& body, int timeout, const OnSuccess& onSuccess,
                                       const OnError& onError, int requestId, const char* tag) {
    submitHttpTaskWithBody(net::AsyncHttpRequest::put(url, timeout), queue, headers, body, onSuccess, onError,
                           requestId, tag);
}

void CloudNetworkAccessProxyAsync::submitHttpTaskWithBody(net::AsyncHttpRequest&& request,
                                                          net::HttpTaskQueue& queue, const Headers& headers,
                                                          const std::string& body, const OnSuccess& onSuccess,
                                                          const OnError& onError, int requestId, const char* tag) {
    // The body has to be in place before the shared step below, which submits the request. An
    // empty body gives an empty range.
    request.appendBody(body.data(), body.data() + body.size());
    // A named rvalue reference is itself an lvalue, so the move has to be repeated to pass the
    // request on.
    submitHttpTaskWithoutBody(std::move(request), queue, headers, onSuccess, onError, requestId, tag);
}

void CloudNetworkAccessProxyAsync::submitHttpTaskWithoutBody(net::AsyncHttpRequest&& request,
                                                             net::HttpTaskQueue& queue, const Headers& headers,
                                                             const OnSuccess& onSuccess, const OnError& onError,
                                                             int requestId, const char* tag) {
    for (const std::string& line : headers) request.addHeader(line);
    // The callbacks run later, when the caller's tag pointer may no longer be valid, so they
    // capture a string copy. A null tag becomes an empty string, because building a std::string
    // from null is undefined.
    const std::string logTag = tag ? tag : "";
    // Everything is captured by value because the callback outlives this call. The status code is
    // not judged here: a completed response goes to onSuccess whatever code it carries.
    request.setOnComplete([onSuccess, requestId, logTag](net::HttpResponse&& response) {
        // Masking the whole body is costly, so it is done only when the line would be kept.
        // Logging must also come before the move below, which gives the response away.
        if (isCloudLogWanted())
            qvs::log(logTag, kFile, "onComplete", __LINE__, "HTTP Response (request ID: %d): %d %s\n", requestId,
                     response.statusCode, maskSecrets(response.body).c_str());
        onSuccess(std::move(response));
    });
    // The failure line is logged without that test, as its arguments need no masking pass. The
    // error is read here before it is moved into onError.
    request.setOnFail([onError, requestId, logTag](net::HttpError&& error) {
        qvs::log(logTag, kFile, "onFail", __LINE__, "HTTP Error (request ID: %d): %d %s\n", requestId, error.code,
                 error.message.c_str());
        onError(std::move(error));
    });
    request.submit(queue);  // the task handle is not kept: only closing the queue cancels
}

}  // namespace core
}  // namespace qvs
