// BMP headers: the 14-byte file header, then the info header whose size selects
// the layout. Heights are signed: negative means the rows are stored top-down.
#include <img/detail/ImageReader_bmp.h>

#include <io/IOException.h>
#include <lang/Format.h>

namespace img {
namespace detail {

namespace {

// Parses a bitmap's headers and palette in one forward pass and leaves behind the fields that
// describe the stored rows: size, row order, pixel format, file pitch and data start. The
// constructor does all the work and throws through corrupted as soon as a value fails its check.
// The stream must stand at the file header on entry, because the distance to the pixels is worked
// out from the bytes consumed since then.
[[noreturn]] void corrupted(io::InputStream* in, const char* what) {
    throw io::IOException(lang::Format(std::string("BMP {0} header corrupted, ") + what, in->name()));
}

[[noreturn]] void corrupted(io::InputStream* in, const char* what, const lang::Format::Arg& value) {
    throw io::IOException(lang::Format(std::string("BMP {0} header corrupted, ") + what, in->name(), value));
}

}  // namespace

ImageReader_bmp::ImageReader_bmp(const lang::Ptr<io::InputStream>& in) : StoredRowsReader(in) {
    io::InputStream* s = stream.ptr();
    uint8_t file[14];
    readFully(s, file, sizeof(file));
    if (readU16(file, 0) != 0x4D42) corrupted(s, "id invalid");
    const uint32_t dataOffset = readU32(file, 10);

    uint8_t info[64] = {};
    readFully(s, info, 4);
    const uint32_t headerSize = readU32(info, 0);
    if (headerSize < 12 || headerSize > 64) corrupted(s, "header wrong size");
    // The size word already sits at info[0], so the rest goes to info + 4 and offsets match the
    // header's own. The 12 to 64 range keeps the subtraction from wrapping and the read inside
    // info.
    readFully(s, info + 4, headerSize - 4);

    int64_t w = 0, h = 0;
    uint32_t bitCount = 0, colorsUsed = 0, entrySize = 4;
    if (headerSize == 40 || headerSize == 64) {
        w = int32_t(readU32(info, 4));
        // The int32_t cast keeps the sign: a stored 0xFFFFFFFE becomes -2, two rows stored
        // top-down.
        h = int32_t(readU32(info, 8));
        const uint32_t planes = readU16(info, 12);
        bitCount = readU16(info, 14);
        const uint32_t compression = readU32(info, 16);
        colorsUsed = readU32(info, 32);
        if (bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
            corrupted(s, "invalid bits per pixel ({1})", bitCount);
        if (planes != 1) corrupted(s, "invalid planes ({1})", planes);
        if (compression != 0) corrupted(s, "invalid compression ({1})", compression);
    } else if (headerSize == 12) {
        w = readU16(info, 4);
        h = readU16(info, 6);
        bitCount = readU16(info, 10);
        if (bitCount != 8 && bitCount != 24) corrupted(s, "invalid bits per pixel ({1})", bitCount);
        entrySize = 3;
    } else {
        corrupted(s, "invalid compression ({1})", 0);
    }
    // The pixels cannot start inside the headers.
    int64_t gap = int64_t(dataOffset) - 14 - int64_t(headerSize);
    if (gap < 0) corrupted(s, "invalid data offset ({1})", dataOffset);
    if (w < 0) corrupted(s, "invalid width ({1})", w);
    if (h == INT32_MIN) corrupted(s, "invalid height ({1})", h);
    bottomUp = h >= 0;
    width = uint32_t(w);
    height = uint32_t(bottomUp ? h : -h);

    if (bitCount <= 8) {
        // A stored count of 0 selects the full table: 16 entries for 4 bits, 256 for 8.
        const uint32_t count = colorsUsed > 0 ? colorsUsed : 1u << bitCount;
        if (count > 256) corrupted(s, "invalid no of used colors ({1})", count);
        gap -= int64_t(count) * entrySize;
        // With data offset 1078, a 40-byte header and 256 four-byte entries, gap falls from 1024
        // to 0.
        if (gap < 0) corrupted(s, "invalid data offset ({1})", dataOffset);
        readPalette(s, entrySize, count, palette);
        // Every index a pixel can hold has an entry (unused ones black).
        palette.resize(size_t(1u << bitCount) * 4 > palette.size() ? size_t(1u << bitCount) * 4 : palette.size(), 0);
        paletteFormat = SurfaceFormat::X8B8G8R8;
    }
    // What remains of gap lies between the bytes read so far and the pixels. Above 8 bits per
    // pixel that includes any colour table, which is not read.
    s->skip(size_t(gap));
    dataStart = s->tell();
    // Stored rows are padded to a multiple of 4 bytes.
    filePitch = ((size_t(width) * bitCount + 7) / 8 + 3) & ~size_t(3);
    switch (bitCount) {
        case 4: format = SurfaceFormat::P4; break;
        case 8: format = SurfaceFormat::P8; break;
        case 16: format = SurfaceFormat::R5G5B5; break;
        case 24: format = SurfaceFormat::R8G8B8; break;
        default: format = SurfaceFormat::X8R8G8B8; break;
    }
}

}  // namespace detail
}  // namespace img
