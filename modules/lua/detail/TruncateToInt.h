// Lua number to int conversion shared by the strict and the lenient reads of
// the binding: truncation toward zero without the undefined out-of-range cast.
#pragma once

#include <climits>
#include <cmath>

namespace lua {
namespace detail {

// value truncated toward zero, saturated to the int range; NaN gives 0.
inline int truncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return INT_MAX;
    if (value <= -2147483649.0) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace detail
}  // namespace lua
