// Resolving a redirection's target with the transfer library's URL parser.
#include <net/detail/Redirect.h>

#include <net/detail/Libcurl.h>

#include <strings.h>

namespace net {
namespace detail {

namespace {

// Works out where a Location leads and which method goes there. One URL handle is first set to the
// answering URL, and its scheme, host and port are noted; the Location is then set on the same
// handle and the new parts are compared with the noted ones. Any failure leaves valid false.
struct Parts {
    std::string scheme, host, port;
};

std::string part(CURLU* u, CURLUPart which, unsigned flags) {
    char* text = nullptr;
    if (libcurl::url_get(u, which, &text, flags) != CURLUE_OK || !text) return std::string();
    std::string out(text);
    libcurl::free(text);
    return out;
}

Parts partsOf(CURLU* u) {
    // CURLU_DEFAULT_PORT fills in the scheme's port when the URL names none, so an https URL
    // without a port and one with ":443" compare equal.
    return Parts{part(u, CURLUPART_SCHEME, 0), part(u, CURLUPART_HOST, 0), part(u, CURLUPART_PORT, CURLU_DEFAULT_PORT)};
}

bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

RedirectTarget resolveRedirect(const std::string& from, const std::string& location) {
    RedirectTarget out;
    CURLU* u = libcurl::url();
    if (!u) return out;
    if (libcurl::url_set(u, CURLUPART_URL, from.c_str(), 0) == CURLUE_OK) {
        const Parts before = partsOf(u);
        // A relative Location is resolved against the URL the handle already holds. Success
        // replaces that URL, so the old parts have to be read before this call.
        if (!location.empty() && libcurl::url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK) {
            const Parts after = partsOf(u);
            const bool web = sameText(after.scheme, "http") || sameText(after.scheme, "https");
            out.url = part(u, CURLUPART_URL, 0);
            out.valid = web && !out.url.empty() && !after.host.empty();
            out.sameOrigin = sameText(before.scheme, after.scheme) && sameText(before.host, after.host) &&
                             before.port == after.port;
            out.downgrade = sameText(before.scheme, "https") && sameText(after.scheme, "http");
        }
    }
    libcurl::url_cleanup(u);
    return out;
}

std::string methodAfterRedirect(const std::string& method, int status) {
    if (method == "HEAD") return method;
    if (status == 303) return "GET";
    if ((status == 301 || status == 302) && method == "POST") return "GET";
    // 307 and 308 end here and keep the method, as does a 301 or 302 answering anything but POST.
    return method;
}

}  // namespace detail
}  // namespace net
