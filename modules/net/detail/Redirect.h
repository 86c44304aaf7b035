// Where a redirection leads and what of the request may go there: the request's
// own header fields (tokens, signatures) go only to the scheme, host and port
// they were set for, and no redirection leads from https to plain http.
#pragma once

#include <string>

namespace net {
namespace detail {

// Redirections followed before a task fails with too many redirects.
constexpr int MAX_REDIRECTS = 16;

struct RedirectTarget {
    bool valid = false;       // the Location resolved to an absolute http(s) URL
    std::string url;          // absolute
    bool sameOrigin = false;  // same scheme, host (any letter case) and port
    bool downgrade = false;   // https to http
};

// Resolves location (absolute or relative) against the URL that answered with it.
RedirectTarget resolveRedirect(const std::string& from, const std::string& location);

// The method of the request sent to the redirection's target: a 303 (and a POST
// answered with 301 or 302) becomes GET without its body; HEAD stays HEAD.
std::string methodAfterRedirect(const std::string& method, int status);

}  // namespace detail
}  // namespace net
