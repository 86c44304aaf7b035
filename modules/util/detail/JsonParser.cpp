// JSON text to util::JSON. Every read is bounded by the end pointer; the state of
// one parse lives in one Parser object on the caller's stack.
#include <util/detail/JsonParser.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace util {
namespace detail {

namespace {

inline bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

inline bool endsNumber(char c) { return isBlank(c) || c == ',' || c == ']' || c == '}'; }

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hexadecimal digits at p, or -1.
long hex4(const char* p) {
    long value = 0;
    for (int k = 0; k < 4; ++k) {
        const int h = hexValue(p[k]);
        if (h < 0) return -1;
        value = value << 4 | h;
    }
    return value;
}

// UTF-8 of a code point up to 0x10FFFF (surrogates included, written as three bytes).
char* putUtf8(char* out, unsigned long cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The closing quote of a string whose body starts at p (a backslash escapes the
// next byte), or null when the text ends first.
const char* findClosingQuote(const char* p, const char* end) {
    while (p < end) {
        if (*p == '"') return p;
        if (*p == '\\') {
            if (end - p < 2) return nullptr;
            p += 2;
        } else {
            ++p;
        }
    }
    return nullptr;
}

// strtod in the "C" locale, whatever the process locale is.
double strtodC(const char* text, char** end) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text, end, cLocale);
}

// Members of an object under construction, by index, for duplicate checks once
// its keys stopped arriving in ascending order.
struct KeyHash {
    const JSON::Object* members;
    size_t operator()(size_t i) const { return std::hash<std::string>()((*members)[i].first); }
};
struct KeyEqual {
    const JSON::Object* members;
    bool operator()(size_t a, size_t b) const { return (*members)[a].first == (*members)[b].first; }
};
using KeyIndex = std::unordered_set<size_t, KeyHash, KeyEqual>;

// An open container. An object's members are appended in document order: while
// the keys ascend the vector stays sorted; from the first key out of order on, a
// hash index finds duplicates and the members are sorted when the object closes
// (inserting each at its place would be quadratic for large unordered objects).
struct Open {
    JSON* value;
    std::unique_ptr<KeyIndex> keys;
};

// Expectation states of the main pass.
enum State { AFTER_VALUE = 0, AFTER_COMMA = 1, BEFORE_ROOT = 2, AFTER_OPEN = 3 };

class Parser {
public:
    Parser(const char* text, size_t size) : start_(text), p_(text), end_(text + size) {}

    JSON run() {
        skipBlanks();
        if (p_ == end_) fail("Unexpected EOF", end_);
        if (*p_ == '[' || *p_ == '{') {
            preScan();
            return parseContainers();
        }
        JSON value = parseScalar();
        skipBlanks();
        if (p_ != end_) fail("Expected EOF", p_);
        return value;
    }

private:
    [[noreturn]] void fail(const char* reason, const char* at) const {
        const uint64_t line = 1 + static_cast<uint64_t>(std::count(start_, at, '\n'));
        std::string excerpt;
        if (at >= end_) {
            excerpt = "EOF";
        } else {
            const char* stop = at + std::min<size_t>(80, static_cast<size_t>(end_ - at));
            const char* cut = at;
            while (cut < stop && *cut != '\n' && *cut != '\r') ++cut;
            excerpt.assign(at, cut);
        }
        throw JSON::ParseError(reason, line, excerpt);
    }

    void skipBlanks() {
        while (p_ < end_ && isBlank(*p_)) ++p_;
    }

    JSON parseScalar() {
        const char c = *p_;
        if (c == '"') return JSON(readString());
        if (c == '-' || isDigit(c)) return readNumber();
        if (c == 't' || c == 'f') return JSON(readBool());
        if (c == 'n') {
            readNull();
            return JSON();
        }
        fail("Unexpected character", p_);
    }

    // --- tokens ----------------------------------------------------------------

    void readNull() {
        if (end_ - p_ < 4 || std::memcmp(p_, "null", 4) != 0) fail("Unknown identifier", p_);
        p_ += 4;
    }

    bool readBool() {
        if (end_ - p_ >= 4 && std::memcmp(p_, "true", 4) == 0) {
            p_ += 4;
            return true;
        }
        if (end_ - p_ >= 5 && std::memcmp(p_, "false", 5) == 0) {
            p_ += 5;
            return false;
        }
        fail("Unknown identifier", p_);
    }

    JSON readNumber() {
        const char* token = p_;
        const char* stop = p_;
        bool floating = false;
        while (stop < end_ && !endsNumber(*stop)) {
            if (*stop == '.' || *stop == 'e' || *stop == 'E') floating = true;
            ++stop;
        }
        p_ = stop;
        if (!floating) {
            const bool negative = *token == '-';
            const char* digits = token + (negative ? 1 : 0);
            const size_t length = static_cast<size_t>(stop - digits);
            const bool fits = length <= 18 ||
                              (length == 19 &&
                               std::memcmp(digits, negative ? "9223372036854775808" : "9223372036854775807",
                                           19) <= 0);
            if (fits) {
                uint64_t value = 0;
                for (const char* d = digits; d < stop; ++d) {
                    if (!isDigit(*d)) fail("Bad integer number", token);
                    value = value * 10 + static_cast<uint64_t>(*d - '0');
                }
                if (!negative) return JSON(static_cast<int64_t>(value));
                if (value == uint64_t(1) << 63) return JSON(INT64_MIN);
                return JSON(-static_cast<int64_t>(value));
            }
        }
        return JSON(readDouble(token, stop));
    }

    // A floating token, or an integer token beyond the int64 range.
    double readDouble(const char* token, const char* stop) const {
        // Only decimal notation: the library would also take hexadecimal, "inf" and "nan".
        for (const char* c = token; c < stop; ++c) {
            if (!isDigit(*c) && *c != '.' && *c != 'e' && *c != 'E' && *c != '-' && *c != '+')
                fail("Bad floating-point number", token);
        }
        double value = 0.0;
        const std::from_chars_result r = std::from_chars(token, stop, value);
        if (r.ptr != stop) fail("Bad floating-point number", token);
        if (r.ec == std::errc::result_out_of_range) {
            // Overflow and underflow keep what strtod gives (infinity, zero, a denormal).
            const std::string copy(token, stop);
            char* used = nullptr;
            value = strtodC(copy.c_str(), &used);
            if (used != copy.c_str() + copy.size()) fail("Bad floating-point number", token);
        } else if (r.ec != std::errc()) {
            fail("Bad floating-point number", token);
        }
        return value;
    }

    std::string readString() {
        const char* open = p_;
        const char* body = p_ + 1;
        const char* quote = static_cast<const char*>(std::memchr(body, '"', static_cast<size_t>(end_ - body)));
        const char* backslash =
            quote ? static_cast<const char*>(std::memchr(body, '\\', static_cast<size_t>(quote - body))) : nullptr;
        if (quote && !backslash) {
            p_ = quote + 1;
            return std::string(body, quote);
        }
        if (!quote) {
            // Without any quote ahead the string cannot end, escapes or not.
            fail("Unterminated string", open);
        }
        // Find the closing quote with escapes taken into account.
        const char* close = findClosingQuote(backslash, end_);
        if (!close) fail("Unterminated string", open);
        p_ = close + 1;

        // Decoding never grows the text: an escape is at least as long as its bytes.
        std::string out(static_cast<size_t>(close - body), '\0');
        char* w = &out[0];
        const char* r = body;
        while (r < close) {
            if (*r != '\\') {
                const char* next = static_cast<const char*>(std::memchr(r, '\\', static_cast<size_t>(close - r)));
                if (!next) next = close;
                std::memcpy(w, r, static_cast<size_t>(next - r));
                w += next - r;
                r = next;
                continue;
            }
            if (close - r < 2) fail("Truncated escape sequence", r);
            switch (r[1]) {
                case '"': *w++ = '"'; break;
                case '\\': *w++ = '\\'; break;
                case '/': *w++ = '/'; break;
                case 'b': *w++ = '\b'; break;
                case 'f': *w++ = '\f'; break;
                case 'n': *w++ = '\n'; break;
                case 'r': *w++ = '\r'; break;
                case 't': *w++ = '\t'; break;
                case 'u': {
                    if (close - r < 6) fail("Truncated escape sequence", r);
                    const long unit = hex4(r + 2);
                    if (unit < 0) fail("Bad unicode codepoint", r);
                    unsigned long cp = static_cast<unsigned long>(unit);
                    if (unit >= 0xD800 && unit <= 0xDBFF && close - r >= 12 && r[6] == '\\' && r[7] == 'u') {
                        const long low = hex4(r + 8);
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            cp = 0x10000 + static_cast<unsigned long>(unit - 0xD800) * 0x400 +
                                 static_cast<unsigned long>(low - 0xDC00);
                            r += 6;
                        }
                    }
                    w = putUtf8(w, cp);
                    r += 6;
                    continue;
                }
                default: fail("Invalid escape sequence", r);
            }
            r += 2;
        }
        out.resize(static_cast<size_t>(w - out.data()));
        return out;
    }

    // --- containers ------------------------------------------------------------

    // Checks bracket balance and string termination from the root's opening bracket
    // and counts the elements of every container, in order of opening.
    void preScan() {
        counts_.reserve(static_cast<size_t>(end_ - p_) / 18 + 1);
        std::vector<size_t> open;
        for (const char* q = p_; q < end_; ++q) {
            switch (*q) {
                case '[':
                case '{':
                    open.push_back(counts_.size());
                    counts_.push_back(0);
                    break;
                case ',': ++counts_[open.back()]; break;
                case ']':
                case '}':
                    ++counts_[open.back()];
                    open.pop_back();
                    if (open.empty()) return;
                    break;
                case '"': {
                    const char* close = findClosingQuote(q + 1, end_);
                    if (!close) fail("Unterminated string", q);
                    q = close;
                    break;
                }
                default: break;
            }
        }
        fail("Unexpected EOF", end_);
    }

    JSON parseContainers() {
        JSON root;
        int state = BEFORE_ROOT;
        bool done = false;
        for (;;) {
            skipBlanks();
            if (p_ == end_) break;
            if (done) fail("Expecting EOF", p_);
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c < '"' || c > '}') fail("Unexpected character", p_);
            const char* token = p_;
            // A scalar where an object expects its key: reported before the token
            // itself is read, so {1:2} names the missing key, not the number.
            const bool scalar = c == '-' || isDigit(static_cast<char>(c)) || c == 't' || c == 'f' || c == 'n';
            if (scalar && state != AFTER_VALUE &&
                stack_.back().value->type() == JSON::Type::Object && !hasKey_)
                fail("Value missing key", token);
            switch (c) {
                case ',':
                    if (state != AFTER_VALUE) fail("Unexpected delimiter ','", p_);
                    state = AFTER_COMMA;
                    ++p_;
                    continue;
                case '[':
                case '{': {
                    if (state == AFTER_VALUE) fail("Expected ','", p_);
                    if (stack_.size() >= JSON_MAX_DEPTH) fail("Nesting too deep", p_);
                    const size_t count = nextCount_ < counts_.size() ? counts_[nextCount_++] : 0;
                    JSON container(c == '[' ? JSON::Type::Array : JSON::Type::Object);
                    if (c == '[') container.asArray().reserve(count);
                    else container.asObject().reserve(count);
                    JSON* added;
                    if (stack_.empty()) {
                        root = std::move(container);
                        added = &root;
                    } else {
                        added = add(std::move(container), token);
                    }
                    // Stable: nothing is added to a parent while a child is open.
                    stack_.push_back(Open{added, nullptr});
                    state = AFTER_OPEN;
                    ++p_;
                    continue;
                }
                case ']':
                case '}': {
                    if (state == AFTER_COMMA) fail("Unexpected closing brace", p_);
                    Open& top = stack_.back();
                    const JSON::Type want = c == ']' ? JSON::Type::Array : JSON::Type::Object;
                    if (top.value->type() != want) fail("Mismatched closing brace/bracket", p_);
                    // A key whose value never came ({"a":}) is an error, not a key
                    // carried into the next object.
                    if (hasKey_) fail("Unexpected closing brace", p_);
                    if (top.keys) {
                        JSON::Object& o = top.value->asObject();
                        std::sort(o.begin(), o.end(),
                                  [](const JSON::Member& a, const JSON::Member& b) { return a.first < b.first; });
                    }
                    stack_.pop_back();
                    state = AFTER_VALUE;
                    done = stack_.empty();
                    ++p_;
                    continue;
                }
                case '"': {
                    std::string text = readString();
                    if (state == AFTER_VALUE) fail("Expected ','", token);
                    if (stack_.back().value->type() == JSON::Type::Object && !hasKey_) {
                        key_ = std::move(text);
                        hasKey_ = true;
                        skipBlanks();
                        if (p_ == end_ || *p_ != ':') fail("Expected ':'", p_);
                        ++p_;
                        continue;
                    }
                    add(JSON(std::move(text)), token);
                    break;
                }
                case 't':
                case 'f': {
                    const bool value = readBool();
                    if (state == AFTER_VALUE) fail("Expected ','", token);
                    add(JSON(value), token);
                    break;
                }
                case 'n':
                    readNull();
                    if (state == AFTER_VALUE) fail("Expected ','", token);
                    add(JSON(), token);
                    break;
                default: {
                    if (c != '-' && !isDigit(static_cast<char>(c))) fail("Unexpected character", p_);
                    JSON number = readNumber();
                    if (state == AFTER_VALUE) fail("Expected ','", token);
                    add(std::move(number), token);
                    break;
                }
            }
            state = AFTER_VALUE;
        }
        if (!stack_.empty()) fail("Unexpected EOF", end_);
        return root;
    }

    // Adds value to the innermost open container; returns where it now lives
    // (stable while it is open: nothing else is added to its parent meanwhile).
    JSON* add(JSON&& value, const char* at) {
        Open& top = stack_.back();
        if (top.value->type() == JSON::Type::Array) {
            JSON::Array& a = top.value->asArray();
            a.push_back(std::move(value));
            return &a.back();
        }
        if (!hasKey_) fail("Value missing key", at);
        JSON::Object& o = top.value->asObject();
        if (!top.keys && !o.empty() && !(o.back().first < key_)) {
            const auto pos = std::lower_bound(o.begin(), o.end(), key_,
                                              [](const JSON::Member& m, const std::string& k) { return m.first < k; });
            if (pos != o.end() && !(key_ < pos->first)) fail("Duplicate key in JSON object", at);
            top.keys = std::make_unique<KeyIndex>(o.capacity() + 1, KeyHash{&o}, KeyEqual{&o});
            for (size_t i = 0; i < o.size(); ++i) top.keys->insert(i);
        }
        o.emplace_back(std::move(key_), std::move(value));
        if (top.keys && !top.keys->insert(o.size() - 1).second) fail("Duplicate key in JSON object", at);
        key_.clear();
        hasKey_ = false;
        return &o.back().second;
    }

    const char* const start_;
    const char* p_;
    const char* const end_;

    std::vector<size_t> counts_;
    size_t nextCount_ = 0;
    std::vector<Open> stack_;
    std::string key_;
    bool hasKey_ = false;
};

}  // namespace

JSON parseJson(const char* text, size_t size) { return Parser(text, size).run(); }

}  // namespace detail
}  // namespace util
