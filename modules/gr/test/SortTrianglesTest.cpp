// Triangle depth sorting by mode: camera distance through the world matrix or two
// bones, bounding-box centre, partial triangles and untouched cases.
#include <gr/sortTriangles.h>

#include <gr/DIPrimitive.h>
#include <gr/Shader.h>

#include <vector>

#include <gtest/gtest.h>

#include "MemoryPrimitive.h"

using namespace gr;
using grtest::MemoryPrimitive;
using math::float4;
using math::float4x4;

namespace {

VertexFormat positions(bool bones = false) {
    VertexFormat f;
    f.setPositionFormat(DF_FLOAT3);
    if (bones) {
        f.setComponentFormat(DT_BONEWEIGHTS, DF_FLOAT4);
        f.setComponentFormat(DT_BONEINDICES, DF_BYTE4);
    }
    return f;
}

// One triangle per x value, each with all three vertices at (x, 0, 0), listed in
// triangle order; the indices are 0..3n-1.
MemoryPrimitive* trianglesAt(const std::vector<float>& xs, size_t extraIndices = 0) {
    MemoryPrimitive* p = new MemoryPrimitive(positions(), xs.size() * 3, xs.size() * 3 + extraIndices);
    std::vector<float4> v;
    std::vector<uint32_t> idx;
    for (float x : xs)
        for (int k = 0; k < 3; ++k) {
            idx.push_back(static_cast<uint32_t>(v.size()));
            v.push_back(float4(x, 0, 0, 1));
        }
    for (size_t i = 0; i < extraIndices; ++i) idx.push_back(0);
    p->setPositions(0, v.data(), v.size());
    p->setIndices(0, idx.data(), idx.size());
    return p;
}

// The triangle numbers (first index / 3) in the order the index array holds them.
std::vector<uint32_t> triangleOrder(const DIPrimitive& p) {
    std::vector<uint32_t> idx(p.getIndexCount());
    p.getIndices(0, idx.data(), idx.size());
    std::vector<uint32_t> out;
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        EXPECT_EQ(idx[t + 1], idx[t] + 1);
        EXPECT_EQ(idx[t + 2], idx[t] + 2);
        out.push_back(idx[t] / 3);
    }
    return out;
}

const std::vector<float4x4> NO_BONES;

}  // namespace

TEST(SortTriangles, CameraDistanceByMode) {
    // Squared distances from the origin: 4, 1, 9.
    struct Case {
        int mode;
        std::vector<uint32_t> order;
    } cases[] = {
        {Shader::SORT_BACKTOFRONT, {2, 0, 1}},
        {Shader::SORT_FRONTTOBACK, {1, 0, 2}},
        {Shader::SORT_NONE, {0, 1, 2}},
        {7, {0, 1, 2}},
    };
    std::vector<uint8_t> scratch;
    for (const Case& c : cases) {
        lang::Ptr<DIPrimitive> p = trianglesAt({2.f, -1.f, 3.f});
        sortTriangles(*p, c.mode, float4(), float4x4(1.f), NO_BONES, scratch);
        EXPECT_EQ(triangleOrder(*p), c.order) << "mode " << c.mode;
    }
}

TEST(SortTriangles, WorldMatrixMovesTrianglesBeforeMeasuring) {
    lang::Ptr<DIPrimitive> p = trianglesAt({0.f, 1.f, 2.f});
    float4x4 world(1.f);
    world[0][3] = -1.5f;  // x - 1.5: distances to a camera at 0 become 2.25, 0.25, 0.25
    std::vector<uint8_t> scratch;
    sortTriangles(*p, Shader::SORT_BACKTOFRONT, float4(0, 0, 0, 0), world, NO_BONES, scratch);
    EXPECT_EQ(triangleOrder(*p)[0], 0u);
    // Camera at x = 2 (world applied): 12.25, 6.25, 2.25 -> front to back 2, 1, 0.
    sortTriangles(*p, Shader::SORT_FRONTTOBACK, float4(2, 0, 0, 0), world, NO_BONES, scratch);
    EXPECT_EQ(triangleOrder(*p), (std::vector<uint32_t>{2, 1, 0}));
}

TEST(SortTriangles, BoundingBoxCentreModes) {
    // Box from -4 to 6: centre 1. Distances: |1-1|, |-4-1|, |3-1|, |6-1| -> 0, 25, 4, 25.
    std::vector<uint8_t> scratch;
    lang::Ptr<DIPrimitive> p = trianglesAt({1.f, -4.f, 3.f, 6.f});
    // The camera and world matrix play no part in these modes.
    float4x4 world(1.f);
    world[0][3] = 100.f;
    sortTriangles(*p, Shader::SORT_INSIDEOUT, float4(50, 50, 50, 0), world, NO_BONES, scratch);
    std::vector<uint32_t> order = triangleOrder(*p);
    EXPECT_EQ(order[0], 0u);
    EXPECT_EQ(order[1], 2u);
    sortTriangles(*p, Shader::SORT_OUTSIDEIN, float4(), world, NO_BONES, scratch);
    order = triangleOrder(*p);
    EXPECT_EQ(order[2], 2u);
    EXPECT_EQ(order[3], 0u);
}

TEST(SortTriangles, PartialTrianglesAndMissingIndices) {
    std::vector<uint8_t> scratch;
    lang::Ptr<DIPrimitive> p = trianglesAt({1.f, 5.f}, 1);  // 7 indices
    uint32_t seventh = 4;
    p->setIndices(6, &seventh, 1);
    sortTriangles(*p, Shader::SORT_BACKTOFRONT, float4(), float4x4(1.f), NO_BONES, scratch);
    std::vector<uint32_t> idx(7);
    p->getIndices(0, idx.data(), 7);
    EXPECT_EQ(idx, (std::vector<uint32_t>{3, 4, 5, 0, 1, 2, 4}));

    MemoryPrimitive none(positions(), 6, 0);
    sortTriangles(none, Shader::SORT_BACKTOFRONT, float4(), float4x4(1.f), NO_BONES, scratch);
    EXPECT_EQ(none.getIndexCount(), 0u);

    // An index naming no vertex reads position zero instead of memory past the block.
    lang::Ptr<DIPrimitive> bad = trianglesAt({3.f, 1.f});
    const uint32_t wild[3] = {500, 600, 700};
    bad->setIndices(0, wild, 3);
    sortTriangles(*bad, Shader::SORT_FRONTTOBACK, float4(), float4x4(1.f), NO_BONES, scratch);
    std::vector<uint32_t> first(3);
    bad->getIndices(0, first.data(), 3);
    EXPECT_EQ(first, (std::vector<uint32_t>{500, 600, 700}));
}

TEST(SortTriangles, TwoBoneSkinning) {
    // Bone 0 moves x by +10, bone 1 by -10 (translation in the 13th float, B12).
    std::vector<float4x4> bones(2, float4x4(1.f));
    bones[0].m[3][0] = 10.f;
    bones[1].m[3][0] = -10.f;
    // Triangle A rests at x = 0 on bones (0, 1) with weight w for bone 0, so its
    // centre is at 20w - 10. Triangle B rests at bRest on bone 0 alone (centre
    // bRest + 10) and is placed so that A wins front to back only when the second
    // bone gets exactly 1 - w: giving it w, or dropping it, puts B in front.
    struct Case {
        float w;
        float camera;
        float bRest;
    } cases[] = {{1.f, 10.f, -6.f}, {0.25f, -5.f, -11.f}};
    std::vector<uint8_t> scratch;
    for (const Case& c : cases) {
        MemoryPrimitive p(positions(true), 6, 6);
        std::vector<float4> pos(6, float4(0, 0, 0, 1)), w(6, float4(c.w, 0, 0, 0)), bi(6, float4(0, 1, 0, 0));
        for (size_t v = 3; v < 6; ++v) {
            pos[v] = float4(c.bRest, 0, 0, 1);
            w[v] = float4(1, 0, 0, 0);
            bi[v] = float4(0, 0, 0, 0);
        }
        p.setPositions(0, pos.data(), 6);
        p.setBoneWeights(0, w.data(), 6);
        p.setBoneIndices(0, bi.data(), 6);
        const uint32_t idx[6] = {3, 4, 5, 0, 1, 2};
        p.setIndices(0, idx, 6);
        // The world matrix is not applied to skinned vertices.
        float4x4 world(1.f);
        world[0][3] = 1000.f;
        sortTriangles(p, Shader::SORT_FRONTTOBACK, float4(c.camera, 0, 0, 0), world, bones, scratch);
        uint32_t first = 0;
        p.getIndices(0, &first, 1);
        EXPECT_EQ(first, 0u) << "weight " << c.w;
    }
}
