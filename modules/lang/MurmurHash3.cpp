// MurmurHash3 x86_32: 4-byte little-endian blocks, a 1-3 byte tail, fmix32.
#include <lang/MurmurHash3.h>

namespace lang {
namespace {

// r must stay within 1 to 31, as a shift by 32 is undefined.
inline uint32_t rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

// Each step can be undone, so two different inputs never end up equal here.
inline uint32_t fmix32(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

}  // namespace

uint32_t murmurHash3(const uint8_t* begin, const uint8_t* end, uint32_t seed) {
    const uint32_t len = static_cast<uint32_t>(end - begin);
    const uint32_t c1 = 0xcc9e2d51u;
    const uint32_t c2 = 0x1b873593u;
    uint32_t h = seed;
    const uint32_t blocks = len / 4;
    for (uint32_t i = 0; i < blocks; ++i) {
        const uint8_t* p = begin + i * 4;
        // Assembling the word byte by byte gives the same hash on any byte order and needs no
        // alignment.
        uint32_t k = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        k *= c1;
        k = rotl32(k, 15);
        k *= c2;
        h ^= k;
        h = rotl32(h, 13);
        h = h * 5 + 0xe6546b64u;
    }
    const uint8_t* tail = begin + blocks * 4;
    uint32_t k = 0;
    // Seven bytes make one block and a tail of 3, entering at case 3 and falling through; a
    // multiple of 4 skips the switch.
    switch (len & 3) {
        case 3: k ^= uint32_t(tail[2]) << 16; [[fallthrough]];
        case 2: k ^= uint32_t(tail[1]) << 8; [[fallthrough]];
        case 1:
            k ^= tail[0];
            k *= c1;
            k = rotl32(k, 15);
            k *= c2;
            h ^= k;
    }
    // Zero tail bytes leave h unchanged, so the length is what tells them apart.
    h ^= len;
    return fmix32(h);
}

}  // namespace lang
