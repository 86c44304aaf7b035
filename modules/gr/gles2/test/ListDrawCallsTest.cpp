// The cutting of list draws into GL calls: bounded calls, cuts where runs of
// triangles inside the clip volume begin and end, short runs left with their
// clipped neighbours, and every primitive drawn once, in order.
#include <gr/gles2/detail/ListDrawCalls.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using gr::gles2::detail::LIST_CALL_VERTICES;
using gr::gles2::detail::MIN_INSIDE_TRIANGLES;
using gr::gles2::detail::PositionArray;
using gr::gles2::detail::VertexRange;

namespace {

// Triangles as x, y, z per vertex: each is "in" (inside the square [-1, 1]) or
// "out" (one vertex at x = 1.5).
struct Triangles {
    std::vector<float> xyz;

    Triangles& add(size_t count, bool inside) {
        for (size_t t = 0; t < count; ++t) {
            const float corners[3][3] = {{-0.5f, -0.5f, 0.f}, {inside ? 0.5f : 1.5f, -0.5f, 0.f}, {0.f, 0.5f, 0.f}};
            for (const auto& c : corners) xyz.insert(xyz.end(), c, c + 3);
        }
        return *this;
    }
    size_t vertices() const { return xyz.size() / 3; }
    PositionArray positions() const {
        return PositionArray{reinterpret_cast<const uint8_t*>(xyz.data()), 3 * sizeof(float), 3};
    }
};

std::vector<VertexRange> plan(const Triangles& t, const math::float4x4& clip = math::float4x4(1.f),
                              size_t first = 0, size_t count = std::numeric_limits<size_t>::max()) {
    std::vector<uint8_t> scratch;
    std::vector<VertexRange> calls;
    gr::gles2::detail::planTriangleCalls(t.positions(), clip, first, std::min(count, t.vertices() - first),
                                         scratch, calls);
    return calls;
}

std::string text(const std::vector<VertexRange>& calls) {
    std::string s;
    for (const VertexRange& r : calls) s += "[" + std::to_string(r.first) + "+" + std::to_string(r.count) + "]";
    return s;
}

// The calls follow each other without gap or overlap from first and none is longer
// than the limit or cuts a triangle.
void expectWellFormed(const std::vector<VertexRange>& calls, size_t first, size_t vertices) {
    size_t at = first;
    for (const VertexRange& r : calls) {
        EXPECT_EQ(r.first, at) << text(calls);
        EXPECT_GT(r.count, 0u) << text(calls);
        EXPECT_LE(r.count, LIST_CALL_VERTICES) << text(calls);
        EXPECT_EQ(r.first % 3, first % 3) << text(calls);
        EXPECT_EQ(r.count % 3, 0u) << text(calls);
        at += r.count;
    }
    EXPECT_EQ(at, first + vertices - vertices % 3) << text(calls);
}

}  // namespace

TEST(ListDrawCallsTest, CallsAreCutWhereLongInsideRunsBeginAndEnd) {
    const size_t shortRun = MIN_INSIDE_TRIANGLES - 1;
    struct Case {
        const char* name;
        Triangles triangles;
        std::string calls;
    } cases[] = {
        {"all inside, longer than one call", Triangles().add(800, true), "[0+1020][1020+1020][2040+360]"},
        {"all clipped", Triangles().add(800, false), "[0+1020][1020+1020][2040+360]"},
        {"a clipped pair between long inside runs", Triangles().add(40, true).add(2, false).add(40, true),
         "[0+120][120+6][126+120]"},
        {"a long inside run between clipped ones", Triangles().add(3, false).add(20, true).add(1, false),
         "[0+9][9+60][69+3]"},
        {"short inside runs stay with the clipped triangles",
         Triangles().add(2, false).add(shortRun, true).add(1, false).add(shortRun, true),
         "[0+" + std::to_string(3 * (3 + 2 * shortRun)) + "]"},
        {"exactly the shortest run", Triangles().add(1, false).add(MIN_INSIDE_TRIANGLES, true),
         "[0+3][3+" + std::to_string(3 * MIN_INSIDE_TRIANGLES) + "]"},
        {"a long clipped stretch is cut at the limit", Triangles().add(400, false).add(20, true),
         "[0+1020][1020+180][1200+60]"},
        {"nothing", Triangles(), ""},
    };
    for (const Case& c : cases) {
        const std::vector<VertexRange> calls = plan(c.triangles);
        EXPECT_EQ(text(calls), c.calls) << c.name;
        expectWellFormed(calls, 0, c.triangles.vertices());
    }
}

TEST(ListDrawCallsTest, RangesNotStartingAtZeroAndPartialTriangles) {
    Triangles t;
    t.add(2, false).add(20, true).add(2, false);
    // From vertex 6 (the inside run) on, two vertices short of the end: the
    // trailing partial triangle is not drawn.
    const std::vector<VertexRange> calls = plan(t, math::float4x4(1.f), 6, t.vertices() - 8);
    EXPECT_EQ(text(calls), "[6+60][66+3]");
    expectWellFormed(calls, 6, t.vertices() - 8);
}

TEST(ListDrawCallsTest, TheClipVolumeIsTakenThroughTheMatrix) {
    Triangles t;
    t.add(20, false).add(20, true);
    // Halving x and y brings the vertices at 1.5 inside: one run, one call.
    math::float4x4 half(1.f);
    half.m[0][0] = half.m[1][1] = 0.5f;
    EXPECT_EQ(text(plan(t, half)), "[0+120]");
    // w = 0.4 puts the vertices at 0.5 outside too: all clipped, one call.
    math::float4x4 narrow(1.f);
    narrow.m[3][3] = 0.4f;
    EXPECT_EQ(text(plan(t, narrow)), "[0+120]");
    // The identity cuts them apart, as does any matrix with the same volume (all
    // four rows doubled), which takes the general path.
    EXPECT_EQ(text(plan(t)), "[0+60][60+60]");
    EXPECT_EQ(text(plan(t, math::float4x4(2.f))), "[0+60][60+60]");
}

TEST(ListDrawCallsTest, InsideClipVolume) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const math::float4x4 identity(1.f);
    struct Case {
        float p[4];
        int dims;
        bool inside;
    } cases[] = {
        {{0.f, 0.f, 0.f, 1.f}, 3, true},
        {{1.f, -1.f, 1.f, 1.f}, 3, true},  // on the boundary
        {{1.0001f, 0.f, 0.f, 1.f}, 3, false},
        {{0.f, -1.5f, 0.f, 1.f}, 2, false},
        {{0.f, 0.f, -2.f, 1.f}, 3, false},
        {{1.5f, 1.5f, 0.f, 2.f}, 4, true},  // w from the vertex
        {{0.f, 0.f, 0.f, -1.f}, 4, false},  // behind the eye
        {{nan, 0.f, 0.f, 1.f}, 3, false},
        {{0.f, 0.f, 5.f, 1.f}, 2, true},  // z not read: 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(gr::gles2::detail::insideClipVolume(c.p, c.dims, identity), c.inside)
            << c.p[0] << " " << c.p[1] << " " << c.p[2] << " " << c.p[3] << " dims " << c.dims;
    // NaN triangles count as clipped.
    Triangles t;
    t.add(20, true);
    t.xyz[4] = nan;
    EXPECT_EQ(text(plan(t)), "[0+3][3+57]");
}

TEST(ListDrawCallsTest, PlainListsAreCutAtTheLimit) {
    struct Case {
        size_t first, count, per;
        std::string calls;
    } cases[] = {
        {0, 2400, 3, "[0+1020][1020+1020][2040+360]"},
        {0, 1025, 3, "[0+1020][1020+3]"},
        {4, 1030, 2, "[4+1020][1024+10]"},
        {0, 1, 2, ""},
    };
    for (const Case& c : cases) {
        std::vector<VertexRange> calls;
        gr::gles2::detail::planListCalls(c.first, c.count, c.per, calls);
        EXPECT_EQ(text(calls), c.calls) << c.first << " " << c.count;
    }
}

TEST(ListDrawCallsTest, PositionsInClipCoordinatesAreTestedAsThroughTheMatrix) {
    // The identity's volume is tested without the product; a matrix with the same
    // volume (all four rows doubled) goes through it. Both flag the same triangles,
    // non-finite and boundary coordinates included, in two and three dimensions.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.f, 1.f, -1.f, 1.0001f, -1.0001f, 0.999f, inf, -inf, nan, -0.f, 3e38f};
    for (int dims : {2, 3}) {
        std::vector<float> data;
        // A run of inside triangles before and after each odd vertex, so that every
        // flag shows in where the calls are cut.
        const auto addTriangles = [&](size_t count, const float* odd) {
            for (size_t t = 0; t < count; ++t)
                for (int k = 0; k < 3; ++k)
                    for (int d = 0; d < dims; ++d) data.push_back(odd && k == 1 ? odd[d] : 0.25f * d);
        };
        addTriangles(MIN_INSIDE_TRIANGLES, nullptr);
        for (float x : values)
            for (float y : values)
                for (float z : dims == 3 ? std::vector<float>(std::begin(values), std::end(values))
                                         : std::vector<float>{0.f}) {
                    const float odd[3] = {x, y, z};
                    addTriangles(1, odd);
                    addTriangles(MIN_INSIDE_TRIANGLES, nullptr);
                }
        const PositionArray positions{reinterpret_cast<const uint8_t*>(data.data()), dims * sizeof(float), dims};
        const size_t vertices = data.size() / static_cast<size_t>(dims);
        std::vector<uint8_t> scratch;
        std::vector<VertexRange> unit, doubled;
        gr::gles2::detail::planTriangleCalls(positions, math::float4x4(1.f), 0, vertices, scratch, unit);
        gr::gles2::detail::planTriangleCalls(positions, math::float4x4(2.f), 0, vertices, scratch, doubled);
        EXPECT_EQ(text(unit), text(doubled)) << "dims " << dims;
        EXPECT_GT(unit.size(), 2u) << "the vertices outside the volume cut the calls, dims " << dims;
        expectWellFormed(unit, 0, vertices);
    }
}

namespace {

// Quads as x, y per corner (positions of two floats): "in" inside the square,
// "out" with one corner (the last, bottom right) past an edge.
std::vector<float> quads(const std::vector<std::pair<size_t, bool>>& runs) {
    std::vector<float> xy;
    for (const auto& run : runs)
        for (size_t q = 0; q < run.first; ++q) {
            const float corners[8] = {-0.5f, 0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, run.second ? -0.5f : -1.25f};
            xy.insert(xy.end(), corners, corners + 8);
        }
    return xy;
}

std::vector<VertexRange> planQuads(const std::vector<float>& xy, const math::float4x4& clip = math::float4x4(1.f)) {
    std::vector<uint8_t> scratch;
    std::vector<VertexRange> calls;
    const PositionArray positions{reinterpret_cast<const uint8_t*>(xy.data()), 2 * sizeof(float), 2};
    gr::gles2::detail::planQuadCalls(positions, clip, xy.size() / 8, scratch, calls);
    return calls;
}

}  // namespace

TEST(ListDrawCallsTest, QuadCallsAreCutInQuadsWhereLongInsideRunsBeginAndEnd) {
    using gr::gles2::detail::MIN_INSIDE_QUADS;
    using gr::gles2::detail::QUAD_CALL_QUADS;
    const std::string longest = std::to_string(QUAD_CALL_QUADS);
    const struct {
        const char* name;
        std::vector<std::pair<size_t, bool>> runs;
        std::string calls;
    } cases[] = {
        {"all inside, longer than one call", {{QUAD_CALL_QUADS + 10, true}}, "[0+" + longest + "][" + longest + "+10]"},
        {"all clipped", {{30, false}}, "[0+30]"},
        {"one clipped quad between long inside runs", {{20, true}, {1, false}, {20, true}}, "[0+20][20+1][21+20]"},
        {"a short inside run stays with its clipped neighbours",
         {{2, false}, {MIN_INSIDE_QUADS - 1, true}, {2, false}},
         "[0+" + std::to_string(MIN_INSIDE_QUADS + 3) + "]"},
        {"the shortest run of its own", {{1, false}, {MIN_INSIDE_QUADS, true}},
         "[0+1][1+" + std::to_string(MIN_INSIDE_QUADS) + "]"},
        {"nothing", {}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(text(planQuads(quads(c.runs))), c.calls) << c.name;
    // The clip matrix places the corners: halved, every quad is inside.
    math::float4x4 half(1.f);
    half.m[0][0] = half.m[1][1] = 0.5f;
    EXPECT_EQ(text(planQuads(quads({{20, true}, {1, false}, {20, true}}), half)), "[0+41]");
    // Without positions the quads are only bounded.
    std::vector<VertexRange> plain;
    gr::gles2::detail::planQuadCalls(2 * QUAD_CALL_QUADS + 1, plain);
    EXPECT_EQ(text(plain), "[0+" + longest + "][" + longest + "+" + longest + "][" + std::to_string(2 * QUAD_CALL_QUADS) + "+1]");
}
