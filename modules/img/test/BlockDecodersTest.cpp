// DXT, ETC1 and PVRTC decoding of blocks built by hand; expected colours follow
// from the formats' bit layouts and interpolation rules.
#include <img/detail/DXT.h>
#include <img/detail/ETC1.h>
#include <img/detail/PVRTC.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace img::detail;

std::vector<uint32_t> colorsOf(const Bytes& block) {
    uint32_t c[4];
    decodeDXTColors(reinterpret_cast<const uint16_t*>(block.data()), c);
    return {c[0], c[1], c[2], c[3]};
}

TEST(DXT, FourColourBlock) {
    EXPECT_EQ(colorsOf({0x00, 0xF8, 0x1F, 0x00}),
              (std::vector<uint32_t>{0xFFFF0000u, 0xFF0000FFu, 0xFFAA0055u, 0xFF5500AAu}));
    // 5-bit 16 truncates to 131, 6-bit 32 to 129.
    EXPECT_EQ(colorsOf({0x10, 0x84, 0x00, 0x00})[0], 0xFF838183u);
}

TEST(DXT, EqualWordsSelectTheThreeColourMode) {
    const auto c = colorsOf({0x00, 0xF8, 0x00, 0xF8});
    EXPECT_EQ(c[0], 0xFFFF0000u);
    EXPECT_EQ(c[2], 0xFFFF0000u);
    EXPECT_EQ(c[3], 0u);
    // c0 < c1: the average truncates, index 3 is transparent black.
    const auto d = colorsOf({0x1F, 0x00, 0x00, 0xF8});
    EXPECT_EQ(d[2], 0xFF7F007Fu);
    EXPECT_EQ(d[3], 0u);
}

TEST(DXT, Dxt1PixelIndicesAndBlockAddressing) {
    // Two blocks side by side (pitch 16): rows of block 0 index x on row 0, 3 on
    // row 3; block 1 in three-colour mode with index 3 (transparent) everywhere.
    const Bytes data = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0xFF,
                        0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(decodeDXT1Pixel(0, 0, data.data(), 16), 0xFFFF0000u);
    EXPECT_EQ(decodeDXT1Pixel(1, 0, data.data(), 16), 0xFF0000FFu);
    EXPECT_EQ(decodeDXT1Pixel(2, 0, data.data(), 16), 0xFFAA0055u);
    EXPECT_EQ(decodeDXT1Pixel(3, 0, data.data(), 16), 0xFF5500AAu);
    EXPECT_EQ(decodeDXT1Pixel(2, 3, data.data(), 16), 0xFF5500AAu);
    EXPECT_EQ(decodeDXT1Pixel(5, 2, data.data(), 16), 0u);
}

TEST(DXT, Dxt3ExplicitAlpha) {
    // Alpha row 0 = 0x4321 (x0 1, x1 2, x2 3, x3 4), row 1 = 0xF000; colour red.
    const Bytes block = {0x21, 0x43, 0x00, 0xF0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(decodeDXT3Pixel(0, 0, block.data(), 16), 0x11FF0000u);
    EXPECT_EQ(decodeDXT3Pixel(3, 0, block.data(), 16), 0x44FF0000u);
    EXPECT_EQ(decodeDXT3Pixel(3, 1, block.data(), 16), 0xFFFF0000u);
    EXPECT_EQ(decodeDXT3Pixel(0, 1, block.data(), 16), 0x00FF0000u);
}

TEST(DXT, Dxt3AndDxt5ColourBlocksAlwaysHoldFourColours) {
    // c0 = 001F (blue) < c1 = F800 (red): DXT1 would switch to three colours and
    // transparent black; DXT3/DXT5 interpolate as in the four-colour case.
    // Index row 0: x0 -> 2, x1 -> 3 (0x0E).
    const Bytes dxt3 = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                        0x1F, 0x00, 0x00, 0xF8, 0x0E, 0x00, 0x00, 0x00};
    EXPECT_EQ(decodeDXT3Pixel(0, 0, dxt3.data(), 16), 0xFF5500AAu);
    EXPECT_EQ(decodeDXT3Pixel(1, 0, dxt3.data(), 16), 0xFFAA0055u);
    Bytes dxt5 = dxt3;
    dxt5[0] = 255;  // a0 = a1 = 255, every alpha index gives 255 or the fixed ends
    dxt5[1] = 255;
    for (int i = 2; i < 8; ++i) dxt5[i] = 0;  // alpha index 0 everywhere
    EXPECT_EQ(decodeDXT5Pixel(0, 0, dxt5.data(), 16), 0xFF5500AAu);
    EXPECT_EQ(decodeDXT5Pixel(1, 0, dxt5.data(), 16), 0xFFAA0055u);
}

TEST(DXT, Dxt5AlphaTables) {
    // Indices 0..7 on the first eight pixels: 3-bit fields 0,1,...,7 = 0xFAC688 in
    // bytes 2..4.
    Bytes block = {255, 0, 0x88, 0xC6, 0xFA, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    const uint32_t eight[8] = {255, 0, 219, 182, 146, 109, 73, 36};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(decodeDXT5Pixel(i % 4, i / 4, block.data(), 16), eight[i] << 24 | 0xFF0000u) << i;
    block[0] = 10;
    block[1] = 20;
    const uint32_t six[8] = {10, 20, 12, 14, 16, 18, 0, 255};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(decodeDXT5Pixel(i % 4, i / 4, block.data(), 16) >> 24, six[i]) << i;
}

// ETC1 block from its two 32-bit words (big-endian in the file).
Bytes etc1(uint32_t hi, uint32_t lo) {
    return {uint8_t(hi >> 24), uint8_t(hi >> 16), uint8_t(hi >> 8), uint8_t(hi),
            uint8_t(lo >> 24), uint8_t(lo >> 16), uint8_t(lo >> 8), uint8_t(lo)};
}

// Individual mode: left half 8,8,8 (136), right half 4,4,4 (68); table 0 {2, 8}
// on the left and 7 {47, 183} on the right, no flip. Row 0 codes: 0, 1, 2, 3.
const uint32_t kIndividualHi = 0x84848400u | 0u << 5 | 7u << 2;
const uint32_t kIndividualLo = 1u << 4 | 1u << 24 | 1u << 12 | 1u << 28;

TEST(ETC1, IndividualModeCodesAndClamping) {
    const Bytes b = etc1(kIndividualHi, kIndividualLo);
    Bytes out(4 * 4 * 4);
    decodeETC1(b.data(), 4, 4, out.data());
    const uint8_t row0[4] = {138, 144, 21, 0};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(out[x * 4], row0[x]) << x;
        EXPECT_EQ(out[x * 4 + 1], row0[x]);
        EXPECT_EQ(out[x * 4 + 2], row0[x]);
        EXPECT_EQ(out[x * 4 + 3], 255);
    }
    // Row 1 has code 0 everywhere: +2 on the left, +47 on the right.
    EXPECT_EQ(out[16 + 0], 138);
    EXPECT_EQ(out[16 + 3 * 4], 68 + 47);
}

TEST(ETC1, DifferentialModeWithFlip) {
    // R1 = 16 (132), dR = -1 -> 15 (123); G1 = 0, dG = +3 -> 3 (24); B1 = 31, dB = 0.
    // Flip: the top two rows use base 1, the bottom two base 2. Table 1 {5, 17}
    // for both, all codes 0 (+5).
    const uint32_t hi = 16u << 27 | 7u << 24 | 0u << 19 | 3u << 16 | 31u << 11 | 0u << 8 | 1u << 5 | 1u << 2 | 2u | 1u;
    const Bytes b = etc1(hi, 0);
    Bytes out(4 * 4 * 4);
    decodeETC1(b.data(), 4, 4, out.data());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{137, 5, 255, 255}));
    EXPECT_EQ(Bytes(out.begin() + 2 * 16, out.begin() + 2 * 16 + 4), (Bytes{128, 29, 255, 255}));
}

TEST(ETC1, SmallAndPartialImages) {
    const Bytes b = etc1(kIndividualHi, kIndividualLo);
    // 2 x 2: the block's top-left pixels.
    Bytes small(2 * 2 * 4 + 4, 0xCD);
    decodeETC1(b.data(), 2, 2, small.data());
    EXPECT_EQ(small[0], 138);
    EXPECT_EQ(small[4], 144);
    EXPECT_EQ(small[8], 138);
    EXPECT_EQ(Bytes(small.end() - 4, small.end()), Bytes(4, 0xCD));

    // 6 x 4: two blocks a row, the second one uniform 200 (individual C,C,C,
    // code 0 with table 0 -> 204 + 2 = 206); exactly 6 x 4 pixels are written.
    Bytes two = b;
    const Bytes second = etc1(0xCCCCCC00u, 0);
    two.insert(two.end(), second.begin(), second.end());
    Bytes out(6 * 4 * 4 + 4, 0xCD);
    decodeETC1(two.data(), 6, 4, out.data());
    EXPECT_EQ(out[4 * 4], 206);
    EXPECT_EQ(out[5 * 4 + 3 * 24], 206);
    EXPECT_EQ(out[3 * 4 + 3 * 24], 68 + 47);
    EXPECT_EQ(Bytes(out.end() - 4, out.end()), Bytes(4, 0xCD));
}

// PVRTC block: modulation word then colour word, little-endian.
void addBlock(Bytes& data, uint32_t mod, uint32_t color) {
    for (uint32_t w : {mod, color})
        for (int i = 0; i < 4; ++i) data.push_back(uint8_t(w >> (8 * i)));
}

// Colour A opaque red (5:5:4), colour B opaque blue (5:5:5).
const uint32_t kRedBlue = 0x801FFC00u;

Bytes pvrtcUniform(int blocks, uint32_t mod, uint32_t color) {
    Bytes d;
    for (int i = 0; i < blocks; ++i) addBlock(d, mod, color);
    return d;
}

Bytes pixelAt(const Bytes& img, uint32_t width, uint32_t x, uint32_t y) {
    const size_t o = (size_t(y) * width + x) * 4;
    return Bytes(img.begin() + long(o), img.begin() + long(o + 4));
}

TEST(PVRTC, FourBppModulationWeights) {
    struct Case {
        uint32_t mod, color;
        Bytes pixel;
    };
    const Case cases[] = {
        {0x00000000, kRedBlue, {255, 0, 0, 255}},
        {0xFFFFFFFF, kRedBlue, {0, 0, 255, 255}},
        // Code 1 is weight 3: (255 * 5) / 8 red, (255 * 3) / 8 blue.
        {0x55555555, kRedBlue, {159, 0, 95, 255}},
        {0xAAAAAAAA, kRedBlue, {95, 0, 159, 255}},
        // Mode bit set: code 1 is weight 4, code 2 punch-through (weight 4, alpha 0).
        {0x55555555, kRedBlue | 1, {127, 0, 127, 255}},
        {0xAAAAAAAA, kRedBlue | 1, {127, 0, 127, 0}},
        // Translucent colour A: alpha 7 -> 14 -> 238, red 15 -> 31 -> 255.
        {0x00000000, 0x80007F00u, {255, 0, 0, 238}},
    };
    for (const Case& c : cases) {
        const Bytes data = pvrtcUniform(4, c.mod, c.color);
        Bytes out(8 * 8 * 4);
        decodePVRTC(data.data(), false, 8, 8, out.data());
        for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(pixelAt(out, 8, i % 8, i / 8), c.pixel) << std::hex << c.mod;
    }
}

TEST(PVRTC, BilinearColoursAcrossBlocks) {
    // 8 x 8 at 4 bpp: 2 x 2 blocks; only block (0, 0) (Morton index 0) has a red
    // colour A, the others black. Modulation 0, so pixels show colour A.
    Bytes data;
    addBlock(data, 0, 0x8000FC00u);
    for (int i = 0; i < 3; ++i) addBlock(data, 0, 0x80008000u);
    Bytes out(8 * 8 * 4);
    decodePVRTC(data.data(), false, 8, 8, out.data());
    // (2, 2) is block (0, 0)'s centre; (4, 2) half-way to block (1, 0); (0, 0) a
    // quarter of the way back (wrapping) from the centre of block (1, 1).
    EXPECT_EQ(pixelAt(out, 8, 2, 2), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(out, 8, 4, 2), (Bytes{127, 0, 0, 255}));
    EXPECT_EQ(pixelAt(out, 8, 0, 0), (Bytes{63, 0, 0, 255}));
    EXPECT_EQ(pixelAt(out, 8, 6, 6), (Bytes{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(out, 8, 3, 2), (Bytes{191, 0, 0, 255}));
}

TEST(PVRTC, MortonOrderOfBlocks) {
    // 16 x 8 at 4 bpp: 4 x 2 blocks. Morton index 1 is block (0, 1), index 2 block
    // (1, 0). Make only index 2 red and look at its centre (6, 2).
    Bytes data;
    for (int i = 0; i < 8; ++i) addBlock(data, 0, i == 2 ? 0x8000FC00u : 0x80008000u);
    Bytes out(16 * 8 * 4);
    decodePVRTC(data.data(), false, 16, 8, out.data());
    EXPECT_EQ(pixelAt(out, 16, 6, 2), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(out, 16, 2, 6), (Bytes{0, 0, 0, 255}));
}

TEST(PVRTC, TwoBppDirectModeAndCropping) {
    // 8 x 8 is decoded at 16 x 8 (2 x 2 blocks of 8 x 4) and cropped. Modulation
    // bit per pixel, row-major: row 0 all set (weight 8).
    const Bytes data = pvrtcUniform(4, 0x000000FF, kRedBlue);
    Bytes out(8 * 8 * 4 + 4, 0xCD);
    decodePVRTC(data.data(), true, 8, 8, out.data());
    EXPECT_EQ(pixelAt(out, 8, 3, 0), (Bytes{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(out, 8, 3, 1), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(out, 8, 7, 4), (Bytes{0, 0, 255, 255}));
    EXPECT_EQ(Bytes(out.end() - 4, out.end()), Bytes(4, 0xCD));
}

TEST(PVRTC, TwoBppInterpolatedModes) {
    struct Case {
        uint32_t mod;
        uint32_t x, y;
        Bytes pixel;
    };
    const Case cases[] = {
        // H and V: stored rows 0 and 2 weight 8, rows 1 and 3 weight 0. Stored
        // pixel (0, 0) gives blue; (1, 0) averages 8, 8, 0, 0 -> 4; so does (0, 1).
        {0x00FF00FE, 0, 0, {0, 0, 255, 255}},
        {0x00FF00FE, 1, 0, {127, 0, 127, 255}},
        {0x00FF00FE, 0, 1, {127, 0, 127, 255}},
        // Horizontal only (bit 0 set, bit 20 clear): (0, 1) averages its row-1
        // neighbours, both 0 -> red.
        {0x000000FF, 0, 1, {255, 0, 0, 255}},
        // Vertical only (bit 20 set): (0, 1) averages (0, 0) = 8 and (0, 2) = 0.
        {0x001000FF, 0, 1, {127, 0, 127, 255}},
    };
    for (const Case& c : cases) {
        const Bytes data = pvrtcUniform(4, c.mod, kRedBlue | 1);
        Bytes out(16 * 8 * 4);
        decodePVRTC(data.data(), true, 16, 8, out.data());
        EXPECT_EQ(pixelAt(out, 16, c.x, c.y), c.pixel) << std::hex << c.mod << " " << c.x << "," << c.y;
    }
}

TEST(PVRTC, SizesOutsideTheFormatStayInBounds) {
    // 12 x 12 at 4 bpp: a 3 x 3 grid whose Morton addresses exceed the data; those
    // blocks read as zero instead of past the buffer.
    const Bytes data = pvrtcUniform(9, 0, kRedBlue);
    Bytes out(12 * 12 * 4);
    decodePVRTC(data.data(), false, 12, 12, out.data());
    EXPECT_EQ(pvrtcBlocksX(false, 12) * pvrtcBlocksY(12), 9u);
    EXPECT_EQ(pixelAt(out, 12, 2, 2), (Bytes{255, 0, 0, 255}));
}

}  // namespace
