// The synchronous client's transport: one blocking operation per HTTP method.
// URLs include the query; timeouts are milliseconds (0: the platform's limit).
#pragma once

#include <set>
#include <string>

#include <net/HttpRequest.h>
#include <net/HttpResponse.h>

namespace qvs {

// The interface an implementation fills in for the blocking client. Headers is an ordered set of
// whole lines: the same line given twice is held once, while two lines with one name and different
// values both stay.
class NetworkAccessProxy {
public:
    using Headers = std::set<std::string>;

    virtual net::HttpResponse get(const std::string& url, const Headers& headers, int timeout) = 0;
    // The overload for a caller that passes its own progress and receive delegates along with the
    // request.
    virtual net::HttpResponse get(const std::string& url, const Headers& headers, int timeout,
                                  const net::HttpRequest::ProgressDelegate& progress,
                                  const net::HttpRequest::ReceiveDelegate& receive) = 0;
    // Only post and put take a body; the other methods have no parameter for one.
    virtual net::HttpResponse post(const std::string& url, const std::string& body, const Headers& headers,
                                   int timeout) = 0;
    virtual net::HttpResponse put(const std::string& url, const std::string& body, const Headers& headers,
                                  int timeout) = 0;
    virtual net::HttpResponse del(const std::string& url, const Headers& headers, int timeout) = 0;
    virtual net::HttpResponse head(const std::string& url, const Headers& headers, int timeout) = 0;
    // Virtual, so an implementation can be deleted through a pointer to this class.
    virtual ~NetworkAccessProxy();
};

}  // namespace qvs
