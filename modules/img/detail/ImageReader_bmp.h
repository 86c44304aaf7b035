// Decoder of uncompressed Windows bitmaps: 12-, 40- and 64-byte info headers,
// 4/8-bit paletted, 16-bit 5:5:5, 24- and 32-bit pixels, bottom-up or top-down.
#pragma once

#include <img/detail/StoredRowsReader.h>

namespace img {
namespace detail {

class ImageReader_bmp : public StoredRowsReader {
public:
    // Reads and checks the headers and the palette; io::IOException on a bad header.
    explicit ImageReader_bmp(const lang::Ptr<io::InputStream>& in);
};

}  // namespace detail
}  // namespace img
