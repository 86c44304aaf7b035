// Four-component float vector (homogeneous points, planes, colours).
#pragma once

#include <math/float3.h>

namespace math {

// Stores four floats and treats w like the other three in arithmetic, comparison and dot. Nothing
// here divides by w or sets it apart, so its meaning is up to the caller: scaling a point whose w
// is 1 scales that 1 as well.
struct float4 {
    float x = 0.f, y = 0.f, z = 0.f, w = 0.f;

    constexpr float4() = default;
    constexpr float4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr float4(const float3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    float4& operator+=(const float4& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
    float4& operator-=(const float4& o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
    float4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
};

inline float4 operator+(float4 a, const float4& b) { return a += b; }
inline float4 operator-(float4 a, const float4& b) { return a -= b; }
inline float4 operator*(float4 a, float s) { return a *= s; }
inline float4 operator*(float s, float4 a) { return a *= s; }
inline bool operator==(const float4& a, const float4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const float4& a, const float4& b) { return !(a == b); }
// With a plane (n, d) and a point (p, 1) this gives n.p + d: (0, 1, 0, -2) with (1, 10, 3, 1)
// gives 8.
inline float dot(const float4& a, const float4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

}  // namespace math
