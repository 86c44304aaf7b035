// Row kernels behind img::SurfaceFormat::copyPixels: a conversion planned once per
// call from the two formats' channel masks, then run over whole rows with the
// pixel sizes fixed at compile time, and a table lookup for indexed sources.
#pragma once

#include <cstddef>
#include <cstdint>

namespace img {

class SurfaceFormat;

namespace detail {

// Destination pixel = fixed | OR over the channels c of
//   ((((src & srcMask) >> srcShift) * expand >> 8) >> drop << dstShift) & dstMask.
// A channel the destination lacks, or whose bits a later channel owns, has a
// dstMask of 0; bits the source cannot supply (no such channel, no mask) are in
// fixed. Pixels are little-endian integers of 1 to 4 bytes.
struct ChannelPlan {
    uint32_t srcMask[4], srcShift[4], expand[4], drop[4], dstShift[4], dstMask[4];
    uint32_t fixed;
};

// Byte permutation: destination byte k = src[index[k]] | fill[k] (fill 0xFF
// with index 0 for a byte no source byte supplies, else 0).
struct BytePlan {
    uint8_t index[4], fill[4];
};

// count pixels of srcBytes each from src into dstBytes each at dst (1 to 4 bytes).
void shuffleRow(const BytePlan& plan, uint32_t srcBytes, uint32_t dstBytes, uint8_t* dst, const uint8_t* src,
                uint32_t count);

// count pixels of srcBytes each from src into dstBytes each at dst (1 to 4 bytes).
void convertRow(const ChannelPlan& plan, uint32_t srcBytes, uint32_t dstBytes, uint8_t* dst, const uint8_t* src,
                uint32_t count);

// Indexed source of indexBits (4: two pixels a byte, high nibble first; 8): each
// pixel is replaced by its dstBytes-byte entry of table (16 or 256 entries).
void lookupRow(const uint8_t* table, uint32_t indexBits, uint32_t dstBytes, uint8_t* dst, const uint8_t* src,
               uint32_t count);

// The pixel-by-pixel conversion that copyPixels' faster paths must match: reads
// each pixel, expands its channels to 8 bits and composes the destination pixel
// (or searches the destination palette). Same arguments as copyPixels.
void copyPixelsReference(const SurfaceFormat& dstFormat, void* dst, const SurfaceFormat* dstPaletteFormat,
                         void* dstPalette, const SurfaceFormat& srcFormat, const void* src,
                         const SurfaceFormat* srcPaletteFormat, const void* srcPalette, uint32_t count);

}  // namespace detail
}  // namespace img
