// Software decoding of PVRTC (version 1) textures at 2 and 4 bits per pixel.
#pragma once

#include <cstdint>

namespace img {
namespace detail {

// Block grid of a PVRTC image: blocks of 8x4 (2 bpp) or 4x4 (4 bpp) pixels over a
// working size of at least 16x8 (2 bpp) or 8x8 (4 bpp); 8 bytes a block.
uint32_t pvrtcBlocksX(bool twoBitsPerPixel, uint32_t width);
uint32_t pvrtcBlocksY(uint32_t height);

// Decodes a width x height PVRTC image into width x height pixels of the bytes
// R, G, B, A. data holds pvrtcBlocksX * pvrtcBlocksY blocks in twiddled order.
// Sides that are not powers of two are outside the format: the image is decoded
// on the rounded-up block grid, and block addresses beyond the data read as zero.
void decodePVRTC(const void* data, bool twoBitsPerPixel, uint32_t width, uint32_t height,
                 void* out);

}  // namespace detail
}  // namespace img
