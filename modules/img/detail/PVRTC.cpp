// PVRTC 1: each 64-bit block holds 32 bits of modulation data and two colours, A
// and B. A pixel's colours are bilinear blends of the four blocks whose centres
// surround it; its modulation weight mixes them. Blocks lie in Morton order.
#include <img/detail/PVRTC.h>

#include <cstring>
#include <vector>

namespace img {
namespace detail {

namespace {

struct Color {
    int r, g, b, a;  // 5-bit colour channels, 4-bit alpha
};

// Colour A: bits 1..15 of the colour word; opaque 5:5:4 or translucent 3:4:4:3.
Color colorA(uint32_t c) {
    if (c & 0x8000)
        return {int(c >> 10 & 31), int(c >> 5 & 31), int((c & 0x1e) | (c & 0x1e) >> 4), 15};
    return {int((c & 0xf00) >> 7 | (c & 0xf00) >> 11), int((c & 0xf0) >> 3 | (c & 0xf0) >> 7),
            int((c & 0xe) << 1 | (c & 0xe) >> 2), int((c & 0x7000) >> 11)};
}

// Colour B: bits 16..31; opaque 5:5:5 or translucent 3:4:4:4.
Color colorB(uint32_t c) {
    if (c & 0x80000000u) return {int(c >> 26 & 31), int(c >> 21 & 31), int(c >> 16 & 31), 15};
    return {int((c & 0xf000000) >> 23 | (c & 0xf000000) >> 27),
            int((c & 0xf00000) >> 19 | (c & 0xf00000) >> 23),
            int((c & 0xf0000) >> 15 | (c & 0xf0000) >> 19), int((c & 0x70000000) >> 27)};
}

uint32_t twiddle(uint32_t sizeX, uint32_t sizeY, uint32_t x, uint32_t y) {
    uint32_t minDim = sizeX, rest = y;
    if (sizeY < sizeX) {
        minDim = sizeY;
        rest = x;
    }
    uint32_t out = 0, src = 1, dst = 1;
    int shift = 0;
    while (src < minDim) {
        if (y & src) out |= dst;
        if (x & src) out |= dst << 1;
        src <<= 1;
        dst <<= 2;
        ++shift;
    }
    return out | (rest >> shift) << (2 * shift);
}

const int kRep[4] = {0, 3, 5, 8};

class Decoder {
public:
    Decoder(const uint8_t* data, bool two, uint32_t bx, uint32_t by)
        : two_(two), bw_(two ? 8 : 4), bx_(bx), by_(by), words_(size_t(bx) * by * 2),
          mod_(size_t(bx) * bw_ * by * 4), mode_(size_t(bx) * by) {
        for (uint32_t y = 0; y < by; ++y)
            for (uint32_t x = 0; x < bx; ++x) {
                const uint32_t t = twiddle(bx, by, x, y);
                uint32_t w[2] = {0, 0};
                if (t < size_t(bx) * by) {
                    const uint8_t* p = data + size_t(t) * 8;
                    for (int k = 0; k < 2; ++k)
                        w[k] = uint32_t(p[4 * k]) | uint32_t(p[4 * k + 1]) << 8 |
                               uint32_t(p[4 * k + 2]) << 16 | uint32_t(p[4 * k + 3]) << 24;
                }
                words_[(size_t(y) * bx + x) * 2] = w[0];
                words_[(size_t(y) * bx + x) * 2 + 1] = w[1];
                unpackModulation(x, y, w[0], w[1]);
            }
    }

    // Pixel (px, py) of the working image as R, G, B, A.
    void pixel(uint32_t px, uint32_t py, uint8_t* out) const {
        const int W = int(bw_), H = 4;
        const int wx = int(bx_) * W, wy = int(by_) * H;
        // Position relative to the centre of the top-left block of the four.
        const int gx = (int(px) - W / 2 + wx) % wx, gy = (int(py) - H / 2 + wy) % wy;
        const uint32_t x0 = uint32_t(gx / W), y0 = uint32_t(gy / H);
        const uint32_t x1 = (x0 + 1) % bx_, y1 = (y0 + 1) % by_;
        const int lx = gx % W, ly = gy % H;
        const uint32_t cP = color(x0, y0), cQ = color(x1, y0), cR = color(x0, y1), cS = color(x1, y1);
        const int wP = (W - lx) * (H - ly), wQ = lx * (H - ly), wR = (W - lx) * ly, wS = lx * ly;
        int a[4], b[4];
        blend(colorA(cP), colorA(cQ), colorA(cR), colorA(cS), wP, wQ, wR, wS, a);
        blend(colorB(cP), colorB(cQ), colorB(cR), colorB(cS), wP, wQ, wR, wS, b);

        int m = modulation(int(px), int(py));
        bool punch = false;
        if (m > 10) {
            punch = true;
            m -= 10;
        }
        for (int c = 0; c < 4; ++c) out[c] = uint8_t((a[c] * (8 - m) + b[c] * m) / 8);
        if (punch) out[3] = 0;
    }

private:
    uint32_t color(uint32_t x, uint32_t y) const { return words_[(size_t(y) * bx_ + x) * 2 + 1]; }

    // Weighted sum of the four colours (weights total 16 at 4 bpp, 32 at 2 bpp),
    // expanded to 8 bits per channel.
    void blend(Color p, Color q, Color r, Color s, int wp, int wq, int wr, int ws, int* out) const {
        const int v[4] = {p.r * wp + q.r * wq + r.r * wr + s.r * ws,
                          p.g * wp + q.g * wq + r.g * wr + s.g * ws,
                          p.b * wp + q.b * wq + r.b * wr + s.b * ws,
                          p.a * wp + q.a * wq + r.a * wr + s.a * ws};
        for (int c = 0; c < 3; ++c) out[c] = two_ ? (v[c] >> 7) + (v[c] >> 2) : (v[c] >> 6) + (v[c] >> 1);
        out[3] = two_ ? (v[3] >> 5) + (v[3] >> 1) : (v[3] >> 4) + v[3];
    }

    int& modAt(int x, int y) { return mod_[size_t(y) * bx_ * bw_ + size_t(x)]; }
    int modAt(int x, int y) const { return mod_[size_t(y) * bx_ * bw_ + size_t(x)]; }

    // Fills the modulation values of block (bx, by): at 4 bpp the final weights
    // (punch-through as 14); at 2 bpp the 2-bit codes, with the block's mode kept.
    void unpackModulation(uint32_t bx, uint32_t by, uint32_t bits, uint32_t colorWord) {
        const int ox = int(bx * bw_), oy = int(by * 4);
        int mode = int(colorWord & 1);
        if (!two_) {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x, bits >>= 2) {
                    const int v = int(bits & 3);
                    modAt(ox + x, oy + y) = mode ? (v == 1 ? 4 : v == 2 ? 14 : v == 3 ? 8 : 0) : kRep[v];
                }
            return;
        }
        if (mode) {
            if (bits & 1) {
                // The centre texel's low bit picks vertical-only (3) or horizontal-only
                // (2) interpolation; its high bit then stands for both bits.
                mode = (bits & (1u << 20)) ? 3 : 2;
                if (bits & (1u << 21)) bits |= 1u << 20;
                else bits &= ~(1u << 20);
            }
            if (bits & 2) bits |= 1;
            else bits &= ~1u;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x)
                    if (((x ^ y) & 1) == 0) {
                        modAt(ox + x, oy + y) = int(bits & 3);
                        bits >>= 2;
                    }
        } else {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x, bits >>= 1) modAt(ox + x, oy + y) = bits & 1 ? 3 : 0;
        }
        mode_[size_t(by) * bx_ + bx] = uint8_t(mode);
    }

    int modulation(int x, int y) const {
        if (!two_) return modAt(x, y);
        const int mode = mode_[size_t(y / 4) * bx_ + size_t(x / int(bw_))];
        if (mode == 0 || ((x ^ y) & 1) == 0) return kRep[modAt(x, y)];
        const int w = int(bx_ * bw_), h = int(by_ * 4);
        const int l = kRep[modAt((x + w - 1) % w, y)], r = kRep[modAt((x + 1) % w, y)];
        const int u = kRep[modAt(x, (y + h - 1) % h)], d = kRep[modAt(x, (y + 1) % h)];
        if (mode == 1) return (u + d + l + r + 2) / 4;
        if (mode == 2) return (l + r + 1) / 2;
        return (u + d + 1) / 2;
    }

    bool two_;
    uint32_t bw_, bx_, by_;
    std::vector<uint32_t> words_;  // modulation word, colour word per block (row-major)
    std::vector<int> mod_;         // per pixel of the working image
    std::vector<uint8_t> mode_;    // 2 bpp modulation mode per block
};

}  // namespace

uint32_t pvrtcBlocksX(bool twoBitsPerPixel, uint32_t width) {
    const uint32_t bw = twoBitsPerPixel ? 8 : 4, minW = twoBitsPerPixel ? 16 : 8;
    const uint64_t w = width < minW ? minW : width;
    return uint32_t((w + bw - 1) / bw);
}

uint32_t pvrtcBlocksY(uint32_t height) {
    const uint64_t h = height < 8 ? 8 : height;
    return uint32_t((h + 3) / 4);
}

void decodePVRTC(const void* data, bool twoBitsPerPixel, uint32_t width, uint32_t height, void* out) {
    if (width == 0 || height == 0) return;
    const uint32_t bx = pvrtcBlocksX(twoBitsPerPixel, width), by = pvrtcBlocksY(height);
    const Decoder d(static_cast<const uint8_t*>(data), twoBitsPerPixel, bx, by);
    uint8_t* dst = static_cast<uint8_t*>(out);
    // Only the top-left width x height pixels of the working image are produced.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x, dst += 4) d.pixel(x, y, dst);
}

}  // namespace detail
}  // namespace img
