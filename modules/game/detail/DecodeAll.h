// Reading a whole decoded sound into memory from a reader whose size may be
// unknown in advance.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace game {
namespace detail {

// Bytes asked for per read when the size is not known.
constexpr int DECODE_STEP = 4096;

// knownSize >= 0: one read of that many bytes. Otherwise reads of DECODE_STEP bytes
// at the end, the buffer doubling (at least by one step) before a read that would
// not fit, until a read comes back short. read(buffer, offset, size) writes up to
// size bytes of the data at offset into buffer and returns the count.
template <class Read>
std::vector<uint8_t> decodeAll(int64_t knownSize, Read read) {
    std::vector<uint8_t> buffer;
    if (knownSize >= 0) {
        buffer.resize(static_cast<size_t>(knownSize));
        const int got = knownSize > 0 ? read(buffer.data(), 0, static_cast<int>(knownSize)) : 0;
        buffer.resize(static_cast<size_t>(std::max(got, 0)));
        return buffer;
    }
    size_t used = 0;
    for (;;) {
        if (used + DECODE_STEP > buffer.size())
            buffer.resize(std::max(buffer.size() * 2, buffer.size() + DECODE_STEP));
        const int got = read(buffer.data() + used, static_cast<int>(used), DECODE_STEP);
        used += static_cast<size_t>(std::max(got, 0));
        if (got < DECODE_STEP) break;
    }
    buffer.resize(used);
    return buffer;
}

}  // namespace detail
}  // namespace game
