// Base of the decoders whose files hold the image as uncompressed (or per-row
// encoded) rows one after another (BMP, TGA): the surface is read one stored row
// at a time, so a decode holds a single row of the file in memory.
#pragma once

#include <img/detail/ImageReader.h>

namespace img {
namespace detail {

class StoredRowsReader : public ImageReader {
public:
    using ImageReader::ImageReader;

    // Seeks to dataStart and converts the height stored rows into dst; may be
    // called again (each call reads the rows afresh).
    void readSurface(void* dst, size_t dstSize, uint32_t surfaceIndex, SurfaceFormat dstFormat,
                     size_t dstPitch = 0, void* dstPalette = nullptr,
                     SurfaceFormat dstPaletteFormat = SurfaceFormat()) override;

protected:
    // Fills row (filePitch bytes) with the next stored row; by default reads it
    // as it stands.
    virtual void readRow(uint8_t* row);

    size_t filePitch = 0;  // bytes of one stored row, padding included
    size_t dataStart = 0;  // stream position of the first stored row
    bool bottomUp = true;  // the first stored row is the image's bottom row
};

}  // namespace detail
}  // namespace img
