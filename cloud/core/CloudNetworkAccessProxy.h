// The transport over the engine's blocking net::HttpRequest, a fresh one per call.
#pragma once

#include <core/NetworkAccessProxy.h>

namespace qvs {

// Declares no fields, so calls share nothing through this class and each depends on its arguments
// alone.
class CloudNetworkAccessProxy : public NetworkAccessProxy {
public:
    net::HttpResponse get(const std::string& url, const Headers& headers, int timeout) override;
    // Either delegate may be empty and is then left out.
    net::HttpResponse get(const std::string& url, const Headers& headers, int timeout,
                          const net::HttpRequest::ProgressDelegate& progress,
                          const net::HttpRequest::ReceiveDelegate& receive) override;
    // The body is passed on as given and this class adds no content type, so headers must carry
    // one where the server needs it.
    net::HttpResponse post(const std::string& url, const std::string& body, const Headers& headers,
                           int timeout) override;
    net::HttpResponse put(const std::string& url, const std::string& body, const Headers& headers,
                          int timeout) override;
    net::HttpResponse del(const std::string& url, const Headers& headers, int timeout) override;
    net::HttpResponse head(const std::string& url, const Headers& headers, int timeout) override;
};

}  // namespace qvs
