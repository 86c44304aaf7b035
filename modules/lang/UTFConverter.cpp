// Code-point decoding and encoding for lang::UTFConverter. Every read is bounded
// by the caller's end pointer, so truncated or malformed input is safe to pass.
#include <lang/UTFConverter.h>

namespace lang {

namespace {

uint32_t read16(const uint8_t* p, bool bigEndian) {
    return bigEndian ? (uint32_t(p[0]) << 8 | p[1]) : (uint32_t(p[1]) << 8 | p[0]);
}

void write16(uint8_t* p, uint32_t unit, bool bigEndian) {
    const uint8_t hi = uint8_t(unit >> 8), lo = uint8_t(unit);
    p[0] = bigEndian ? hi : lo;
    p[1] = bigEndian ? lo : hi;
}

bool decodeUTF8(const uint8_t* p, size_t n, size_t* consumed, uint32_t* codepoint) {
    if (n == 0) {
        *consumed = 0;
        return false;
    }
    const uint8_t lead = p[0];
    *consumed = 1;
    if (lead < 0x80) {
        *codepoint = lead;
        return true;
    }
    size_t length;
    uint32_t value;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return false;  // a continuation byte, or a lead of five or more ones
    }
    if (length > n) return false;
    for (size_t k = 1; k < length; ++k) {
        // A byte that is not 10xxxxxx ends the sequence early: it is reported as
        // bad (one byte) so the caller resynchronises on the byte that broke it
        // instead of swallowing it.
        if ((p[k] & 0xC0) != 0x80) return false;
        value = value << 6 | (p[k] & 0x3F);
    }
    // Only the shortest form of a Unicode scalar value is UTF-8. An overlong form
    // (C0 AF for '/') or a surrogate would come back as a different text once it
    // is escaped and read again, so each is bad, one byte at a time, like any
    // other broken sequence.
    static const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    *consumed = length;
    *codepoint = value;
    return true;
}

bool encodeUTF8(uint8_t* p, size_t room, size_t* written, uint32_t c) {
    // Surrogates and values above U+10FFFF have no UTF-8 form: refused, so that
    // whatever is encoded decodes again.
    size_t length;
    if (c < 0x80) length = 1;
    else if (c < 0x800) length = 2;
    else if (c >= 0xD800 && c <= 0xDFFF) length = 0;
    else if (c < 0x10000) length = 3;
    else if (c <= 0x10FFFF) length = 4;
    else length = 0;
    if (length == 0 || length > room) {
        *written = 0;
        return false;
    }
    static const uint8_t leads[] = {0, 0, 0xC0, 0xE0, 0xF0};
    if (length == 1) {
        p[0] = uint8_t(c);
    } else {
        for (size_t k = length - 1; k > 0; --k) {
            p[k] = uint8_t(0x80 | (c & 0x3F));
            c >>= 6;
        }
        p[0] = uint8_t(leads[length] | c);
    }
    *written = length;
    return true;
}

bool decodeUTF16(const uint8_t* p, size_t n, bool bigEndian, size_t* consumed,
                 uint32_t* codepoint) {
    if (n < 2) {
        *consumed = 0;
        return false;
    }
    const uint32_t unit = read16(p, bigEndian);
    if (unit < 0xD800 || unit > 0xDBFF) {
        *consumed = 2;  // includes a lone low surrogate, returned as it is
        *codepoint = unit;
        return true;
    }
    *consumed = 2;
    if (n < 4) return false;
    const uint32_t next = read16(p + 2, bigEndian);
    // A high surrogate not followed by a low one is bad on its own: the next unit
    // is left for the following call rather than folded into a bogus code point.
    if (next < 0xDC00 || next > 0xDFFF) return false;
    *consumed = 4;
    *codepoint = (unit - 0xD800) * 0x400 + (next - 0xDC00) + 0x10000;
    return true;
}

bool encodeUTF16(uint8_t* p, size_t room, bool bigEndian, size_t* written, uint32_t c) {
    // Above 0x10FFFF a surrogate pair cannot express the value: refused.
    const size_t length = c < 0x10000 ? 2 : c <= 0x10FFFF ? 4 : 0;
    if (length == 0 || length > room) {
        *written = 0;
        return false;
    }
    if (length == 2) {
        write16(p, c, bigEndian);
    } else {
        write16(p, 0xD800 + ((c - 0x10000) >> 10), bigEndian);
        write16(p + 2, 0xDC00 | (c & 0x3FF), bigEndian);
    }
    *written = length;
    return true;
}

bool decodeUTF32(const uint8_t* p, size_t n, bool bigEndian, size_t* consumed,
                 uint32_t* codepoint) {
    if (n < 4) {
        *consumed = 0;
        return false;
    }
    *codepoint = bigEndian
        ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
        : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    *consumed = 4;
    return true;
}

bool encodeUTF32(uint8_t* p, size_t room, bool bigEndian, size_t* written, uint32_t c) {
    if (room < 4) {
        *written = 0;
        return false;
    }
    for (int k = 0; k < 4; ++k) {
        const int shift = bigEndian ? 24 - 8 * k : 8 * k;
        p[k] = uint8_t(c >> shift);
    }
    *written = 4;
    return true;
}

}  // namespace

UTFConverter::UTFConverter(int encoding)
    : encoding_(encoding == UTF16 ? UTF16LE : encoding == UTF32 ? UTF32LE : encoding) {}

UTFConverter::~UTFConverter() = default;

bool UTFConverter::decode(const uint8_t* begin, const uint8_t* end, size_t* consumed,
                          uint32_t* codepoint) const {
    const size_t n = end > begin ? static_cast<size_t>(end - begin) : 0;
    switch (encoding_) {
    case SINGLE_BYTE:
        if (n == 0) {
            *consumed = 0;
            return false;
        }
        *codepoint = begin[0];
        *consumed = 1;
        return true;
    case UTF8: return decodeUTF8(begin, n, consumed, codepoint);
    case UTF16BE: return decodeUTF16(begin, n, true, consumed, codepoint);
    case UTF16LE: return decodeUTF16(begin, n, false, consumed, codepoint);
    case UTF32BE: return decodeUTF32(begin, n, true, consumed, codepoint);
    case UTF32LE: return decodeUTF32(begin, n, false, consumed, codepoint);
    default: return false;
    }
}

bool UTFConverter::encode(uint8_t* begin, uint8_t* end, size_t* written,
                          uint32_t codepoint) const {
    const size_t room = end > begin ? static_cast<size_t>(end - begin) : 0;
    switch (encoding_) {
    case SINGLE_BYTE:
        if (codepoint >= 128 || room < 1) {
            *written = 0;
            return false;
        }
        begin[0] = uint8_t(codepoint);
        *written = 1;
        return true;
    case UTF8: return encodeUTF8(begin, room, written, codepoint);
    case UTF16BE: return encodeUTF16(begin, room, true, written, codepoint);
    case UTF16LE: return encodeUTF16(begin, room, false, written, codepoint);
    case UTF32BE: return encodeUTF32(begin, room, true, written, codepoint);
    case UTF32LE: return encodeUTF32(begin, room, false, written, codepoint);
    default: return false;
    }
}

}  // namespace lang
