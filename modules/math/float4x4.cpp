// 4x4 matrix operations.
#include <math/float4x4.h>

namespace math {

// Builds, multiplies, transposes and applies full 4x4 matrices. The free functions gather their
// results in locals and return them by value, so the inputs stay unchanged.
float4x4::float4x4(float s) {
    m[0][0] = m[1][1] = m[2][2] = m[3][3] = s;
}

float4x4 operator*(const float4x4& a, const float4x4& b) {
    float4x4 out;
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 4; ++k) {
            float sum = 0.f;
            // Row r of a meets column k of b, so the product applies b to a vector first.
            for (int j = 0; j < 4; ++j) sum += a[r][j] * b[j][k];
            out[r][k] = sum;
        }
    }
    return out;
}

float4x4 transpose(const float4x4& m) {
    float4x4 out;
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 4; ++k) out[k][r] = m[r][k];
    }
    return out;
}

float4 mul(const float4x4& m, const float4& v) {
    float r[4];
    for (int i = 0; i < 4; ++i) r[i] = m[i][0] * v.x + m[i][1] * v.y + m[i][2] * v.z + m[i][3] * v.w;
    return float4(r[0], r[1], r[2], r[3]);
}

}  // namespace math
