// Load-error descriptions.
#include <adui/detail/ErrorText.h>

#include <webview/WebViewBackend.h>

namespace qvs {
namespace ads {
namespace detail {

// Picks the alert text for a failed load: the listed codes count only within the URL-loading
// domain, and any other pair falls through to a generic sentence naming both, so WebKitErrorDomain
// with -999 ends in "(WebKitErrorDomain error -999.)".
std::string describeLoadError(const std::string& domain, int code) {
    if (domain == platform::URL_ERROR_DOMAIN) {
        switch (code) {
            case -1001: return "The request timed out.";
            case -1003: return "A server with the specified hostname could not be found.";
            case -1004: return "Could not connect to the server.";
            case -1005: return "The network connection was lost.";
            case -1009: return "The Internet connection appears to be offline.";
            case -1002: return "unsupported URL";
            default: break;
        }
    }
    return "The operation couldn\u2019t be completed. (" + domain + " error " + std::to_string(code) + ".)";
}

}  // namespace detail
}  // namespace ads
}  // namespace qvs
