// Ray intersection tests.
#pragma once

#include <math/float3.h>
#include <math/float4.h>

namespace math {

// plane = (nx, ny, nz, d) for n.p + d = 0. True when origin is in front of the
// plane (positive side) and the ray heads towards it; then *t is the ray
// parameter of the hit (origin + t * direction). t is untouched on false.
bool intersectRayPlane(const float3& origin, const float3& direction, const float4& plane,
                       float* t);

}  // namespace math
