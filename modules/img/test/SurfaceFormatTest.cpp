// Surface format table, sizes and pixel conversion, with expected bytes worked
// out by hand from the channel masks.
#include <img/SurfaceFormat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using img::SurfaceFormat;
using Bytes = std::vector<uint8_t>;

TEST(SurfaceFormat, DefaultIsUnknownAndNamesFollowTheTable) {
    EXPECT_EQ(SurfaceFormat().getType(), SurfaceFormat::UNKNOWN);
    EXPECT_STREQ(SurfaceFormat().toString(), "UNKNOWN");
    EXPECT_STREQ(SurfaceFormat(SurfaceFormat::A8B8G8R8).toString(), "A8B8G8R8");
    EXPECT_STREQ(SurfaceFormat(SurfaceFormat::ETC1_RGB_4BPP).toString(), "ETC1_RGB_4BPP");
    EXPECT_STREQ(SurfaceFormat(SurfaceFormat::D24S8).toString(), "D24S8");
    EXPECT_EQ(SurfaceFormat(SurfaceFormat::A32B32G32R32F).getBitsPerPixel(), 128u);
    EXPECT_EQ(SurfaceFormat(SurfaceFormat::R6G6B6).getBitsPerPixel(), 32u);
    EXPECT_EQ(SurfaceFormat(SurfaceFormat::R5G5B5A1).getAlphaMask(), 1u);
    EXPECT_TRUE(SurfaceFormat::R8G8B8 == SurfaceFormat(SurfaceFormat::R8G8B8));
    EXPECT_TRUE(SurfaceFormat(SurfaceFormat::R8G8B8) != SurfaceFormat::B8G8R8);
}

TEST(SurfaceFormat, HasAlphaExactlyForTheAlphaTypes) {
    const std::vector<int> withAlpha = {3, 6, 13, 14, 16, 17, 18, 19, 20, 23, 24, 25, 26, 27, 28, 30, 32};
    for (int t = 0; t < int(SurfaceFormat::SURFACE_FORMAT_COUNT); ++t) {
        const bool expected = std::find(withAlpha.begin(), withAlpha.end(), t) != withAlpha.end();
        EXPECT_EQ(SurfaceFormat(SurfaceFormat::Type(t)).hasAlpha(), expected) << t;
    }
}

TEST(SurfaceFormat, MemoryUsage) {
    struct Case {
        SurfaceFormat::Type type;
        uint32_t w, h;
        size_t bytes;
    };
    const Case cases[] = {
        {SurfaceFormat::DXT1, 5, 5, 32},
        {SurfaceFormat::DXT1, 4, 4, 8},
        {SurfaceFormat::DXT5, 4, 4, 16},
        {SurfaceFormat::DXT3, 1, 1, 16},
        {SurfaceFormat::RGB_PVRTC_GL_2BPP, 1, 1, 32},
        {SurfaceFormat::RGBA_PVRTC_GL_2BPP, 32, 16, 128},
        {SurfaceFormat::RGB_PVRTC_GL_4BPP, 4, 4, 32},
        {SurfaceFormat::RGBA_PVRTC_GL_4BPP, 256, 128, 16384},
        {SurfaceFormat::ETC1_RGB_4BPP, 2, 2, 8},
        {SurfaceFormat::ETC1_RGB_4BPP, 8, 8, 32},
        // Whole blocks, as the decoder reads them: 2 x 2 blocks.
        {SurfaceFormat::ETC1_RGB_4BPP, 6, 6, 32},
        {SurfaceFormat::R8G8B8, 3, 1, 9},
        {SurfaceFormat::A8R8G8B8, 3, 2, 24},
        // A 4-bit row is rounded up to whole bytes so that its last pixel is kept.
        {SurfaceFormat::P4, 3, 1, 2},
        {SurfaceFormat::P4, 3, 3, 6},
        {SurfaceFormat::P4, 4, 1, 2},
        {SurfaceFormat::A32B32G32R32F, 2, 1, 32},
        {SurfaceFormat::UNKNOWN, 7, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SurfaceFormat(c.type).getMemoryUsage(c.w, c.h), c.bytes)
            << SurfaceFormat(c.type).toString() << " " << c.w << "x" << c.h;
    EXPECT_EQ(SurfaceFormat(SurfaceFormat::A32B32G32R32F).getMemoryUsage(0xFFFFFFFFu, 0xFFFFFFFFu), SIZE_MAX);
}

Bytes convert(SurfaceFormat::Type dst, SurfaceFormat::Type src, const Bytes& in, uint32_t count,
              size_t outBytes) {
    Bytes out(outBytes + 4, 0xCD);
    SurfaceFormat(dst).copyPixels(out.data(), nullptr, nullptr, src, in.data(), nullptr, nullptr, count);
    for (size_t i = outBytes; i < out.size(); ++i) EXPECT_EQ(out[i], 0xCD) << "wrote past the pixels";
    out.resize(outBytes);
    return out;
}

TEST(SurfaceFormat, CopyPixelsPairs) {
    using S = SurfaceFormat;
    struct Case {
        S::Type src;
        Bytes in;
        S::Type dst;
        Bytes out;
    };
    const Case cases[] = {
        {S::B8G8R8, {0x10, 0x20, 0x30}, S::A8B8G8R8, {0x10, 0x20, 0x30, 0xFF}},
        {S::B8G8R8, {0x10, 0x20, 0x30}, S::R8G8B8, {0x30, 0x20, 0x10}},
        {S::B8G8R8, {0x10, 0x20, 0x30}, S::X8R8G8B8, {0x30, 0x20, 0x10, 0xFF}},
        // Pure red and 8410: 5-bit 16 becomes 132, 6-bit 32 becomes 130.
        {S::R5G6B5, {0x00, 0xF8}, S::A8R8G8B8, {0x00, 0x00, 0xFF, 0xFF}},
        {S::R5G6B5, {0x10, 0x84}, S::A8R8G8B8, {0x84, 0x82, 0x84, 0xFF}},
        {S::R5G6B5, {0x10, 0x84}, S::X8B8G8R8, {0x84, 0x82, 0x84, 0xFF}},
        // An alpha-only source gives white.
        {S::A8, {0x80}, S::A8R8G8B8, {0xFF, 0xFF, 0xFF, 0x80}},
        // The X byte is dropped.
        {S::X8R8G8B8, {0x11, 0x22, 0x33, 0x44}, S::R8G8B8, {0x11, 0x22, 0x33}},
        // L8 takes the blue channel.
        {S::A8R8G8B8, {0x10, 0x20, 0x30, 0x40}, S::L8, {0x10}},
        {S::R5G6B5, {0x1F, 0x00}, S::L8, {0xFF}},
        {S::L8, {0x40}, S::A8R8G8B8, {0x40, 0x40, 0x40, 0xFF}},
        {S::A8L8, {0x40, 0x90}, S::A8B8G8R8, {0x40, 0x40, 0x40, 0x90}},
        {S::A8B8G8R8, {0x10, 0x20, 0x30, 0x40}, S::A8L8, {0x30, 0x40}},
        // R FF, G 80, B 08 -> 5:6:5 = 31, 32, 1 = FC01.
        {S::R8G8B8, {0x08, 0x80, 0xFF}, S::R5G6B5, {0x01, 0xFC}},
        {S::A8R8G8B8, {0x08, 0x80, 0xFF, 0x7F}, S::A4R4G4B4, {0x80, 0x7F}},
        {S::A8R8G8B8, {0x08, 0x80, 0xFF, 0x7F}, S::R4G4B4A4, {0x07, 0xF8}},
        // No alpha in the source: opaque; bit 15 of R5G5B5 is outside every mask and stays 1.
        {S::B8G8R8, {0xFF, 0x00, 0x00}, S::A1R5G5B5, {0x00, 0xFC}},
        {S::B8G8R8, {0xFF, 0x00, 0x00}, S::R5G5B5, {0x00, 0xFC}},
        {S::R5G5B5, {0x00, 0x40}, S::B8G8R8, {0x84, 0x00, 0x00}},
        {S::R3G3B2, {0xE3}, S::R8G8B8, {0xFF, 0x00, 0xFF}},
        {S::A4B4G4R4, {0x21, 0x43}, S::A8B8G8R8, {0x11, 0x22, 0x33, 0x44}},
        {S::R6G6B6, {0x3F, 0x00, 0x00, 0x00}, S::R8G8B8, {0xFF, 0x00, 0x00}},
        // A P8 source without a palette gives white, opaque.
        {S::P8, {0x05}, S::A8R8G8B8, {0xFF, 0xFF, 0xFF, 0xFF}},
        {S::P8, {0x05}, S::R5G6B5, {0xFF, 0xFF}},
        // Float sources read nothing and give all-ones; depth destinations get all-ones.
        {S::R32F, {0x00, 0x00, 0x80, 0x3F}, S::A8B8G8R8, {0xFF, 0xFF, 0xFF, 0xFF}},
        {S::A8B8G8R8, {0x00, 0x00, 0x00, 0x00}, S::D16, {0xFF, 0xFF}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convert(c.dst, c.src, c.in, 1, c.out.size()), c.out)
            << S(c.src).toString() << " -> " << S(c.dst).toString();
}

TEST(SurfaceFormat, CopyPixelsRowsAndSameFormat) {
    const Bytes rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(convert(SurfaceFormat::A8B8G8R8, SurfaceFormat::B8G8R8, rgb, 3, 12),
              (Bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255}));
    EXPECT_EQ(convert(SurfaceFormat::B8G8R8, SurfaceFormat::B8G8R8, rgb, 3, 9), rgb);
    // Generic path over several pixels (16-bit source).
    EXPECT_EQ(convert(SurfaceFormat::R8G8B8, SurfaceFormat::R5G6B5, {0x00, 0xF8, 0x1F, 0x00}, 2, 6),
              (Bytes{0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}));
    // Same format P4: odd pixel counts keep their last nibble.
    EXPECT_EQ(convert(SurfaceFormat::P4, SurfaceFormat::P4, {0xAB, 0xC0}, 3, 2), (Bytes{0xAB, 0xC0}));
    // A float destination is left untouched.
    EXPECT_EQ(convert(SurfaceFormat::R32F, SurfaceFormat::A8B8G8R8, {1, 2, 3, 4}, 1, 4),
              (Bytes{0xCD, 0xCD, 0xCD, 0xCD}));
}

TEST(SurfaceFormat, CopyPixelsWithPalettes) {
    // X8B8G8R8 entries: bytes R, G, B, X.
    Bytes palette(256 * 4, 0);
    const uint8_t a[4] = {0x10, 0x20, 0x30, 0}, b[4] = {0xA0, 0xB0, 0xC0, 0};
    std::memcpy(&palette[0xA * 4], a, 4);
    std::memcpy(&palette[0xB * 4], b, 4);
    const SurfaceFormat pf(SurfaceFormat::X8B8G8R8);

    const uint8_t p4[1] = {0xAB};
    Bytes out(6);
    SurfaceFormat(SurfaceFormat::B8G8R8).copyPixels(out.data(), nullptr, nullptr, SurfaceFormat::P4, p4, &pf,
                                                     palette.data(), 2);
    EXPECT_EQ(out, (Bytes{0x10, 0x20, 0x30, 0xA0, 0xB0, 0xC0}));

    const uint8_t p8[2] = {0x0B, 0x0A};
    out.assign(8, 0);
    SurfaceFormat(SurfaceFormat::A8R8G8B8).copyPixels(out.data(), nullptr, nullptr, SurfaceFormat::P8, p8, &pf,
                                                       palette.data(), 2);
    EXPECT_EQ(out, (Bytes{0xC0, 0xB0, 0xA0, 0xFF, 0x30, 0x20, 0x10, 0xFF}));
}

TEST(SurfaceFormat, NearestPaletteEntry) {
    // A8R8G8B8 palette (bytes B, G, R, A): 0 black, 1 red, 2 red again, 3 grey.
    Bytes palette(256 * 4, 0);
    const uint8_t red[4] = {0, 0, 0xFF, 0xFF}, grey[4] = {0x80, 0x80, 0x80, 0xFF}, black[4] = {0, 0, 0, 0xFF};
    std::memcpy(&palette[0], black, 4);
    std::memcpy(&palette[4], red, 4);
    std::memcpy(&palette[8], red, 4);
    std::memcpy(&palette[12], grey, 4);
    for (int i = 4; i < 256; ++i) std::memcpy(&palette[size_t(i) * 4], black, 4);
    const SurfaceFormat pf(SurfaceFormat::A8R8G8B8);
    // R8G8B8 pixels (bytes B, G, R): exact red (first of the tie), near grey, near black.
    const uint8_t src[9] = {0, 0, 0xFF, 0x70, 0x90, 0x88, 0x05, 0x00, 0x02};
    Bytes out(3, 0xEE);
    SurfaceFormat(SurfaceFormat::P8).copyPixels(out.data(), &pf, palette.data(), SurfaceFormat::R8G8B8, src, nullptr,
                                                nullptr, 3);
    EXPECT_EQ(out, (Bytes{1, 3, 0}));
}

TEST(SurfaceFormat, BlockFormatsAreNotConvertedByCopyPixels) {
    EXPECT_EQ(convert(SurfaceFormat::A8R8G8B8, SurfaceFormat::DXT1, Bytes(8, 0x55), 4, 16), Bytes(16, 0xCD));
    EXPECT_EQ(convert(SurfaceFormat::DXT5, SurfaceFormat::A8R8G8B8, Bytes(16, 0x55), 4, 16), Bytes(16, 0xCD));
}

TEST(SurfaceFormat, CopyRectConvertsRowsWithPitches) {
    // 2 x 2 B8G8R8 with 8-byte source rows into A8B8G8R8 with 12-byte rows.
    const Bytes src = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE};
    Bytes dst(24, 0);
    SurfaceFormat(SurfaceFormat::A8B8G8R8).copyRect(dst.data(), 12, nullptr, nullptr, SurfaceFormat::B8G8R8,
                                                    src.data(), 8, nullptr, nullptr, 2, 2);
    EXPECT_EQ(dst, (Bytes{1, 2, 3, 255, 4, 5, 6, 255, 0, 0, 0, 0, 7, 8, 9, 255, 10, 11, 12, 255, 0, 0, 0, 0}));
    Bytes untouched(4, 0x42);
    SurfaceFormat(SurfaceFormat::A8B8G8R8).copyRect(untouched.data(), 4, nullptr, nullptr, SurfaceFormat::B8G8R8,
                                                    src.data(), 8, nullptr, nullptr, 2, 0);
    EXPECT_EQ(untouched, Bytes(4, 0x42));
}

// DXT1 block with c0 = F800 (red), c1 = 001F (blue) and the given index rows.
Bytes dxt1Block(uint8_t r0, uint8_t r1, uint8_t r2, uint8_t r3) { return {0x00, 0xF8, 0x1F, 0x00, r0, r1, r2, r3}; }

TEST(SurfaceFormat, CopyRectDecodesDxtPixelsInsideTheRectangle) {
    // Width 5, height 3: two blocks in one row of blocks (pitch 16). Block 0 has
    // indices 0,1,2,3 on every row; block 1 index 1 everywhere.
    Bytes src = dxt1Block(0xE4, 0xE4, 0xE4, 0xE4);
    const Bytes b1 = dxt1Block(0x55, 0x55, 0x55, 0x55);
    src.insert(src.end(), b1.begin(), b1.end());
    const size_t dstPitch = 5 * 3 + 1;
    Bytes dst(dstPitch * 3 + 8, 0xCD);
    SurfaceFormat(SurfaceFormat::R8G8B8).copyRect(dst.data(), dstPitch, nullptr, nullptr, SurfaceFormat::DXT1,
                                                  src.data(), 16, nullptr, nullptr, 5, 3);
    // R8G8B8 bytes are B, G, R. Colours: red, blue, AA0055, 5500AA.
    const Bytes row = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x55, 0x00, 0xAA, 0xAA, 0x00, 0x55, 0xFF, 0x00, 0x00, 0xCD};
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(Bytes(dst.begin() + long(y * dstPitch), dst.begin() + long((y + 1) * dstPitch)), row) << y;
    EXPECT_EQ(Bytes(dst.begin() + long(3 * dstPitch), dst.end()), Bytes(8, 0xCD));
}

TEST(SurfaceFormat, CopyRectFromPvrtcHonoursTheDestinationFormat) {
    // 8 x 8 4-bpp PVRTC, four identical blocks: colour A opaque red, modulation 0.
    const uint8_t block[8] = {0, 0, 0, 0, 0x00, 0xFC, 0x00, 0x80};
    Bytes src(32);
    for (size_t i = 0; i < src.size(); ++i) src[i] = block[i % 8];
    const size_t pitch = 8 * 2 + 2;
    Bytes dst(pitch * 8, 0xCD);
    SurfaceFormat(SurfaceFormat::R5G6B5).copyRect(dst.data(), pitch, nullptr, nullptr,
                                                  SurfaceFormat::RGBA_PVRTC_GL_4BPP, src.data(), 0, nullptr, nullptr,
                                                  8, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(dst[y * pitch + x * 2], 0x00);
            EXPECT_EQ(dst[y * pitch + x * 2 + 1], 0xF8);
        }
        EXPECT_EQ(dst[y * pitch + 16], 0xCD);
        EXPECT_EQ(dst[y * pitch + 17], 0xCD);
    }
}

TEST(SurfaceFormat, CopyRectFromEtc1ConvertsIntoTheDestination) {
    // One individual-mode block, base colours 888 (136) in both halves, table 0,
    // all pixel codes 0 (+2): every pixel is 138, 138, 138.
    const Bytes block = {0x88, 0x88, 0x88, 0x00, 0, 0, 0, 0};
    Bytes dst(2 * 3 * 2, 0);
    SurfaceFormat(SurfaceFormat::R8G8B8).copyRect(dst.data(), 6, nullptr, nullptr, SurfaceFormat::ETC1_RGB_4BPP,
                                                  block.data(), 0, nullptr, nullptr, 2, 2);
    EXPECT_EQ(dst, Bytes(12, 138));
}

TEST(SurfaceFormat, CopyRectSameCompressedFormatCopiesTheBlocks) {
    const Bytes src = dxt1Block(1, 2, 3, 4);
    Bytes dst(8, 0);
    SurfaceFormat(SurfaceFormat::DXT1).copyRect(dst.data(), 8, nullptr, nullptr, SurfaceFormat::DXT1, src.data(), 8,
                                                nullptr, nullptr, 3, 3);
    EXPECT_EQ(dst, src);
}

}  // namespace
