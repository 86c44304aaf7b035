// PVR headers. Version 3 (52 bytes, starts with 50 56 52 03): pixel format as a
// number (high word 0) or as channel letters with bit counts, then metadata to
// skip. Older header: 13 little-endian words, the first its length in bytes.
#include <img/detail/ImageReader_pvr.h>

#include <climits>
#include <cstring>
#include <string>

#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Format.h>

namespace img {
namespace detail {

namespace {

// Parses either PVR header layout into one set of fields, then finds and converts single surfaces
// on request. The constructor picks the layout from the first word; both header readers map the
// pixel format through a table or switch, hand their counts to setCounts and leave the stream at
// the first surface, whose position becomes dataStart. Surfaces are stored level by level, so
// getWidth, getHeight and readSurface derive a surface's size and file position from its index and
// the two counts.
const uint32_t kVersion3 = 0x03525650;

// Channel letters (memory order, packed little-endian) and bit counts.
constexpr uint32_t letters(const char* s) {
    uint32_t v = 0;
    // The first letter takes the lowest byte and a shorter string leaves the upper bytes 0: "rgb"
    // gives 0x00626772.
    for (int i = 0; i < 4 && s[i]; ++i) v |= uint32_t(uint8_t(s[i])) << (8 * i);
    return v;
}
// Bit counts are packed in the same order as the letters: 5, 6, 5, 0 gives 0x00050605.
constexpr uint32_t bits(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a | b << 8 | c << 16 | d << 24; }

struct ChannelFormat {
    uint32_t letters, bits;
    SurfaceFormat::Type type;
};

// Both words must match, since the same letters occur with different bit counts, as "rgb" does
// with 5:6:5 and 8:8:8.
const ChannelFormat kChannelFormats[] = {
    {letters("a"), bits(8, 0, 0, 0), SurfaceFormat::A8},
    {letters("l"), bits(8, 0, 0, 0), SurfaceFormat::L8},
    {letters("la"), bits(8, 8, 0, 0), SurfaceFormat::A8L8},
    {letters("rgb"), bits(5, 6, 5, 0), SurfaceFormat::R5G6B5},
    {letters("rgb"), bits(8, 8, 8, 0), SurfaceFormat::B8G8R8},
    {letters("rgba"), bits(5, 5, 5, 1), SurfaceFormat::R5G5B5A1},
    {letters("rgba"), bits(4, 4, 4, 4), SurfaceFormat::R4G4B4A4},
    {letters("bgra"), bits(8, 8, 8, 8), SurfaceFormat::A8R8G8B8},
    {letters("rgba"), bits(8, 8, 8, 8), SurfaceFormat::A8B8G8R8},
};

// Numbers without a case, such as 4, become UNKNOWN, which readV3Header turns into an exception.
SurfaceFormat::Type numberedFormat(uint32_t n) {
    switch (n) {
        case 0: return SurfaceFormat::RGB_PVRTC_GL_2BPP;
        case 1: return SurfaceFormat::RGBA_PVRTC_GL_2BPP;
        case 2: return SurfaceFormat::RGB_PVRTC_GL_4BPP;
        case 3: return SurfaceFormat::RGBA_PVRTC_GL_4BPP;
        case 6: return SurfaceFormat::ETC1_RGB_4BPP;
        case 7: return SurfaceFormat::DXT1;
        case 9: return SurfaceFormat::DXT3;
        case 11: return SurfaceFormat::DXT5;
        default: return SurfaceFormat::UNKNOWN;
    }
}

// The low byte of flags selects the format. The alpha bit matters only for 0x18 and 0x19: flags
// 0x8018 give the RGBA 2BPP format, 0x0018 the RGB one.
SurfaceFormat::Type legacyFormat(uint32_t flags) {
    const bool alpha = (flags & 0x8000) != 0;
    switch (flags & 0xFF) {
        case 0x10: return SurfaceFormat::R4G4B4A4;
        case 0x11: return SurfaceFormat::R5G5B5A1;
        case 0x12: return SurfaceFormat::A8B8G8R8;
        case 0x13: return SurfaceFormat::R5G6B5;
        case 0x15: return SurfaceFormat::B8G8R8;
        case 0x16: return SurfaceFormat::L8;
        case 0x17: return SurfaceFormat::A8L8;
        case 0x18: return alpha ? SurfaceFormat::RGBA_PVRTC_GL_2BPP : SurfaceFormat::RGB_PVRTC_GL_2BPP;
        case 0x19: return alpha ? SurfaceFormat::RGBA_PVRTC_GL_4BPP : SurfaceFormat::RGB_PVRTC_GL_4BPP;
        case 0x1A: return SurfaceFormat::A8R8G8B8;
        case 0x20: return SurfaceFormat::DXT1;
        case 0x22: return SurfaceFormat::DXT3;
        case 0x24: return SurfaceFormat::DXT5;
        case 0x36: return SurfaceFormat::ETC1_RGB_4BPP;
        default: return SurfaceFormat::UNKNOWN;
    }
}

void skipFully(io::InputStream* in, uint64_t n) {
    // Skipped in pieces so that a huge count cannot wrap the stream's size_t.
    while (n > 0) {
        const size_t step = n > (1u << 30) ? size_t(1) << 30 : size_t(n);
        const size_t done = in->skip(step);
        // A short skip is retried with what is left; only a skip that makes no progress ends in an
        // exception, which also keeps the loop from running forever.
        if (done == 0)
            throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", double(n), in->name()));
        n -= done;
    }
}

}  // namespace

ImageReader_pvr::ImageReader_pvr(const lang::Ptr<io::InputStream>& in) : ImageReader(in) {
    uint8_t first[4];
    readFully(stream.ptr(), first, 4);
    const uint32_t word = readU32(first, 0);
    // Any other first word is taken as the length of the older header, so it is passed on instead
    // of being read again.
    if (word == kVersion3) readV3Header();
    else readLegacyHeader(word);
    dataStart = stream->tell();
}

void ImageReader_pvr::readV3Header() {
    io::InputStream* s = stream.ptr();
    uint8_t h[52];
    // The constructor has consumed the first 4 bytes, so reading into h + 4 keeps buffer offsets
    // equal to header offsets. h[0] to h[3] stay unset and must not be read.
    readFully(s, h + 4, 48);
    const uint32_t low = readU32(h, 8), high = readU32(h, 12);
    SurfaceFormat::Type type = SurfaceFormat::UNKNOWN;
    if (high == 0) {
        type = numberedFormat(low);
        if (type == SurfaceFormat::UNKNOWN)
            throw lang::Exception(
                lang::Format("Unsupported surface format {0} while reading PVR texture: {1}", 0, s->name()));
    } else {
        // No two table rows share both words, so at most one matches and the loop needs no early
        // exit.
        for (const ChannelFormat& f : kChannelFormats)
            if (f.letters == low && f.bits == high) type = f.type;
        if (type == SurfaceFormat::UNKNOWN)
            throw lang::Exception(lang::Format("Unsupported surface format {0,x}{1,x} while reading PVR texture: {2}",
                                               high, low, s->name()));
    }
    format = type;
    height = readU32(h, 24);
    width = readU32(h, 28);
    cubeMap = readU32(h, 40) == 6;
    setCounts(readU32(h, 44), readU32(h, 36));
    // The metadata length is the header's last word; skipping that many bytes puts the stream at
    // the first surface, where the constructor takes dataStart.
    skipFully(s, readU32(h, 48));
}

void ImageReader_pvr::readLegacyHeader(uint32_t headerLength) {
    io::InputStream* s = stream.ptr();
    // Height, width, mip count and flags are the least a header must hold.
    if (headerLength < 20)
        throw io::IOException(
            lang::Format("Invalid header length {0} while reading PVR texture: {1}", headerLength, s->name()));
    uint8_t h[52] = {};
    // At most 52 bytes are kept and the excess is skipped: a length of 60 reads 48 more bytes,
    // then skips 8. For a shorter header the rest of h stays 0.
    const uint32_t known = headerLength < 52 ? headerLength : 52;
    readFully(s, h + 4, known - 4);
    skipFully(s, headerLength - known);
    height = readU32(h, 4);
    width = readU32(h, 8);
    const uint32_t flags = readU32(h, 16);
    const SurfaceFormat::Type type = legacyFormat(flags);
    if (type == SurfaceFormat::UNKNOWN)
        throw lang::Exception(lang::Format("Unsupported surface format {0} while reading PVR texture: {1}",
                                           flags & 0xFF, s->name()));
    format = type;
    cubeMap = (flags & 0x1000) != 0;
    // The oldest 44-byte header has no surface count: one surface a level.
    const uint32_t surfaces = known >= 52 ? readU32(h, 48) : 1;
    // The stored count leaves out the base level, hence the + 1. It is added in 64 bits so that
    // 0xFFFFFFFF becomes a value setCounts rejects instead of wrapping to 0.
    setCounts(uint64_t(readU32(h, 12)) + 1, surfaces);
}

void ImageReader_pvr::setCounts(uint64_t mipLevels, uint64_t surfacesPerLevel) {
    // A level count of 0 would leave surfaces without a level (and divide by 0).
    if (mipLevels == 0 || mipLevels > 0xFFFFFFFFu)
        throw io::IOException(lang::Format("Invalid mip-map count {0} while reading PVR texture: {1}",
                                           std::to_string(mipLevels), stream->name()));
    // Both factors fit in 32 bits here, so the 64-bit product cannot overflow before it is
    // checked.
    const uint64_t total = mipLevels * surfacesPerLevel;
    if (total > 0xFFFFFFFFu)
        throw io::IOException(lang::Format("Invalid surface count {0} while reading PVR texture: {1}",
                                           std::to_string(total), stream->name()));
    mipLevelCount = uint32_t(mipLevels);
    surfaceCount = uint32_t(total);
}

uint32_t ImageReader_pvr::levelOf(uint32_t i) const {
    // setCounts made surfaceCount a multiple of mipLevelCount, so this is exact. With 3 levels of
    // 2 surfaces, index 5 is on level 5 / 2 = 2. A file with no surfaces gives perLevel 0, which
    // must not become a divisor.
    const uint32_t perLevel = surfaceCount / mipLevelCount;
    return perLevel ? i / perLevel : 0;
}

uint32_t ImageReader_pvr::getWidth(uint32_t i) {
    const uint32_t level = levelOf(i);
    // Shifting a 32-bit value by 32 or more is undefined, so such levels count as 0. The result is
    // then raised to 1: a width of 8 gives 1 at level 3 and at every later level.
    const uint32_t w = level < 32 ? width >> level : 0;
    return w ? w : 1;
}

uint32_t ImageReader_pvr::getHeight(uint32_t i) {
    const uint32_t level = levelOf(i);
    const uint32_t h = level < 32 ? height >> level : 0;
    return h ? h : 1;
}

void ImageReader_pvr::readSurface(void* dst, size_t dstSize, uint32_t index, SurfaceFormat dstFormat,
                                  size_t dstPitch, void* dstPalette, SurfaceFormat dstPaletteFormat) {
    const uint32_t w = getWidth(index), h = getHeight(index);
    const size_t srcPitch = format.getMemoryUsage(w, 1);

    uint64_t position = dataStart;
    // Sizes differ by level, so the offset is the sum of the packed sizes of the surfaces before
    // this one. For a 4 x 4 image of 4-byte pixels with one surface per level, index 2 starts 64 +
    // 16 = 80 bytes after dataStart.
    for (uint32_t j = 0; j < index; ++j) {
        const uint64_t size = getSurfaceSize(format, j);
        // A sum that wraps is pinned to UINT64_MAX, which the LONG_MAX test below then refuses.
        position = position + size < position ? UINT64_MAX : position + size;
    }
    if (position > uint64_t(LONG_MAX) || !stream->seek(long(position), 0))
        throw io::IOException(lang::Format("Failed to seek to {0} in {1}", double(position), stream->name()));

    if (dstFormat == format && (format.isCompressed() || dstPitch == 0 || dstPitch == srcPitch)) {
        readFully(stream.ptr(), dst, dstSize);
        return;
    }

    const size_t pitch = resolvePitch(dstFormat, w, dstPitch);
    checkDestination(dstSize, w, h, dstFormat, pitch);
    // Block-compressed data is converted in one step (its rows are blocks).
    const uint32_t rowsPerStep = format.isCompressed() ? h : 1;
    // Holds one row, or the whole surface when the source is compressed; the loop then runs once
    // because rowsPerStep equals h. getHeight returns at least 1, so the step is never 0.
    std::vector<uint8_t> scratch(format.getMemoryUsage(w, rowsPerStep));
    for (uint32_t y = 0; y < h; y += rowsPerStep) {
        readFully(stream.ptr(), scratch.data(), scratch.size());
        // The source palette arguments are null because none of the formats the header readers
        // accept is paletted.
        dstFormat.copyRect(static_cast<uint8_t*>(dst) + y * pitch, pitch, &dstPaletteFormat, dstPalette, format,
                           scratch.data(), srcPitch, nullptr, nullptr, w, rowsPerStep);
    }
}

}  // namespace detail
}  // namespace img
