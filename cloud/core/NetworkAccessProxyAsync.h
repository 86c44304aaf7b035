// The asynchronous client's transport: one submission per HTTP method onto a
// service's task queue. Callbacks run on the thread that runs the queue; the
// success callback gets every response with a status, the error callback only
// failures of the exchange. Timeouts are milliseconds (0: none chosen).
#pragma once

#include <functional>
#include <set>
#include <string>

#include <net/HttpError.h>
#include <net/HttpResponse.h>
#include <net/HttpTaskQueue.h>

namespace qvs {
namespace core {

class NetworkAccessProxyAsync {
public:
    using Headers = std::set<std::string>;
    using OnSuccess = std::function<void(const net::HttpResponse&&)>;
    using OnError = std::function<void(const net::HttpError&&)>;

    virtual void del(net::HttpTaskQueue& queue, const std::string& url, const Headers& headers, int timeout,
                     const OnSuccess& onSuccess, const OnError& onError, int requestId, const char* tag) = 0;
    virtual void get(net::HttpTaskQueue& queue, const std::string& url, const Headers& headers, int timeout,
                     const OnSuccess& onSuccess, const OnError& onError, int requestId, const char* tag) = 0;
    virtual void post(net::HttpTaskQueue& queue, const std::string& url, const Headers& headers,
                      const std::string& body, int timeout, const OnSuccess& onSuccess, const OnError& onError,
                      int requestId, const char* tag) = 0;
    virtual void put(net::HttpTaskQueue& queue, const std::string& url, const Headers& headers,
                     const std::string& body, int timeout, const OnSuccess& onSuccess, const OnError& onError,
                     int requestId, const char* tag) = 0;
    virtual void head(net::HttpTaskQueue& queue, const std::string& url, const Headers& headers, int timeout,
                      const OnSuccess& onSuccess, const OnError& onError, int requestId, const char* tag) = 0;
    virtual ~NetworkAccessProxyAsync();
};

}  // namespace core
}  // namespace qvs
