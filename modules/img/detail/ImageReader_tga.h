// Decoder of Truevision TGA images: colour-mapped (8-bit), true-colour (16, 24,
// 32-bit) and greyscale (8-bit, 16-bit with alpha), raw or run-length encoded,
// stored bottom-up unless the descriptor says top-down.
#pragma once

#include <img/detail/ImageReader.h>

namespace img {
namespace detail {

class ImageReader_tga : public ImageReader {
public:
    // Reads and checks the 18-byte header and the colour map.
    explicit ImageReader_tga(const lang::Ptr<io::InputStream>& in);

    void readSurface(void* dst, size_t dstSize, uint32_t surfaceIndex, SurfaceFormat dstFormat,
                     size_t dstPitch = 0, void* dstPalette = nullptr,
                     SurfaceFormat dstPaletteFormat = SurfaceFormat()) override;
    const uint8_t* getPalette() override;
    SurfaceFormat getPaletteFormat() override;

private:
    void readRleRow(uint8_t* row);

    size_t filePitch = 0;
    bool rle = false;
    bool bottomUp = true;
    size_t dataStart = 0;
    SurfaceFormat paletteFormat;
    std::vector<uint8_t> palette;  // X8B8G8R8, 256 entries when present
};

}  // namespace detail
}  // namespace img
