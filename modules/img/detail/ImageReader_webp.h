// WebP decoder on libwebp: B8G8R8 without alpha, A8B8G8R8 with. Five destination
// formats are decoded straight into the caller's buffer (the three with alpha
// premultiplied); any other goes through an unpremultiplied temporary image.
#pragma once

#include <img/detail/ImageReader.h>

namespace img {
namespace detail {

class ImageReader_webp : public ImageReader {
public:
    // Reads the stream 128 bytes at a time until the features are known;
    // lang::Exception "Loading WebP image failed" when they cannot be.
    explicit ImageReader_webp(const lang::Ptr<io::InputStream>& in);

    void readSurface(void* dst, size_t dstSize, uint32_t surfaceIndex, SurfaceFormat dstFormat,
                     size_t dstPitch = 0, void* dstPalette = nullptr,
                     SurfaceFormat dstPaletteFormat = SurfaceFormat()) override;

private:
    // Appends up to n bytes from the stream; returns the count appended.
    size_t append(size_t n);

    std::vector<uint8_t> data_;  // the file as far as it has been read
    size_t rowBytes_ = 0;
};

}  // namespace detail
}  // namespace img
