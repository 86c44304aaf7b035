// Row kernels of PixelRows.h. Each kernel is instantiated for the pixel sizes
// 1 to 4 bytes so that loads and stores compile to plain moves.
#include <img/detail/PixelRows.h>

#include <cstring>

namespace img {
namespace detail {

namespace {

// Builds the pixel from single bytes, lowest address in the lowest bits, so the result does not
// depend on host byte order or on src alignment. Bytes 12 34 56 (hex) with N = 3 give 0x563412.
// Exactly N bytes are read, so the last 3-byte pixel of a row never touches a fourth byte.
template <uint32_t N>
inline uint32_t load(const uint8_t* p) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < N; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}

// Mirror of load: writes the low N bytes and drops higher bits, so a 3-byte pixel leaves the byte
// after it untouched.
template <uint32_t N>
inline void store(uint8_t* p, uint32_t v) {
    for (uint32_t i = 0; i < N; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Expand false: every source channel has 8 bits, whose expansion (x * 257) >> 8
// is x itself, so the multiply is left out.
template <uint32_t SB, uint32_t DB, bool Expand>
void convertRowT(const ChannelPlan& plan, uint8_t* dst, const uint8_t* src, uint32_t count) {
    // A local copy: stores through dst may not alias it, so it stays in registers.
    const ChannelPlan p = plan;
    for (uint32_t i = 0; i < count; ++i, src += SB, dst += DB) {
        const uint32_t px = load<SB>(src);
        // Starting from fixed sets the bits no source channel supplies; the channels are then ORed
        // in.
        uint32_t v = p.fixed;
        for (int c = 0; c < 4; ++c) {
            uint32_t c8 = (px & p.srcMask[c]) >> p.srcShift[c];
            if (Expand) c8 = (c8 * p.expand[c]) >> 8;
            // An 8-bit value 0xFF with drop 3 and dstShift 11 becomes 0x1F, then 0xF800. A dstMask
            // of 0 cancels the channel whatever was computed for it.
            v |= ((c8 >> p.drop[c]) << p.dstShift[c]) & p.dstMask[c];
        }
        store<DB>(dst, v);
    }
}

template <uint32_t SB, bool Expand>
void convertRowS(const ChannelPlan& plan, uint32_t dstBytes, uint8_t* dst, const uint8_t* src, uint32_t count) {
    // A size other than 1, 2 or 3 is handled as 4 bytes, so callers must keep dstBytes within 1 to
    // 4.
    switch (dstBytes) {
        case 1: convertRowT<SB, 1, Expand>(plan, dst, src, count); break;
        case 2: convertRowT<SB, 2, Expand>(plan, dst, src, count); break;
        case 3: convertRowT<SB, 3, Expand>(plan, dst, src, count); break;
        default: convertRowT<SB, 4, Expand>(plan, dst, src, count); break;
    }
}

// Channels with a zero dstMask are ignored because convertRowT masks their result away; their
// expand value cannot matter.
bool eightBitChannels(const ChannelPlan& p) {
    for (int c = 0; c < 4; ++c)
        if (p.dstMask[c] && p.expand[c] != 257) return false;
    return true;
}

template <uint32_t SB, uint32_t DB>
void shuffleRowT(const BytePlan& plan, uint8_t* dst, const uint8_t* src, uint32_t count) {
    const BytePlan p = plan;
    // OR with fill 0xFF yields 0xFF whatever was read, but the source byte is still read, so each
    // index must be below SB. src and dst must not overlap: with indices 2, 1, 0 in place, bytes 1
    // 2 3 would become 3 2 3, since byte 0 is overwritten before it is read.
    for (uint32_t i = 0; i < count; ++i, src += SB, dst += DB)
        for (uint32_t k = 0; k < DB; ++k) dst[k] = uint8_t(src[p.index[k]] | p.fill[k]);
}

// The common RGB to RGBX/RGBA case: three bytes moved, the fourth FF.
void shuffle3To4Opaque(const BytePlan& plan, uint8_t* dst, const uint8_t* src, uint32_t count) {
    // index[3] is not needed, since the fourth byte is constant.
    const uint8_t i0 = plan.index[0], i1 = plan.index[1], i2 = plan.index[2];
    for (uint32_t i = 0; i < count; ++i, src += 3, dst += 4) {
        dst[0] = src[i0];
        dst[1] = src[i1];
        dst[2] = src[i2];
        dst[3] = 0xFF;
    }
}

template <uint32_t SB>
void shuffleRowS(const BytePlan& plan, uint32_t dstBytes, uint8_t* dst, const uint8_t* src, uint32_t count) {
    switch (dstBytes) {
        case 1: shuffleRowT<SB, 1>(plan, dst, src, count); break;
        case 2: shuffleRowT<SB, 2>(plan, dst, src, count); break;
        case 3: shuffleRowT<SB, 3>(plan, dst, src, count); break;
        default: shuffleRowT<SB, 4>(plan, dst, src, count); break;
    }
}

template <uint32_t DB>
void lookupRowT(const uint8_t* table, uint32_t indexBits, uint8_t* dst, const uint8_t* src, uint32_t count) {
    if (indexBits == 8) {
        // Entries are packed DB bytes apart and the index is not range-checked, so the table needs
        // all 256 entries.
        for (uint32_t i = 0; i < count; ++i, dst += DB) std::memcpy(dst, table + size_t(src[i]) * DB, DB);
        return;
    }
    for (uint32_t i = 0; i < count; ++i, dst += DB) {
        // Even pixels take the high nibble, odd ones the low: byte 0xA3 gives entries 10 and 3. A
        // row therefore starts on a whole byte, and an odd count leaves the last low nibble
        // unused.
        const uint32_t index = (src[i / 2] >> (i & 1 ? 0 : 4)) & 15;
        std::memcpy(dst, table + size_t(index) * DB, DB);
    }
}

}  // namespace

void convertRow(const ChannelPlan& plan, uint32_t srcBytes, uint32_t dstBytes, uint8_t* dst, const uint8_t* src,
                uint32_t count) {
    // Sources of 8-bit channels are the 24- and 32-bit formats in practice.
    const bool expand = !eightBitChannels(plan);
    // One- and two-byte sources always take the multiplying kernel, which is correct for any plan
    // because a factor of 257 leaves 8-bit values unchanged.
    switch (srcBytes) {
        case 1: convertRowS<1, true>(plan, dstBytes, dst, src, count); break;
        case 2: convertRowS<2, true>(plan, dstBytes, dst, src, count); break;
        case 3:
            if (expand) convertRowS<3, true>(plan, dstBytes, dst, src, count);
            else convertRowS<3, false>(plan, dstBytes, dst, src, count);
            break;
        default:
            if (expand) convertRowS<4, true>(plan, dstBytes, dst, src, count);
            else convertRowS<4, false>(plan, dstBytes, dst, src, count);
            break;
    }
}

void shuffleRow(const BytePlan& plan, uint32_t srcBytes, uint32_t dstBytes, uint8_t* dst, const uint8_t* src,
                uint32_t count) {
    // All four fills must be checked, because the special kernel never looks at plan.fill.
    if (srcBytes == 3 && dstBytes == 4 && plan.fill[0] == 0 && plan.fill[1] == 0 && plan.fill[2] == 0 &&
        plan.fill[3] == 0xFF) {
        shuffle3To4Opaque(plan, dst, src, count);
        return;
    }
    switch (srcBytes) {
        case 1: shuffleRowS<1>(plan, dstBytes, dst, src, count); break;
        case 2: shuffleRowS<2>(plan, dstBytes, dst, src, count); break;
        case 3: shuffleRowS<3>(plan, dstBytes, dst, src, count); break;
        default: shuffleRowS<4>(plan, dstBytes, dst, src, count); break;
    }
}

void lookupRow(const uint8_t* table, uint32_t indexBits, uint32_t dstBytes, uint8_t* dst, const uint8_t* src,
               uint32_t count) {
    switch (dstBytes) {
        case 1: lookupRowT<1>(table, indexBits, dst, src, count); break;
        case 2: lookupRowT<2>(table, indexBits, dst, src, count); break;
        case 3: lookupRowT<3>(table, indexBits, dst, src, count); break;
        default: lookupRowT<4>(table, indexBits, dst, src, count); break;
    }
}

}  // namespace detail
}  // namespace img
