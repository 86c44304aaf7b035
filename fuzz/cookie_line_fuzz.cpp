// Fuzz target: the cookie-list line parser and the cookie-file line builder
// over any text (tabs in values, "#HttpOnly_" prefixes, missing fields), and the
// URL matching of a list made of the input's lines.
#include <net/detail/CookieLines.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (const std::string& line : lines) {
        net::detail::StoredCookie c;
        if (!net::detail::parseCookieListLine(line, c)) continue;
        const std::string built = net::detail::cookieFileLine(c);
        // Seven fields, or six when the domain is empty; values may hold tabs.
        size_t tabs = 0;
        for (char ch : built) tabs += ch == '\t';
        if (tabs < (c.domain.empty() ? 5u : 6u)) std::abort();
        if (built.find(c.value) == std::string::npos) std::abort();
    }
    const char* urls[] = {"http://127.0.0.1/cookies/echo", "https://www.example.com/", lines[0].c_str()};
    for (const char* url : urls) {
        for (const std::string& line : net::detail::cookieLinesForUrl(lines, url, 1700000000.0))
            if (line.empty()) std::abort();
    }
    return 0;
}
