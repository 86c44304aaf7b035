// TGA header fields (little-endian): 0 ID length, 1 colour-map type, 2 image type,
// 3-4 first map index, 5-6 map length, 7 map entry bits, 12-13 width, 14-15 height,
// 16 pixel depth, 17 descriptor (bit 5 top-down, bits 6-7 interleaving).
#include <img/detail/ImageReader_tga.h>

#include <cstring>

#include <io/IOException.h>
#include <lang/Format.h>

namespace img {
namespace detail {

namespace {

[[noreturn]] void fail(io::InputStream* in, const char* text) {
    throw io::IOException(lang::Format(text, in->name()));
}

}  // namespace

ImageReader_tga::ImageReader_tga(const lang::Ptr<io::InputStream>& in) : StoredRowsReader(in) {
    io::InputStream* s = stream.ptr();
    uint8_t h[18];
    readFully(s, h, sizeof(h));
    const uint32_t idLength = h[0], mapType = h[1], imageType = h[2];
    const uint32_t mapFirst = readU16(h, 3), mapLength = readU16(h, 5), mapEntryBits = h[7];
    const uint32_t depth = h[16], descriptor = h[17];
    if (mapType > 1 || depth % 8 != 0 || (descriptor & 0xC0) != 0) fail(s, "Invalid bits per pixel in {0}");
    if (imageType > 8 && depth < 8) fail(s, "RLE Targa ({0}) not supported with 4-bit images");
    // Only 8, 16, 24 and 32 bits give pixels the conversion understands.
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) fail(s, "Invalid bits per pixel in {0}");

    std::vector<uint8_t> skipped(idLength);
    readFully(s, skipped.data(), skipped.size());

    if (mapLength == 0) {
        if (mapType == 1) fail(s, "Invalid color map type in {0}");
    } else {
        if (mapLength > 256 || mapFirst != 0) fail(s, "Invalid color map length in {0}");
        if (mapEntryBits == 0 || mapEntryBits > 32) fail(s, "Invalid color map entry size in {0}");
        const uint32_t entryBytes = (mapEntryBits + 7) / 8;
        if (entryBytes == 2) {
            // 15/16-bit entries are 5:5:5 colours: convert them instead of placing
            // their bytes as blue and green.
            std::vector<uint8_t> raw(size_t(mapLength) * 2);
            readFully(s, raw.data(), raw.size());
            palette.resize(size_t(mapLength) * 4);
            SurfaceFormat(SurfaceFormat::X8B8G8R8)
                .copyPixels(palette.data(), nullptr, nullptr, SurfaceFormat::R5G5B5, raw.data(), nullptr, nullptr,
                            mapLength);
        } else {
            readPalette(s, entryBytes, mapLength, palette);
        }
        // Every index an 8-bit pixel can hold has an entry (unused ones black).
        palette.resize(256 * 4, 0);
    }

    width = readU16(h, 12);
    height = readU16(h, 14);
    filePitch = size_t((depth + 7) / 8) * width;
    rle = imageType > 8;
    bottomUp = (descriptor & 0x20) == 0;
    const bool grey = (imageType & 7) == 3;
    switch (depth) {
        case 8:
            if (grey) {
                format = SurfaceFormat::L8;
            } else if (!palette.empty()) {
                format = SurfaceFormat::P8;
                paletteFormat = SurfaceFormat::X8B8G8R8;
            } else {
                // An index image without a map has no colours to give.
                fail(s, "Invalid color map type in {0}");
            }
            break;
        case 16: format = grey ? SurfaceFormat::A8L8 : SurfaceFormat::R5G5B5; break;
        case 24: format = SurfaceFormat::R8G8B8; break;
        default: format = SurfaceFormat::A8R8G8B8; break;
    }
    dataStart = s->tell();
}

void ImageReader_tga::readRow(uint8_t* row) {
    if (!rle) {
        StoredRowsReader::readRow(row);
        return;
    }
    const uint32_t bpp = uint32_t(format.getMemoryUsage(1, 1));
    uint8_t value[4];
    uint32_t x = 0;
    while (x < width) {
        uint8_t header;
        readFully(stream.ptr(), &header, 1);
        const uint32_t count = (header & 127u) + 1;
        if (header & 128) {
            readFully(stream.ptr(), value, bpp);
            const uint32_t end = x + count < width ? x + count : width;
            for (; x < end; ++x) std::memcpy(row + size_t(x) * bpp, value, bpp);
        } else {
            for (uint32_t i = 0; i < count; ++i, ++x) {
                if (x < width) readFully(stream.ptr(), row + size_t(x) * bpp, bpp);
                else readFully(stream.ptr(), value, bpp);
            }
        }
    }
}

}  // namespace detail
}  // namespace img
