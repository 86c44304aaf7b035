// The process-wide synchronous client: sends one qvs::Request with a method code,
// blocking the calling thread (a worker, never the frame), writes the request and
// answer to the cloud log (secrets masked) and turns transport failures into
// qvs::Exception. Any status is returned, not judged. Any thread.
#pragma once

#include <memory>

#include <core/NetworkAccessProxy.h>
#include <core/Request.h>

namespace qvs {

class HttpClient {
public:
    enum Method { GET = 0, GET_SILENT = 1, POST = 2, POST_SILENT = 3, PUT = 4, DELETE = 5, HEAD = 6 };

    HttpClient();
    virtual ~HttpClient();

    static HttpClient& getInstance();

    // An unknown method sends nothing and answers status 0. Throws qvs::Exception
    // "HTTP Exception: ..." for transport failures and "Standard exception: ..."
    // for other standard exceptions (code -1).
    net::HttpResponse createRequest(int method, const Request& request,
                                    const net::HttpRequest::ProgressDelegate& progress,
                                    const net::HttpRequest::ReceiveDelegate& receive);
    net::HttpResponse send(const Request& request, int method, const net::HttpRequest::ProgressDelegate& progress,
                           const net::HttpRequest::ReceiveDelegate& receive);
    net::HttpResponse post(const Request& request, bool silent);

    // Tests: sends through proxy (null: the client's own transport) and returns
    // the previous one. Set while no request is in flight.
    NetworkAccessProxy* setProxy(NetworkAccessProxy* proxy);

private:
    std::unique_ptr<NetworkAccessProxy> own_;
    NetworkAccessProxy* proxy_;
};

}  // namespace qvs
