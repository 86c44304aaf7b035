// Projection matrices for the renderer.
#pragma once

#include <math/float4x4.h>

namespace math {

// Left-handed perspective projection: fov is the vertical field of view in
// radians, nearZ > 0; after the divide by w (= view z) depth nearZ maps to 0 and
// farZ to 1. aspect scales the y axis.
float4x4 perspective(float fov, float nearZ, float farZ, float aspect);

}  // namespace math
