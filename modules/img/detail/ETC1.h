// Software decoding of ETC1 textures (used when the GPU lacks ETC1 support).
#pragma once

#include <cstdint>

namespace img {
namespace detail {

// Decodes a width x height ETC1 image into width x height pixels of the bytes
// R, G, B, A (alpha 255). data holds ((width + 3) / 4) x ((height + 3) / 4) blocks of
// 8 bytes in row-major order; partial blocks at the right and bottom are cropped.
void decodeETC1(const void* data, uint32_t width, uint32_t height, void* out);

}  // namespace detail
}  // namespace img
