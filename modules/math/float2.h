// Two-component float vector (2D positions, texture coordinates, directions).
#pragma once

namespace math {

// Holds two floats and gives them component-wise arithmetic, exact comparison and a dot product.
// The compound operators work in place, and the binary arithmetic operators apply them to a
// by-value copy of an operand, so the caller's vectors stay unchanged.
struct float2 {
    float x = 0.f, y = 0.f;

    constexpr float2() = default;
    constexpr float2(float x_, float y_) : x(x_), y(y_) {}

    float2& operator+=(const float2& o) { x += o.x; y += o.y; return *this; }
    float2& operator-=(const float2& o) { x -= o.x; y -= o.y; return *this; }
    float2& operator*=(float s) { x *= s; y *= s; return *this; }
};

inline float2 operator+(float2 a, const float2& b) { return a += b; }
inline float2 operator-(float2 a, const float2& b) { return a -= b; }
inline float2 operator-(const float2& a) { return float2(-a.x, -a.y); }
inline float2 operator*(float2 a, float s) { return a *= s; }
inline float2 operator*(float s, float2 a) { return a *= s; }
// There is no tolerance: 0 equals -0, and a vector with a NaN component differs even from itself.
inline bool operator==(const float2& a, const float2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const float2& a, const float2& b) { return !(a == b); }
inline float dot(const float2& a, const float2& b) { return a.x * b.x + a.y * b.y; }

// v scaled to unit length; (0, 0) when the length is below FLT_MIN.
float2 normalize(const float2& v);

}  // namespace math
