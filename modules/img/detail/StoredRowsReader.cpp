// Row-by-row reading and conversion shared by the BMP and TGA decoders.
#include <img/detail/StoredRowsReader.h>

#include <io/IOException.h>
#include <lang/Format.h>

namespace img {
namespace detail {

void StoredRowsReader::readRow(uint8_t* row) { readFully(stream.ptr(), row, filePitch); }

void StoredRowsReader::readSurface(void* dst, size_t dstSize, uint32_t, SurfaceFormat dstFormat, size_t dstPitch,
                                   void* dstPalette, SurfaceFormat dstPaletteFormat) {
    const size_t pitch = resolvePitch(dstFormat, width, dstPitch);
    checkDestination(dstSize, width, height, dstFormat, pitch);
    // An empty image has nothing to read (and a height of 2^31 empty rows must
    // not be walked).
    if (width == 0 || height == 0) return;
    if (!stream->seek(long(dataStart), 0))
        throw io::IOException(lang::Format("Failed to seek to {0} in {1}", dataStart, stream->name()));
    std::vector<uint8_t> row(filePitch);
    const SurfaceFormat* pf = sourcePaletteFormat();
    const uint8_t* pal = getPalette();
    for (uint32_t i = 0; i < height; ++i) {
        readRow(row.data());
        const uint32_t y = bottomUp ? height - 1 - i : i;
        dstFormat.copyPixels(static_cast<uint8_t*>(dst) + y * pitch, &dstPaletteFormat, dstPalette, format,
                             row.data(), pf, pal, width);
    }
}

}  // namespace detail
}  // namespace img
