// The code points of a UTF-8 text, decoded in place exactly as lang::toWString
// decodes them (a byte that does not start a decodable sequence is skipped), for
// measuring without building a wide copy of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <lang/UTFConverter.h>

namespace game {
namespace detail {

// Calls visit(codePoint) for each code point of the bytes [p, end) in order;
// visit returns false to stop.
template <class Visit>
void forEachCodePoint(const uint8_t* p, const uint8_t* const end, Visit visit) {
    static const lang::UTFConverter utf8(lang::UTFConverter::UTF8);
    while (p < end) {
        if (*p < 0x80) {
            if (!visit(static_cast<uint32_t>(*p))) return;
            ++p;
            continue;
        }
        size_t consumed = 0;
        uint32_t codePoint = 0;
        if (utf8.decode(p, end, &consumed, &codePoint) && !visit(codePoint)) return;
        if (consumed < 1) consumed = 1;
        if (consumed > static_cast<size_t>(end - p)) return;
        p += consumed;
    }
}

template <class Visit>
void forEachCodePoint(const std::string& text, Visit visit) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
    forEachCodePoint(p, p + text.size(), visit);
}

}  // namespace detail
}  // namespace game
