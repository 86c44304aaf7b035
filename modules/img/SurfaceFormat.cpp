// Format table, sizes and pixel conversion of img::SurfaceFormat.
#include <img/SurfaceFormat.h>

#include <cstring>
#include <limits>
#include <vector>

#include <img/detail/DXT.h>
#include <img/detail/ETC1.h>
#include <img/detail/PVRTC.h>
#include <img/detail/PixelRows.h>

namespace img {

namespace {

// Describes pixel layouts as bit masks and converts rows and rectangles between them. copyRect
// decodes block-compressed sources to 32-bit pixels and hands rows to copyPixels, which picks a
// byte shuffle, a mask-and-shift plan or a palette lookup table, and falls back to the
// pixel-by-pixel copyPixelsReference for the remaining cases. All of them take their masks and
// sizes from one constant table indexed by the format value. They share the rule that destination
// bits the source cannot supply become ones, which makes a missing alpha opaque.
struct FormatInfo {
    const char* name;
    // Bits per pixel; for block formats this is the average, such as 4 for DXT1, whose 8-byte
    // block covers 16 pixels.
    uint32_t bits;
    uint32_t mask[4];  // red, green, blue, alpha
};

// Rows must stay in the order of SurfaceFormat::Type, because info() indexes by the enum value. A
// zero mask means that conversion treats the channel as absent. L8 and A8L8 repeat one mask for
// red, green and blue, so a grey value spreads to all three when read.
const FormatInfo kFormats[SurfaceFormat::SURFACE_FORMAT_COUNT] = {
    {"UNKNOWN", 0, {0, 0, 0, 0}},
    {"R8G8B8", 24, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
    {"B8G8R8", 24, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}},
    {"A8R8G8B8", 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
    {"X8R8G8B8", 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
    {"X8B8G8R8", 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}},
    {"A8B8G8R8", 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}},
    {"R5G6B5", 16, {0xF800, 0x07E0, 0x001F, 0}},
    {"R5G5B5", 16, {0x7C00, 0x03E0, 0x001F, 0}},
    {"R6G6B6", 32, {0x0003F000, 0x00000FC0, 0x0000003F, 0}},
    {"P4", 4, {0, 0, 0, 0}},
    {"P8", 8, {0, 0, 0, 0}},
    {"L8", 8, {0x00FF, 0x00FF, 0x00FF, 0}},
    {"A8L8", 16, {0x00FF, 0x00FF, 0x00FF, 0xFF00}},
    {"A1R5G5B5", 16, {0x7C00, 0x03E0, 0x001F, 0x8000}},
    {"X4R4G4B4", 16, {0x0F00, 0x00F0, 0x000F, 0}},
    {"A4R4G4B4", 16, {0x0F00, 0x00F0, 0x000F, 0xF000}},
    {"A4B4G4R4", 16, {0x000F, 0x00F0, 0x0F00, 0xF000}},
    {"R4G4B4A4", 16, {0xF000, 0x0F00, 0x00F0, 0x000F}},
    {"A1B5G5R5", 16, {0x001F, 0x03E0, 0x7C00, 0x8000}},
    {"R5G5B5A1", 16, {0xF800, 0x07C0, 0x003E, 0x0001}},
    {"R3G3B2", 8, {0xE0, 0x1C, 0x03, 0}},
    {"R3G2B3", 8, {0xE0, 0x18, 0x07, 0}},
    {"A8", 8, {0, 0, 0, 0xFF}},
    {"A8R3G3B2", 16, {0x00E0, 0x001C, 0x0003, 0xFF00}},
    {"A8R3G2B3", 16, {0x00E0, 0x0018, 0x0007, 0xFF00}},
    {"DXT1", 4, {0, 0, 0, 0}},
    {"DXT3", 8, {0, 0, 0, 0}},
    {"DXT5", 8, {0, 0, 0, 0}},
    {"RGB_PVRTC_GL_2BPP", 2, {0, 0, 0, 0}},
    {"RGBA_PVRTC_GL_2BPP", 2, {0, 0, 0, 0}},
    {"RGB_PVRTC_GL_4BPP", 4, {0, 0, 0, 0}},
    {"RGBA_PVRTC_GL_4BPP", 4, {0, 0, 0, 0}},
    {"ETC1_RGB_4BPP", 4, {0, 0, 0, 0}},
    {"R16F", 16, {0, 0, 0, 0}},
    {"G16R16F", 32, {0, 0, 0, 0}},
    {"A16B16G16R16F", 64, {0, 0, 0, 0}},
    {"R32F", 32, {0, 0, 0, 0}},
    {"G32R32F", 64, {0, 0, 0, 0}},
    {"A32B32G32R32F", 128, {0, 0, 0, 0}},
    {"D32", 32, {0, 0, 0, 0}},
    {"D24", 24, {0, 0, 0, 0}},
    {"D16", 16, {0, 0, 0, 0}},
    {"D24S8", 32, {0, 0, 0, 0}},
};

// Values outside the enum fall back to the UNKNOWN row, with 0 bits and no masks, instead of
// reading past the table.
const FormatInfo& info(SurfaceFormat::Type t) {
    return kFormats[t < SurfaceFormat::SURFACE_FORMAT_COUNT ? t : SurfaceFormat::UNKNOWN];
}

// 8-bit expansion factors: (v * M[n]) >> 8 replicates the n bits of v into 8.
const uint32_t kExpand[9] = {0, 65535, 21845, 9362, 4369, 2114, 1040, 516, 257};

// Dividing the maximum by a detects overflow before multiplying; the test for a != 0 guards that
// division.
size_t mulSat(size_t a, size_t b) {
    if (a != 0 && b > std::numeric_limits<size_t>::max() / a) return std::numeric_limits<size_t>::max();
    return a * b;
}

// Shift (lowest set bit) and bit count of each channel mask; zero masks give 0, 0.
struct Channels {
    uint32_t mask[4];
    uint32_t shift[4];
    uint32_t count[4];

    explicit Channels(const FormatInfo& f) {
        for (int c = 0; c < 4; ++c) {
            const uint32_t m = f.mask[c];
            mask[c] = m;
            // __builtin_ctz is undefined for 0, hence the separate case for an absent channel.
            shift[c] = m ? uint32_t(__builtin_ctz(m)) : 0;
            count[c] = uint32_t(__builtin_popcount(m));
        }
    }
    // Isolates channel c and widens it to 0..255. In R5G6B5 a full red of 31 gives 31 * 2114 =
    // 65534, and >> 8 yields 255; a red of 16 gives 132. An absent channel has count 0 and factor
    // 0, so it reads as 0, and callers must check count to tell it from black.
    uint32_t extract(uint32_t pixel, int c) const {
        return (((pixel & mask[c]) >> shift[c]) * kExpand[count[c]]) >> 8;
    }
};

// Assembling the integer byte by byte keeps the result independent of the host's byte order and
// needs no alignment of p. Other sizes, such as 8-byte pixels, yield 0.
uint32_t readValue(const uint8_t* p, uint32_t bytes) {
    switch (bytes) {
        case 1: return p[0];
        case 2: return uint32_t(p[0]) | uint32_t(p[1]) << 8;
        case 3: return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        case 4: return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        default: return 0;
    }
}

void writeValue(uint8_t* p, uint32_t bytes, uint32_t v) {
    for (uint32_t i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Reads the pixel at bit position bitPos; 4-bit pixels are the high nibble first.
uint32_t readPixel(const uint8_t* src, uint32_t bits, size_t bitPos) {
    // At bitPos 0 the shift is 4, the high nibble; at bitPos 4 it is 0, the low nibble.
    if (bits == 4) return (src[bitPos / 8] >> ((8 - (bitPos + 4)) & 7)) & 15;
    return readValue(src + bitPos / 8, bits / 8);
}

void writePixel(uint8_t* dst, uint32_t bits, size_t bitPos, uint32_t v) {
    if (bits == 4) {
        const uint32_t s = (8 - (bitPos + 4)) & 7;
        uint8_t& b = dst[bitPos / 8];
        // Only the addressed nibble is replaced, so the neighbouring pixel survives, and after an
        // odd count the low nibble of the last byte keeps its old value.
        b = uint8_t((b & ~(15u << s)) | (v & 15) << s);
    } else {
        writeValue(dst + bitPos / 8, bits / 8, v);
    }
}

bool isByteSized(uint32_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// A usable palette format: whole-byte entries of at most 4 bytes.
bool paletteUsable(const SurfaceFormat* f, const void* palette) {
    // The isCompressed test is needed because DXT3 and DXT5 also report 8 bits per pixel and would
    // pass the size test.
    return f && palette && isByteSized(f->getBitsPerPixel()) && !f->isCompressed();
}

// Formats whose channels are whole bytes of the pixel (or absent), so conversion
// between two of them is a byte shuffle.
bool byteChannels(const FormatInfo& f) {
    if (!isByteSized(f.bits)) return false;
    for (uint32_t m : f.mask) {
        if (m == 0) continue;
        const uint32_t s = uint32_t(__builtin_ctz(m));
        // Requires the mask to start on a byte boundary, be exactly eight bits wide and lie inside
        // the pixel. Red in R5G6B5 starts at bit 11 and fails.
        if (s % 8 != 0 || m >> s != 0xFF || s / 8 >= f.bits / 8) return false;
    }
    return true;
}

// Source byte of each destination byte; bytes no channel of the source supplies
// are FF (and bytes outside every destination mask too).
detail::BytePlan planBytes(const FormatInfo& df, const FormatInfo& sf) {
    detail::BytePlan p = {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}};
    for (int c = 0; c < 4; ++c) {
        if (!df.mask[c]) continue;
        // k is the destination byte of channel c. From R8G8B8 to A8B8G8R8, red goes to byte 0 from
        // source byte 2, blue to byte 2 from byte 0, and alpha, absent in the source, fills byte 3
        // with FF. If channels share a byte, as in L8, the last one wins, so L8 takes blue.
        const int k = __builtin_ctz(df.mask[c]) / 8;
        if (sf.mask[c]) {
            p.index[k] = uint8_t(__builtin_ctz(sf.mask[c]) / 8);
            p.fill[k] = 0;
        } else {
            p.index[k] = 0;
            p.fill[k] = 0xFF;
        }
    }
    return p;
}

// Palette entries of a destination palette, channels shifted up to 8 bits.
std::vector<int> paletteChannels(const SurfaceFormat& pf, const void* palette, uint32_t entries) {
    const Channels ch(info(pf.getType()));
    const uint32_t bytes = pf.getBitsPerPixel() / 8;
    std::vector<int> out(size_t(entries) * 4);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t e = readValue(static_cast<const uint8_t*>(palette) + size_t(i) * bytes, bytes);
        // The low bits stay zero here, unlike in extract: a 5-bit 31 becomes 248. A channel the
        // palette format lacks is 0 in every entry, so it adds the same amount to each distance
        // and does not change the ranking.
        for (int c = 0; c < 4; ++c)
            out[i * 4 + c] = ch.count[c] ? int(((e & ch.mask[c]) >> ch.shift[c]) << (8 - ch.count[c])) : 0;
    }
    return out;
}

// Returns the entry with the smallest squared distance over the four channels. The strict
// comparison keeps the lowest index on a tie, and an exact match ends the search. The largest
// possible sum is 4 * 255 * 255 = 260100, below the starting value of best, so ~0u comes back only
// for an empty palette.
uint32_t nearestEntry(const std::vector<int>& pal, const uint32_t c8[4]) {
    int best = 1 << 30;
    uint32_t index = ~0u;
    for (uint32_t i = 0; i < pal.size() / 4; ++i) {
        int sum = 0;
        for (int c = 0; c < 4; ++c) {
            const int d = pal[i * 4 + c] - int(c8[c]);
            sum += d * d;
        }
        if (sum < best) {
            best = sum;
            index = i;
            if (sum == 0) break;
        }
    }
    return index;
}

// The plan of a conversion between two whole-byte formats (see ChannelPlan): each
// destination bit belongs to the last of red, green, blue and alpha whose mask
// holds it, as when the channels are written in that order.
detail::ChannelPlan planChannels(const FormatInfo& df, const FormatInfo& sf) {
    detail::ChannelPlan p = {};
    uint32_t later = 0;
    // Going from alpha down to red lets later collect the bits already claimed. For L8, blue takes
    // all of 0xFF, leaving green and red an empty dstMask.
    for (int c = 3; c >= 0; --c) {
        const uint32_t m = df.mask[c];
        const uint32_t own = m & ~later;
        later |= m;
        if (!m) continue;
        if (!sf.mask[c]) {
            p.fixed |= own;
            continue;
        }
        p.srcMask[c] = sf.mask[c];
        p.srcShift[c] = uint32_t(__builtin_ctz(sf.mask[c]));
        p.expand[c] = kExpand[__builtin_popcount(sf.mask[c])];
        // The 8-bit value loses its lowest bits to fit the destination: red in R5G6B5 drops 3 and
        // then moves up by 11.
        p.drop[c] = 8 - uint32_t(__builtin_popcount(m));
        p.dstShift[c] = uint32_t(__builtin_ctz(m));
        p.dstMask[c] = own;
    }
    // Shifting a 32-bit value by 32 is undefined, so full-width pixels get their own case.
    const uint32_t ones = df.bits >= 32 ? 0xFFFFFFFFu : (1u << df.bits) - 1;
    // Bits outside every mask are set as well, such as the top byte of X8R8G8B8.
    p.fixed |= ones & ~later;
    return p;
}

// count pixels between two whole-byte formats, neither indexed nor a float
// destination.
void convertPacked(uint8_t* dst, const FormatInfo& df, const uint8_t* src, const FormatInfo& sf, uint32_t count) {
    // Both sides must have whole-byte channels for the shuffle; a single packed side, such as
    // R5G6B5, needs the masks and shifts of the general plan.
    if (byteChannels(sf) && byteChannels(df)) {
        detail::shuffleRow(planBytes(df, sf), sf.bits / 8, df.bits / 8, dst, src, count);
        return;
    }
    detail::convertRow(planChannels(df, sf), sf.bits / 8, df.bits / 8, dst, src, count);
}

}  // namespace

uint32_t SurfaceFormat::getBitsPerPixel() const { return info(type_).bits; }

bool SurfaceFormat::hasAlpha() const {
    switch (type_) {
        case A8R8G8B8: case A8B8G8R8: case A8L8: case A1R5G5B5: case A4R4G4B4: case A4B4G4R4:
        case R4G4B4A4: case A1B5G5R5: case R5G5B5A1: case A8: case A8R3G3B2: case A8R3G2B3:
        // DXT1 counts as having alpha because its three-colour blocks contain a transparent entry.
        case DXT1: case DXT3: case DXT5: case RGBA_PVRTC_GL_2BPP: case RGBA_PVRTC_GL_4BPP:
            return true;
        default:
            return false;
    }
}

const char* SurfaceFormat::toString() const { return info(type_).name; }
uint32_t SurfaceFormat::getRedMask() const { return info(type_).mask[0]; }
uint32_t SurfaceFormat::getGreenMask() const { return info(type_).mask[1]; }
uint32_t SurfaceFormat::getBlueMask() const { return info(type_).mask[2]; }
uint32_t SurfaceFormat::getAlphaMask() const { return info(type_).mask[3]; }
// Relies on the block formats being contiguous in the enum; a new one must go between DXT1 and
// ETC1_RGB_4BPP.
bool SurfaceFormat::isCompressed() const { return type_ >= DXT1 && type_ <= ETC1_RGB_4BPP; }
bool SurfaceFormat::isPaletted() const { return type_ == P4 || type_ == P8; }
// Also a range test on the enum order, from R16F to A32B32G32R32F.
bool SurfaceFormat::isFloat() const { return type_ >= R16F && type_ <= A32B32G32R32F; }

size_t SurfaceFormat::getMemoryUsage(uint32_t width, uint32_t height) const {
    const size_t w = width, h = height;
    switch (type_) {
        case DXT1:
            // Partial 4x4 blocks count in full: 5x5 pixels take 2 * 2 blocks, 32 bytes.
            return mulSat(((w + 3) / 4) * ((h + 3) / 4), 8);
        case DXT3:
        case DXT5:
            return mulSat(((w + 3) / 4) * ((h + 3) / 4), 16);
        case ETC1_RGB_4BPP:
            // Whole blocks: a 6x4 image is two blocks (16 bytes), as the decoder reads.
            return mulSat(((w + 3) / 4) * ((h + 3) / 4), 8);
        case RGB_PVRTC_GL_2BPP:
        case RGBA_PVRTC_GL_2BPP:
            return mulSat(size_t(detail::pvrtcBlocksX(true, width)) * detail::pvrtcBlocksY(height), 8);
        case RGB_PVRTC_GL_4BPP:
        case RGBA_PVRTC_GL_4BPP:
            return mulSat(size_t(detail::pvrtcBlocksX(false, width)) * detail::pvrtcBlocksY(height), 8);
        default:
            // Rows are whole bytes, so a 4-bit row of odd width keeps its last pixel.
            return mulSat((w * getBitsPerPixel() + 7) / 8, h);
    }
}

void SurfaceFormat::copyPixels(void* dstv, const SurfaceFormat* dstPaletteFormat, void* dstPalette,
                               const SurfaceFormat& srcFormat, const void* srcv,
                               const SurfaceFormat* srcPaletteFormat, const void* srcPalette,
                               uint32_t count) const {
    if (count == 0) return;
    uint8_t* dst = static_cast<uint8_t*>(dstv);
    const uint8_t* src = static_cast<const uint8_t*>(srcv);
    // Equal formats are copied as raw bytes and the palettes are ignored, so P8 to P8 keeps its
    // indices even when the two palettes differ. The buffers must not overlap, as memcpy requires.
    if (type_ == srcFormat.type_) {
        std::memcpy(dst, src, getMemoryUsage(count, 1));
        return;
    }
    // Returns with dst untouched; compressed sources have to come through copyRect.
    if (isCompressed() || srcFormat.isCompressed()) return;

    // Without a usable palette an indexed format is handled as one with no channels, so such a
    // source produces pixels of all ones.
    const bool srcIndexed = srcFormat.isPaletted() && paletteUsable(srcPaletteFormat, srcPalette);
    const bool dstIndexed = isPaletted() && paletteUsable(dstPaletteFormat, dstPalette);
    const FormatInfo& sf = info(srcFormat.type_);
    const FormatInfo& df = info(type_);
    // Whole-byte destinations that receive composed pixels: whole rows at a time.
    if (!dstIndexed && !isFloat() && isByteSized(df.bits)) {
        if (!srcIndexed && isByteSized(sf.bits)) {
            convertPacked(dst, df, src, sf, count);
            return;
        }
        // An indexed source has only 16 or 256 distinct pixels: convert the palette
        // once and look the pixels up (unless the row is short).
        const uint32_t entries = sf.bits == 4 ? 16 : 256;
        // The threshold is 4 pixels for P4 and 64 for P8; below it, converting the whole palette
        // would cost more than it saves, and the row goes to the reference path.
        if (srcIndexed && count >= entries / 4) {
            // Room for 256 entries of up to 4 bytes, the widest destination that reaches this
            // branch.
            uint8_t table[256 * 4];
            // The palette is converted as if it were a row of pixels, which is why it must hold
            // all 16 or 256 entries even if the row uses few of them.
            convertPacked(table, df, static_cast<const uint8_t*>(srcPalette), info(srcPaletteFormat->type_), entries);
            detail::lookupRow(table, sf.bits, df.bits / 8, dst, src, count);
            return;
        }
    }
    detail::copyPixelsReference(*this, dst, dstPaletteFormat, dstPalette, srcFormat, src, srcPaletteFormat,
                                srcPalette, count);
}

namespace detail {

// Converts one pixel at a time through four 8-bit channels. copyPixels sends it the cases without
// a row routine: indexed, 4-bit or float destinations, short indexed rows, and sources whose
// pixels are not 1 to 4 whole bytes. Results must agree with the row routines, since the row
// length alone can decide which path runs.
void copyPixelsReference(const SurfaceFormat& dstFormat, void* dstv, const SurfaceFormat* dstPaletteFormat,
                         void* dstPalette, const SurfaceFormat& srcFormat, const void* srcv,
                         const SurfaceFormat* srcPaletteFormat, const void* srcPalette, uint32_t count) {
    if (count == 0) return;
    uint8_t* dst = static_cast<uint8_t*>(dstv);
    const uint8_t* src = static_cast<const uint8_t*>(srcv);
    if (dstFormat == srcFormat) {
        std::memcpy(dst, src, dstFormat.getMemoryUsage(count, 1));
        return;
    }
    if (dstFormat.isCompressed() || srcFormat.isCompressed()) return;

    const bool srcIndexed = srcFormat.isPaletted() && paletteUsable(srcPaletteFormat, srcPalette);
    const bool dstIndexed = dstFormat.isPaletted() && paletteUsable(dstPaletteFormat, dstPalette);
    const FormatInfo& sf = info(srcFormat.getType());
    const FormatInfo& df = info(dstFormat.getType());
    // For an indexed source the channel layout is that of the palette entries, while the step
    // through src still uses the index width, sf.bits.
    const FormatInfo& sch = srcIndexed ? info(srcPaletteFormat->getType()) : sf;

    const Channels in(sch), out(df);
    const uint32_t srcBits = sf.bits, dstBits = df.bits;
    const bool srcFloat = srcFormat.isFloat(), dstFloat = dstFormat.isFloat();
    const uint32_t entryBytes = srcIndexed ? sch.bits / 8 : 0;
    const uint8_t* srcPal = static_cast<const uint8_t*>(srcPalette);
    std::vector<int> dstPal;
    if (dstIndexed)
        dstPal = paletteChannels(*dstPaletteFormat, dstPalette, dstFormat.getType() == SurfaceFormat::P4 ? 16 : 256);
    const uint32_t ones = dstBits >= 32 ? 0xFFFFFFFFu : (1u << dstBits) - 1;

    // Positions count bits rather than bytes, so that 4-bit pixels can be addressed.
    size_t sPos = 0, dPos = 0;
    for (uint32_t i = 0; i < count; ++i, sPos += srcBits, dPos += dstBits) {
        uint32_t c8[4] = {0, 0, 0, 0};
        // Float pixels are not read: their channels stay 0 here, and because their masks are zero,
        // a composed destination pixel ends up all ones.
        if (!srcFloat) {
            uint32_t pixel = readPixel(src, srcBits, sPos);
            if (srcIndexed) pixel = readValue(srcPal + size_t(pixel) * entryBytes, entryBytes);
            for (int c = 0; c < 4; ++c) c8[c] = in.extract(pixel, c);
        }
        if (dstIndexed) {
            writePixel(dst, dstBits, dPos, nearestEntry(dstPal, c8));
            continue;
        }
        // Float and zero-width destinations are left unwritten.
        if (dstFloat || dstBits == 0) continue;
        uint32_t v = ones;
        for (int c = 0; c < 4; ++c) {
            const uint32_t m = out.mask[c];
            if (!m) continue;
            if (in.count[c] == 0) {
                v |= m;
            } else {
                // Keeps the top bits of the channel and puts them under its mask: red 128 into
                // R5G6B5 is 128 >> 3 = 16, then 16 << 11 = 0x8000. Where masks overlap, the later
                // channel replaces the earlier one.
                v = (v & ~m) | (((c8[c] >> (8 - out.count[c])) << out.shift[c]) & m);
            }
        }
        writePixel(dst, dstBits, dPos, v);
    }
}

}  // namespace detail

// Brings any source into rows that copyPixels can take. Pitches are used exactly as given, and
// bytes between the end of a row and the next pitch are not touched in a row-by-row conversion.
void SurfaceFormat::copyRect(void* dstv, size_t dstPitch, const SurfaceFormat* dstPaletteFormat,
                             void* dstPalette, const SurfaceFormat& srcFormat, const void* srcv,
                             size_t srcPitch, const SurfaceFormat* srcPaletteFormat,
                             const void* srcPalette, uint32_t width, uint32_t height) const {
    if (width == 0 || height == 0) return;
    uint8_t* dst = static_cast<uint8_t*>(dstv);
    const uint8_t* src = static_cast<const uint8_t*>(srcv);
    const Type st = srcFormat.type_;
    // Equal block formats are copied in one piece as packed data, so neither pitch is used.
    if (st == type_ && isCompressed()) {
        std::memcpy(dst, src, getMemoryUsage(width, height));
        return;
    }
    // There is no encoder here, so converting between different block formats writes nothing.
    if (isCompressed() && srcFormat.isCompressed()) return;

    switch (st) {
        case RGB_PVRTC_GL_2BPP:
        case RGBA_PVRTC_GL_2BPP:
        case RGB_PVRTC_GL_4BPP:
        case RGBA_PVRTC_GL_4BPP:
        case ETC1_RGB_4BPP: {
            // Whole-image decoders: decode to R, G, B, A bytes, then convert into the
            // destination's own format and pitch.
            std::vector<uint8_t> rgba(size_t(width) * height * 4);
            if (st == ETC1_RGB_4BPP)
                detail::decodeETC1(src, width, height, rgba.data());
            else
                detail::decodePVRTC(src, st == RGB_PVRTC_GL_2BPP || st == RGBA_PVRTC_GL_2BPP, width, height,
                                    rgba.data());
            // A8B8G8R8 stored low byte first is R, G, B, A, the order the decoders write. The
            // nested call has an uncompressed source, so it ends in the default branch and
            // recurses no further.
            copyRect(dst, dstPitch, dstPaletteFormat, dstPalette, A8B8G8R8, rgba.data(), size_t(width) * 4,
                     nullptr, nullptr, width, height);
            return;
        }
        case DXT1:
        case DXT3:
        case DXT5: {
            // One row at a time: decode its pixels to A8R8G8B8, then convert the row.
            uint32_t (*decode)(uint32_t, uint32_t, const void*, size_t) =
                st == DXT1 ? detail::decodeDXT1Pixel : st == DXT3 ? detail::decodeDXT3Pixel : detail::decodeDXT5Pixel;
            std::vector<uint8_t> row(size_t(width) * 4);
            const SurfaceFormat argb(A8R8G8B8);
            for (uint32_t y = 0; y < height; ++y) {
                // srcPitch spans a row of blocks, so the decoder steps it once per four pixel
                // rows. The decoded integer has alpha in its top byte, which writeValue stores as
                // an A8R8G8B8 pixel.
                for (uint32_t x = 0; x < width; ++x) writeValue(&row[size_t(x) * 4], 4, decode(x, y, src, srcPitch));
                copyPixels(dst + y * dstPitch, dstPaletteFormat, dstPalette, argb, row.data(), nullptr, nullptr, width);
            }
            return;
        }
        default:
            for (uint32_t y = 0; y < height; ++y)
                copyPixels(dst + y * dstPitch, dstPaletteFormat, dstPalette, srcFormat, src + y * srcPitch,
                           srcPaletteFormat, srcPalette, width);
    }
}

}  // namespace img
