// Software decoding of S3TC (DXT1, DXT3, DXT5) pixels, one pixel at a time, for
// converting compressed textures into uncompressed surfaces.
#pragma once

#include <cstddef>
#include <cstdint>

namespace img {
namespace detail {

// The four A8R8G8B8 colours (0xAARRGGBB) of the 8-byte DXT colour block at block
// (two little-endian RGB 5:6:5 words, then the indices). block may be unaligned.
void decodeDXTColors(const uint16_t* block, uint32_t colors[4]);

// One pixel at image position (x, y) as 0xAARRGGBB. data holds rows of blocks,
// pitch bytes per row of blocks (8-byte blocks for DXT1, 16-byte for DXT3/DXT5).
uint32_t decodeDXT1Pixel(uint32_t x, uint32_t y, const void* data, size_t pitch);
uint32_t decodeDXT3Pixel(uint32_t x, uint32_t y, const void* data, size_t pitch);
uint32_t decodeDXT5Pixel(uint32_t x, uint32_t y, const void* data, size_t pitch);

}  // namespace detail
}  // namespace img
