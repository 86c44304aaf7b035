// The response-head reader: status line, header lines, joining and Content-Length.
#include <net/detail/ResponseHead.h>

#include <strings.h>

#include <limits>

namespace net {
namespace detail {

namespace {

// Builds a response head from lines fed one at a time in arrival order. A status line starts a new
// head and drops what the previous one left, header lines add to it, and a blank line closes it
// and decides whether it is final or a redirection to follow. The accessors read the fields
// gathered since the last status line.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trimmed(const char* begin, const char* end) {
    while (begin < end && isBlank(*begin)) ++begin;
    while (end > begin && isBlank(end[-1])) --end;
    return std::string(begin, end);
}

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// "HTTP/1.1 200 OK" gives 200; anything else 0.
int statusOf(const std::string& line) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) return 0;
    int code = 0;
    size_t i = space + 1, digits = 0;
    for (; i < line.size() && digits < 3 && line[i] >= '0' && line[i] <= '9'; ++i, ++digits)
        code = code * 10 + (line[i] - '0');
    // Exactly three digits must be followed by a space or the end: "HTTP/2 204" gives 204, while
    // "HTTP/1.1 2000 OK" stops at the fourth digit and gives 0.
    if (digits != 3 || (i < line.size() && line[i] != ' ')) return 0;
    return code;
}

}  // namespace

bool parseUnsignedDecimal(const std::string& text, uint64_t& out) {
    const std::string t = trimmed(text.data(), text.data() + text.size());
    if (t.empty()) return false;
    uint64_t value = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, so the value cannot wrap. After 1844674407370955161 a digit 5
        // gives the largest uint64_t and passes; a digit 6 lowers the limit to 1844674407370955160
        // and is refused.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

void ResponseHead::addLine(const char* data, size_t size) {
    const std::string line = trimmed(data, data + size);
    if (line.compare(0, 5, "HTTP/") == 0) {
        // Interim and redirect responses each bring their own head, whose fields must not mix into
        // the next one.
        fields_.clear();
        status_ = statusOf(line);
        inHead_ = true;
        complete_ = false;
        redirection_ = false;
        return;
    }
    if (!inHead_) return;  // trailers after the body, or lines before any status
    if (line.empty()) {
        inHead_ = false;
        const bool followed = status_ >= 300 && status_ < 400 && [this] {
            for (const auto& f : fields_)
                if (sameName(f.first, "Location")) return true;
            return false;
        }();
        // A 1xx head stays incomplete because the final one is still to come; a 3xx without a
        // Location, such as a 304, is final.
        complete_ = status_ >= 200 && !followed;
        redirection_ = followed;
        return;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return;
    std::string name = trimmed(line.data(), line.data() + colon);
    std::string value = trimmed(line.data() + colon + 1, line.data() + line.size());
    if (name.empty()) return;
    // A repeated name is joined under its first spelling: "Vary: a" and then "vary: b" become
    // "Vary: a, b".
    for (auto& f : fields_) {
        if (sameName(f.first, name)) {
            f.second += ", ";
            f.second += value;
            return;
        }
    }
    fields_.emplace_back(std::move(name), std::move(value));
}

std::string ResponseHead::location() const {
    for (const auto& f : fields_)
        if (sameName(f.first, "Location")) return f.second;
    return std::string();
}

std::vector<std::string> ResponseHead::lines() const {
    std::vector<std::string> out;
    out.reserve(fields_.size());
    for (const auto& f : fields_) out.push_back(f.first + ": " + f.second);
    return out;
}

uint64_t ResponseHead::contentLength() const {
    for (const auto& f : fields_) {
        if (f.first == "Content-Length") {
            uint64_t n = 0;
            // Zero stands for an unreadable length as well as for a real zero.
            return parseUnsignedDecimal(f.second, n) ? n : 0;
        }
    }
    return 0;
}

}  // namespace detail
}  // namespace net
