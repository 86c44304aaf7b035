// Perspective projection and ray-plane intersection against values worked out by
// hand.
#include <math/Intersect.h>
#include <math/Projection.h>

#include <cmath>

#include <gtest/gtest.h>

namespace {

using namespace math;

const float PI = 3.14159265358979f;

TEST(ProjectionTest, PerspectiveRightAngle) {
    // fov 90 degrees: f = 1 / tan(45 degrees) = 1; q = 101 / 100.
    const float4x4 p = perspective(PI / 2, 1, 101, 1);
    const float want[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.01f, -1.01f}, {0, 0, 1, 0}};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(want[r][k], p[r][k], 1e-6f) << r << "," << k;
}

TEST(ProjectionTest, PerspectiveSixtyDegreesWithAspect) {
    // fov 60 degrees: f = 1 / tan(30 degrees) = sqrt(3); near 2, far 10: q = 1.25,
    // -q * near = -2.5; aspect 0.5 halves the y scale.
    const float4x4 p = perspective(PI / 3, 2, 10, 0.5f);
    EXPECT_NEAR(1.7320508f, p[0][0], 1e-5f);
    EXPECT_NEAR(0.8660254f, p[1][1], 1e-5f);
    EXPECT_FLOAT_EQ(1.25f, p[2][2]);
    EXPECT_FLOAT_EQ(-2.5f, p[2][3]);
    EXPECT_FLOAT_EQ(1.f, p[3][2]);
    EXPECT_FLOAT_EQ(0.f, p[3][3]);
    // Depth after the divide by w: near plane 0, far plane 1, midpoint z = 6 gives
    // (1.25 * 6 - 2.5) / 6 = 5/6.
    for (auto zc : {std::pair<float, float>{2, 0}, {10, 1}, {6, 5.f / 6}}) {
        const float4 v = mul(p, float4(0, 0, zc.first, 1));
        EXPECT_FLOAT_EQ(zc.first, v.w);
        EXPECT_NEAR(zc.second, v.z / v.w, 1e-6f) << "z " << zc.first;
    }
    // A negative fov gives the same matrix (f is an absolute value).
    EXPECT_NEAR(p[0][0], perspective(-PI / 3, 2, 10, 0.5f)[0][0], 1e-6f);
}

TEST(ProjectionTest, IntersectRayPlane) {
    const struct {
        float3 origin, direction;
        float4 plane;
        bool hit;
        float t;
    } cases[] = {
        {{0, 0, 5}, {0, 0, -1}, {0, 0, 1, 0}, true, 5},
        {{0, 0, 5}, {0, 0, 1}, {0, 0, 1, 0}, false, 0},   // heading away
        {{0, 0, -5}, {0, 0, -1}, {0, 0, 1, 0}, false, 0}, // behind the plane
        {{0, 0, -5}, {0, 0, 1}, {0, 0, 1, 0}, false, 0},  // behind, heading in
        {{0, 0, 0}, {0, 0, -1}, {0, 0, 1, 0}, false, 0},  // on the plane
        {{0, 0, 5}, {1, 0, 0}, {0, 0, 1, 0}, false, 0},   // parallel
        // Plane y = 2 (n = (0, 1, 0), d = -2) seen from (1, 10, 3) along (0, -2, 0):
        // s = 8, k = -2, t = 4, hit at (1, 2, 3).
        {{1, 10, 3}, {0, -2, 0}, {0, 1, 0, -2}, true, 4},
        // Slanted: plane x + y = 0 (n = (1, 1, 0)), origin (3, 1, 0), direction
        // (-1, -1, 0): s = 4, k = -2, t = 2.
        {{3, 1, 0}, {-1, -1, 0}, {1, 1, 0, 0}, true, 2},
    };
    for (const auto& c : cases) {
        float t = -99;
        EXPECT_EQ(c.hit, intersectRayPlane(c.origin, c.direction, c.plane, &t))
            << c.origin.x << "," << c.origin.y << "," << c.origin.z;
        EXPECT_FLOAT_EQ(c.hit ? c.t : -99.f, t);
    }
}

}  // namespace
