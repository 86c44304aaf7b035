// Element decoders and encoders of the vertex data formats and the strided array
// conversion built on them. Decoders and encoders are chosen once per array.
#include <gr/VertexData.h>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gr {

namespace {

// Truncation toward zero that stays defined for NaN and huge values (both give 0);
// callers keep only the low bits.
inline int64_t truncate(float v) {
    // The bounds stay just under 2^63, so the cast never meets a value that int64_t cannot hold.
    // NaN fails both comparisons and takes the 0 branch.
    return (v > -9.2e18f && v < 9.2e18f) ? static_cast<int64_t>(v) : 0;
}

template <class T>
inline T load(const uint8_t* p) {
    // Copying through memcpy puts no alignment demand on p, which matters because strides are
    // given in bytes and may place an element at an odd address.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
inline void store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

using Decoder = void (*)(const uint8_t* src, float out[4]);
using Encoder = void (*)(uint8_t* dst, const float in[4]);

template <int N>
void decodeFloat(const uint8_t* src, float out[4]) {
    // The test on N comes before the load, so a short element is never read past its end; the
    // missing components become 0.
    for (int i = 0; i < 4; ++i) out[i] = i < N ? load<float>(src + 4 * i) : 0.f;
}
template <int N>
void decodeShort(const uint8_t* src, float out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = i < N ? static_cast<float>(load<int16_t>(src + 2 * i)) : 0.f;
}
template <int N>
void decodeByte(const uint8_t* src, float out[4]) {
    // Bytes are read as signed: 0xFF gives -1 and 200 gives -56, although encodeByte accepts 200
    // and stores it as 0xC8.
    for (int i = 0; i < 4; ++i) out[i] = i < N ? static_cast<float>(static_cast<int8_t>(src[i])) : 0.f;
}
template <int N>
void decodeHalf(const uint8_t* src, float out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = i < N ? halfToFloat(load<uint16_t>(src + 2 * i)) : 0.f;
}
void decodePacked(const uint8_t* src, float out[4]) {
    // Three 5-bit channels from the low bits up, then a single top bit: 0xFFFF gives 31, 31, 31,
    // 1. Nothing is scaled to 0..1.
    const uint16_t v = load<uint16_t>(src);
    out[0] = static_cast<float>(v & 31);
    out[1] = static_cast<float>((v >> 5) & 31);
    out[2] = static_cast<float>((v >> 10) & 31);
    out[3] = static_cast<float>(v >> 15);
}

template <int N>
void encodeFloat(uint8_t* dst, const float in[4]) {
    std::memcpy(dst, in, 4 * N);
}
template <int N>
void encodeShort(uint8_t* dst, const float in[4]) {
    // Keeps the low 16 bits without clamping, so -1 is stored as 0xFFFF and 70000 as 4464.
    for (int i = 0; i < N; ++i) store<uint16_t>(dst + 2 * i, static_cast<uint16_t>(truncate(in[i])));
}
// DF_SHORT4 goes through an unsigned 32-bit value: negative values give 0.
void encodeShort4(uint8_t* dst, const float in[4]) {
    for (int i = 0; i < 4; ++i) {
        int64_t v = truncate(in[i]);
        if (v < 0) v = 0;
        // Values from 2^32 up to the limit of truncate saturate here and store 0xFFFF. Smaller
        // ones still lose their high half in the cast below, so 70000 gives 4464.
        if (v > 0xFFFFFFFFll) v = 0xFFFFFFFFll;
        store<uint16_t>(dst + 2 * i, static_cast<uint16_t>(v));
    }
}
template <int N>
void encodeByte(uint8_t* dst, const float in[4]) {
    // Wraps modulo 256 instead of clamping: 300 becomes 44 and -1 becomes 255.
    // convertFloat4ToByte4 has to keep the same rule.
    for (int i = 0; i < N; ++i) dst[i] = static_cast<uint8_t>(truncate(in[i]));
}
template <int N>
void encodeHalf(uint8_t* dst, const float in[4]) {
    for (int i = 0; i < N; ++i) store<uint16_t>(dst + 2 * i, floatToHalf(in[i]));
}
void encodePacked(uint8_t* dst, const float in[4]) {
    // Each channel is masked to 5 bits, so 32 wraps to 0. The top bit is set when the fourth value
    // is nonzero after truncation: 1 sets it, 0.5 does not.
    const unsigned v = (static_cast<unsigned>(truncate(in[0])) & 31u) |
                       (static_cast<unsigned>(truncate(in[1])) & 31u) << 5 |
                       (static_cast<unsigned>(truncate(in[2])) & 31u) << 10 |
                       (truncate(in[3]) != 0 ? 0x8000u : 0u);
    store<uint16_t>(dst, static_cast<uint16_t>(v));
}

// Indexed by the data format value, so the order here must match ENCODERS and the size table in
// VertexFormat.cpp. A null entry marks a format without element data.
constexpr Decoder DECODERS[DF_COUNT] = {
    nullptr,        decodeFloat<1>, decodeShort<1>, decodeByte<1>, decodeFloat<2>, decodeShort<2>,
    decodeByte<2>,  decodeFloat<3>, decodeShort<3>, decodeByte<3>, decodeFloat<4>, decodeShort<4>,
    decodeByte<4>,  decodePacked,   decodeHalf<2>,  decodeHalf<3>, decodeHalf<4>,  nullptr,
};

// Parallel to DECODERS, except that the four-component short has its own encoder, which turns
// negative values into 0.
constexpr Encoder ENCODERS[DF_COUNT] = {
    nullptr,        encodeFloat<1>, encodeShort<1>, encodeByte<1>, encodeFloat<2>, encodeShort<2>,
    encodeByte<2>,  encodeFloat<3>, encodeShort<3>, encodeByte<3>, encodeFloat<4>, encodeShort4,
    encodeByte<4>,  encodePacked,   encodeHalf<2>,  encodeHalf<3>, encodeHalf<4>,  nullptr,
};

inline Decoder decoderOf(int fmt) { return fmt >= 0 && fmt < DF_COUNT ? DECODERS[fmt] : nullptr; }
inline Encoder encoderOf(int fmt) { return fmt >= 0 && fmt < DF_COUNT ? ENCODERS[fmt] : nullptr; }

// The colour path of the batcher: same result as decodeFloat<4> + encodeByte<4>.
void convertFloat4ToByte4(uint8_t* dst, size_t dstStride, const uint8_t* src, size_t srcStride,
                          size_t count) {
#if defined(__SSE2__)
    // truncate()'s low byte, four lanes at once. A float of magnitude 2^31 or more
    // is a multiple of 256, so its low byte is 0 exactly as for NaN and the huge
    // values truncate() maps to 0; below 2^31 the 32-bit truncation has the same
    // low byte as the 64-bit one.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 limit = _mm_set1_ps(2147483648.0f);
    const __m128i lowByte = _mm_set1_epi32(0xFF);
    for (size_t i = 0; i < count; ++i, dst += dstStride, src += srcStride) {
        const __m128 v = _mm_loadu_ps(reinterpret_cast<const float*>(src));
        const __m128 inRange = _mm_cmplt_ps(_mm_and_ps(v, magnitude), limit);  // false for NaN
        // Masking to 0..255 must come before the packs below, which saturate: an unmasked -1 would
        // end as 0 instead of 255, and 300 as 255 instead of 44.
        __m128i n = _mm_and_si128(_mm_cvttps_epi32(_mm_and_ps(v, inRange)), lowByte);
        n = _mm_packus_epi16(_mm_packs_epi32(n, n), n);
        // The four packed bytes sit in the lowest 32 bits, first channel lowest, so on
        // little-endian x86 the copy writes them in channel order.
        const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(n));
        std::memcpy(dst, &bytes, sizeof bytes);
    }
#else
    for (size_t i = 0; i < count; ++i, dst += dstStride, src += srcStride) {
        float v[4];
        std::memcpy(v, src, sizeof v);
        dst[0] = static_cast<uint8_t>(truncate(v[0]));
        dst[1] = static_cast<uint8_t>(truncate(v[1]));
        dst[2] = static_cast<uint8_t>(truncate(v[2]));
        dst[3] = static_cast<uint8_t>(truncate(v[3]));
    }
#endif
}

// Same-format strided copy with the element size known at compile time, so the
// copy is a few moves instead of a library call per element.
template <size_t N>
void copyStrided(uint8_t* dst, size_t dstStride, const uint8_t* src, size_t srcStride, size_t count) {
    for (size_t i = 0; i < count; ++i, dst += dstStride, src += srcStride) std::memcpy(dst, src, N);
}

}  // namespace

float halfToFloat(uint16_t h) {
    // Moves the sign from bit 15 to bit 31.
    const uint32_t s = static_cast<uint32_t>(h & 0x8000u) << 16;
    uint32_t e = (h >> 10) & 31u;
    uint32_t m = h & 0x3FFu;
    uint32_t bits;
    if (e == 31) {
        // Infinity (m = 0) or NaN; the mantissa bits are carried over, so a NaN stays a NaN.
        bits = s | 0x7F800000u | m << 13;
    } else if (e != 0) {
        // 112 is the difference of the exponent biases, 127 - 15. For 0x3C00, e is 15, which gives
        // 127 and the value 1.0.
        bits = s | (e + 112) << 23 | m << 13;
    } else if (m != 0) {
        // A subnormal half is normal as a float, so the mantissa is shifted until its leading one
        // reaches bit 10, lowering the exponent per shift. For h = 1, ten shifts give exp = -9,
        // biased 103, which is 2^-24.
        int exp = 1;
        while (!(m & 0x400u)) {
            m <<= 1;
            --exp;
        }
        m &= 0x3FFu;
        bits = s | static_cast<uint32_t>(exp + 112) << 23 | m << 13;
    } else {
        bits = s;
    }
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint16_t floatToHalf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const uint32_t s = (bits >> 16) & 0x8000u;
    const int biased = static_cast<int>((bits >> 23) & 0xFFu);
    uint32_t m = bits & 0x7FFFFFu;
    // The exponent rebiased for a half: 1 to 30 are normal, 31 and above overflow, 0 and below are
    // subnormal or zero.
    int e = biased - 112;
    if (e > 0 && biased == 255) {
        if (m == 0) return static_cast<uint16_t>(s | 0x7C00u);
        uint32_t top = m >> 13;
        if (top == 0) top = 1;  // keep it a NaN
        return static_cast<uint16_t>(s | 0x7C00u | top);
    }
    if (e > 0) {
        // Bit 12 is the highest of the 13 dropped bits, so adding 0x2000 rounds halves away from
        // zero. A carry out of the mantissa moves to the next exponent: 65520 has e = 30 and m =
        // 0x7FF000, rounds up to e = 31 and so becomes infinity.
        if (m & 0x1000u) {
            m += 0x2000u;
            if (m & 0x800000u) {
                m = 0;
                ++e;
            }
        }
        if (e >= 31) return static_cast<uint16_t>(s | 0x7C00u);
        return static_cast<uint16_t>(s | static_cast<uint32_t>(e) << 10 | m >> 13);
    }
    // Magnitudes below 2^-25, less than half the smallest subnormal, give 0x0000 for either sign.
    if (e < -10) return 0;
    // The implicit leading one is made explicit and shifted into subnormal position. At e = -10
    // the shift is 11 and leaves bit 12 set, so 2^-25 rounds up to 1. A carry at e = 0 reaches
    // 0x400, which is the smallest normal half.
    uint32_t t = (m | 0x800000u) >> (1 - e);
    if (t & 0x1000u) t += 0x2000u;
    return static_cast<uint16_t>(s | t >> 13);
}

void decodeVertexData(int fmt, const void* src, float out[4]) {
    if (Decoder d = decoderOf(fmt)) d(static_cast<const uint8_t*>(src), out);
}

void encodeVertexData(int fmt, void* dst, const float in[4]) {
    if (Encoder e = encoderOf(fmt)) e(static_cast<uint8_t*>(dst), in);
}

void convertVertexData(void* dstData, size_t dstStride, int dstFormat, const void* srcData,
                       size_t srcStride, int srcFormat, size_t count) {
    uint8_t* dst = static_cast<uint8_t*>(dstData);
    const uint8_t* src = static_cast<const uint8_t*>(srcData);
    if (dstFormat != srcFormat) {
        // Shortcut for the colours RenderBatcher appends; it must give the same bytes as the
        // general loop below.
        if (srcFormat == DF_FLOAT4 && dstFormat == DF_BYTE4) {
            convertFloat4ToByte4(dst, dstStride, src, srcStride, count);
            return;
        }
        const Decoder decode = decoderOf(srcFormat);
        const Encoder encode = encoderOf(dstFormat);
        // Without an encoder the destination stays untouched, whereas a source format without a
        // decoder still writes elements, encoded from zeros.
        if (!encode) return;
        for (size_t i = 0; i < count; ++i, dst += dstStride, src += srcStride) {
            float v[4] = {0.f, 0.f, 0.f, 0.f};
            if (decode) decode(src, v);
            encode(dst, v);
        }
        return;
    }
    // Equal formats are copied as raw bytes, never through floats, so a negative DF_SHORT4
    // component survives here although encodeShort4 would make it 0.
    const size_t size = VertexFormat::getDataSize(srcFormat);
    if (size == 0 || count == 0) return;
    // Both sides are tightly packed, so one block move does it, and memmove allows the ranges to
    // overlap. The strided copies below use memcpy and need source and destination elements that
    // do not overlap.
    if (dstStride == size && srcStride == size) {
        std::memmove(dst, src, dstStride * count);
        return;
    }
    switch (size) {
        case 4: copyStrided<4>(dst, dstStride, src, srcStride, count); return;
        case 8: copyStrided<8>(dst, dstStride, src, srcStride, count); return;
        case 12: copyStrided<12>(dst, dstStride, src, srcStride, count); return;
        case 16: copyStrided<16>(dst, dstStride, src, srcStride, count); return;
        // Element sizes 1, 2, 3 and 6 fall through to the generic loop.
        default: break;
    }
    for (size_t i = 0; i < count; ++i, dst += dstStride, src += srcStride) std::memcpy(dst, src, size);
}

}  // namespace gr
