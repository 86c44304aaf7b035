// Encodes pixels held in memory into an image file (PNG, JPEG, WebP or raw
// pixels) written to an output stream; used for screenshots.
#pragma once

#include <cstdint>

#include <img/SurfaceFormat.h>
#include <io/FileFormat.h>
#include <io/OutputStream.h>

namespace img {

class ImageWriter {
public:
    // pixels: height rows of format.getMemoryUsage(width, 1) bytes, top row first
    // (a block-compressed format: its getMemoryUsage(width, height) bytes, decoded
    // before encoding; RAW writes them unchanged). JPG at quality 100, PNG, RAW,
    // WEBP lossy at quality 100; other formats throw io::IOException
    // "Unsupported ImageWriter file format {0}".
    static void write(io::OutputStream* out, io::FileFormat fileFormat, const void* pixels, uint32_t width,
                      uint32_t height, SurfaceFormat format);
};

}  // namespace img
