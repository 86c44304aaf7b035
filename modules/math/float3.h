// Three-component float vector (3D points and directions).
#pragma once

#include <math/float2.h>

namespace math {

// Extends float2 to three components, with the same component-wise operators plus a cross product.
// Sums, differences and scaling go through the compound operators on a copied operand, while
// negation, dot and cross compute their results directly. A default vector is zero.
struct float3 {
    float x = 0.f, y = 0.f, z = 0.f;

    constexpr float3() = default;
    constexpr float3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr float3(const float2& v, float z_) : x(v.x), y(v.y), z(z_) {}

    float3& operator+=(const float3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    float3& operator-=(const float3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    float3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
};

inline float3 operator+(float3 a, const float3& b) { return a += b; }
inline float3 operator-(float3 a, const float3& b) { return a -= b; }
inline float3 operator-(const float3& a) { return float3(-a.x, -a.y, -a.z); }
inline float3 operator*(float3 a, float s) { return a *= s; }
inline float3 operator*(float s, float3 a) { return a *= s; }
inline bool operator==(const float3& a, const float3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const float3& a, const float3& b) { return !(a == b); }
inline float dot(const float3& a, const float3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The result is perpendicular to both inputs, and swapping them flips its sign: (1, 0, 0) with (0,
// 1, 0) gives (0, 0, 1).
inline float3 cross(const float3& a, const float3& b) {
    return float3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

}  // namespace math
