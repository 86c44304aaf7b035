// BMP and TGA decoders over files assembled byte by byte.
#include <img/ImageReader.h>

#include <string>

#include <gtest/gtest.h>
#include <io/IOException.h>

#include "ImageFixtures.h"

namespace {

using namespace imgtest;
using img::ImageReader;
using img::SurfaceFormat;

// Builds small BMP and TGA files in memory, opens them through ImageReader with an explicit file
// format, and compares the result with bytes worked out by hand. BMP cases change a few fields of
// a valid default spec, which makeBmp turns into header, palette and pixels; TGA cases start from
// tgaHeader and append ID, colour map and pixel bytes themselves. The finished bytes go through
// streamOf into a reader, and readAll fetches them in a chosen surface format, so row order,
// padding, palette lookup and channel order are checked together. Broken headers sit in tables
// that pair a file with its exact error message.
struct BmpSpec {
    uint32_t headerSize = 40;
    // Signed, so that a test can store a negative size: the cast in makeBmp keeps the bit pattern,
    // and -2 is written as 0xFFFFFFFE.
    int32_t width = 1, height = 1;
    uint32_t bits = 24;
    uint32_t planes = 1;
    uint32_t compression = 0;
    // 0 stands for the full palette of the bit depth, 16 entries at 4 bits and 256 at 8 bits, so
    // the palette must then hold that many.
    uint32_t colorsUsed = 0;
    Bytes palette;  // as stored: 4 (or 3 with the 12-byte header) bytes an entry
    // Rows exactly as they lie in the file, including the padding to a multiple of 4 bytes;
    // makeBmp adds none.
    Bytes pixels;
    int64_t dataOffset = -1;  // -1: right after the palette
};

// Checks nothing, so that contradictory headers can be built on purpose. The info header is
// assembled first because the file header in front of it needs its size: the default spec with 4
// pixel bytes gives data offset 14 + 40 = 54 and file size 58.
Bytes makeBmp(const BmpSpec& s) {
    Bytes info;
    put32(info, s.headerSize);
    // The core header has 16-bit dimensions and ends after the bit count, so compression and
    // colorsUsed of the spec are not stored here.
    if (s.headerSize == 12) {
        put16(info, uint32_t(s.width));
        put16(info, uint32_t(s.height));
        put16(info, s.planes);
        put16(info, s.bits);
    } else {
        put32(info, uint32_t(s.width));
        put32(info, uint32_t(s.height));
        put16(info, s.planes);
        put16(info, s.bits);
        put32(info, s.compression);
        put32(info, uint32_t(s.pixels.size()));
        put32(info, 2835);
        put32(info, 2835);
        put32(info, s.colorsUsed);
        put32(info, 0);
        // The fields above add up to 40 bytes. A larger headerSize is filled up with zeros, a
        // smaller one cuts fields off, so the block is as long as its first field claims.
        info.resize(s.headerSize, 0);
    }
    // An explicit offset changes only the header field; the pixels still follow the palette
    // directly.
    const uint32_t offset = s.dataOffset >= 0 ? uint32_t(s.dataOffset) : uint32_t(14 + info.size() + s.palette.size());
    Bytes file = {'B', 'M'};
    put32(file, uint32_t(14 + info.size() + s.palette.size() + s.pixels.size()));
    put32(file, 0);
    put32(file, offset);
    putBytes(file, info);
    putBytes(file, s.palette);
    putBytes(file, s.pixels);
    return file;
}

// The R8G8B8 surface has blue first in memory, the order BMP stores, so the bytes pass through
// unchanged and only the rows swap places and lose their padding.
TEST(BmpReader, TwentyFourBitsBottomUpWithPadding) {
    BmpSpec s;
    s.width = 2;
    s.height = 2;
    // Bottom row first, rows of 6 pixel bytes and 2 of padding.
    s.pixels = {1, 2, 3, 4, 5, 6, 0, 0, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0, 0};
    ImageReader r(streamOf(makeBmp(s)), io::FILEFORMAT_BMP);
    EXPECT_EQ(r.getSurfaceFormat(), SurfaceFormat::R8G8B8);
    EXPECT_EQ(r.getWidth(), 2u);
    EXPECT_EQ(r.getHeight(), 2u);
    EXPECT_EQ(r.getPalette(), nullptr);
    EXPECT_EQ(readAll(r, SurfaceFormat::R8G8B8), (Bytes{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 1, 2, 3, 4, 5, 6}));
    // Reading again seeks back to the pixels; a pitch spaces the rows.
    EXPECT_EQ(readAll(r, SurfaceFormat::A8B8G8R8, 10),
              (Bytes{0x13, 0x12, 0x11, 0xFF, 0x16, 0x15, 0x14, 0xFF, 0xCD, 0xCD,  //
                     3, 2, 1, 0xFF, 6, 5, 4, 0xFF, 0xCD, 0xCD}));
}

// Nine pixels of 4 bits take 4.5 bytes, rounded up to 5 and then padded to 8. The low nibble of
// the fifth byte belongs to no pixel.
TEST(BmpReader, FourBitPaletteRowsOfOddWidth) {
    BmpSpec s;
    s.bits = 4;
    s.width = 9;
    s.height = 2;
    // Entries are stored as blue, green, red and a reserved byte. With colorsUsed left at 0, all
    // 16 must be present, or the pixels would start too early.
    for (uint32_t i = 0; i < 16; ++i) putBytes(s.palette, {uint8_t(i * 16), uint8_t(i), uint8_t(255 - i), 0});
    // Rows of 8 bytes: 5 bytes of pixels (high nibble first) and 3 of padding.
    s.pixels = {0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 0x01, 0x23, 0x45, 0x67, 0x80, 0, 0, 0};
    ImageReader r(streamOf(makeBmp(s)), io::FILEFORMAT_BMP);
    EXPECT_EQ(r.getSurfaceFormat(), SurfaceFormat::P4);
    EXPECT_EQ(r.getPaletteFormat(), SurfaceFormat::X8B8G8R8);
    const Bytes out = readAll(r, SurfaceFormat::B8G8R8);
    // Top row: indices 0..8; entry i is R 255 - i, G i, B 16 i.
    for (uint32_t x = 0; x < 9; ++x)
        EXPECT_EQ(Bytes(out.begin() + x * 3, out.begin() + x * 3 + 3), (Bytes{uint8_t(255 - x), uint8_t(x), uint8_t(x * 16)}))
            << x;
    // Byte 27 = 9 * 3 opens the second output row, which is the first stored one. Its index 15
    // gives R 255 - 15 = 240, G 15 and B 15 * 16 = 240.
    EXPECT_EQ(Bytes(out.begin() + 27, out.begin() + 30), (Bytes{240, 15, 240}));
    // The P4 surface itself keeps all nine pixels.
    EXPECT_EQ(readAll(r, SurfaceFormat::P4), (Bytes{0x01, 0x23, 0x45, 0x67, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0}));
}

TEST(BmpReader, EightBitPalettes) {
    // colorsUsed 0: all 256 entries are stored before the pixels.
    BmpSpec s;
    s.bits = 8;
    for (int i = 0; i < 256; ++i) putBytes(s.palette, {uint8_t(i), 0x40, uint8_t(255 - i), 0});
    // Index 0xFE is 254: blue 254, green 0x40, red 255 - 254 = 1, which B8G8R8 returns red first.
    // The three zeros pad the row to 4 bytes.
    s.pixels = {0xFE, 0, 0, 0};
    ImageReader full(streamOf(makeBmp(s)), io::FILEFORMAT_BMP);
    EXPECT_EQ(readAll(full, SurfaceFormat::B8G8R8), (Bytes{1, 0x40, 0xFE}));

    // Two entries used, a pixel beyond them: the missing entry reads as black.
    BmpSpec two;
    two.bits = 8;
    two.width = 3;
    two.colorsUsed = 2;
    two.palette = {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0};
    // Three pixels and one byte of padding; index 200 lies far beyond the two stored entries but
    // within the range of a byte.
    two.pixels = {0, 1, 200, 0};
    ImageReader partial(streamOf(makeBmp(two)), io::FILEFORMAT_BMP);
    EXPECT_EQ(readAll(partial, SurfaceFormat::A8R8G8B8),
              (Bytes{0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0xFF, 0, 0, 0, 0xFF}));

    // The 12-byte core header has 3-byte entries.
    BmpSpec core;
    core.headerSize = 12;
    core.bits = 8;
    for (int i = 0; i < 256; ++i) putBytes(core.palette, {uint8_t(i), uint8_t(i + 1), uint8_t(i + 2)});
    // Entry 7 holds blue 7, green 8, red 9. Reading the palette in steps of 4 bytes would pick
    // other values and also misplace the pixels.
    core.pixels = {7, 0, 0, 0};
    ImageReader r(streamOf(makeBmp(core)), io::FILEFORMAT_BMP);
    EXPECT_EQ(readAll(r, SurfaceFormat::B8G8R8), (Bytes{9, 8, 7}));
}

TEST(BmpReader, FortyAndSixtyFourByteInfoHeaders) {
    // The same 2 x 2 8-bit image behind both long info headers: two palette
    // entries, bottom row first, rows padded to 4 bytes.
    for (uint32_t headerSize : {40u, 64u}) {
        BmpSpec s;
        // With 64 bytes the palette starts at 14 + 64 = 78 instead of 54, so the reader has to
        // skip the 24 extra header bytes before reading colours.
        s.headerSize = headerSize;
        s.bits = 8;
        s.width = 2;
        s.height = 2;
        s.colorsUsed = 2;
        s.palette = {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0};
        // The first stored row, indices 0 and 1, is the bottom one; the top row is 1 and 1, so the
        // output begins with entry 1 twice.
        s.pixels = {0, 1, 0, 0, 1, 1, 0, 0};
        ImageReader r(streamOf(makeBmp(s)), io::FILEFORMAT_BMP);
        EXPECT_EQ(r.getSurfaceFormat(), SurfaceFormat::P8) << headerSize;
        EXPECT_EQ(readAll(r, SurfaceFormat::B8G8R8),
                  (Bytes{0x60, 0x50, 0x40, 0x60, 0x50, 0x40, 0x30, 0x20, 0x10, 0x60, 0x50, 0x40}))
            << headerSize;
    }
}

// The sign only selects the row order: -2 reports a height of 2, and the rows come out as stored,
// each without its one byte of padding.
TEST(BmpReader, NegativeHeightIsTopDown) {
    BmpSpec s;
    s.height = -2;
    s.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    ImageReader r(streamOf(makeBmp(s)), io::FILEFORMAT_BMP);
    EXPECT_EQ(r.getHeight(), 2u);
    EXPECT_EQ(readAll(r, SurfaceFormat::R8G8B8), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(BmpReader, SixteenAndThirtyTwoBits) {
    BmpSpec s16;
    s16.bits = 16;
    s16.width = 2;
    // Little-endian 5:5:5 values: 0x7C00 has only the five red bits set and 0x001F only the five
    // blue ones. A full 31 widens to 0xFF.
    s16.pixels = {0x00, 0x7C, 0x1F, 0x00};
    ImageReader r16(streamOf(makeBmp(s16)), io::FILEFORMAT_BMP);
    EXPECT_EQ(r16.getSurfaceFormat(), SurfaceFormat::R5G5B5);
    EXPECT_EQ(readAll(r16, SurfaceFormat::B8G8R8), (Bytes{0xFF, 0, 0, 0, 0, 0xFF}));

    BmpSpec s32;
    s32.bits = 32;
    // The fourth byte is not alpha: 0x99 is dropped and the converted pixel is opaque.
    s32.pixels = {0x10, 0x20, 0x30, 0x99};
    ImageReader r32(streamOf(makeBmp(s32)), io::FILEFORMAT_BMP);
    EXPECT_EQ(r32.getSurfaceFormat(), SurfaceFormat::X8R8G8B8);
    EXPECT_EQ(readAll(r32, SurfaceFormat::A8B8G8R8), (Bytes{0x30, 0x20, 0x10, 0xFF}));
}

TEST(BmpReader, HeaderErrors) {
    const std::string p = "BMP test.img header corrupted, ";
    // Starts from a valid 1 x 1 image, so that an edit brings in just the fault under test. The
    // edits capture nothing, which lets them convert to a plain function pointer.
    auto with = [](void (*edit)(BmpSpec&)) {
        BmpSpec s;
        s.pixels = {1, 2, 3, 0};
        edit(s);
        return makeBmp(s);
    };
    Bytes badId = with([](BmpSpec&) {});
    badId[0] = 'X';
    // Where two checks could object, the message pins the one that fires. Offset 58 is refused
    // because the 8-byte palette ends at 14 + 40 + 8 = 62, and with height 2 the headers pass but
    // the second 4-byte row is absent.
    const struct {
        Bytes file;
        std::string message;
    } cases[] = {
        {badId, p + "id invalid"},
        {with([](BmpSpec& s) { s.headerSize = 108; }), p + "header wrong size"},
        {with([](BmpSpec& s) { s.headerSize = 124; }), p + "header wrong size"},
        {with([](BmpSpec& s) { s.headerSize = 8; }), p + "header wrong size"},
        {with([](BmpSpec& s) { s.headerSize = 52; }), p + "invalid compression (0)"},
        {with([](BmpSpec& s) { s.bits = 8; s.colorsUsed = 300; }), p + "invalid no of used colors (300)"},
        {with([](BmpSpec& s) { s.bits = 1; }), p + "invalid bits per pixel (1)"},
        {with([](BmpSpec& s) { s.planes = 2; }), p + "invalid planes (2)"},
        {with([](BmpSpec& s) { s.compression = 1; }), p + "invalid compression (1)"},
        {with([](BmpSpec& s) { s.headerSize = 12; s.bits = 4; }), p + "invalid bits per pixel (4)"},
        // Pixels said to start inside the headers.
        {with([](BmpSpec& s) { s.dataOffset = 20; }), p + "invalid data offset (20)"},
        {with([](BmpSpec& s) { s.bits = 8; s.colorsUsed = 2; s.palette = Bytes(8, 0); s.dataOffset = 58; }),
         p + "invalid data offset (58)"},
        {with([](BmpSpec& s) { s.width = -1; }), p + "invalid width (-1)"},
        {Bytes{'B', 'M'}, "Failed to read 14 bytes from test.img"},
        {with([](BmpSpec& s) { s.height = 2; }), "Failed to read 4 bytes from test.img"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf<io::IOException>(c.file, io::FILEFORMAT_BMP), c.message);
}

// The zero width must win over the huge height: the surface size is 0 and reading succeeds
// although the file holds no pixel bytes.
TEST(BmpReader, EmptyImageWithHugeHeightReadsNothing) {
    BmpSpec s;
    s.width = 0;
    s.height = 0x7FFFFFFF;
    ImageReader r(streamOf(makeBmp(s)), io::FILEFORMAT_BMP);
    EXPECT_EQ(r.getSurfaceSize(SurfaceFormat::A8B8G8R8), 0u);
    // Supplies a valid pointer to go with the destination size of 0.
    uint8_t none = 0;
    r.readSurface(&none, 0, SurfaceFormat::A8B8G8R8);
}

TEST(BmpReader, RefusesADestinationTooSmall) {
    BmpSpec s;
    s.width = 2;
    s.height = 2;
    // Two full rows of 8 bytes, so a short file cannot be the cause of the exception.
    s.pixels = Bytes(16, 1);
    ImageReader r(streamOf(makeBmp(s)), io::FILEFORMAT_BMP);
    // One byte less than the 2 * 2 * 3 = 12 needed.
    Bytes out(11);
    EXPECT_THROW(r.readSurface(out.data(), out.size(), SurfaceFormat::R8G8B8), io::IOException);
}

// 18-byte TGA header.
Bytes tgaHeader(uint8_t mapType, uint8_t imageType, uint32_t mapLength, uint8_t mapBits, uint32_t w, uint32_t h,
                uint8_t depth, uint8_t descriptor, uint8_t idLength = 0, uint32_t mapFirst = 0) {
    // The file order differs from the parameter order: the ID length comes first in the file, and
    // the map's first index precedes its length.
    Bytes b = {idLength, mapType, imageType};
    put16(b, mapFirst);
    put16(b, mapLength);
    b.push_back(mapBits);
    // The x and y origin, two 16-bit fields.
    put32(b, 0);
    put16(b, w);
    put16(b, h);
    b.push_back(depth);
    b.push_back(descriptor);
    return b;
}

// Image type 10 is run-length coded true colour. A packet byte with the high bit set is a run, and
// its low seven bits plus one are the count: 0x84 repeats one pixel 5 times, 0x02 announces 3
// literal pixels. The surplus of a row must not become the start of the next.
TEST(TgaReader, RunLengthRowsDoNotCarryOver) {
    Bytes f = tgaHeader(0, 10, 0, 0, 3, 2, 24, 0);
    // File row 0: a run of 5 (two pixels beyond the row are dropped).
    putBytes(f, {0x84, 1, 2, 3});
    // File row 1: a raw packet of 3.
    putBytes(f, {0x02, 0x10, 0x11, 0x12, 0x20, 0x21, 0x22, 0x30, 0x31, 0x32});
    ImageReader r(streamOf(f), io::FILEFORMAT_TGA);
    EXPECT_EQ(r.getSurfaceFormat(), SurfaceFormat::R8G8B8);
    // Stored bottom-up: the last file row is destination row 0.
    EXPECT_EQ(readAll(r, SurfaceFormat::R8G8B8),
              (Bytes{0x10, 0x11, 0x12, 0x20, 0x21, 0x22, 0x30, 0x31, 0x32, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
}

TEST(TgaReader, RawPacketBeyondTheRowIsReadAndDropped) {
    Bytes f = tgaHeader(0, 10, 0, 0, 2, 2, 24, 0x20);
    // A raw packet of 3 pixels in a row of 2. The pixel 9, 9, 9 still has to be consumed,
    // otherwise its first byte would be taken for the next packet header.
    putBytes(f, {0x02, 1, 1, 1, 2, 2, 2, 9, 9, 9});
    putBytes(f, {0x81, 5, 5, 5});
    ImageReader r(streamOf(f), io::FILEFORMAT_TGA);
    EXPECT_EQ(readAll(r, SurfaceFormat::R8G8B8), (Bytes{1, 1, 1, 2, 2, 2, 5, 5, 5, 5, 5, 5}));
}

TEST(TgaReader, OrientationBit) {
    for (uint8_t descriptor : {uint8_t(0), uint8_t(0x20)}) {
        Bytes f = tgaHeader(0, 2, 0, 0, 1, 2, 32, descriptor);
        putBytes(f, {1, 2, 3, 4, 5, 6, 7, 8});
        ImageReader r(streamOf(f), io::FILEFORMAT_TGA);
        EXPECT_EQ(r.getSurfaceFormat(), SurfaceFormat::A8R8G8B8);
        // Bit 0x20 of the descriptor means that the first stored row is the top one; without it
        // the two rows change places.
        const Bytes expected = descriptor ? Bytes{1, 2, 3, 4, 5, 6, 7, 8} : Bytes{5, 6, 7, 8, 1, 2, 3, 4};
        EXPECT_EQ(readAll(r, SurfaceFormat::A8R8G8B8), expected) << int(descriptor);
    }
}

TEST(TgaReader, ColourMappedImages) {
    // ID of 3 bytes, two 24-bit entries; pixel 255 has no entry and reads as black.
    Bytes f = tgaHeader(1, 1, 2, 24, 3, 1, 8, 0x20, 3);
    // In file order: 3 ID bytes, two entries of blue, green and red, then the indices 1, 0 and
    // 255.
    putBytes(f, {'a', 'b', 'c', 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 1, 0, 255});
    ImageReader r(streamOf(f), io::FILEFORMAT_TGA);
    EXPECT_EQ(r.getSurfaceFormat(), SurfaceFormat::P8);
    EXPECT_EQ(r.getPaletteFormat(), SurfaceFormat::X8B8G8R8);
    ASSERT_NE(r.getPalette(), nullptr);
    // Entries are widened to 4 bytes and turned to red first, with 0 in the unused byte.
    EXPECT_EQ(Bytes(r.getPalette(), r.getPalette() + 8), (Bytes{0x30, 0x20, 0x10, 0, 0x60, 0x50, 0x40, 0}));
    EXPECT_EQ(readAll(r, SurfaceFormat::B8G8R8), (Bytes{0x60, 0x50, 0x40, 0x30, 0x20, 0x10, 0, 0, 0}));

    // 16-bit entries are 5:5:5 colours.
    Bytes g = tgaHeader(1, 1, 1, 16, 1, 1, 8, 0);
    // The entry 0x7C00 in little-endian order, which is pure red, followed by the single index 0.
    putBytes(g, {0x00, 0x7C, 0});
    ImageReader r16(streamOf(g), io::FILEFORMAT_TGA);
    EXPECT_EQ(readAll(r16, SurfaceFormat::B8G8R8), (Bytes{0xFF, 0, 0}));
}

TEST(TgaReader, GreyImagesWithoutColourMap) {
    Bytes f = tgaHeader(0, 3, 0, 0, 2, 1, 8, 0);
    putBytes(f, {0x40, 0x80});
    ImageReader r(streamOf(f), io::FILEFORMAT_TGA);
    EXPECT_EQ(r.getSurfaceFormat(), SurfaceFormat::L8);
    EXPECT_EQ(readAll(r, SurfaceFormat::B8G8R8), (Bytes{0x40, 0x40, 0x40, 0x80, 0x80, 0x80}));

    Bytes ga = tgaHeader(0, 11, 0, 0, 2, 1, 16, 0);
    // A run of 2 pixels, each one grey byte and one alpha byte.
    putBytes(ga, {0x81, 0x40, 0x7F});
    ImageReader rga(streamOf(ga), io::FILEFORMAT_TGA);
    EXPECT_EQ(rga.getSurfaceFormat(), SurfaceFormat::A8L8);
    EXPECT_EQ(readAll(rga, SurfaceFormat::A8B8G8R8), (Bytes{0x40, 0x40, 0x40, 0x7F, 0x40, 0x40, 0x40, 0x7F}));

    // 16 bits per pixel again, but image type 2 makes it a 5:5:5 colour instead of grey with
    // alpha.
    Bytes rgb16 = tgaHeader(0, 2, 0, 0, 1, 1, 16, 0);
    putBytes(rgb16, {0x1F, 0x00});
    ImageReader r16(streamOf(rgb16), io::FILEFORMAT_TGA);
    EXPECT_EQ(r16.getSurfaceFormat(), SurfaceFormat::R5G5B5);
}

TEST(TgaReader, HeaderErrors) {
    Bytes map300 = tgaHeader(1, 1, 300, 24, 1, 1, 8, 0);
    // 300 entries of 3 bytes plus one index byte: the data is complete, so only the length above
    // 256 can be the reason for refusal.
    map300.resize(map300.size() + 901, 0);
    // Apart from map300, nothing follows the header in these files, so the header checks have to
    // fire before any map or pixel data is read. A valid run-length header alone fails at its
    // first packet byte.
    const struct {
        Bytes file;
        std::string message;
    } cases[] = {
        {map300, "Invalid color map length in test.img"},
        {tgaHeader(1, 1, 2, 24, 1, 1, 8, 0, 0, 1), "Invalid color map length in test.img"},
        {tgaHeader(1, 1, 0, 24, 1, 1, 8, 0), "Invalid color map type in test.img"},
        // An index image with no map at all.
        {tgaHeader(0, 1, 0, 0, 1, 1, 8, 0), "Invalid color map type in test.img"},
        {tgaHeader(1, 1, 2, 40, 1, 1, 8, 0), "Invalid color map entry size in test.img"},
        {tgaHeader(2, 2, 0, 0, 1, 1, 24, 0), "Invalid bits per pixel in test.img"},
        {tgaHeader(0, 2, 0, 0, 1, 1, 12, 0), "Invalid bits per pixel in test.img"},
        {tgaHeader(0, 2, 0, 0, 1, 1, 40, 0), "Invalid bits per pixel in test.img"},
        {tgaHeader(0, 2, 0, 0, 1, 1, 24, 0x40), "Invalid bits per pixel in test.img"},
        {tgaHeader(0, 10, 0, 0, 1, 1, 0, 0), "RLE Targa (test.img) not supported with 4-bit images"},
        {Bytes(10, 0), "Failed to read 18 bytes from test.img"},
        // Truncated run-length data.
        {tgaHeader(0, 10, 0, 0, 4, 1, 24, 0), "Failed to read 1 bytes from test.img"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf<io::IOException>(c.file, io::FILEFORMAT_TGA), c.message);
}

TEST(ImageReaderFacade, RefusesFormatsWithoutDecoder) {
    // The bytes stay the same while the format varies: the caller's format argument decides, not
    // the content, and even a matching GIF signature does not help.
    for (io::FileFormat f : {io::FILEFORMAT_GIF, io::FILEFORMAT_UNKNOWN, io::FILEFORMAT_DDS, io::FILEFORMAT_WAV})
        EXPECT_EQ(errorOf<io::IOException>(Bytes{'G', 'I', 'F', '8', '9', 'a'}, f),
                  "Unsupported image file format while reading test.img");
}

}  // namespace
