// Perspective projection.
#include <math/Projection.h>

#include <cmath>

namespace math {

// Builds the matrix from five entries, leaving the rest zero; farZ must differ from nearZ, since q
// divides by their difference.
float4x4 perspective(float fov, float nearZ, float farZ, float aspect) {
    const float f = std::fabs(1.f / std::tan(fov * 0.5f));
    const float q = farZ / (farZ - nearZ);
    float4x4 p;
    p[0][0] = f;
    p[1][1] = aspect * f;
    p[2][2] = q;
    p[2][3] = -q * nearZ;
    p[3][2] = 1.f;
    return p;
}

}  // namespace math
