// Vector and matrix operations against hand-computed values.
#include <math/float2.h>
#include <math/float3x4.h>
#include <math/float4x4.h>
#include <math/passThrough.h>

#include <cfloat>

#include <gtest/gtest.h>

namespace {

using namespace math;

// A matrix (float4x4 or float3x4) filled row by row from values.
template <class M>
M rows(std::initializer_list<float> values) {
    // M starts zeroed, so a shorter list leaves the remaining entries at 0; a longer one would
    // write past the matrix.
    M m;
    int k = 0;
    // k runs through the entries in row order: k = 6 lands in m[1][2]. The comma advances k after
    // the assignment.
    for (float v : values) m[k / 4][k % 4] = v, ++k;
    return m;
}

// The matrix type cannot be deduced from a list of floats, so each of these names fixes it once.
const auto rows4 = rows<float4x4>;
const auto rows3 = rows<float3x4>;

template <class M>
void expectEqual(const M& want, const M& got) {
    // The row count comes from the array's size: 4 for float4x4, 3 for float3x4.
    constexpr int ROWS = sizeof want.m / sizeof want.m[0];
    for (int r = 0; r < ROWS; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(want[r][k], got[r][k]) << r << "," << k;
}

TEST(VectorTest, ConstructorsExtendVectors) {
    EXPECT_EQ(float3(1, 2, 3), float3(float2(1, 2), 3));
    EXPECT_EQ(float4(1, 2, 3, 4), float4(float3(1, 2, 3), 4));
    EXPECT_EQ(float4(0, 0, 0, 0), float4());
}

TEST(VectorTest, Normalize) {
    // (3, 4) has length 5 and gives (0.6, 0.8); a zero vector must come back as zero, not NaN.
    const struct {
        float2 in, out;
    } cases[] = {
        {{3, 4}, {0.6f, 0.8f}},
        {{0, 0}, {0, 0}},
        {{0, -2}, {0, -1}},
        {{1e-39f, 0}, {0, 0}},    // length below FLT_MIN
        {{1e30f, 1e30f}, {0.70710677f, 0.70710677f}},  // squares overflow a float
        {{1e-20f, 0}, {1, 0}},    // squares underflow a float
    };
    for (const auto& c : cases) {
        const float2 n = normalize(c.in);
        EXPECT_FLOAT_EQ(c.out.x, n.x) << c.in.x << "," << c.in.y;
        EXPECT_FLOAT_EQ(c.out.y, n.y) << c.in.x << "," << c.in.y;
    }
}

TEST(MatrixTest, ScalarConstructorsFillTheDiagonal) {
    expectEqual(rows4({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2}), float4x4(2));
    expectEqual(rows3({3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0}), float3x4(3));
}

TEST(MatrixTest, AffineTransformAndProduct) {
    // Scale by 2, then translate by (1, 2, 3).
    const float3x4 scale = rows3({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0});
    const float3x4 move = rows3({1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3});
    EXPECT_EQ(float3(3, 4, 5), mul(move, float3(2, 2, 2)));
    // scale acts first: (1, 2, 3) becomes (2, 4, 6), then (3, 6, 9). In the reverse product move
    // acts first, so its translation is doubled too: (2, 4, 6), then (4, 8, 12).
    EXPECT_EQ(float3(3, 6, 9), mul(move * scale, float3(1, 2, 3)));
    EXPECT_EQ(float3(4, 8, 12), mul(scale * move, float3(1, 2, 3)));
    // General case, worked out by hand: rows of a times columns of b plus a's
    // translation.
    const float3x4 a = rows3({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const float3x4 b = rows3({1, 0, 2, 1, 0, 1, 0, 2, 3, 0, 1, 3});
    // Row 0, column 3 is 1*1 + 2*2 + 3*3 + 4 = 18, the last term being a's translation.
    expectEqual(rows3({10, 2, 5, 18, 26, 6, 17, 46, 42, 10, 29, 74}), a * b);
    expectEqual(a, a * float3x4(1));
    expectEqual(a, float3x4(1) * a);
}

TEST(MatrixTest, ProductTransposeAndColumnVector) {
    const float4x4 a = rows4({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const float4x4 b = rows4({1, 0, 0, 1, 0, 2, 0, 0, 0, 0, 3, 0, 1, 0, 0, 1});
    // Row 0, column 0 is 1*1 + 2*0 + 3*0 + 4*1 = 5.
    expectEqual(rows4({5, 4, 9, 5, 13, 12, 21, 13, 21, 20, 33, 21, 29, 28, 45, 29}), a * b);
    expectEqual(rows4({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}), transpose(a));
    expectEqual(a, transpose(transpose(a)));
    EXPECT_EQ(float4(10, 26, 42, 58), mul(a, float4(1, 1, 1, 1)));
    EXPECT_EQ(float4(4, 8, 12, 16), mul(a, float4(0, 0, 0, 1)));  // column 3
    // Comparing addresses shows that passThrough returns the object itself; equal values alone
    // would also fit a copy.
    const float4x4& same = passThrough(a);
    EXPECT_EQ(&a, &same);
}

}  // namespace
