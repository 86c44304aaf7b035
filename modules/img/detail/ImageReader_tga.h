// Decoder of Truevision TGA images: colour-mapped (8-bit), true-colour (16, 24,
// 32-bit) and greyscale (8-bit, 16-bit with alpha), raw or run-length encoded,
// stored bottom-up unless the descriptor says top-down.
#pragma once

#include <img/detail/StoredRowsReader.h>

namespace img {
namespace detail {

class ImageReader_tga : public StoredRowsReader {
public:
    // Reads and checks the 18-byte header and the colour map.
    explicit ImageReader_tga(const lang::Ptr<io::InputStream>& in);

protected:
    // Decodes run-length packets until the row is full when the image is RLE.
    void readRow(uint8_t* row) override;

private:
    bool rle = false;
};

}  // namespace detail
}  // namespace img
