// Reordering of a triangle list's indices by the distance of each triangle's centre
// from a reference point, for materials that ask for sorted drawing.
#pragma once

#include <cstdint>
#include <vector>

#include <math/float4.h>
#include <math/float4x4.h>

namespace gr {

class DIPrimitive;

// Sorts the first indexCount / 3 triangles of primitive by mode (Shader::SortMode:
// 1 back to front and 2 front to back from the camera, through the world matrix or
// two-bone skinning; 3 inside out and 4 outside in from the centre of the vertex
// bounding box). Other modes and primitives without indices are left alone; indices
// past the last whole triangle stay in place. The order of equal distances is
// unspecified. scratch is reused between calls (only ever grown). Indices naming no
// vertex read a zero position; bone indices naming no bone matrix contribute nothing.
void sortTriangles(DIPrimitive& primitive, int mode, const math::float4& cameraPosition,
                   const math::float4x4& worldMatrix, const std::vector<math::float4x4>& boneMatrices,
                   std::vector<uint8_t>& scratch);

}  // namespace gr
