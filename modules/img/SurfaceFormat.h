// Pixel layouts of textures, decoded images and screenshots, and conversion of
// pixels between any two of them (palettes included; block-compressed sources are
// decoded in software). A pixel of 8 to 32 bits is the little-endian integer of its
// bytes; the channel masks apply to that integer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace img {

class SurfaceFormat {
public:
    enum Type : uint32_t {
        UNKNOWN = 0,
        R8G8B8,
        B8G8R8,
        A8R8G8B8,
        X8R8G8B8,
        X8B8G8R8,
        A8B8G8R8,
        R5G6B5,
        R5G5B5,
        R6G6B6,
        P4,
        P8,
        L8,
        A8L8,
        A1R5G5B5,
        X4R4G4B4,
        A4R4G4B4,
        A4B4G4R4,
        R4G4B4A4,
        A1B5G5R5,
        R5G5B5A1,
        R3G3B2,
        R3G2B3,
        A8,
        A8R3G3B2,
        A8R3G2B3,
        DXT1,
        DXT3,
        DXT5,
        RGB_PVRTC_GL_2BPP,
        RGBA_PVRTC_GL_2BPP,
        RGB_PVRTC_GL_4BPP,
        RGBA_PVRTC_GL_4BPP,
        ETC1_RGB_4BPP,
        R16F,
        G16R16F,
        A16B16G16R16F,
        R32F,
        G32R32F,
        A32B32G32R32F,
        D32,
        D24,
        D16,
        D24S8,
        SURFACE_FORMAT_COUNT
    };

    SurfaceFormat() = default;
    SurfaceFormat(Type type) : type_(type) {}

    Type getType() const { return type_; }
    uint32_t getBitsPerPixel() const;
    bool hasAlpha() const;
    // The format's name, "UNKNOWN" for values outside the table.
    const char* toString() const;

    uint32_t getRedMask() const;
    uint32_t getGreenMask() const;
    uint32_t getBlueMask() const;
    uint32_t getAlphaMask() const;

    // DXT, PVRTC and ETC1.
    bool isCompressed() const;
    // P4 and P8: pixels are indices into a palette held in another format.
    bool isPaletted() const;
    bool isFloat() const;

    // Bytes of a width x height surface. Uncompressed rows are rounded up to whole
    // bytes (P4); block formats count whole blocks, PVRTC at least 16x8 (2 bpp) or
    // 8x8 (4 bpp) pixels. With height 1 it is the default row pitch. Saturates at
    // SIZE_MAX instead of wrapping.
    size_t getMemoryUsage(uint32_t width, uint32_t height) const;

    // Converts count consecutive pixels (one row) from src in srcFormat into dst in
    // this format. A P4/P8 source with a palette reads its channels from palette
    // entries in *srcPaletteFormat; a P4/P8 destination with a palette receives the
    // index of the nearest of its 16/256 entries. Either palette must hold all 16
    // or 256 entries.
    // Block-compressed formats are not handled here (see copyRect).
    void copyPixels(void* dst, const SurfaceFormat* dstPaletteFormat, void* dstPalette,
                    const SurfaceFormat& srcFormat, const void* src,
                    const SurfaceFormat* srcPaletteFormat, const void* srcPalette,
                    uint32_t count) const;

    // Converts a width x height rectangle with byte pitches; decodes DXT, ETC1 and
    // PVRTC sources (their data must hold getMemoryUsage(width, height) bytes).
    void copyRect(void* dst, size_t dstPitch, const SurfaceFormat* dstPaletteFormat,
                  void* dstPalette, const SurfaceFormat& srcFormat, const void* src,
                  size_t srcPitch, const SurfaceFormat* srcPaletteFormat,
                  const void* srcPalette, uint32_t width, uint32_t height) const;

    friend bool operator==(SurfaceFormat a, SurfaceFormat b) { return a.type_ == b.type_; }
    friend bool operator!=(SurfaceFormat a, SurfaceFormat b) { return a.type_ != b.type_; }

private:
    Type type_ = UNKNOWN;
};

}  // namespace img
