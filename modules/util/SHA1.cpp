// SHA-1 on a fixed 64-byte block and an 80-word schedule on the stack; the
// message length is kept in 64 bits as the standard defines it.
#include <util/SHA1.h>

#include <util/Base16.h>

#include <cstring>

namespace util {

namespace {

// n must be 1 to 31, since 0 would shift by the full 32 bits, which is undefined; the callers use
// 1, 5 and 30.
uint32_t rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

}  // namespace

// Folds one block into state, which carries the result from block to block, so blocks must be
// passed in message order.
void sha1Compress(uint32_t state[5], const uint8_t block[64]) {
    uint32_t w[80];
    // Words are big-endian whatever the machine: bytes 01 02 03 04 give 0x01020304. The casts come
    // before the shifts so that a high top byte does not overflow a signed int.
    for (int t = 0; t < 16; ++t)
        w[t] = uint32_t(block[4 * t]) << 24 | uint32_t(block[4 * t + 1]) << 16 | uint32_t(block[4 * t + 2]) << 8 |
               block[4 * t + 3];
    for (int t = 16; t < 80; ++t) w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t temp = rotl(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = temp;
    }
    // The incoming state is added back to the rounds' result, modulo 2^32.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

// With size 0 data is not read, and the digest comes from the padding block alone.
void sha1Digest(const void* data, size_t size, uint8_t digest[SHA1_DIGEST_SIZE]) {
    uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t left = size;
    for (; left >= 64; left -= 64, p += 64) sha1Compress(state, p);

    uint8_t block[64] = {0};
    if (left) std::memcpy(block, p, left);
    // left is at most 63 here, so the end mark always fits in the block.
    block[left] = 0x80;
    // The length needs the last 8 bytes. With 55 bytes left the mark sits at index 55 and one
    // block is enough; with 56 it would reach into the length, so this block goes out first and a
    // zeroed one follows.
    if (left >= 56) {
        sha1Compress(state, block);
        std::memset(block, 0, sizeof block);
    }
    const uint64_t bits = static_cast<uint64_t>(size) * 8;
    // Big-endian, lowest byte last: a 3-byte message puts 24 into block[63].
    for (int k = 0; k < 8; ++k) block[63 - k] = static_cast<uint8_t>(bits >> (8 * k));
    sha1Compress(state, block);

    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<uint8_t>(state[i] >> (24 - 8 * k));
}

namespace {

std::string hexDigest(const void* data, size_t size) {
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1Digest(data, size, digest);
    return Base16::encode(digest, sizeof digest);
}

}  // namespace

std::string sha1Hex(const std::string& bytes) { return hexDigest(bytes.data(), bytes.size()); }

std::string sha1Hex(const std::vector<uint8_t>& bytes) { return hexDigest(bytes.data(), bytes.size()); }

}  // namespace util
