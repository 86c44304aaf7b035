// A single-pass reader over UTF-8 text; UTF-16 input is converted first.
#include <core/StringsTable.h>

#include <core/Exception.h>

#include <lang/UTFConverter.h>

#include <cstdint>

namespace qvs {

namespace {

// The line is where the reader stands: an unterminated comment is reported where it opens, an
// unterminated string at the last line reached.
[[noreturn]] void fail(int line, const char* reason) {
    throw Exception(lang::Format("Malformed strings file at line {0}: {1}", line, reason));
}

void appendUtf8(std::string& out, uint32_t cp) {
    uint8_t buf[4];
    size_t n = 0;
    lang::UTFConverter(lang::UTFConverter::UTF8).encode(buf, buf + sizeof buf, &n, cp);
    out.append(reinterpret_cast<const char*>(buf), n);
}

// The text as UTF-8, by its byte-order mark.
std::string toUtf8(const std::string& bytes) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t size = bytes.size();
    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return bytes.substr(3);
    int encoding = 0;
    if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) encoding = lang::UTFConverter::UTF16LE;
    if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) encoding = lang::UTFConverter::UTF16BE;
    // Text without a mark is taken as UTF-8 and passed on unchecked.
    if (!encoding) return bytes;
    const lang::UTFConverter conv(encoding);
    std::string out;
    const uint8_t* p = b + 2;
    const uint8_t* end = b + size;
    while (p < end) {
        size_t used = 0;
        uint32_t cp = 0;
        if (!conv.decode(p, end, &used, &cp)) fail(1, "bad UTF-16 text");
        appendUtf8(out, cp);
        p += used;
    }
    return out;
}

// Keeps only a reference to the text, which must outlive the reader; parse holds it in a local for
// that reason.
class Reader {
public:
    explicit Reader(const std::string& text) : s_(text) {}

    void read(std::map<std::string, std::string>& entries) {
        // Blanks are skipped before each end test, so trailing spaces or comments do not start
        // another entry.
        for (skipBlank(); pos_ < s_.size(); skipBlank()) {
            const std::string key = token();
            skipBlank();
            // Starting from the key makes an entry without '=' map to itself.
            std::string value = key;
            if (peek() == '=') {
                ++pos_;
                skipBlank();
                value = token();
                skipBlank();
            }
            if (peek() != ';') fail(line_, "';' expected");
            ++pos_;
            // A repeated key replaces the earlier value: a = "1"; a = "2"; leaves "2".
            entries[key] = value;
        }
    }

private:
    // The '\0' at the end matches no expected character, so a missing final ';' is reported and
    // nothing is read past the text.
    char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }

    void skipBlank() {
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else if (s_.compare(pos_, 2, "/*") == 0) {
                const size_t end = s_.find("*/", pos_ + 2);
                if (end == std::string::npos) fail(line_, "unterminated comment");
                // Newlines inside the comment are counted to keep later error lines right.
                for (size_t i = pos_; i < end; ++i) line_ += s_[i] == '\n';
                pos_ = end + 2;
            } else if (s_.compare(pos_, 2, "//") == 0) {
                const size_t end = s_.find('\n', pos_);
                // Stops on the newline, not behind it, so that the first branch counts it.
                pos_ = end == std::string::npos ? s_.size() : end;
            } else {
                return;
            }
        }
    }

    // The slash is a bare character, so a comment right behind an unquoted token is not
    // recognised: a//b is a single token.
    static bool isBare(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               c == '.' || c == ':' || c == '/' || c == '-';
    }

    std::string token() {
        if (peek() == '"') return quoted();
        const size_t begin = pos_;
        while (pos_ < s_.size() && isBare(s_[pos_])) ++pos_;
        // An empty text has to be written as "", since an unquoted token needs at least one
        // character.
        if (pos_ == begin) fail(line_, "string expected");
        return s_.substr(begin, pos_ - begin);
    }

    std::string quoted() {
        std::string out;
        ++pos_;
        while (true) {
            if (pos_ >= s_.size()) fail(line_, "unterminated string");
            const char c = s_[pos_++];
            if (c == '"') return out;
            if (c == '\n') ++line_;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) fail(line_, "unterminated string");
            const char e = s_[pos_++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '0': out += '\0'; break;
            case 'U':
            case 'u': out += unicodeEscape(); break;
            default: out += e; break;
            }
        }
    }

    // Takes exactly four digits from pos_, just behind the U. \U00412 gives "A2": 0041 is 4 * 16 +
    // 1 = 65, and the 2 remains ordinary text.
    std::string unicodeEscape() {
        uint32_t cp = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = peek();
            int v;
            if (h >= '0' && h <= '9') v = h - '0';
            else if (h >= 'a' && h <= 'f') v = h - 'a' + 10;
            else if (h >= 'A' && h <= 'F') v = h - 'A' + 10;
            else fail(line_, "four hexadecimal digits expected after \\U");
            cp = cp * 16 + static_cast<uint32_t>(v);
            ++pos_;
        }
        // Two escapes are not joined into a surrogate pair, so a character above U+FFFF must stand
        // in the text directly.
        if (cp >= 0xD800 && cp <= 0xDFFF) fail(line_, "surrogate in \\U escape");
        std::string out;
        appendUtf8(out, cp);
        return out;
    }

    const std::string& s_;
    size_t pos_ = 0;
    int line_ = 1;
};

}  // namespace

StringsTable StringsTable::parse(const std::string& bytes) {
    const std::string text = toUtf8(bytes);
    StringsTable table;
    // The table is filled as a local, so a parse error throws without handing out a partial one.
    Reader(text).read(table.entries_);
    return table;
}

std::string StringsTable::get(const std::string& key, const std::string& fallback) const {
    auto it = entries_.find(key);
    // An entry with an empty value counts as found and does not give the fallback.
    return it == entries_.end() ? fallback : it->second;
}

}  // namespace qvs
