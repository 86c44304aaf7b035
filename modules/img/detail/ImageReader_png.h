// PNG decoder on libpng: grey L8, grey+alpha A8L8, RGB B8G8R8, RGBA A8B8G8R8 and
// 8-bit palette images as P8 with an A8R8G8B8 palette (tRNS alphas included).
// Depths below 8 bits are expanded; 16-bit images are refused.
#pragma once

#include <memory>

#include <img/detail/ImageReader.h>
#include <img/detail/PngReadContext.h>

namespace img {
namespace detail {

class ImageReader_png : public ImageReader {
public:
    explicit ImageReader_png(const lang::Ptr<io::InputStream>& in);
    ~ImageReader_png() override;

    // Decodes the image once; later calls fail.
    void readSurface(void* dst, size_t dstSize, uint32_t surfaceIndex, SurfaceFormat dstFormat,
                     size_t dstPitch = 0, void* dstPalette = nullptr,
                     SurfaceFormat dstPaletteFormat = SurfaceFormat()) override;

private:
    std::unique_ptr<PngReadContext> context_;
    size_t rowBytes_ = 0;
    bool interlaced_ = false;
    bool done_ = false;
};

}  // namespace detail
}  // namespace img
