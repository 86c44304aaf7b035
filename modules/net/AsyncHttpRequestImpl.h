// The platform part of a net::AsyncHttpRequest: its request record, its request
// cookies and its callbacks, all given to the task at submission.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <net/HttpCallbacks.h>
#include <net/detail/UrlRequest.h>

namespace net {

// Orders names without regard to letter case over the shorter length; when they
// agree there, the shorter name comes first. One entry per name in any case.
struct CookieNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

using RequestCookies = std::map<std::string, std::string, CookieNameLess>;

struct AsyncHttpRequestImpl {
    std::unique_ptr<detail::UrlRequest> request;  // null once a task took it
    RequestCookies cookies;
    HttpCallbacks callbacks;
};

// Joins the cookies into the request's "Cookie" field after any value it holds:
// "x=9; a=1; b=2". No cookies leave the request untouched.
void applyCookieHeader(detail::UrlRequest& request, const RequestCookies& cookies);

}  // namespace net
