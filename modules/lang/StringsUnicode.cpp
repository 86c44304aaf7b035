// Whole-text conversions between UTF-8, UTF-16 and UTF-32 of lang/Strings.h, one
// code point at a time through lang::UTFConverter. They never fail: bad input is
// skipped and code points the target cannot hold are dropped.
#include <lang/Strings.h>

#include <cstdint>

#include <lang/UTFConverter.h>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "std::u16string units are read as little-endian bytes: port toUTF8(u16string)"
#endif

namespace lang {

namespace {

// Converts text by walking it one code point at a time and appending each in the target encoding.
// decodeAll drives the conversions that start from UTF-8 or UTF-16 and passes each code point to a
// lambda, while wide text needs no decoding and goes straight to appendUTF8. The converters are
// built on first use and shared by later calls. The validity check and the replacement use the
// same UTF-8 decoder, so they agree on which bytes are bad.
const UTFConverter& utf8() {
    static const UTFConverter converter(UTFConverter::UTF8);
    return converter;
}

// The UTFConverter constructor turns UTF16 into UTF16LE, which is the byte order the callers here
// read and write.
const UTFConverter& utf16() {
    static const UTFConverter converter(UTFConverter::UTF16);
    return converter;
}

void appendUTF8(std::string& out, uint32_t codepoint) {
    // Four bytes hold the longest UTF-8 form, so encode never fails for lack of room, only for
    // surrogates and values above 0x10FFFF.
    uint8_t bytes[4];
    size_t written = 0;
    if (utf8().encode(bytes, bytes + sizeof bytes, &written, codepoint)) {
        out.append(reinterpret_cast<const char*>(bytes), written);
    }
}

// Calls emit(codepoint) for every decodable code point of bytes, stepping over a
// bad unit by its reported length (at least minStep bytes, so the walk always ends).
template <class Emit>
void decodeAll(const UTFConverter& converter, const uint8_t* p, const uint8_t* end,
               size_t minStep, Emit emit) {
    while (p < end) {
        size_t consumed = 0;
        uint32_t codepoint = 0;
        if (converter.decode(p, end, &consumed, &codepoint)) emit(codepoint);
        // The UTF-16 decoder reports 0 bytes when fewer than two are left, which would otherwise
        // repeat this step forever.
        if (consumed < minStep) consumed = minStep;
        // Raising consumed to minStep can carry it past the end, as with 2 when one byte is left.
        if (consumed > static_cast<size_t>(end - p)) break;
        p += consumed;
    }
}

}  // namespace

std::string toUTF8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) appendUTF8(out, static_cast<uint32_t>(c));
    return out;
}

std::string toUTF8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
    // A minimum step of 2 keeps p on a unit boundary. In D800 0041 the unpaired high surrogate is
    // skipped alone and the 0041 is kept. An unpaired low surrogate does decode, but appendUTF8
    // then drops it.
    decodeAll(utf16(), p, p + text.size() * 2, 2,
              [&](uint32_t c) { appendUTF8(out, c); });
    return out;
}

std::wstring toWString(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
    decodeAll(utf8(), p, p + text.size(), 1,
              [&](uint32_t c) { out.push_back(static_cast<wchar_t>(c)); });
    return out;
}

std::u16string toUTF16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
    decodeAll(utf8(), p, p + text.size(), 1, [&](uint32_t c) {
        uint8_t bytes[4];
        size_t written = 0;
        if (!utf16().encode(bytes, bytes + sizeof bytes, &written, c)) return;
        // encode writes two bytes, or four for a surrogate pair, low byte first: U+1F600 gives 3D
        // D8 00 DE, pushed as D83D and DE00.
        for (size_t k = 0; k < written; k += 2) {
            out.push_back(static_cast<char16_t>(bytes[k] | bytes[k + 1] << 8));
        }
    });
    return out;
}

size_t findInvalidUTF8(const std::string& text) {
    const uint8_t* const begin = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* const end = begin + text.size();
    for (const uint8_t* p = begin; p < end;) {
        // ASCII bytes are valid by themselves, so they skip the decoder.
        if (*p < 0x80) {
            ++p;
            continue;
        }
        size_t consumed = 0;
        uint32_t codepoint = 0;
        if (!utf8().decode(p, end, &consumed, &codepoint)) return static_cast<size_t>(p - begin);
        p += consumed;
    }
    return std::string::npos;
}

std::string replaceInvalidUTF8(const std::string& text) {
    const size_t firstBad = findInvalidUTF8(text);
    if (firstBad == std::string::npos) return text;
    // The text before the first invalid byte is valid and copied as it is.
    std::string out;
    // Each replacement turns one byte into three, so the 8 spare bytes cover four of them before
    // the string must grow.
    out.reserve(text.size() + 8);
    out.assign(text, 0, firstBad);
    const uint8_t* const begin = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* const end = begin + text.size();
    for (const uint8_t* p = begin + firstBad; p < end;) {
        size_t consumed = 0;
        uint32_t codepoint = 0;
        // The decoder is not called for ASCII, which leaves consumed at 0; that is why step is
        // chosen separately below.
        if (*p >= 0x80 && !utf8().decode(p, end, &consumed, &codepoint)) {
            // One U+FFFD per bad byte: a text ending in the cut-off sequence E2 82 gets two.
            out += "\xEF\xBF\xBD";
            ++p;
            continue;
        }
        const size_t step = *p < 0x80 ? 1 : consumed;
        out.append(reinterpret_cast<const char*>(p), step);
        p += step;
    }
    return out;
}

}  // namespace lang
