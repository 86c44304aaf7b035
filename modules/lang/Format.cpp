// Rendering of lang::Format: placeholders with number specs, escapes, and
// bounded output into caller buffers.
#include <lang/Format.h>

#include <lang/FormatException.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lang {

// The pattern is stored unparsed, so a malformed one goes unnoticed until render() or toString()
// walks it.
Format::Format(const std::string& text) : text_(text) {}

// argCount_ is the bound render() checks a placeholder's index against, so it has to equal the
// number of args_ filled in the body.
Format::Format(const std::string& text, const Arg& a0) : text_(text), argCount_(1) {
    args_[0] = a0;
}

Format::Format(const std::string& text, const Arg& a0, const Arg& a1) : text_(text), argCount_(2) {
    args_[0] = a0;
    args_[1] = a1;
}

Format::Format(const std::string& text, const Arg& a0, const Arg& a1, const Arg& a2)
    : text_(text), argCount_(3) {
    args_[0] = a0;
    args_[1] = a1;
    args_[2] = a2;
}

Format::Format(const std::string& text, const Arg& a0, const Arg& a1, const Arg& a2, const Arg& a3)
    : text_(text), argCount_(4) {
    args_[0] = a0;
    args_[1] = a1;
    args_[2] = a2;
    args_[3] = a3;
}

namespace {

// Copies len bytes into dst (room n); NUL-terminates when it fits, else the last
// byte within n becomes NUL. Returns len.
size_t copyOut(char* dst, size_t n, const char* src, size_t len) {
    // With no room not even the NUL can be stored, and n - 1 below would wrap around to a huge
    // size.
    if (n == 0) return len;
    if (len < n) {
        std::memcpy(dst, src, len);
        dst[len] = 0;
    } else {
        // Five bytes into a room of 4 store three and a NUL yet still return 5, which pushes the
        // caller's offset past its buffer and so marks the truncation.
        std::memcpy(dst, src, n - 1);
        dst[n - 1] = 0;
    }
    return len;
}

// Clamps first because casting an out-of-range double to an integer is undefined. In range the
// fraction is cut towards zero: -3.7 gives -3.
int32_t toInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Negative values become 0 instead of wrapping, so -1 under an 'x' spec prints "0".
uint32_t toUInt32(double v) {
    if (std::isnan(v) || v <= 0.0) return 0;
    if (v >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(v);
}

// Decimal digits of v into out (room for 12 bytes); returns the length. Gives
// the same text as "%d", without the cost of a printf call.
int printInt(char* out, int64_t v) {
    char digits[24];
    int len = 0;
    // Negating v + 1 keeps INT64_MIN from overflowing; for -5 it is -(-4) + 1 = 5.
    uint64_t u = v < 0 ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
    // Digits come out lowest first and are reversed below. The do loop runs at least once, so 0
    // prints "0".
    do {
        digits[len++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    int pos = 0;
    if (v < 0) out[pos++] = '-';
    while (len) out[pos++] = digits[--len];
    out[pos] = 0;
    return pos;
}

// snprintf of value as "%g" (general), else fixed with precision decimals, zero
// padded to width when width > 0.
int printFloat(char* buf, size_t n, double value, bool general, int width, int precision) {
    if (general) return std::snprintf(buf, n, "%g", value);
    if (width == 0) return std::snprintf(buf, n, "%.*f", precision, value);
    return std::snprintf(buf, n, "%0*.*f", width, precision, value);
}

// Reads the spec up to the first d, i, x or X, which converts at once and ignores any zeros
// counted so far. Without such a letter, zeros before the point set the minimum width of the whole
// text, point and decimals included, and each 0 or # after it adds a decimal. "0000.0" gives width
// 4 and precision 1, so 2.5 prints as "02.5"; "#.##" prints 3.14159 as "3.14".
size_t renderNumber(char* dst, size_t n, double value, const char* spec, const char* specEnd) {
    int width = 0, precision = 0;
    bool fixed = false, afterPoint = false;
    char tmp[512];
    int len = -1;
    for (const char* p = spec; p < specEnd && len < 0; ++p) {
        switch (*p) {
            case '.': afterPoint = true; break;
            case '0':
                if (afterPoint) ++precision;
                else { ++width; fixed = true; }
                break;
            case '#':
                if (afterPoint) ++precision;
                else fixed = true;
                break;
            case 'd':
            case 'i': len = printInt(tmp, toInt32(value)); break;
            case 'x': len = std::snprintf(tmp, sizeof tmp, "%x", toUInt32(value)); break;
            case 'X': len = std::snprintf(tmp, sizeof tmp, "%X", toUInt32(value)); break;
            default: break;
        }
    }
    const bool general = !fixed && precision == 0;
    if (len < 0) {
        // "%g" prints an integral value below 1e6 as a plain integer (-0 keeps its sign).
        if (general && std::fabs(value) < 1e6 && value == std::floor(value) &&
            !(value == 0.0 && std::signbit(value)))
            len = printInt(tmp, static_cast<int64_t>(value));
        else
            len = printFloat(tmp, sizeof tmp, value, general, width, precision);
    }
    // A negative length is a failed snprintf; the placeholder then expands to nothing.
    if (len < 0) len = 0;
    // The comparison is strict because snprintf's length leaves out the NUL: a length of 512 has
    // already lost its last character.
    if (static_cast<size_t>(len) < sizeof tmp) return copyOut(dst, n, tmp, static_cast<size_t>(len));
    // Fixed notation of huge values with many decimals or a wide zero padding does
    // not fit the stack buffer.
    std::vector<char> big(static_cast<size_t>(len) + 1);
    // Only printFloat can have produced a text this long, since the integer and hex forms take at
    // most 11 characters, so repeating that call is enough.
    printFloat(big.data(), big.size(), value, general, width, precision);
    return copyOut(dst, n, big.data(), static_cast<size_t>(len));
}

// text goes in as an argument and is not scanned for placeholders, so a malformed pattern can be
// quoted without failing again.
[[noreturn]] void fail(const char* message, const std::string& text, size_t pos) {
    throw FormatException(Format(message, text, static_cast<double>(pos)));
}

}  // namespace

size_t Format::render(char* buffer, size_t size) const {
    // 1 is above the size of 0, so this reads as truncated; the pattern is not even checked.
    if (size == 0) return 1;
    const char* s = text_.data();
    const size_t len = text_.size();
    size_t out = 0;
    bool escape = false;
    for (size_t i = 0; i < len; ++i) {
        // Tested before each character because an argument may have moved out beyond size.
        // Malformed text behind the stopping point is therefore not reported by this call.
        if (out >= size) {
            buffer[size - 1] = 0;
            return out + 1;
        }
        const char c = s[i];
        if (!escape && c == '\\') {
            escape = true;
            continue;
        }
        // A '{' that is the very last character is copied literally.
        if (!escape && c == '{' && i + 1 < len) {
            const size_t close = text_.find('}', i + 1);
            if (close == std::string::npos)
                fail("Failed to format \"{0}\", '}' not found after {1}", text_, i + 1);
            if (close == i + 1)
                fail("Failed to format \"{0}\", argument index not found at {1}", text_, i + 1);
            // The index is a single digit: "{12}" means argument 1 with the spec "2", which
            // renderNumber() skips.
            const char digit = s[i + 1];
            if (digit < '0' || digit > '9')
                fail("Failed to format \"{0}\", digit expected at {1}", text_, i + 1);
            const int index = digit - '0';
            if (index >= argCount_)
                fail("Failed to format \"{0}\", invalid argument index at {1}", text_, i + 1);
            size_t specStart = i + 2;
            // The comma is optional, so "{0x}" works like "{0,x}".
            if (specStart < close && s[specStart] == ',') ++specStart;
            const Arg& a = args_[index];
            char* dst = buffer + out;
            const size_t room = size - out;
            size_t written = 0;
            if (a.kind == Arg::TEXT)
                written = copyOut(dst, room, a.text.data(), a.text.size());
            else if (a.kind == Arg::NUMBER)
                written = renderNumber(dst, room, a.value, s + specStart, s + close);
            out += written;
            i = close;
            continue;
        }
        // Any character after a backslash lands here unchanged, which is how "\\{" yields a plain
        // brace.
        buffer[out++] = c;
        escape = false;
    }
    // The text can end exactly at the limit: "abcd" with size 4 stores "abc" and a NUL and returns
    // 5.
    if (out >= size) {
        buffer[size - 1] = 0;
        return out + 1;
    }
    buffer[out] = 0;
    return out + 1;
}

std::string Format::toString() const {
    char local[512];
    size_t need = render(local, sizeof local);
    if (need <= sizeof local) return std::string(local, need - 1);
    std::vector<char> buf(sizeof local);
    // need is only a lower bound after truncation, so the buffer doubles until a render fits
    // instead of being sized from it.
    while (need > buf.size()) {
        buf.resize(buf.size() * 2);
        need = render(buf.data(), buf.size());
    }
    return std::string(buf.data(), need - 1);
}

}  // namespace lang
