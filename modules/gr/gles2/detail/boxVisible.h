// Whole-quad culling of 2D drawing: geometry already in device coordinates is
// drawn only when its bounding box reaches the device square [-1, 1) and every
// coordinate is finite (a transform near the float limit overflows at the
// corners; NaN comes from a NaN argument).
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>

#include <math/float3.h>

namespace gr {
namespace gles2 {
namespace detail {

// Whether any of the bounding box of the count vertices lies on the device square
// in both x and y; false when a coordinate is infinite or NaN.
inline bool boxVisible(const math::float3* v, size_t count) {
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    bool finite = true;
    for (size_t i = 0; i < count; ++i) {
        finite &= std::isfinite(v[i].x) && std::isfinite(v[i].y) && std::isfinite(v[i].z);
        minX = std::min(minX, v[i].x);
        maxX = std::max(maxX, v[i].x);
        minY = std::min(minY, v[i].y);
        maxY = std::max(maxY, v[i].y);
    }
    return finite && maxX >= -1.f && minX < 1.f && maxY >= -1.f && minY < 1.f;
}

}  // namespace detail
}  // namespace gles2
}  // namespace gr
