// The JSON reader behind util::JSON::parse: one pass that builds the value, each
// container allocated once at its final size. Throws util::JSON::ParseError.
// Also the member-key order that the reader and util::JSON's lookups share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <util/JSON.h>

namespace util {
namespace detail {

// Containers nested deeper than this are refused ("Nesting too deep"): copying,
// destroying and writing a value recurse once per level.
constexpr size_t JSON_MAX_DEPTH = 512;

// std::string's ordering of keys (bytes compared as unsigned, a prefix first),
// inline: the first byte alone decides for most keys, then eight bytes at a time.
inline bool jsonKeyLess(const char* a, size_t aSize, const char* b, size_t bSize) {
    if (aSize != 0 && bSize != 0 && a[0] != b[0])
        return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
    const size_t common = aSize < bSize ? aSize : bSize;
    size_t i = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (; i + 8 <= common; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y);
    }
#endif
    for (; i < common; ++i) {
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    return aSize < bSize;
}

// Parses the bytes [text, text + size); any bytes may occur, no terminator needed.
JSON parseJson(const char* text, size_t size);

}  // namespace detail
}  // namespace util
