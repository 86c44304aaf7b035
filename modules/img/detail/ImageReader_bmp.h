// Decoder of uncompressed Windows bitmaps: 12-, 40- and 64-byte info headers,
// 4/8-bit paletted, 16-bit 5:5:5, 24- and 32-bit pixels, bottom-up or top-down.
#pragma once

#include <img/detail/ImageReader.h>

namespace img {
namespace detail {

class ImageReader_bmp : public ImageReader {
public:
    // Reads and checks the headers and the palette; io::IOException on a bad header.
    explicit ImageReader_bmp(const lang::Ptr<io::InputStream>& in);

    void readSurface(void* dst, size_t dstSize, uint32_t surfaceIndex, SurfaceFormat dstFormat,
                     size_t dstPitch = 0, void* dstPalette = nullptr,
                     SurfaceFormat dstPaletteFormat = SurfaceFormat()) override;
    const uint8_t* getPalette() override;
    SurfaceFormat getPaletteFormat() override;

private:
    SurfaceFormat paletteFormat;
    std::vector<uint8_t> palette;  // X8B8G8R8, always 16 (P4) or 256 (P8) entries
    size_t filePitch = 0;          // bytes of one row in the file, 4-byte aligned
    size_t dataStart = 0;          // stream position of the first stored row
    bool topDown = false;          // negative height in the header: top row first
};

}  // namespace detail
}  // namespace img
