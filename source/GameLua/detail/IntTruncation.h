// Float-to-int conversions of script and save-file numbers, whose truncation
// toward zero is undefined for NaN, infinities and values beyond the int range.
#pragma once

#include <cmath>
#include <limits>

namespace gamelua {
namespace detail {

// Whether v is a finite number inside the int range, so that it truncates.
inline bool truncatesToInt(float v) { return std::isfinite(v) && std::fabs(v) < 2147483520.0f; }

// v truncated toward zero and saturated to the int range; NaN gives 0.
inline int truncatedInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return std::numeric_limits<int>::max();
    if (v <= -2147483520.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

}  // namespace detail
}  // namespace gamelua
