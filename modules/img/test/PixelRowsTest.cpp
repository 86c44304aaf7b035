// copyPixels' row kernels against the pixel-by-pixel conversion, for every pair of
// uncompressed formats and for palette sources in several palette formats.
#include <img/SurfaceFormat.h>
#include <img/detail/PixelRows.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using img::SurfaceFormat;
using Bytes = std::vector<uint8_t>;

Bytes noise(size_t n, uint32_t seed) {
    Bytes b(n);
    for (uint8_t& v : b) {
        seed = seed * 1664525u + 1013904223u;
        v = uint8_t(seed >> 24);
    }
    return b;
}

std::vector<SurfaceFormat::Type> uncompressedTypes() {
    std::vector<SurfaceFormat::Type> t;
    for (int i = 0; i < int(SurfaceFormat::SURFACE_FORMAT_COUNT); ++i)
        if (!SurfaceFormat(SurfaceFormat::Type(i)).isCompressed()) t.push_back(SurfaceFormat::Type(i));
    return t;
}

// Both conversions into buffers with a guard tail; they must agree byte for byte
// and write nothing past count pixels.
void expectSameAsReference(SurfaceFormat dst, SurfaceFormat src, const Bytes& in, uint32_t count,
                           const SurfaceFormat* srcPaletteFormat = nullptr, const Bytes* srcPalette = nullptr) {
    const size_t bytes = dst.getMemoryUsage(count, 1);
    Bytes fast(bytes + 8, 0xA5), slow(bytes + 8, 0xA5);
    const void* pal = srcPalette ? srcPalette->data() : nullptr;
    dst.copyPixels(fast.data(), nullptr, nullptr, src, in.data(), srcPaletteFormat, pal, count);
    img::detail::copyPixelsReference(dst, slow.data(), nullptr, nullptr, src, in.data(), srcPaletteFormat, pal, count);
    ASSERT_EQ(fast, slow) << src.toString() << " -> " << dst.toString() << " x" << count
                          << (srcPaletteFormat ? std::string(" palette ") + srcPaletteFormat->toString() : "");
    EXPECT_EQ(Bytes(fast.end() - 8, fast.end()), Bytes(8, 0xA5));
}

TEST(PixelRows, EveryFormatPairMatchesThePixelByPixelConversion) {
    const Bytes in = noise(1000 * 16, 1);
    for (SurfaceFormat::Type s : uncompressedTypes())
        for (SurfaceFormat::Type d : uncompressedTypes())
            for (uint32_t count : {1u, 7u, 1000u}) expectSameAsReference(d, s, in, count);
}

TEST(PixelRows, PaletteSourcesMatchThePixelByPixelConversion) {
    const Bytes in = noise(1000, 2);
    const Bytes palette = noise(256 * 4, 3);
    const SurfaceFormat paletteFormats[] = {SurfaceFormat::X8B8G8R8, SurfaceFormat::A8R8G8B8, SurfaceFormat::R8G8B8,
                                            SurfaceFormat::R5G6B5, SurfaceFormat::L8};
    for (SurfaceFormat::Type s : {SurfaceFormat::P4, SurfaceFormat::P8})
        for (const SurfaceFormat& pf : paletteFormats)
            for (SurfaceFormat::Type d : uncompressedTypes())
                // Short rows convert pixel by pixel, longer ones through the table.
                for (uint32_t count : {3u, 63u, 64u, 999u}) expectSameAsReference(d, s, in, count, &pf, &palette);
}

}  // namespace
