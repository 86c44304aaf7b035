// The game toolkit's drawing transform: a row-major 3 x 4 matrix with a flag. A 2D
// transform (flag 0) uses only rows 0 and 1 (x' = m00 x + m01 y + m03, y' likewise);
// its row 2 is taken as (0, 0, 1, 0). Flag 1 is a full 3D affine transform.
#pragma once

#include <cstdint>

#include <math/float3x4.h>

namespace game {

struct Transform {
    enum Flag : int32_t { FLAG_2D = 0, FLAG_3D = 1 };

    math::float3x4 matrix{1.f};
    int32_t flag = FLAG_2D;

    // A 2D transform from its linear part (columns (a, b) and (c, d)) and translation.
    static Transform make2D(float a, float b, float c, float d, float tx, float ty);
    static Transform translation2D(float tx, float ty) { return make2D(1.f, 0.f, 0.f, 1.f, tx, ty); }
};

// a x b (b applied first). With b 2D the result is 2D and uses rows 0 and 1 of a;
// with a 2D and b full, rows 0 and 1 are a's applied to b and b's row 2 is kept;
// two full transforms give their full product.
Transform operator*(const Transform& a, const Transform& b);

}  // namespace game
