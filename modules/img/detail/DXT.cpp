// S3TC block decoding: colour blocks with four colours (or, in DXT1, three and
// transparent black), DXT3's explicit 4-bit alpha and DXT5's interpolated 8-step
// alpha.
#include <img/detail/DXT.h>

namespace img {
namespace detail {

namespace {

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

void decodeColors(const uint8_t* p, uint32_t colors[4], bool alwaysFour);

// Colour of the pixel (x, y) of the colour block at c (8 bytes). DXT3 and DXT5
// colour blocks always hold four colours, whatever the order of c0 and c1 (as the
// GPU decodes them); only DXT1 has the three-colour mode.
uint32_t blockColor(const uint8_t* c, uint32_t x, uint32_t y, bool alwaysFour) {
    uint32_t colors[4];
    decodeColors(c, colors, alwaysFour);
    return colors[(c[4 + (y & 3)] >> (2 * (x & 3))) & 3];
}

const uint8_t* blockAt(const void* data, uint32_t x, uint32_t y, size_t pitch, size_t blockBytes) {
    return static_cast<const uint8_t*>(data) + (y / 4) * pitch + (x / 4) * blockBytes;
}

void decodeColors(const uint8_t* p, uint32_t colors[4], bool alwaysFour) {
    const uint32_t c0 = le16(p), c1 = le16(p + 2);
    uint32_t ch[2][3];
    const uint32_t words[2] = {c0, c1};
    for (int i = 0; i < 2; ++i) {
        const uint32_t c = words[i];
        ch[i][0] = (c >> 11) * 255 / 31;
        ch[i][1] = ((c >> 5) & 63) * 255 / 63;
        ch[i][2] = (c & 31) * 255 / 31;
        colors[i] = argb(255, ch[i][0], ch[i][1], ch[i][2]);
    }
    if (c0 > c1 || alwaysFour) {
        uint32_t m2[3], m3[3];
        for (int k = 0; k < 3; ++k) {
            m2[k] = (2 * ch[0][k] + ch[1][k] + 1) / 3;
            m3[k] = (ch[0][k] + 2 * ch[1][k] + 1) / 3;
        }
        colors[2] = argb(255, m2[0], m2[1], m2[2]);
        colors[3] = argb(255, m3[0], m3[1], m3[2]);
    } else {
        colors[2] = argb(255, (ch[0][0] + ch[1][0]) / 2, (ch[0][1] + ch[1][1]) / 2,
                         (ch[0][2] + ch[1][2]) / 2);
        colors[3] = 0;
    }
}

}  // namespace

void decodeDXTColors(const uint16_t* block, uint32_t colors[4]) {
    // Read as bytes: block data inside a file buffer need not be 2-byte aligned.
    decodeColors(reinterpret_cast<const uint8_t*>(block), colors, false);
}

uint32_t decodeDXT1Pixel(uint32_t x, uint32_t y, const void* data, size_t pitch) {
    return blockColor(blockAt(data, x, y, pitch, 8), x, y, false);
}

uint32_t decodeDXT3Pixel(uint32_t x, uint32_t y, const void* data, size_t pitch) {
    const uint8_t* b = blockAt(data, x, y, pitch, 16);
    const uint32_t a = (le16(b + 2 * (y & 3)) >> (4 * (x & 3))) & 15;
    return (blockColor(b + 8, x, y, true) & 0x00FFFFFFu) | (a * 17) << 24;
}

uint32_t decodeDXT5Pixel(uint32_t x, uint32_t y, const void* data, size_t pitch) {
    const uint8_t* b = blockAt(data, x, y, pitch, 16);
    const uint32_t a0 = b[0], a1 = b[1];
    uint32_t alphas[8] = {a0, a1};
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i) alphas[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
        for (uint32_t i = 1; i < 5; ++i) alphas[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t(b[2 + i]) << (8 * i);
    const uint32_t index = uint32_t(bits >> (3 * ((x & 3) + 4 * (y & 3)))) & 7;
    return (blockColor(b + 8, x, y, true) & 0x00FFFFFFu) | alphas[index] << 24;
}

}  // namespace detail
}  // namespace img
