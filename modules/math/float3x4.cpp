// Affine 3x4 matrix operations.
#include <math/float3x4.h>

namespace math {

// Builds, applies and composes affine transforms without storing their fourth row. A point is
// taken with an implied fourth component of 1, so mul adds column 3 unscaled.
float3x4::float3x4(float s) {
    m[0][0] = m[1][1] = m[2][2] = s;
}

float3 mul(const float3x4& m, const float3& p) {
    float r[3];
    for (int i = 0; i < 3; ++i) r[i] = m[i][0] * p.x + m[i][1] * p.y + m[i][2] * p.z + m[i][3];
    return float3(r[0], r[1], r[2]);
}

float3x4 operator*(const float3x4& a, const float3x4& b) {
    float3x4 out;
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 4; ++k) {
            float sum = 0.f;
            for (int j = 0; j < 3; ++j) sum += a[r][j] * b[j][k];
            // b's implied last row brings in a[r][3] for column 3 only.
            out[r][k] = k == 3 ? sum + a[r][3] : sum;
        }
    }
    return out;
}

}  // namespace math
