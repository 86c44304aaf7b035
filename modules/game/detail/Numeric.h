// Float-to-integer conversions that stay defined for every input: values from data
// files may be huge or NaN, where a plain cast is undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>

namespace game {
namespace detail {

// Truncation toward zero, saturated to the int32 range; NaN gives 0.
inline int32_t truncToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// An int64 saturated to the int32 range.
inline int32_t clampToInt32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Whether every one of the count floats is finite: a quad with a corner at
// infinity or NaN (a finite scale near the float limit overflows there) is not
// drawn.
inline bool allFinite(const float* v, int count) {
    bool finite = true;
    for (int i = 0; i < count; ++i) finite &= std::isfinite(v[i]);
    return finite;
}

}  // namespace detail
}  // namespace game
