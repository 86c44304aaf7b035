// JSON text to util::JSON in one pass. Every read is bounded by the end pointer;
// the state of one parse lives in one Parser object on the caller's stack.
#include <util/detail/JsonParser.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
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

// The first '"' or '\\' in [p, stop), or stop.
inline const char* findQuoteOrBackslash(const char* p, const char* stop) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight bytes at a time. With x = word ^ (c in every byte), each byte of word
    // equal to c is a zero byte of x and sets its high bit in (x - 0x01..) & ~x &
    // 0x80..; bits above the first such byte may be false hits, so only the
    // lowest set bit is used.
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    while (stop - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        const uint64_t quote = word ^ (ones * '"'), backslash = word ^ (ones * '\\');
        const uint64_t hits = (((quote - ones) & ~quote) | ((backslash - ones) & ~backslash)) & highs;
        if (hits) return p + __builtin_ctzll(hits) / 8;
        p += 8;
    }
#endif
    while (p < stop && *p != '"' && *p != '\\') ++p;
    return p;
}

// The closing quote of a string whose body starts at p (a backslash escapes the
// next byte), or null when the text ends first. A quote closes the string when an
// even number of backslashes precedes it inside the body.
const char* findClosingQuote(const char* p, const char* end) {
    // Short strings byte by byte, skipping each escaped byte.
    const char* from = p;
    for (const char* stop = from + std::min<ptrdiff_t>(end - from, 32); from < stop; ++from) {
        if (*from == '"') return from;
        if (*from == '\\') {
            if (end - from < 2) return nullptr;
            ++from;
        }
    }
    // Longer ones: every quote, until one has an even run of backslashes before it.
    while (from < end) {
        const char* quote = static_cast<const char*>(std::memchr(from, '"', static_cast<size_t>(end - from)));
        if (!quote) return nullptr;
        size_t backslashes = 0;
        for (const char* b = quote; b > p && b[-1] == '\\'; --b) ++backslashes;
        if (backslashes % 2 == 0) return quote;
        from = quote + 1;
    }
    return nullptr;
}

inline bool keyLess(const std::string& a, const std::string& b) {
    return jsonKeyLess(a.data(), a.size(), b.data(), b.size());
}

inline bool keyEqual(const std::string& a, const std::string& b) {
    return a.size() == b.size() && (a.empty() || (a[0] == b[0] && a == b));
}

// Bytes the structural check stops at; every other byte is passed over.
enum ScanClass : uint8_t { SCAN_SKIP = 0, SCAN_OPEN, SCAN_CLOSE, SCAN_QUOTE };

struct ScanTable {
    uint8_t classes[256];
};

constexpr ScanTable makeScanTable() {
    ScanTable t{};
    t.classes[static_cast<unsigned char>('[')] = t.classes[static_cast<unsigned char>('{')] = SCAN_OPEN;
    t.classes[static_cast<unsigned char>(']')] = t.classes[static_cast<unsigned char>('}')] = SCAN_CLOSE;
    t.classes[static_cast<unsigned char>('"')] = SCAN_QUOTE;
    return t;
}

// Constant-initialised, so parsing from other static initialisers is safe.
constexpr ScanTable SCAN_TABLE = makeScanTable();

// strtod in the "C" locale, whatever the process locale is.
double strtodC(const char* text, char** end) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text, end, cLocale);
}

// Members an unordered object may have before its duplicate checks wait for its
// close, where the members are sorted anyway and equal keys end up side by side.
constexpr size_t SCAN_LIMIT = 24;

// A member's key while its object's members are put in order: index is the
// member's, head holds the key's 16 bytes from the object's common prefix on,
// big-endian and zero-padded, so that most comparisons are two integer ones and
// the sort moves small entries; where the heads tie (the keys agree there, or one
// ends with NULs the other lacks) the whole keys decide (see SortLess).
struct SortKey {
    uint64_t head[2];
    size_t index;
};

// The order of SortKeys of the given members.
struct SortLess {
    const JSON::Object* members;

    bool operator()(const SortKey& a, const SortKey& b) const {
        if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
        const std::string& x = (*members)[a.index].first;
        const std::string& y = (*members)[b.index].first;
        return jsonKeyLess(x.data(), x.size(), y.data(), y.size());
    }
};

// Eight bytes of key from offset on as a big-endian number, zero past the key's end.
inline uint64_t keyWord(const std::string& key, size_t offset) {
    if (offset >= key.size()) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(key.data()) + offset;
    const size_t n = key.size() - offset;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (n >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        return __builtin_bswap64(word);
    }
#endif
    // Assembled in a register: a word loaded over bytes just stored would stall.
    uint64_t word = 0;
    for (size_t i = 0; i < 8 && i < n; ++i) word |= static_cast<uint64_t>(p[i]) << (56 - 8 * i);
    return word;
}

// The keys of a small object, in document order, with the order they sort in,
// and the key of the member the object was the value of. Documents often repeat
// a few object shapes (records of one kind, each kind under its own key); an
// object whose first key is a kept shape's (one kept under the same parent key if
// any) gets its storage when that key comes, filled with the shape's keys in
// sorted order and Null values, and each member that repeats the
// shape's key at its place gets its value straight at its sorted position there,
// without any checks or sorting. A member that departs from the
// shape puts the ones placed so far back in document order and the object goes
// the general way; when the shape was taken for its first key alone, the object's
// own shape is kept beside it under its parent key.
struct Shape {
    std::vector<std::string> keys;
    std::vector<size_t> order;  // order[k]: document index of the member sorted k-th
    std::vector<size_t> slot;   // slot[i]: sorted position of document member i
    std::vector<std::string> sorted;  // the keys in sorted order
    std::string parentKey;
    bool hasParent = false;
};

// Shapes kept per depth (replaced in turn), and the largest one kept.
constexpr size_t SHAPES_PER_LEVEL = 8;
constexpr size_t SHAPE_MAX_KEYS = 16;
constexpr size_t SHAPE_MAX_BYTES = 256;

// Working storage of the one container open at a nesting depth, kept from one
// container to the next so that each container's own storage is allocated once,
// at its final size, when it closes. Array elements wait in elements. Object
// members wait in members in document order: while the keys ascend they stay
// sorted and a duplicate can only be found by a binary search; from the first key
// out of order on, duplicates are looked for by a scan of the members while the
// object is small. Once it is larger the check is deferred: the members move
// once, in key order, when the object closes (inserting each at its place would
// be quadratic for large unordered objects), and that sort brings equal keys
// together. A failure met before the close still reports a deferred duplicate
// first when it comes earlier in the text (see pendingDuplicate). An object whose
// keys repeat a kept shape skips members, the checks and the sort.
struct Level {
    JSON::Array elements;
    JSON::Object members;
    // Unless a shape is followed: whether the keys so far ascend.
    bool sorted = true;
    bool deferred = false;
    // The kept shape whose keys the members so far repeat, or -1. While one is
    // followed, members is empty and the first placed members sit in object at
    // the shape's slots (the others hold their keys with Null values).
    int shape = -1;
    size_t placed = 0;
    // Whether the object left a shape kept under another parent key.
    bool leftOther = false;
    // The open object's own storage (valid while it is open) and the key of the
    // member it is the value of (null in an array or at the root; the parent adds
    // nothing while this object is open, so the key stays where it is).
    JSON::Object* object = nullptr;
    const std::string* parentKey = nullptr;
    std::vector<Shape> shapes;
    size_t nextShape = 0;
    // While deferred: members before checkedUpTo hold no duplicate among
    // themselves, and valueAt[i] is where the value of member checkedUpTo + i
    // starts in the text (the position a duplicate is reported at).
    size_t checkedUpTo = 0;
    std::vector<const char*> valueAt;
    std::vector<SortKey> order;
};
// levels grows while elements and members of shallower levels are referenced by
// address: a move must keep their storage.
static_assert(std::is_nothrow_move_constructible<Level>::value, "Level must move without copying");

// An open container: the value (stable while it is open, since nothing is added to
// its parent meanwhile; it stays empty until the container closes) and whether it
// is an object. Its elements or members wait in the workspace's level of the
// same depth.
struct Open {
    JSON* value;
    bool object;
};

// The reader's working storage, kept per thread from one parse to the next so
// that a small document costs no allocations beyond its own values. Whatever grew
// large for one document is released when that parse ends.
struct Workspace {
    std::vector<Open> stack;     // the open containers, innermost last
    std::vector<Level> levels;   // levels[d]: what the container open at depth d holds so far
    bool busy = false;

    static constexpr size_t KEEP_MEMBERS = 256;
    static constexpr size_t KEEP_LEVELS = 32;

    // Empties everything (also after a failed parse) and frees oversized buffers.
    void reset() {
        stack.clear();
        if (levels.size() > KEEP_LEVELS) levels.resize(KEEP_LEVELS);
        for (Level& level : levels) {
            if (level.elements.capacity() > KEEP_MEMBERS) JSON::Array().swap(level.elements);
            level.elements.clear();
            if (level.members.capacity() > KEEP_MEMBERS) JSON::Object().swap(level.members);
            level.members.clear();
            if (level.order.capacity() > KEEP_MEMBERS) std::vector<SortKey>().swap(level.order);
            if (level.valueAt.capacity() > KEEP_MEMBERS) std::vector<const char*>().swap(level.valueAt);
        }
    }
};

// Expectation states of the main pass.
enum State { AFTER_VALUE = 0, AFTER_COMMA = 1, BEFORE_ROOT = 2, AFTER_OPEN = 3 };

class Parser {
public:
    // w is empty on entry and is left to the caller to reset.
    Parser(const char* text, size_t size, Workspace& w) : start_(text), p_(text), end_(text + size), w_(w) {}

    JSON run() {
        skipBlanks();
        if (p_ == end_) fail("Unexpected EOF", end_);
        if (*p_ == '[' || *p_ == '{') {
            const char* root = p_;
            try {
                return parseContainers();
            } catch (const JSON::ParseError&) {
                // The first error in the text wins: a duplicate key whose check
                // waited for its object's close may come before the failure. An
                // unterminated string or an unclosed root is reported in place of
                // either.
                const char* failedAt = failedAt_;
                const char* duplicate = pendingDuplicate();
                checkStructure(root);
                if (duplicate && duplicate < failedAt) fail("Duplicate key in JSON object", duplicate);
                throw;
            }
        }
        JSON value = parseScalar();
        skipBlanks();
        if (p_ != end_) fail("Expected EOF", p_);
        return value;
    }

private:
    [[noreturn]] void fail(const char* reason, const char* at) const {
        failedAt_ = at;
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
        // Most tokens follow another directly or after one blank.
        if (p_ < end_ && static_cast<unsigned char>(*p_) > ' ') return;
        while (p_ < end_ && isBlank(*p_)) ++p_;
    }

    // A scalar where an object expects its key: reported before the token itself
    // is read, so {1:2} names the missing key, not the number.
    void checkScalarHasKey(int state, const char* token) const {
        if (state != AFTER_VALUE && inObject_ && !hasKey_) fail("Value missing key", token);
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
        // Common cases first, read in one go: up to 18 plain digits (at most an
        // int64), and digits, a point and digits, 15 digits in all. For the latter
        // the digits as an integer and the power of ten are both exact doubles, so
        // their quotient is the correctly rounded value, as the library's
        // conversion gives.
        {
            const bool negative = *token == '-';
            const char* digits = token + (negative ? 1 : 0);
            const char* d = digits;
            const char* limit = digits + std::min<ptrdiff_t>(end_ - digits, 18);
            uint64_t value = 0;
            while (d < limit && isDigit(*d)) value = value * 10 + static_cast<uint64_t>(*d++ - '0');
            if (d == end_ || endsNumber(*d)) {
                p_ = d;
                const int64_t v = static_cast<int64_t>(value);
                return JSON(negative ? -v : v);
            }
            const ptrdiff_t whole = d - digits;
            if (*d == '.' && whole > 0 && whole < 15) {
                const char* point = d++;
                limit = d + std::min<ptrdiff_t>(end_ - d, 15 - whole);
                while (d < limit && isDigit(*d)) value = value * 10 + static_cast<uint64_t>(*d++ - '0');
                const ptrdiff_t fraction = d - point - 1;
                if (fraction > 0 && (d == end_ || endsNumber(*d))) {
                    static constexpr double POWERS[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
                    p_ = d;
                    const double v = static_cast<double>(value) / POWERS[fraction];
                    return JSON(negative ? -v : v);
                }
            }
        }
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
        const char* first;
        const char* last;
        std::string decoded;
        if (readString(first, last, decoded)) return std::string(first, last);
        return decoded;
    }

    // The string token at p_: true with its bytes in [first, last) when it holds no
    // escape, else false with its text in decoded (empty on entry).
    bool readString(const char*& first, const char*& last, std::string& decoded) {
        const char* open = p_;
        const char* body = p_ + 1;
        // The first quote or backslash: short strings a word or a byte at a time,
        // longer ones with the library's search.
        const char* q = findQuoteOrBackslash(body, body + std::min<ptrdiff_t>(end_ - body, 32));
        const char* backslash = nullptr;
        if (q < end_ && *q == '"') {
            p_ = q + 1;
            first = body;
            last = q;
            return true;
        }
        if (q < end_ && *q == '\\') {
            backslash = q;
        } else {
            const char* quote = static_cast<const char*>(std::memchr(q, '"', static_cast<size_t>(end_ - q)));
            // Without any quote ahead the string cannot end, escapes or not.
            if (!quote) fail("Unterminated string", open);
            backslash = static_cast<const char*>(std::memchr(q, '\\', static_cast<size_t>(quote - q)));
            if (!backslash) {
                p_ = quote + 1;
                first = body;
                last = quote;
                return true;
            }
        }
        // Find the closing quote with escapes taken into account.
        const char* close = findClosingQuote(backslash, end_);
        if (!close) fail("Unterminated string", open);
        p_ = close + 1;

        // Decoding never grows the text: an escape is at least as long as its bytes.
        std::string& out = decoded;
        out.assign(static_cast<size_t>(close - body), '\0');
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
        return false;
    }

    // --- containers ------------------------------------------------------------

    // From the root's opening bracket: fails with "Unterminated string" or
    // "Unexpected EOF" when a string or the root does not close. Only called once
    // the main pass has failed; its errors take precedence over that one's.
    void checkStructure(const char* root) const {
        size_t depth = 0;
        for (const char* q = root; q < end_; ++q) {
            switch (SCAN_TABLE.classes[static_cast<unsigned char>(*q)]) {
                case SCAN_OPEN: ++depth; break;
                case SCAN_CLOSE:
                    if (--depth == 0) return;
                    break;
                case SCAN_QUOTE: {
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
            switch (c) {
                case ',':
                    if (state != AFTER_VALUE) fail("Unexpected delimiter ','", p_);
                    state = AFTER_COMMA;
                    ++p_;
                    continue;
                case '[':
                case '{': {
                    if (state == AFTER_VALUE) fail("Expected ','", p_);
                    if (w_.stack.size() >= JSON_MAX_DEPTH) fail("Nesting too deep", p_);
                    const bool object = c == '{';
                    const JSON::Type type = object ? JSON::Type::Object : JSON::Type::Array;
                    JSON* added;
                    const std::string* parentKey = nullptr;
                    if (w_.stack.empty()) {
                        root = JSON(type);
                        added = &root;
                    } else {
                        if (inObject_ && hasKey_) parentKey = pendingKey_;
                        added = add(token, type);
                    }
                    if (w_.levels.size() <= w_.stack.size()) w_.levels.resize(w_.stack.size() + 1);
                    if (object) {
                        Level& level = w_.levels[w_.stack.size()];
                        level.sorted = true;
                        level.deferred = false;
                        level.shape = -1;
                        level.placed = 0;
                        level.leftOther = false;
                        level.object = &added->asObject();
                        level.parentKey = parentKey;
                    }
                    w_.stack.push_back(Open{added, object});
                    enterTop();
                    state = AFTER_OPEN;
                    ++p_;
                    continue;
                }
                case ']':
                case '}': {
                    if (state == AFTER_COMMA) fail("Unexpected closing brace", p_);
                    const Open top = w_.stack.back();
                    if (top.object != (c == '}')) fail("Mismatched closing brace/bracket", p_);
                    // A key whose value never came ({"a":}) is an error, not a key
                    // carried into the next object.
                    if (hasKey_) fail("Unexpected closing brace", p_);
                    if (top.object) closeObject(*level_, top.value->asObject());
                    else closeArray(*level_, top.value->asArray());
                    w_.stack.pop_back();
                    enterTop();
                    state = AFTER_VALUE;
                    done = w_.stack.empty();
                    ++p_;
                    continue;
                }
                case '"': {
                    if (inObject_ && !hasKey_) {
                        // The key goes straight into a new member (or the slot of
                        // a followed shape), whose value add() fills in.
                        readKey();
                        if (state == AFTER_VALUE) fail("Expected ','", token);
                        hasKey_ = true;
                        skipBlanks();
                        if (p_ == end_ || *p_ != ':') fail("Expected ':'", p_);
                        ++p_;
                        // A scalar value, and a comma after it, are read here
                        // rather than round the loop: the checks the loop would
                        // make all pass once a key is pending. Anything else goes
                        // round the loop.
                        skipBlanks();
                        if (p_ == end_ || !readMemberScalar()) continue;
                        state = AFTER_VALUE;
                        skipBlanks();
                        if (p_ != end_ && *p_ == ',') {
                            state = AFTER_COMMA;
                            ++p_;
                        }
                        continue;
                    }
                    std::string text = readString();
                    if (state == AFTER_VALUE) fail("Expected ','", token);
                    add(token, std::move(text));
                    break;
                }
                case 't':
                case 'f': {
                    checkScalarHasKey(state, token);
                    const bool value = readBool();
                    if (state == AFTER_VALUE) fail("Expected ','", token);
                    add(token, value);
                    break;
                }
                case 'n':
                    checkScalarHasKey(state, token);
                    readNull();
                    if (state == AFTER_VALUE) fail("Expected ','", token);
                    add(token);
                    break;
                default: {
                    if (c != '-' && !isDigit(static_cast<char>(c))) fail("Unexpected character", p_);
                    checkScalarHasKey(state, token);
                    JSON number = readNumber();
                    if (state == AFTER_VALUE) fail("Expected ','", token);
                    add(token, std::move(number));
                    break;
                }
            }
            state = AFTER_VALUE;
        }
        if (!w_.stack.empty()) fail("Unexpected EOF", end_);
        return root;
    }

    // The key at p_ of a member of the innermost open object: placed at its slot
    // while the object follows a shape, else appended to the level's members.
    // Sets pendingKey_ and pendingValue_ to the member's parts.
    void readKey() {
        Level& level = *level_;
        const char* first;
        const char* last;
        std::string decoded;
        const bool plain = readString(first, last, decoded);
        const char* data = plain ? first : decoded.data();
        const size_t size = plain ? static_cast<size_t>(last - first) : decoded.size();
        if (level.shape < 0 && level.members.empty() && !level.shapes.empty()) {
            bool sameParent = false;
            level.shape = findShape(level, data, size, level.parentKey, sameParent);
            level.leftOther = !sameParent;
            if (level.shape >= 0) {
                const std::vector<std::string>& sorted = level.shapes[static_cast<size_t>(level.shape)].sorted;
                JSON::Object& object = *level.object;
                object.reserve(sorted.size());
                for (const std::string& key : sorted)
                    object.emplace_back(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
            }
        }
        if (level.shape >= 0) {
            const Shape& shape = level.shapes[static_cast<size_t>(level.shape)];
            if (level.placed < shape.keys.size() && bytesEqual(shape.keys[level.placed], data, size)) {
                // The slot holds this very key already.
                JSON::Member& member = (*level.object)[shape.slot[level.placed]];
                ++level.placed;
                pendingKey_ = &member.first;
                pendingValue_ = &member.second;
                return;
            }
            leaveShape(level);
        }
        JSON::Object& members = level.members;
        if (plain)
            members.emplace_back(std::piecewise_construct, std::forward_as_tuple(data, size), std::forward_as_tuple());
        else
            members.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::move(decoded)),
                                 std::forward_as_tuple());
        pendingKey_ = &members.back().first;
        pendingValue_ = &members.back().second;
    }

    // Stops following the level's shape: the members placed so far move to the
    // level's members in document order (they hold no duplicate among them) and
    // the object's storage is released.
    static void leaveShape(Level& level) {
        const Shape& shape = level.shapes[static_cast<size_t>(level.shape)];
        JSON::Object& object = *level.object;
        for (size_t i = 0; i < level.placed; ++i) level.members.emplace_back(std::move(object[shape.slot[i]]));
        JSON::Object().swap(object);
        level.shape = -1;
        level.placed = 0;
        level.sorted = ascending(level.members, level.members.size());
    }

    // The scalar at p_ (not at the end) as the value of the pending key; false,
    // reading nothing, when p_ holds no scalar.
    bool readMemberScalar() {
        const char* token = p_;
        const char c = *p_;
        if (c == '-' || isDigit(c)) {
            JSON number = readNumber();
            add(token, std::move(number));
        } else if (c == '"') {
            std::string text = readString();
            add(token, std::move(text));
        } else if (c == 't' || c == 'f') {
            const bool value = readBool();
            add(token, value);
        } else if (c == 'n') {
            readNull();
            add(token);
        } else {
            return false;
        }
        return true;
    }

    // Adds a value built from args to the innermost open container; returns where
    // it now lives (stable while it is open: nothing else is added to its parent
    // meanwhile). Elements and members wait in their level until the container
    // closes.
    template <class... Args>
    JSON* add(const char* at, Args&&... args) {
        Level& level = *level_;
        if (!inObject_) {
            JSON::Array& a = level.elements;
            a.emplace_back(std::forward<Args>(args)...);
            return &a.back();
        }
        if (!hasKey_) fail("Value missing key", at);
        // The pending member holds its key and a Null value; one at a followed
        // shape's slot needs no checks.
        if (level.shape >= 0) {
            hasKey_ = false;
            return new (pendingValue_) JSON(std::forward<Args>(args)...);
        }
        JSON::Object& m = level.members;
        const std::string& key = m.back().first;
        const size_t before = m.size() - 1;
        if (level.sorted) {
            if (before > 0 && !keyLess(m[before - 1].first, key)) {
                const auto end = m.begin() + static_cast<ptrdiff_t>(before);
                const auto pos = std::lower_bound(m.begin(), end, key, [](const JSON::Member& e, const std::string& k) {
                    return keyLess(e.first, k);
                });
                if (pos != end && keyEqual(key, pos->first)) fail("Duplicate key in JSON object", at);
                level.sorted = false;
            }
        } else if (!level.deferred) {
            for (size_t i = 0; i < before; ++i) {
                if (keyEqual(m[i].first, key)) fail("Duplicate key in JSON object", at);
            }
        }
        // Built in place over the Null, which owns nothing and needs no destructor call.
        JSON* value = new (&m.back().second) JSON(std::forward<Args>(args)...);
        hasKey_ = false;
        if (level.deferred) {
            level.valueAt.push_back(at);
        } else if (!level.sorted && m.size() >= SCAN_LIMIT) {
            level.deferred = true;
            level.checkedUpTo = m.size();
            level.valueAt.clear();
        }
        return value;
    }

    // Moves the collected elements into the array, allocated once at their count.
    static void closeArray(Level& level, JSON::Array& array) {
        JSON::Array& e = level.elements;
        array.reserve(e.size());
        for (JSON& element : e) array.emplace_back(std::move(element));
        e.clear();
    }

    // Moves the collected members into the object, allocated once at their count,
    // in key order. Fails on a duplicate key whose check was deferred.
    void closeObject(Level& level, JSON::Object& object) const {
        JSON::Object& m = level.members;
        if (level.shape >= 0) {
            // Every slot filled: the object is complete where it is.
            if (level.placed == level.shapes[static_cast<size_t>(level.shape)].keys.size()) return;
            leaveShape(level);
        }
        if (level.sorted) {
            keepShape(level);
            object.reserve(m.size());
            for (JSON::Member& e : m) object.emplace_back(std::move(e));
        } else {
            sortMembers(level, m.size());
            if (level.deferred) {
                if (const char* at = firstDuplicate(level)) fail("Duplicate key in JSON object", at);
            } else {
                keepShape(level);
            }
            object.reserve(m.size());
            for (const SortKey& k : level.order) object.emplace_back(std::move(m[k.index]));
        }
        m.clear();
    }

    // Whether the first count members' keys ascend.
    static bool ascending(const JSON::Object& m, size_t count) {
        for (size_t i = 1; i < count; ++i) {
            if (!keyLess(m[i - 1].first, m[i].first)) return false;
        }
        return true;
    }

    // Inline, in words: keys are mostly short, where the library's call costs
    // more than the comparison. The last word of a key overlaps the one before
    // it rather than being read byte by byte.
    static bool bytesEqual(const std::string& key, const char* data, size_t size) {
        if (key.size() != size) return false;
        const char* k = key.data();
        if (size >= 8) {
            size_t i = 0;
            for (; i + 8 < size; i += 8) {
                if (load64(k + i) != load64(data + i)) return false;
            }
            return load64(k + size - 8) == load64(data + size - 8);
        }
        if (size >= 4) return load32(k) == load32(data) && load32(k + size - 4) == load32(data + size - 4);
        if (size >= 2) return load16(k) == load16(data) && load16(k + size - 2) == load16(data + size - 2);
        return size == 0 || k[0] == data[0];
    }

    static uint64_t load64(const char* p) {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static uint32_t load32(const char* p) {
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static uint16_t load16(const char* p) {
        uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // The kept shape whose first key is the given one, preferably one kept under
    // the same parent key (null: none; sameParent tells), or -1.
    static int findShape(const Level& level, const char* data, size_t size, const std::string* parentKey,
                         bool& sameParent) {
        int found = -1;
        for (size_t i = 0; i < level.shapes.size(); ++i) {
            const Shape& shape = level.shapes[i];
            if (!bytesEqual(shape.keys.front(), data, size)) continue;
            if (shape.hasParent == (parentKey != nullptr) &&
                (!parentKey || bytesEqual(shape.parentKey, parentKey->data(), parentKey->size()))) {
                sameParent = true;
                return static_cast<int>(i);
            }
            if (found < 0) found = static_cast<int>(i);
        }
        sameParent = false;
        return found;
    }

    // Keeps the shape of the object about to close, its members checked and,
    // unless their keys ascend, level.order sorted; unless it is empty or too
    // large or its first key already starts a kept shape (one under the same
    // parent key, if the object left one kept under another).
    static void keepShape(Level& level) {
        const JSON::Object& m = level.members;
        if (m.empty() || m.size() > SHAPE_MAX_KEYS) return;
        bool sameParent = false;
        if (findShape(level, m.front().first.data(), m.front().first.size(), level.parentKey, sameParent) >= 0 &&
            (sameParent || !level.leftOther))
            return;
        size_t bytes = 0;
        for (const JSON::Member& e : m) bytes += e.first.size();
        if (bytes > SHAPE_MAX_BYTES) return;
        if (level.shapes.size() < SHAPES_PER_LEVEL) level.shapes.emplace_back();
        Shape& shape = level.shapes[level.nextShape];
        level.nextShape = (level.nextShape + 1) % SHAPES_PER_LEVEL;
        shape.keys.resize(m.size());
        shape.order.resize(m.size());
        shape.slot.resize(m.size());
        for (size_t i = 0; i < m.size(); ++i) {
            shape.keys[i] = m[i].first;
            shape.order[i] = level.sorted ? i : level.order[i].index;
        }
        for (size_t k = 0; k < m.size(); ++k) shape.slot[shape.order[k]] = k;
        shape.sorted.resize(m.size());
        for (size_t k = 0; k < m.size(); ++k) shape.sorted[k] = m[shape.order[k]].first;
        shape.hasParent = level.parentKey != nullptr;
        if (level.parentKey) shape.parentKey = *level.parentKey;
        else shape.parentKey.clear();
    }

    // Puts the first count members' keys in order in level.order. The keys' bytes
    // are sorted beside the member indices, so that a comparison does not go
    // through the members.
    static void sortMembers(Level& level, size_t count) {
        const JSON::Object& m = level.members;
        std::vector<SortKey>& order = level.order;
        const SortLess less{&m};
        order.resize(count);
        // Large objects often share a long prefix (a folder name): the heads start
        // after it.
        size_t common = 0;
        if (count > SMALL_SORT) {
            const std::string& first = m[0].first;
            common = first.size();
            for (size_t i = 1; i < count && common > 0; ++i) {
                const std::string& key = m[i].first;
                const size_t n = std::min(common, key.size());
                size_t k = 0;
                // A word at a time; the first differing byte is the lowest set
                // one of the words' difference (little-endian).
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
                for (; k + 8 <= n; k += 8) {
                    const uint64_t diff = load64(key.data() + k) ^ load64(first.data() + k);
                    if (diff) {
                        k += static_cast<size_t>(__builtin_ctzll(diff)) / 8;
                        break;
                    }
                }
#endif
                while (k < n && key[k] == first[k]) ++k;
                common = k;
            }
        }
        for (size_t i = 0; i < count; ++i) {
            const std::string& key = m[i].first;
            order[i] = SortKey{{keyWord(key, common), keyWord(key, common + 8)}, i};
        }
        if (count <= SMALL_SORT) {
            // Most unordered objects are small: a plain insertion sort beats the
            // library's general one there.
            for (size_t i = 1; i < order.size(); ++i) {
                const SortKey held = order[i];
                size_t j = i;
                for (; j > 0 && less(held, order[j - 1]); --j) order[j] = order[j - 1];
                order[j] = held;
            }
        } else {
            std::sort(order.begin(), order.end(), less);
        }
    }

    // Where the value of the first member (in document order) whose key an earlier
    // member already has starts, or null; level.order holds the members sorted.
    static const char* firstDuplicate(const Level& level) {
        const std::vector<SortKey>& order = level.order;
        const SortLess less{&level.members};
        size_t first = SIZE_MAX;
        for (size_t i = 0; i + 1 < order.size();) {
            size_t j = i + 1;
            if (less(order[i], order[j])) {
                i = j;
                continue;
            }
            // A run of equal keys; sorting kept no document order within it, and
            // its second member in document order is the one reported.
            size_t lowest = order[i].index, second = SIZE_MAX;
            for (; j < order.size() && !less(order[i], order[j]); ++j) {
                const size_t k = order[j].index;
                if (k < lowest) {
                    second = lowest;
                    lowest = k;
                } else if (k < second) {
                    second = k;
                }
            }
            first = std::min(first, second);
            i = j;
        }
        // Members before checkedUpTo were checked as they came, so a duplicate is
        // always one of the later ones.
        if (first == SIZE_MAX || first < level.checkedUpTo) return nullptr;
        return level.valueAt[first - level.checkedUpTo];
    }

    // After a failure in the main pass: the earliest deferred duplicate among the
    // open objects, whose members (those with a value) are sorted for it; or null.
    const char* pendingDuplicate() {
        const char* earliest = nullptr;
        for (size_t d = 0; d < w_.stack.size() && d < w_.levels.size(); ++d) {
            Level& level = w_.levels[d];
            if (!w_.stack[d].object || !level.deferred) continue;
            sortMembers(level, level.checkedUpTo + level.valueAt.size());
            const char* at = firstDuplicate(level);
            if (at && (!earliest || at < earliest)) earliest = at;
        }
        return earliest;
    }

    static constexpr size_t SMALL_SORT = 16;

    const char* const start_;
    const char* p_;
    const char* const end_;

    // Points the shortcuts below at the innermost open container after the stack
    // changed (levels covers every open depth by then).
    void enterTop() {
        if (w_.stack.empty()) {
            level_ = nullptr;
            inObject_ = false;
        } else {
            level_ = &w_.levels[w_.stack.size() - 1];
            inObject_ = w_.stack.back().object;
        }
    }

    Workspace& w_;
    // The innermost open container's level and whether it is an object.
    Level* level_ = nullptr;
    bool inObject_ = false;
    bool hasKey_ = false;
    // While hasKey_: the pending member's key and its Null value.
    const std::string* pendingKey_ = nullptr;
    JSON* pendingValue_ = nullptr;
    // Where the last failure was reported.
    mutable const char* failedAt_ = nullptr;
};

}  // namespace

JSON parseJson(const char* text, size_t size) {
    thread_local Workspace shared;
    // Parsing calls no outside code, so the shared workspace is never in use here;
    // a private one keeps this safe should that ever change.
    if (shared.busy) {
        Workspace own;
        return Parser(text, size, own).run();
    }
    struct Lease {
        Workspace& w;
        explicit Lease(Workspace& workspace) : w(workspace) { w.busy = true; }
        ~Lease() {
            w.reset();
            w.busy = false;
        }
    } lease(shared);
    return Parser(text, size, shared).run();
}

}  // namespace detail
}  // namespace util
