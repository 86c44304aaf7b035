// Cookie-list parsing, matching against a URL and the cookie-file line builder.
#include <net/detail/CookieLines.h>

#include <net/detail/Libcurl.h>
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace net {
namespace detail {

namespace {

// Turns the transport's cookie-list lines into cookie-file lines for one URL. The URL is split
// once into scheme, host and path; each list line is then parsed, tested for expiry, secure
// context, domain and path, and rewritten if it passes. A line that fails to parse is skipped
// without affecting the others, and a URL that cannot be parsed gives an empty list. No state is
// kept between calls.
const char HTTP_ONLY_PREFIX[] = "#HttpOnly_";

bool equalsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool domainMatches(const StoredCookie& c, const std::string& host) {
    std::string domain = c.domain;
    if (!domain.empty() && domain[0] == '.') domain.erase(0, 1);
    if (domain.empty()) return false;
    if (equalsNoCase(host, domain)) return true;
    // A longer host matches only at a label boundary: for the domain "example.com",
    // "api.example.com" has a dot before the equal tail and passes, while "badexample.com" does
    // not. The size check also keeps the index below from wrapping around.
    if (!c.includeSubdomains || host.size() <= domain.size()) return false;
    const std::string tail = host.substr(host.size() - domain.size());
    return host[host.size() - domain.size() - 1] == '.' && equalsNoCase(tail, domain);
}

bool pathMatches(const std::string& cookiePath, const std::string& requestPath) {
    if (cookiePath.empty() || cookiePath == "/") return true;
    // A plain prefix is not enough: the cookie path "/docs" covers "/docs" and "/docs/a" but not
    // "/docsearch", whereas "/docs/" already ends at a boundary.
    if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0) return false;
    return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' ||
           requestPath[cookiePath.size()] == '/';
}

// The transport treats the loopback host like a secure origin; listing follows it.
bool isLoopback(const std::string& host) {
    return equalsNoCase(host, "localhost") || host == "127.0.0.1" || host == "[::1]" || host == "::1";
}

std::string urlPart(CURLU* u, CURLUPart part) {
    char* text = nullptr;
    std::string out;
    if (libcurl::url_get(u, part, &text, 0) == CURLUE_OK && text) out = text;
    libcurl::free(text);
    return out;
}

}  // namespace

bool parseCookieListLine(const std::string& line, StoredCookie& out) {
    std::string fields[7];
    size_t start = 0;
    for (int i = 0; i < 6; ++i) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string::npos) return false;
        fields[i] = line.substr(start, tab - start);
        start = tab + 1;
    }
    fields[6] = line.substr(start);
    std::string domain = fields[0];
    if (domain.compare(0, sizeof(HTTP_ONLY_PREFIX) - 1, HTTP_ONLY_PREFIX) == 0)
        domain.erase(0, sizeof(HTTP_ONLY_PREFIX) - 1);
    if (fields[4].empty()) return false;
    // This screen refuses leading blanks and a plus sign, which strtoll would accept; a misplaced
    // minus, as in "1-2", gets through and is caught by the end check below.
    for (char ch : fields[4])
        if ((ch < '0' || ch > '9') && ch != '-') return false;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // look like a bad expiry.
    errno = 0;
    char* end = nullptr;
    const long long expiry = std::strtoll(fields[4].c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0') return false;
    out.domain = domain;
    out.includeSubdomains = fields[1] == "TRUE";
    out.path = fields[2];
    out.secure = fields[3] == "TRUE";
    out.hasExpiry = expiry != 0;
    out.expiry = static_cast<double>(expiry);
    out.name = fields[5];
    out.value = fields[6];
    return true;
}

std::string cookieFileLine(const StoredCookie& c) {
    char expiry[64] = "";
    // A session cookie keeps an empty expiry field, so the name and value stay in their places.
    if (c.hasExpiry) std::snprintf(expiry, sizeof expiry, "%.0f", c.expiry);
    const std::string parts[7] = {c.domain, "TRUE", c.path, c.secure ? "TRUE" : "FALSE", expiry, c.name, c.value};
    std::string line;
    for (const std::string& part : parts) {
        if (!line.empty()) line += '\t';
        line += part;
    }
    return line;
}

bool cookieApplies(const StoredCookie& c, const std::string& host, const std::string& path, bool secureContext,
                   double nowSeconds) {
    // An expiry equal to the current time already counts as past.
    if (c.hasExpiry && c.expiry <= nowSeconds) return false;
    if (c.secure && !secureContext) return false;
    return domainMatches(c, host) && pathMatches(c.path, path.empty() ? "/" : path);
}

std::vector<std::string> cookieLinesForUrl(const std::vector<std::string>& listLines, const std::string& url,
                                           double nowSeconds) {
    std::vector<std::string> out;
    CURLU* u = libcurl::url();
    if (!u) return out;
    if (libcurl::url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        const std::string scheme = urlPart(u, CURLUPART_SCHEME);
        const std::string host = urlPart(u, CURLUPART_HOST);
        const std::string path = urlPart(u, CURLUPART_PATH);
        const bool secure = equalsNoCase(scheme, "https") || isLoopback(host);
        for (const std::string& line : listLines) {
            StoredCookie c;
            if (parseCookieListLine(line, c) && cookieApplies(c, host, path, secure, nowSeconds))
                out.push_back(cookieFileLine(c));
        }
    }
    libcurl::url_cleanup(u);
    return out;
}

}  // namespace detail
}  // namespace net
