#include <game/Transform.h>

namespace game {

namespace {

// Any flag other than 0 counts as full.
math::float3x4 asAffine(const Transform& t) {
    math::float3x4 m = t.matrix;
    if (t.flag == Transform::FLAG_2D) {
        m[2][0] = 0.f;
        m[2][1] = 0.f;
        m[2][2] = 1.f;
        m[2][3] = 0.f;
    }
    return m;
}

}  // namespace

Transform Transform::make2D(float a, float b, float c, float d, float tx, float ty) {
    Transform t;
    t.matrix[0][0] = a;
    t.matrix[0][1] = c;
    t.matrix[0][3] = tx;
    t.matrix[1][0] = b;
    t.matrix[1][1] = d;
    t.matrix[1][3] = ty;
    return t;
}

Transform operator*(const Transform& a, const Transform& b) {
    if (b.flag == Transform::FLAG_2D) {
        // Rows 0 and 1 of a times b with b's row 2 taken as (0, 0, 1, 0); a's row 2
        // plays no part. The composite draw's case: six products per entry.
        const float(&x)[4] = a.matrix.m[0];
        const float(&y)[4] = a.matrix.m[1];
        const auto& m = b.matrix.m;
        Transform r = Transform::make2D(
            x[0] * m[0][0] + x[1] * m[1][0], y[0] * m[0][0] + y[1] * m[1][0], x[0] * m[0][1] + x[1] * m[1][1],
            y[0] * m[0][1] + y[1] * m[1][1], x[0] * m[0][3] + x[1] * m[1][3] + x[3],
            y[0] * m[0][3] + y[1] * m[1][3] + y[3]);
        r.matrix[0][2] = x[0] * m[0][2] + x[1] * m[1][2] + x[2];
        r.matrix[1][2] = y[0] * m[0][2] + y[1] * m[1][2] + y[2];
        return r;
    }
    Transform r;
    r.matrix = asAffine(a) * b.matrix;
    r.flag = Transform::FLAG_3D;
    return r;
}

}  // namespace game
