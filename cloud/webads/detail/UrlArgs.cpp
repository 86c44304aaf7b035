/*
 * Turns the text of a page command into usable values: the query is split into a map, a key is
 * looked up there, and its raw text is then decoded or read as a number. Splitting comes before
 * decoding, so an escaped "&" inside a value cannot cut that value in two.
 */
#include <webads/detail/UrlArgs.h>

#include <cstdint>

#include <lang/Strings.h>
#include <util/PercentDecoding.h>

namespace qvs {
namespace ads {
namespace detail {

std::map<std::string, std::string> parseArgsFromURL(const std::string& url) {
    std::map<std::string, std::string> args;
    const size_t q = url.find('?');
    if (q == std::string::npos) return args;
    for (const std::string& pair : lang::split(url.substr(q + 1), "&")) {
        const size_t eq = pair.find('=');
        if (eq == std::string::npos) continue;
        args[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
    return args;
}

std::string percentDecode(const std::string& text) { return util::percentDecodeUtf8(text).value_or(std::string()); }

int intValue(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping after each digit keeps value * 10 within 64 bits however long the text is. The
        // limit is one above INT32_MAX so that a minus sign can still reach -2147483648; a
        // positive 99999999999 ends at 2147483647.
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int>(value);
}

std::string argument(const std::map<std::string, std::string>& args, const std::string& key) {
    auto it = args.find(key);
    return it == args.end() ? std::string() : it->second;
}

}  // namespace detail
}  // namespace ads
}  // namespace qvs
