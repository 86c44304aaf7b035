// The asynchronous transport over net::AsyncHttpRequest: adds the header lines and
// the body, logs each answer (secrets masked) under the caller's tag and hands it on.
#pragma once

#include <core/NetworkAccessProxyAsync.h>
#include <net/AsyncHttpRequest.h>

namespace qvs {
namespace core {

// Implements the five verbs of the asynchronous transport interface on a task queue that the
// caller supplies. They come in two shapes: post and put take a body, while get, del and head do
// not, and the two submit methods mirror that split. The class declares no data members, so what a
// request needs, from the queue to the callbacks and the tag, travels through the arguments.
class CloudNetworkAccessProxyAsync : public NetworkAccessProxyAsync {
public:
    void del(net::HttpTaskQueue& queue, const std::string& url, const Headers& headers, int timeout,
             const OnSuccess& onSuccess, const OnError& onError, int requestId, const char* tag) override;
    void get(net::HttpTaskQueue& queue, const std::string& url, const Headers& headers, int timeout,
             const OnSuccess& onSuccess, const OnError& onError, int requestId, const char* tag) override;
    // The body comes after the headers here, while the synchronous proxy that HttpClient calls
    // takes the body before them.
    void post(net::HttpTaskQueue& queue, const std::string& url, const Headers& headers, const std::string& body,
              int timeout, const OnSuccess& onSuccess, const OnError& onError, int requestId,
              const char* tag) override;
    void put(net::HttpTaskQueue& queue, const std::string& url, const Headers& headers, const std::string& body,
             int timeout, const OnSuccess& onSuccess, const OnError& onError, int requestId,
             const char* tag) override;
    void head(net::HttpTaskQueue& queue, const std::string& url, const Headers& headers, int timeout,
              const OnSuccess& onSuccess, const OnError& onError, int requestId, const char* tag) override;

    // There is no URL, verb or timeout parameter, so whichever of these the request needs must be
    // in it already. It binds to an rvalue only: pass a temporary or use std::move, and do not
    // count on the object's content afterwards.
    void submitHttpTaskWithoutBody(net::AsyncHttpRequest&& request, net::HttpTaskQueue& queue,
                                   const Headers& headers, const OnSuccess& onSuccess, const OnError& onError,
                                   int requestId, const char* tag);
    void submitHttpTaskWithBody(net::AsyncHttpRequest&& request, net::HttpTaskQueue& queue, const Headers& headers,
                                const std::string& body, const OnSuccess& onSuccess, const OnError& onError,
                                int requestId, const char* tag);
};

}  // namespace core
}  // namespace qvs
