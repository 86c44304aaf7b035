// Shared float2 operations.
#include <math/float2.h>

#include <cfloat>
#include <cmath>

namespace math {

float2 normalize(const float2& v) {
    // The length is taken in double so neither huge components overflow nor tiny
    // ones underflow on the way to the FLT_MIN test.
    const double length = std::sqrt(double(v.x) * v.x + double(v.y) * v.y);
    if (length < FLT_MIN) return float2();
    const float inv = static_cast<float>(1.0 / length);
    return float2(v.x * inv, v.y * inv);
}

}  // namespace math
