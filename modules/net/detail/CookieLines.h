// The cookies a response lists: the transport's cookie store is read as its
// cookie-list lines (Netscape layout, "#HttpOnly_" before the domain of HTTP-only
// cookies, expiry 0 for session cookies); those that apply to the response's URL
// become cookie-file lines of seven tab-separated fields:
// domain, "TRUE", path, "TRUE"/"FALSE" (secure), expiry ("%.0f", empty without
// one), name, value.
#pragma once

#include <string>
#include <vector>

namespace net {
namespace detail {

struct StoredCookie {
    std::string domain;  // host, or ".domain" for one that covers subdomains
    bool includeSubdomains = false;
    std::string path;
    bool secure = false;
    bool hasExpiry = false;
    double expiry = 0.0;  // seconds since 1970 UTC, when hasExpiry
    std::string name;
    std::string value;
};

// One cookie-list line; false (out unspecified) when it lacks one of the seven
// fields or its expiry is no number. The value is everything after the sixth tab.
bool parseCookieListLine(const std::string& line, StoredCookie& out);

// The cookie-file line of a cookie. The tab before a field is written only when
// the line is not empty yet, so an empty domain gives a line starting "TRUE".
std::string cookieFileLine(const StoredCookie& cookie);

// Whether the cookie goes with a request to host and path (RFC 6265 domain and
// path matching; secure ones only in a secure context; expired ones never).
bool cookieApplies(const StoredCookie& cookie, const std::string& host, const std::string& path,
                   bool secureContext, double nowSeconds);

// The cookie-file lines of the cookie-list lines that apply to url, in list order.
std::vector<std::string> cookieLinesForUrl(const std::vector<std::string>& listLines, const std::string& url,
                                           double nowSeconds);

}  // namespace detail
}  // namespace net
