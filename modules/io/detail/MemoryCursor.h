// Position arithmetic shared by the in-memory input streams. The position may lie
// past the end (seek does not clamp it); reads and skips there deliver nothing and
// never touch memory outside the content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace io {
namespace detail {

inline size_t memRemaining(size_t position, size_t size) { return position < size ? size - position : 0; }

inline size_t memRead(const uint8_t* data, size_t size, size_t& position, void* buffer, size_t n) {
    size_t k = memRemaining(position, size);
    if (n < k) k = n;
    if (k) std::memcpy(buffer, data + position, k);
    position += k;
    return k;
}

inline size_t memSkip(size_t size, size_t& position, size_t n) {
    size_t k = memRemaining(position, size);
    if (n < k) k = n;
    position += k;
    return k;
}

// whence 0/1/2 as SEEK_SET/CUR/END; any other whence leaves the position and
// succeeds. A resulting position below 0 (or beyond size_t) fails and leaves the
// position unchanged.
inline bool memSeek(size_t size, size_t& position, long offset, int whence) {
    size_t base;
    switch (whence) {
    case 0: base = 0; break;
    case 1: base = position; break;
    case 2: base = size; break;
    default: return true;
    }
    if (offset < 0) {
        // Magnitude of a negative long without overflowing on LONG_MIN.
        size_t back = static_cast<size_t>(-(offset + 1)) + 1;
        if (back > base) return false;
        position = base - back;
    } else {
        size_t fwd = static_cast<size_t>(offset);
        if (fwd > SIZE_MAX - base) return false;
        position = base + fwd;
    }
    return true;
}

}  // namespace detail
}  // namespace io
