// AES rounds on the x86 AES instructions. Decryption works on eight independent
// blocks at a time (CBC decryption does not chain through the cipher, only through
// the XOR after it), which keeps the instruction pipeline full; CBC encryption is
// inherently one block after the other. Other processors get a stub that is never
// called, since supported() is false there.
#include <util/detail/AesCipherRijndaelNi.h>

#if defined(__x86_64__) || defined(__i386__)
#define PLUMORA_HAVE_AESNI 1
#include <emmintrin.h>
#include <wmmintrin.h>
#endif

namespace util {
namespace detail {
namespace aesni {

#ifdef PLUMORA_HAVE_AESNI

namespace {

constexpr int MAX_ROUND_KEYS = 15;
constexpr size_t LANES = 8;

// The instructions take each round key as the 16 bytes of its four column words.
__attribute__((target("aes,sse4.1"))) void loadKeys(const uint32_t* schedule, int rounds, __m128i* keys) {
    for (int r = 0; r <= rounds; ++r) {
        uint32_t bytes[4];
        for (int c = 0; c < 4; ++c) bytes[c] = __builtin_bswap32(schedule[4 * r + c]);
        keys[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    }
}

// Key material must not stay behind in the stack frame.
void wipeKeys(__m128i* keys) {
    volatile uint8_t* p = reinterpret_cast<volatile uint8_t*>(keys);
    for (size_t i = 0; i < sizeof(__m128i) * MAX_ROUND_KEYS; ++i) p[i] = 0;
}

__attribute__((target("aes,sse4.1"))) inline __m128i load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("aes,sse4.1"))) inline void store(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

__attribute__((target("aes,sse4.1"))) inline __m128i encryptOne(const __m128i* k, int rounds, __m128i s) {
    s = _mm_xor_si128(s, k[0]);
    for (int r = 1; r < rounds; ++r) s = _mm_aesenc_si128(s, k[r]);
    return _mm_aesenclast_si128(s, k[rounds]);
}

__attribute__((target("aes,sse4.1"))) inline __m128i decryptOne(const __m128i* k, int rounds, __m128i s) {
    s = _mm_xor_si128(s, k[0]);
    for (int r = 1; r < rounds; ++r) s = _mm_aesdec_si128(s, k[r]);
    return _mm_aesdeclast_si128(s, k[rounds]);
}

}  // namespace

bool supported() {
    static const bool available = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
    return available;
}

__attribute__((target("aes,sse4.1"))) void encryptBlocks(const uint32_t* schedule, int rounds, const uint8_t* in,
                                                          uint8_t* out, size_t blocks, bool cbc) {
    __m128i k[MAX_ROUND_KEYS];
    loadKeys(schedule, rounds, k);
    __m128i chain = _mm_setzero_si128();
    for (size_t b = 0; b < blocks; ++b, in += 16, out += 16) {
        __m128i s = load(in);
        if (cbc) s = _mm_xor_si128(s, chain);
        chain = encryptOne(k, rounds, s);
        store(out, chain);
    }
    wipeKeys(k);
}

__attribute__((target("aes,sse4.1"))) void decryptBlocks(const uint32_t* schedule, int rounds, const uint8_t* in,
                                                          uint8_t* out, size_t blocks, bool cbc) {
    __m128i k[MAX_ROUND_KEYS];
    loadKeys(schedule, rounds, k);
    __m128i chain = _mm_setzero_si128();
    size_t b = 0;
    for (; b + LANES <= blocks; b += LANES, in += 16 * LANES, out += 16 * LANES) {
        // Every ciphertext block is loaded before out (possibly the same bytes) is written.
        __m128i c[LANES], s[LANES];
#pragma GCC unroll 8
        for (size_t i = 0; i < LANES; ++i) {
            c[i] = load(in + 16 * i);
            s[i] = _mm_xor_si128(c[i], k[0]);
        }
        for (int r = 1; r < rounds; ++r) {
#pragma GCC unroll 8
            for (size_t i = 0; i < LANES; ++i) s[i] = _mm_aesdec_si128(s[i], k[r]);
        }
#pragma GCC unroll 8
        for (size_t i = 0; i < LANES; ++i) {
            s[i] = _mm_aesdeclast_si128(s[i], k[rounds]);
            if (cbc) s[i] = _mm_xor_si128(s[i], i == 0 ? chain : c[i - 1]);
            store(out + 16 * i, s[i]);
        }
        if (cbc) chain = c[LANES - 1];
    }
    for (; b < blocks; ++b, in += 16, out += 16) {
        const __m128i c = load(in);
        __m128i s = decryptOne(k, rounds, c);
        if (cbc) {
            s = _mm_xor_si128(s, chain);
            chain = c;
        }
        store(out, s);
    }
    wipeKeys(k);
}

#else

bool supported() { return false; }

void encryptBlocks(const uint32_t*, int, const uint8_t*, uint8_t*, size_t, bool) {}

void decryptBlocks(const uint32_t*, int, const uint8_t*, uint8_t*, size_t, bool) {}

#endif

}  // namespace aesni
}  // namespace detail
}  // namespace util
