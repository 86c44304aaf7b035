// 4x4 float matrix, row-major, acting on column vectors (v' = M * v).
#pragma once

#include <math/float4.h>

namespace math {

struct float4x4 {
    float m[4][4] = {};

    constexpr float4x4() = default;
    // s on the diagonal, 0 elsewhere (1 gives the identity).
    explicit float4x4(float s);

    float* operator[](int row) { return m[row]; }
    const float* operator[](int row) const { return m[row]; }
};

float4x4 operator*(const float4x4& a, const float4x4& b);
float4x4 transpose(const float4x4& m);
float4 mul(const float4x4& m, const float4& v);

}  // namespace math
