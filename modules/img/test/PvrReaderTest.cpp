// PVR decoder: version 3 and older headers assembled by hand, mip and surface
// offsets, straight reads and conversions.
#include <img/ImageReader.h>

#include <string>

#include <gtest/gtest.h>
#include <io/IOException.h>
#include <lang/Exception.h>

#include "ImageFixtures.h"

namespace {

using namespace imgtest;
using img::ImageReader;
using img::SurfaceFormat;

// Thirteen words, 52 bytes, with height before width. metadata is only the declared size: the
// caller appends that many bytes, then the pixel data.
Bytes v3Header(uint32_t formatLow, uint32_t formatHigh, uint32_t w, uint32_t h, uint32_t mips,
               uint32_t surfaces = 1, uint32_t faces = 1, uint32_t metadata = 0) {
    Bytes b;
    put32(b, 0x03525650);
    put32(b, 0);
    put32(b, formatLow);
    put32(b, formatHigh);
    put32(b, 0);
    put32(b, 0);
    put32(b, h);
    put32(b, w);
    put32(b, 1);
    put32(b, surfaces);
    put32(b, faces);
    put32(b, mips);
    put32(b, metadata);
    return b;
}

// Older layout, where the mip count leaves out the first level. The thirteen words are then cut or
// zero-padded to length: 44 drops the last two, the magic number and the surface count, while 60
// adds 8 zero bytes.
Bytes legacyHeader(uint32_t length, uint32_t w, uint32_t h, uint32_t mipsBeyondFirst, uint32_t flags,
                   uint32_t surfaces = 1) {
    Bytes b;
    for (uint32_t v : {length, h, w, mipsBeyondFirst, flags, 0u, 0u, 0u, 0u, 0u, 0u, 0x21525650u, surfaces})
        put32(b, v);
    b.resize(length, 0);
    return b;
}

// Repeats only every 251 bytes, a prime, so data read from a wrong offset does not match by
// accident at the power-of-two sizes used here.
Bytes pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 % 251);
    return b;
}

// Only opens the file, so the messages come from header parsing and not from reading pixels. The
// prefix tells an IOException from other lang exceptions, which one catch of the base class would
// otherwise blur.
std::string errorOf(const Bytes& file) {
    try {
        ImageReader r(streamOf(file), io::FILEFORMAT_PVR);
    } catch (const lang::Exception& e) {
        return std::string(dynamic_cast<const io::IOException*>(&e) ? "io: " : "lang: ") + e.what();
    }
    return "no error";
}

TEST(PvrReader, MipLevelsOfPvrtc) {
    // 256 x 128 RGBA PVRTC 4 bpp with 9 levels; level sizes 16384, 4096, 1024, 256,
    // 64 and 32 for each level from 8 x 4 down (the 8 x 8 minimum).
    const size_t levels[9] = {16384, 4096, 1024, 256, 64, 32, 32, 32, 32};
    // The levels add up to 21952 bytes, stored back to back from the largest down.
    size_t total = 0;
    for (size_t s : levels) total += s;
    Bytes file = v3Header(3, 0, 256, 128, 9);
    const Bytes data = pattern(total);
    putBytes(file, data);

    ImageReader r(streamOf(file), io::FILEFORMAT_PVR);
    EXPECT_EQ(r.getSurfaceFormat(), SurfaceFormat::RGBA_PVRTC_GL_4BPP);
    EXPECT_EQ(r.getMipLevelCount(), 9u);
    EXPECT_EQ(r.getSurfaceCount(), 9u);
    EXPECT_FALSE(r.isCubeMap());
    size_t offset = 0;
    for (int i = 0; i < 9; ++i) {
        // The sides are halved per level but stay at least 1: at level 8 the height would be 128
        // >> 8 = 0. The block minimum affects the byte size, not the reported dimensions.
        EXPECT_EQ(r.getWidth(), std::max(1u, 256u >> i));
        EXPECT_EQ(r.getHeight(), std::max(1u, 128u >> i));
        const size_t size = r.getSurfaceSize(SurfaceFormat::RGBA_PVRTC_GL_4BPP);
        ASSERT_EQ(size, levels[i]) << i;
        Bytes out(size);
        r.readSurface(out.data(), out.size(), SurfaceFormat::RGBA_PVRTC_GL_4BPP);
        // Each read advances the reader by one surface, so the expected slice starts where the
        // previous level ended.
        EXPECT_EQ(out, Bytes(data.begin() + long(offset), data.begin() + long(offset + size))) << i;
        offset += size;
    }
}

TEST(PvrReader, StraightReadTakesExactlyTheBufferSize) {
    // 4 x 4 A8B8G8R8 with 3 levels (64, 16, 4 bytes); surface 2 read directly.
    Bytes file = v3Header('r' | 'g' << 8 | 'b' << 16 | 'a' << 24, 0x08080808, 4, 4, 3);
    const Bytes data = pattern(84);
    putBytes(file, data);
    ImageReader r(streamOf(file), io::FILEFORMAT_PVR);
    EXPECT_EQ(r.getSurfaceFormat(), SurfaceFormat::A8B8G8R8);
    Bytes skip(64);
    r.readSurface(skip.data(), 64, SurfaceFormat::A8B8G8R8);
    r.readSurface(skip.data(), 16, SurfaceFormat::A8B8G8R8);
    EXPECT_EQ(r.getWidth(), 1u);
    Bytes out(6, 0xCD);
    // The surface has 4 bytes, but the buffer size given is 3, so the fourth byte must stay at the
    // fill value. The data starts at 64 + 16 = 80.
    r.readSurface(out.data(), 3, SurfaceFormat::A8B8G8R8);
    EXPECT_EQ(out, (Bytes{data[80], data[81], data[82], 0xCD, 0xCD, 0xCD}));
}

TEST(PvrReader, ConvertsRowByRow) {
    Bytes file = v3Header('r' | 'g' << 8 | 'b' << 16 | 'a' << 24, 0x08080808, 2, 2, 1);
    // Red and green in the first row, blue and a grey in the second. The grey 84 82 84 becomes 16,
    // 32, 16 in R5G6B5, the word 8410.
    putBytes(file, {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0x84, 0x82, 0x84, 0xFF});
    ImageReader r(streamOf(file), io::FILEFORMAT_PVR);
    const size_t pitch = 6;
    Bytes out(r.getSurfaceSize(SurfaceFormat::R5G6B5, pitch), 0xCD);
    // Two pixels need 4 bytes and the pitch is 6, so each row ends in 2 padding bytes, the last
    // row included. They must keep the 0xCD fill.
    ASSERT_EQ(out.size(), 12u);
    r.readSurface(out.data(), out.size(), SurfaceFormat::R5G6B5, pitch);
    EXPECT_EQ(out, (Bytes{0x00, 0xF8, 0xE0, 0x07, 0xCD, 0xCD, 0x1F, 0x00, 0x10, 0x84, 0xCD, 0xCD}));
}

TEST(PvrReader, DecodesBlockFormatsIntoOtherFormats) {
    // 4 x 4 DXT1 (number 7): one block, colours red / blue, indices 0 and 1 by row.
    Bytes file = v3Header(7, 0, 4, 4, 1);
    // The last four bytes hold the indices, one byte per row and two bits per pixel: 0x00 is index
    // 0 four times, 0x55 index 1 four times.
    putBytes(file, {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0x00, 0x55});
    ImageReader r(streamOf(file), io::FILEFORMAT_PVR);
    EXPECT_EQ(r.getSurfaceFormat(), SurfaceFormat::DXT1);
    Bytes out(r.getSurfaceSize(SurfaceFormat::A8B8G8R8));
    r.readSurface(out.data(), out.size(), SurfaceFormat::A8B8G8R8);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{0xFF, 0, 0, 0xFF}));
    // Byte 16 begins the second row, after 4 pixels of 4 bytes, and that row uses index 1, blue.
    EXPECT_EQ(Bytes(out.begin() + 16, out.begin() + 20), (Bytes{0, 0, 0xFF, 0xFF}));
}

TEST(PvrReader, MetadataMovesTheData) {
    // Six faces make it a cube map. The 15 metadata bytes put the pixel at offset 52 + 15 = 67,
    // which is not aligned to a word.
    Bytes file = v3Header('l', 8, 1, 1, 1, 1, 6, 15);
    putBytes(file, Bytes(15, 0xEE));
    // Only the first face gets its byte, which is enough because only surface 0 is read.
    file.push_back(0x42);
    ASSERT_EQ(file.size(), 68u);
    ImageReader r(streamOf(file), io::FILEFORMAT_PVR);
    EXPECT_EQ(r.getSurfaceFormat(), SurfaceFormat::L8);
    EXPECT_TRUE(r.isCubeMap());
    uint8_t px = 0;
    r.readSurface(&px, 1, SurfaceFormat::L8);
    EXPECT_EQ(px, 0x42);
}

TEST(PvrReader, ChannelFormats) {
    // Formats with channel letters have bit counts in the high word. With a high word of 0, the
    // low word is a format number, as in the last three cases.
    const uint32_t rgb = 'r' | 'g' << 8 | 'b' << 16, rgba = rgb | uint32_t('a') << 24;
    const struct {
        uint32_t low, high;
        SurfaceFormat::Type type;
    } cases[] = {
        {'a', 8, SurfaceFormat::A8},
        {'l' | 'a' << 8, 0x0808, SurfaceFormat::A8L8},
        {rgb, 0x050605, SurfaceFormat::R5G6B5},
        {rgb, 0x080808, SurfaceFormat::B8G8R8},
        {rgba, 0x01050505, SurfaceFormat::R5G5B5A1},
        {rgba, 0x04040404, SurfaceFormat::R4G4B4A4},
        {'b' | 'g' << 8 | 'r' << 16 | uint32_t('a') << 24, 0x08080808, SurfaceFormat::A8R8G8B8},
        {0, 0, SurfaceFormat::RGB_PVRTC_GL_2BPP},
        {6, 0, SurfaceFormat::ETC1_RGB_4BPP},
        {11, 0, SurfaceFormat::DXT5},
    };
    for (const auto& c : cases) {
        // No pixel data follows the header; opening the file is enough to learn the format.
        ImageReader r(streamOf(v3Header(c.low, c.high, 1, 1, 1)), io::FILEFORMAT_PVR);
        EXPECT_EQ(r.getSurfaceFormat(), c.type) << std::hex << c.low << " " << c.high;
    }
}

TEST(PvrReader, LegacyHeaders) {
    const struct {
        uint32_t length, flags, surfaces;
        SurfaceFormat::Type type;
        bool cube;
        uint32_t surfaceCount;
    } cases[] = {
        {52, 0x8018, 1, SurfaceFormat::RGBA_PVRTC_GL_2BPP, false, 3},
        {52, 0x0018, 1, SurfaceFormat::RGB_PVRTC_GL_2BPP, false, 3},
        {52, 0x1012, 6, SurfaceFormat::A8B8G8R8, true, 18},
        {52, 0x0036, 1, SurfaceFormat::ETC1_RGB_4BPP, false, 3},
        // The oldest header lacks the surface count.
        {44, 0x0013, 7, SurfaceFormat::R5G6B5, false, 3},
    };
    // The low byte of flags is the format number and higher bits modify it: 0x8000 turns 0x18 from
    // RGB into RGBA PVRTC. Two levels beyond the first make 3, and 6 surfaces give 18. In the
    // 44-byte header the 7 is cut off, so one surface per level is assumed.
    for (const auto& c : cases) {
        Bytes file = legacyHeader(c.length, 8, 8, 2, c.flags, c.surfaces);
        file.push_back(0x5A);
        ImageReader r(streamOf(file), io::FILEFORMAT_PVR);
        EXPECT_EQ(r.getSurfaceFormat(), c.type) << std::hex << c.flags;
        EXPECT_EQ(r.getMipLevelCount(), 3u);
        EXPECT_EQ(r.getSurfaceCount(), c.surfaceCount);
        EXPECT_EQ(r.isCubeMap(), c.cube);
    }
    // A longer header is skipped up to its length; the data follows it.
    Bytes longer = legacyHeader(60, 1, 1, 0, 0x16);
    longer.push_back(0x77);
    ImageReader r(streamOf(longer), io::FILEFORMAT_PVR);
    uint8_t px = 0;
    r.readSurface(&px, 1, SurfaceFormat::L8);
    EXPECT_EQ(px, 0x77);
}

TEST(PvrReader, SurfacesPerLevel) {
    // 2 array surfaces a level, 2 levels of 4 x 4 L8: surfaces 0, 1 are 4 x 4.
    Bytes file = v3Header('l', 8, 4, 4, 2, 2);
    putBytes(file, pattern(16 * 2 + 4 * 2));
    ImageReader r(streamOf(file), io::FILEFORMAT_PVR);
    EXPECT_EQ(r.getSurfaceCount(), 4u);
    // Surfaces are ordered level by level: both array surfaces of level 0 come first, then both of
    // level 1.
    const uint32_t widths[4] = {4, 4, 2, 2};
    for (uint32_t w : widths) {
        EXPECT_EQ(r.getWidth(), w);
        Bytes out(r.getSurfaceSize(SurfaceFormat::L8));
        r.readSurface(out.data(), out.size(), SurfaceFormat::L8);
    }
}

TEST(PvrReader, Errors) {
    const uint32_t rgba = 'r' | 'g' << 8 | 'b' << 16 | uint32_t('a') << 24;
    const struct {
        Bytes file;
        // Channel formats are reported as the high word followed by the low word, in hex without
        // leading zeros: 00080808 and 00626778 read 80808626778. Legacy format numbers are
        // decimal, so 0x99 reads 153.
        std::string message;
    } cases[] = {
        {v3Header(4, 0, 8, 8, 1), "lang: Unsupported surface format 0 while reading PVR texture: test.img"},
        {v3Header(rgba, 0x020A0A0A, 8, 8, 1),
         "lang: Unsupported surface format 20a0a0a61626772 while reading PVR texture: test.img"},
        {v3Header('x' | 'g' << 8 | 'b' << 16, 0x080808, 8, 8, 1),
         "lang: Unsupported surface format 80808626778 while reading PVR texture: test.img"},
        {legacyHeader(52, 8, 8, 0, 0x99), "lang: Unsupported surface format 153 while reading PVR texture: test.img"},
        // No mip level at all would leave the surfaces without a level.
        {v3Header(3, 0, 8, 8, 0), "io: Invalid mip-map count 0 while reading PVR texture: test.img"},
        {legacyHeader(52, 8, 8, 0xFFFFFFFF, 0x12),
         "io: Invalid mip-map count 4294967296 while reading PVR texture: test.img"},
        {legacyHeader(52, 8, 8, 1, 0x12, 0x80000000u),
         "io: Invalid surface count 4294967296 while reading PVR texture: test.img"},
        {legacyHeader(12, 8, 8, 0, 0x12), "io: Invalid header length 12 while reading PVR texture: test.img"},
        {Bytes{0x50, 0x56, 0x52, 0x03, 0}, "io: Failed to read 48 bytes from test.img"},
        {v3Header(3, 0, 8, 8, 1, 1, 1, 100), "io: Failed to read 100 bytes from test.img"},
    };
    // The two counts of 4294967296 are 0xFFFFFFFF + 1 and 0x80000000 x 2 levels. Both would wrap
    // to 0 in 32 bits, so the reader has to compute them wider before checking.
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.file), c.message);
}

TEST(PvrReader, ShortDataFailsOnRead) {
    // 8 x 8 DXT1 is four blocks of 8 bytes, 32 in total, but only 20 follow. Opening still
    // succeeds, and the shortage shows at the read.
    Bytes file = v3Header(7, 0, 8, 8, 1);
    putBytes(file, Bytes(20, 0));
    ImageReader r(streamOf(file), io::FILEFORMAT_PVR);
    Bytes out(r.getSurfaceSize(SurfaceFormat::DXT1));
    EXPECT_THROW(r.readSurface(out.data(), out.size(), SurfaceFormat::DXT1), io::IOException);
    // The failed read still used up surface 0.
    EXPECT_THROW(r.readSurface(out.data(), out.size(), SurfaceFormat::DXT1), io::IOException);
}

}  // namespace
