// Affine 3D transform: 3 rows of 4 floats, row-major. Columns 0-2 are the linear
// part and column 3 the translation; the implied fourth row is (0, 0, 0, 1).
#pragma once

#include <math/float3.h>

namespace math {

struct float3x4 {
    float m[3][4] = {};

    constexpr float3x4() = default;
    // s on the diagonal of the linear part, no translation (1 gives the identity).
    explicit float3x4(float s);

    float* operator[](int row) { return m[row]; }
    const float* operator[](int row) const { return m[row]; }
};

// The transformed point: rotation/scale, then translation.
float3 mul(const float3x4& m, const float3& p);
// a * b as affine transforms (b applied first).
float3x4 operator*(const float3x4& a, const float3x4& b);

}  // namespace math
