// The encoders behind img::ImageWriter. Each takes height tightly packed rows of
// uncompressed pixels in format (top row first) and writes one file to out.
#pragma once

#include <cstdint>

#include <img/SurfaceFormat.h>
#include <io/OutputStream.h>

namespace img {
namespace detail {

// Baseline JPEG, 3 components; alpha is dropped. io::IOException on a libjpeg
// or stream error.
void writeJPEG(io::OutputStream* out, const void* pixels, uint32_t width, uint32_t height, SurfaceFormat format,
               int quality);

// 8-bit RGB (colour type 2) or, for formats with alpha, RGBA (colour type 6).
void writePNG(io::OutputStream* out, const void* pixels, uint32_t width, uint32_t height, SurfaceFormat format);

// R8G8B8, B8G8R8, A8R8G8B8 or A8B8G8R8 pixels (lang::Exception "WebP does support
// given surface format: {0}" otherwise); io::IOException when encoding fails.
void writeWebP(io::OutputStream* out, const void* pixels, uint32_t width, uint32_t height, SurfaceFormat format,
               bool lossless, int quality);

}  // namespace detail
}  // namespace img
