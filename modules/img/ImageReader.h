// The one entry through which images are decoded: picks the decoder for a
// stream's file format and lets the caller read it surface by surface in any
// img::SurfaceFormat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <img/SurfaceFormat.h>
#include <io/FileFormat.h>
#include <io/InputStream.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace img {

namespace detail {
class ImageReader;
}

class ImageReader : public lang::Object {
public:
    // Creates the decoder for format (BMP, TGA, JPG, PNG, PVR, WEBP), which reads
    // and checks the header at once. Other formats throw io::IOException
    // "Unsupported image file format while reading {0}".
    ImageReader(const lang::Ptr<io::InputStream>& in, io::FileFormat format);
    ~ImageReader() override;

    uint32_t getMipLevelCount();
    uint32_t getSurfaceCount();
    bool isCubeMap();
    SurfaceFormat getSurfaceFormat();
    const uint8_t* getPalette();
    SurfaceFormat getPaletteFormat();
    // Of the next surface to read.
    uint32_t getWidth();
    uint32_t getHeight();
    size_t getSurfaceSize(SurfaceFormat format, size_t pitch = 0);

    // Reads the next surface into dst (dstSize bytes) in format, rows of pitch
    // bytes (0 = packed). The surface counts as read even when this throws.
    void readSurface(void* dst, size_t dstSize, SurfaceFormat format, size_t pitch = 0,
                     void* dstPalette = nullptr, SurfaceFormat dstPaletteFormat = SurfaceFormat());

private:
    std::unique_ptr<detail::ImageReader> reader_;
    uint32_t surfaceIndex_ = 0;
};

}  // namespace img
