// Default behaviour of the decoder base and the shared header/palette readers.
#include <img/detail/ImageReader.h>

#include <io/IOException.h>
#include <lang/Format.h>

namespace img {
namespace detail {

// Answers questions about an image's size, format and palette from fields that a decoder fills in,
// and holds the size arithmetic and byte readers that decoders share. A decoder's constructor
// parses its header with the free functions and sets the fields; its readSurface then resolves the
// pitch before checking the destination. Sizes that would overflow become SIZE_MAX.
ImageReader::~ImageReader() = default;

bool ImageReader::isCubeMap() { return false; }
uint32_t ImageReader::getMipLevelCount() { return 1; }
uint32_t ImageReader::getSurfaceCount() { return 1; }
SurfaceFormat ImageReader::getSurfaceFormat() { return format; }
// Presence is decided by paletteFormat, not by the vector, so a decoder with a palette must set
// both.
const uint8_t* ImageReader::getPalette() { return sourcePaletteFormat() ? palette.data() : nullptr; }
SurfaceFormat ImageReader::getPaletteFormat() { return paletteFormat; }
uint32_t ImageReader::getWidth(uint32_t) { return width; }
uint32_t ImageReader::getHeight(uint32_t) { return height; }

size_t ImageReader::getSurfaceSize(SurfaceFormat f, uint32_t surfaceIndex, size_t pitch) {
    const uint32_t w = getWidth(surfaceIndex), h = getHeight(surfaceIndex);
    if (f.isCompressed()) return f.getMemoryUsage(w, h);
    const size_t row = pitch ? pitch : f.getMemoryUsage(w, 1);
    // The division tests for overflow before multiplying; h is checked first because it is the
    // divisor.
    if (h != 0 && row > SIZE_MAX / h) return SIZE_MAX;
    return row * h;
}

size_t ImageReader::resolvePitch(SurfaceFormat dstFormat, uint32_t w, size_t dstPitch) {
    return dstPitch ? dstPitch : dstFormat.getMemoryUsage(w, 1);
}

void ImageReader::checkDestination(size_t dstSize, uint32_t w, uint32_t h, SurfaceFormat dstFormat,
                                   size_t dstPitch) {
    if (w == 0 || h == 0) return;
    size_t need;
    if (dstFormat.isCompressed()) {
        need = dstFormat.getMemoryUsage(w, h);
    } else {
        // The last row needs only its pixels, not a whole pitch.
        const size_t row = dstFormat.getMemoryUsage(w, 1);
        // With 12-byte rows, a pitch of 16 and h = 2, need is 16 * 1 + 12 = 28. The inner
        // conditional keeps the divisor at 1 when h is 1.
        need = dstPitch > (SIZE_MAX - row) / (h - 1 ? h - 1 : 1) ? SIZE_MAX : dstPitch * (h - 1) + row;
    }
    if (dstSize < need)
        throw io::IOException(lang::Format("Destination buffer of {0} bytes too small for {1} bytes of {2} in {3}",
                                           dstSize, need, dstFormat.toString(), stream->name()));
}

void readFully(io::InputStream* in, void* buffer, size_t n) {
    if (in->read(buffer, n) != n)
        throw io::IOException(lang::Format("Failed to read {0} bytes from {1}", n, in->name()));
}

void readPalette(io::InputStream* in, uint32_t entrySize, uint32_t count, std::vector<uint8_t>& palette) {
    if (entrySize == 0 || entrySize > 4)
        throw io::IOException(lang::Format("Invalid palette entry size {0} in {1}", entrySize, in->name()));
    palette.assign(size_t(count) * 4, 0);
    for (uint32_t i = 0; i < count; ++i) {
        // Cleared for each entry, so a 3-byte entry leaves the fourth palette byte at 0.
        uint8_t e[4] = {0, 0, 0, 0};
        readFully(in, e, entrySize);
        palette[i * 4 + 0] = e[2];
        palette[i * 4 + 1] = e[1];
        palette[i * 4 + 2] = e[0];
        palette[i * 4 + 3] = e[3];
    }
}

uint32_t readU16(const uint8_t* b, int offset) { return uint32_t(b[offset]) | uint32_t(b[offset + 1]) << 8; }

uint32_t readU32(const uint8_t* b, int offset) {
    // Bytes are widened to unsigned before shifting; as int, a top byte of 0x80 or more would
    // reach the sign bit.
    return uint32_t(b[offset]) | uint32_t(b[offset + 1]) << 8 | uint32_t(b[offset + 2]) << 16 |
           uint32_t(b[offset + 3]) << 24;
}

}  // namespace detail
}  // namespace img
