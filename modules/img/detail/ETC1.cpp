// ETC1 blocks: 64-bit big-endian words with two sub-blocks (2x4 or 4x2 by the flip
// bit), each a base colour (individual 4:4:4 or differential 5:5:5 + signed 3-bit
// deltas) moved by one of eight intensity tables.
#include <img/detail/ETC1.h>

#include <cstring>

namespace img {
namespace detail {

namespace {

const int kIntensity[8][2] = {{2, 8},   {5, 17},  {9, 29},  {13, 42},
                              {18, 60}, {24, 80}, {33, 106}, {47, 183}};

uint8_t clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

int extend5(int c) { return (c << 3) | (c >> 2); }

// Writes the 4x4 pixels of one block at out (pitch bytes per row), clipped to
// cols x rows pixels.
void decodeBlock(const uint8_t* b, uint8_t* out, size_t pitch, uint32_t cols, uint32_t rows) {
    const uint32_t hi = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    const uint32_t lo = uint32_t(b[4]) << 24 | uint32_t(b[5]) << 16 | uint32_t(b[6]) << 8 | b[7];
    int base[2][3];
    if (hi & 2) {
        for (int c = 0; c < 3; ++c) {
            const int shift = 27 - 8 * c;
            const int c1 = int(hi >> shift) & 31;
            int d = int(hi >> (shift - 3)) & 7;
            if (d >= 4) d -= 8;
            base[0][c] = extend5(c1);
            base[1][c] = extend5((c1 + d) & 31);
        }
    } else {
        for (int c = 0; c < 3; ++c) {
            const int shift = 28 - 8 * c;
            base[0][c] = int(hi >> shift & 15) * 17;
            base[1][c] = int(hi >> (shift - 4) & 15) * 17;
        }
    }
    const int table[2] = {int(hi >> 5) & 7, int(hi >> 2) & 7};
    const bool flip = hi & 1;
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* p = out + y * pitch;
        for (uint32_t x = 0; x < cols; ++x, p += 4) {
            const int sub = flip ? (y >= 2) : (x >= 2);
            const uint32_t i = x * 4 + y;  // pixel indices run down the columns
            const int code = int((lo >> (16 + i)) & 1) << 1 | int((lo >> i) & 1);
            const int mag = kIntensity[table[sub]][code & 1];
            const int delta = code & 2 ? -mag : mag;
            for (int c = 0; c < 3; ++c) p[c] = clamp255(base[sub][c] + delta);
            p[3] = 255;
        }
    }
}

}  // namespace

void decodeETC1(const void* data, uint32_t width, uint32_t height, void* out) {
    const uint8_t* blocks = static_cast<const uint8_t*>(data);
    uint8_t* dst = static_cast<uint8_t*>(out);
    const uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    const size_t pitch = size_t(width) * 4;
    // Partial blocks are decoded clipped straight into the output: the same pixels
    // as decoding a rounded-up image and copying its top-left corner.
    for (uint32_t by = 0; by < bh; ++by) {
        for (uint32_t bx = 0; bx < bw; ++bx) {
            const uint32_t cols = width - bx * 4 < 4 ? width - bx * 4 : 4;
            const uint32_t rows = height - by * 4 < 4 ? height - by * 4 : 4;
            decodeBlock(blocks + (size_t(by) * bw + bx) * 8, dst + by * 4 * pitch + bx * 16, pitch,
                        cols, rows);
        }
    }
}

}  // namespace detail
}  // namespace img
