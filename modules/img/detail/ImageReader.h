// Base of the image decoders behind img::ImageReader, and the routines they share.
// A decoder reads and checks its file's header when constructed; pixels are read
// only by readSurface, converted into the format the caller asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <img/SurfaceFormat.h>
#include <io/InputStream.h>
#include <lang/Ptr.h>

namespace img {
namespace detail {

class ImageReader {
public:
    explicit ImageReader(const lang::Ptr<io::InputStream>& in) : stream(in) {}
    virtual ~ImageReader();

    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;

    // Converts surface surfaceIndex into dst (dstSize bytes): getHeight rows, row y
    // at dst + y * pitch, where pitch is dstPitch or, when 0, the tightly packed row
    // of dstFormat. Row 0 is the image's top row (PVR: file order). dstPalette and
    // dstPaletteFormat are used for paletted destinations (all 16/256 entries).
    // Throws io::IOException when dstSize cannot hold the surface.
    virtual void readSurface(void* dst, size_t dstSize, uint32_t surfaceIndex, SurfaceFormat dstFormat,
                             size_t dstPitch = 0, void* dstPalette = nullptr,
                             SurfaceFormat dstPaletteFormat = SurfaceFormat()) = 0;
    virtual bool isCubeMap();
    virtual uint32_t getMipLevelCount();
    virtual uint32_t getSurfaceCount();
    virtual SurfaceFormat getSurfaceFormat();
    // The decoder's palette (every entry of a P4/P8 image), or null.
    virtual const uint8_t* getPalette();
    // Of getPalette; UNKNOWN when there is none.
    virtual SurfaceFormat getPaletteFormat();
    virtual uint32_t getWidth(uint32_t surfaceIndex);
    virtual uint32_t getHeight(uint32_t surfaceIndex);
    // Bytes of surface surfaceIndex in format (rows of pitch bytes, 0 = packed).
    virtual size_t getSurfaceSize(SurfaceFormat format, uint32_t surfaceIndex, size_t pitch = 0);

protected:
    // Throws io::IOException unless dstSize bytes hold a width x height surface of
    // dstFormat with rows of dstPitch bytes (dstPitch already resolved, not 0).
    void checkDestination(size_t dstSize, uint32_t width, uint32_t height, SurfaceFormat dstFormat,
                          size_t dstPitch);
    // dstPitch, or the packed row of dstFormat when it is 0.
    static size_t resolvePitch(SurfaceFormat dstFormat, uint32_t width, size_t dstPitch);
    // The source palette format for SurfaceFormat::copyPixels/copyRect: null when
    // the image has no palette.
    const SurfaceFormat* sourcePaletteFormat() const {
        return paletteFormat != SurfaceFormat::UNKNOWN ? &paletteFormat : nullptr;
    }

    lang::Ptr<io::InputStream> stream;
    SurfaceFormat format;  // the pixels as the file holds them
    uint32_t width = 0;    // of surface 0
    uint32_t height = 0;
    // Set by decoders of paletted images: entries in paletteFormat, at least as many
    // as the pixels can index (16 for P4, 256 for P8) so no index reads past it.
    SurfaceFormat paletteFormat;
    std::vector<uint8_t> palette;
};

// One read of n bytes; another count throws io::IOException
// "Failed to read {0} bytes from {1}".
void readFully(io::InputStream* in, void* buffer, size_t n);

// Reads count entries of entrySize bytes (1 to 4; blue, green, red[, extra]) into
// palette as X8B8G8R8 (red, green, blue, extra or 0), count x 4 bytes.
void readPalette(io::InputStream* in, uint32_t entrySize, uint32_t count, std::vector<uint8_t>& palette);

// Little-endian values from a header buffer.
uint32_t readU16(const uint8_t* bytes, int offset);
uint32_t readU32(const uint8_t* bytes, int offset);

}  // namespace detail
}  // namespace img
