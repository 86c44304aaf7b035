// One pass per secret key over the text; header lines first.
#include <core/LogMask.h>

#include <lang/Format.h>
#include <util/JSON.h>

#include <cstring>
#include <strings.h>

namespace qvs {

namespace {

constexpr const char* MASK = "****";
const char* const SECRET_KEYS[] = {"accessToken", "refreshToken", "token", "level1RefreshToken",
                                   "clientSignature", "signature"};
constexpr const char ACCESS_HEADER[] = "X-Access-Token: ";

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "X-Access-Token: value" up to the line's end, any letter case of the name.
void maskHeader(std::string& text) {
    const size_t n = sizeof ACCESS_HEADER - 1;
    for (size_t at = 0; at + n <= text.size(); ++at) {
        if ((at != 0 && text[at - 1] != '\n') || strncasecmp(text.c_str() + at, ACCESS_HEADER, n) != 0) continue;
        const size_t begin = at + n;
        size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string::npos) end = text.size();
        if (end > begin) text.replace(begin, end - begin, MASK);
        at = begin;
    }
}

// key=value where key starts the text or follows "?" or "&"; the value ends at
// "&" or a blank.
void maskFormPairs(std::string& text, const std::string& key) {
    const std::string pattern = key + "=";
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) {
        if (at != 0 && text[at - 1] != '?' && text[at - 1] != '&') continue;
        const size_t begin = at + pattern.size();
        size_t end = begin;
        while (end < text.size() && text[end] != '&' && !isSpace(text[end])) ++end;
        if (end > begin) text.replace(begin, end - begin, MASK);
    }
}

// "key" : "value" with the value's escapes honoured. The colon may be missing:
// a damaged answer is logged too, and its value is no less secret.
void maskJsonMembers(std::string& text, const std::string& key) {
    const std::string pattern = "\"" + key + "\"";
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) {
        size_t p = at + pattern.size();
        while (p < text.size() && isSpace(text[p])) ++p;
        if (p < text.size() && text[p] == ':') ++p;
        while (p < text.size() && isSpace(text[p])) ++p;
        if (p >= text.size() || text[p] != '"') continue;
        const size_t begin = p + 1;
        size_t end = begin;
        while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
        if (end > text.size()) end = text.size();  // an unterminated value hides the rest
        if (end > begin) text.replace(begin, end - begin, MASK);
    }
}

}  // namespace

std::string maskSecrets(const std::string& text) {
    std::string out = text;
    maskHeader(out);
    for (const char* key : SECRET_KEYS) {
        maskFormPairs(out, key);
        maskJsonMembers(out, key);
    }
    return out;
}

std::string answerFailureText(const std::exception& e) {
    if (const auto* parse = dynamic_cast<const util::JSON::ParseError*>(&e))
        return lang::Format("Parsing JSON failed!\nReason: {0} on line {1}", parse->reason(),
                            static_cast<double>(parse->line()))
            .toString();
    return e.what();
}

}  // namespace qvs
