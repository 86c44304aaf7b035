/*
 * Carries out HTTP calls synchronously: prepare builds a request from the header lines and the
 * timeout, then the calling method runs it with its own verb and returns the response.
 */
#include <core/CloudNetworkAccessProxy.h>

namespace qvs {

NetworkAccessProxy::~NetworkAccessProxy() = default;

namespace {

net::HttpRequest prepare(const NetworkAccessProxy::Headers& headers, int timeout) {
    net::HttpRequest request;
    // A timeout of 0 or less is not passed on, so the request keeps its own default; 1 is the
    // smallest value that is set.
    if (timeout >= 1) request.setTimeout(timeout);
    for (const std::string& line : headers) request.addHeader(line);
    return request;
}

}  // namespace

net::HttpResponse CloudNetworkAccessProxy::get(const std::string& url, const Headers& headers, int timeout) {
    // The nulls become empty delegates, which the longer overload tests for and does not install.
    return get(url, headers, timeout, nullptr, nullptr);
}

net::HttpResponse CloudNetworkAccessProxy::get(const std::string& url, const Headers& headers, int timeout,
                                               const net::HttpRequest::ProgressDelegate& progress,
                                               const net::HttpRequest::ReceiveDelegate& receive) {
    net::HttpRequest request = prepare(headers, timeout);
    if (progress) request.setProgressCallback(progress);
    if (receive) request.setReceiveCallback(receive);
    return request.get(url);
}

net::HttpResponse CloudNetworkAccessProxy::post(const std::string& url, const std::string& body,
                                                const Headers& headers, int timeout) {
    // The temporary request lives until the end of this statement, so it outlasts the blocking
    // call.
    return prepare(headers, timeout).post(url, body);
}

net::HttpResponse CloudNetworkAccessProxy::put(const std::string& url, const std::string& body,
                                               const Headers& headers, int timeout) {
    return prepare(headers, timeout).put(url, body);
}

net::HttpResponse CloudNetworkAccessProxy::del(const std::string& url, const Headers& headers, int timeout) {
    return prepare(headers, timeout).del(url);
}

net::HttpResponse CloudNetworkAccessProxy::head(const std::string& url, const Headers& headers, int timeout) {
    return prepare(headers, timeout).head(url);
}

}  // namespace qvs
