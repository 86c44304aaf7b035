// Identity hook applied to matrices by the immediate drawing device before use.
#pragma once

namespace math {

template <class T>
inline const T& passThrough(const T& value) {
    return value;
}

}  // namespace math
