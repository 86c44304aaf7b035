// The memory primitive: block layout, conversions, index widths, bone compaction,
// draw ranges and user vectors.
#include <gr/DIPrimitive.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "MemoryPrimitive.h"

using namespace gr;
using grtest::MemoryPrimitive;
using math::float4;

namespace {

// Exercises a primitive that keeps its vertices and indices in plain memory. Data goes in as
// float4 vectors or 32-bit indices, is converted to the stored format, and is read back through
// the getters or compared as raw bytes through the data pointers. Most tests build on this 16-byte
// vertex, 12 bytes of position and 4 of colour, and the helper class aligns each component to 4
// bytes. Requests outside the format or the counts are expected to write nothing and to read as
// zero.
VertexFormat positionColour() {
    VertexFormat f;
    f.setPositionFormat(DF_FLOAT3);
    f.setDiffuseFormat(DF_BYTE4);
    return f;
}

}  // namespace

TEST(DIPrimitive, BlockLayoutAndPointers) {
    VertexFormat f = positionColour();
    f.addTextureCoordinateFormat(DF_SHORT3);  // 6 bytes, padded to 8
    MemoryPrimitive p(f, 5, 7);
    void* data = nullptr;
    size_t stride = 0;
    p.getVertexDataPointer(DT_POSITION, &data, &stride);
    uint8_t* base = static_cast<uint8_t*>(data);
    EXPECT_EQ(stride, 12u);
    p.getVertexDataPointer(DT_DIFFUSE, &data, &stride);
    // Components are stored as separate arrays one after another, not interleaved. With 5 vertices
    // the colours start at byte 60, the texture coordinates at 80 and the indices at 120, and each
    // stride is the padded size of that component alone.
    EXPECT_EQ(static_cast<uint8_t*>(data), base + 12 * 5);
    EXPECT_EQ(stride, 4u);
    p.getVertexDataPointer(DT_TEX0, &data, &stride);
    EXPECT_EQ(static_cast<uint8_t*>(data), base + 16 * 5);
    EXPECT_EQ(stride, 8u);
    p.getVertexDataPointer(DT_NORMAL, &data, &stride);
    // The pointer still held the texture array, so null here proves that an absent component
    // overwrites the output.
    EXPECT_EQ(data, nullptr);
    p.getIndexDataPointer(&data, &stride);
    EXPECT_EQ(static_cast<uint8_t*>(data), base + 24 * 5);
    EXPECT_EQ(stride, 2u);

    MemoryPrimitive none(positionColour(), 4, 0);
    none.getIndexDataPointer(&data, &stride);
    // With no indices the result is null, not the address just past the vertex data.
    EXPECT_EQ(data, nullptr);
}

TEST(DIPrimitive, InitialiseResetsRangesAndKeepsIndexCountIn16Bits) {
    // Only the low 16 bits of the index count are kept, so 65548 becomes 12, and the end of the
    // index range follows the reduced count.
    MemoryPrimitive p(positionColour(), 10, 65536 + 12);
    EXPECT_EQ(p.getVertexCount(), 10u);
    EXPECT_EQ(p.getIndexCount(), 12u);
    EXPECT_EQ(p.getFirstVertex(), 0u);
    EXPECT_EQ(p.getVertexEnd(), 10u);
    EXPECT_EQ(p.getFirstIndex(), 0u);
    EXPECT_EQ(p.getIndexEnd(), 12u);
    p.setFirstVertex(2);
    p.setVertexEnd(5);
    p.setFirstIndex(3);
    p.setIndexEnd(6);
    EXPECT_EQ(p.getFirstVertex(), 2u);
    EXPECT_EQ(p.getVertexEnd(), 5u);
    EXPECT_EQ(p.getFirstIndex(), 3u);
    EXPECT_EQ(p.getIndexEnd(), 6u);
    const uint8_t palette[] = {1, 2};
    p.setBonePalette(palette, 2);
    // Initialising again discards the narrowed ranges and the palette; a range left from the
    // larger size could reach past the 3 new vertices.
    p.initialize(p.getVertexFormat(), 3, 3);
    EXPECT_EQ(p.getVertexEnd(), 3u);
    EXPECT_EQ(p.getIndexEnd(), 3u);
    EXPECT_EQ(p.getBonePaletteSize(), 0u);
    EXPECT_EQ(p.getBonePalette(), nullptr);
}

TEST(DIPrimitive, DiffuseIsStoredInTheComponentFormat) {
    MemoryPrimitive p(positionColour(), 2, 0);
    // Colour components are given as 0..255 here, not 0..1, and are stored as bytes in x, y, z, w
    // order.
    const float4 colours[2] = {float4(255, 0, 0, 255), float4(255, 255, 255, 128)};
    p.setDiffuse(0, colours, 2);
    void* data = nullptr;
    p.getVertexDataPointer(DT_DIFFUSE, &data, nullptr);
    const uint8_t expected[8] = {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x80};
    EXPECT_EQ(std::memcmp(data, expected, 8), 0);

    const float4 positions[2] = {float4(1, 2, 3, 9), float4(-4, 5, 6, 9)};
    p.setPositions(0, positions, 2);
    float4 out[2];
    p.getPositions(0, out, 2);
    EXPECT_EQ(out[0], float4(1, 2, 3, 0));  // three floats stored, w reads back 0
    EXPECT_EQ(out[1], float4(-4, 5, 6, 0));
}

TEST(DIPrimitive, AbsentComponentsAndOutOfRangeWrites) {
    MemoryPrimitive p(positionColour(), 3, 0);
    void* d = nullptr;
    p.getVertexDataPointer(DT_POSITION, &d, nullptr);
    const uint8_t* block = static_cast<const uint8_t*>(d);
    // A copy of all 48 vertex bytes, so a stray write by the rejected calls shows up wherever it
    // lands.
    const std::vector<uint8_t> before(block, block + 3 * 16);  // positions and colours
    const float4 v[4] = {float4(1, 1, 1, 1), float4(2, 2, 2, 2), float4(3, 3, 3, 3), float4(4, 4, 4, 4)};
    p.setNormals(0, v, 3);              // the format has no normals
    p.setTexCoords(0, 7, v, 3);         // no such texture set
    p.setVertexData(-1, 0, v, DF_FLOAT4, 3);
    p.setVertexData(DT_COUNT, 0, v, DF_FLOAT4, 3);  // the index slot is not a component
    EXPECT_EQ(std::memcmp(block, before.data(), before.size()), 0);

    // Filled with sevens so that the zeros below must have been written by the getter.
    float4 out[2] = {float4(7, 7, 7, 7), float4(7, 7, 7, 7)};
    p.getNormals(0, out, 2);
    EXPECT_EQ(out[0], float4());
    EXPECT_EQ(out[1], float4());

    // Writes past the last vertex are dropped; reads past it give zeros.
    p.setPositions(2, v, 4);
    // Starts at the vertex count itself, so nothing is stored. The call before it starts at vertex
    // 2 and stores just its first element, which is why that vertex reads (1, 1, 1).
    p.setPositions(3, v, 1);
    float4 all[4];
    p.getPositions(0, all, 4);
    EXPECT_EQ(all[2], float4(1, 1, 1, 0));
    EXPECT_EQ(all[3], float4());
}

TEST(DIPrimitive, IndexWidths) {
    MemoryPrimitive p(positionColour(), 4, 6);
    const uint16_t shorts[] = {1, 2, 65535};
    const uint8_t bytes[] = {200, 3};
    const uint32_t words[] = {70000, 5};
    struct Case {
        int size;
        const void* src;
        size_t count;
        std::vector<uint32_t> expected;
    } cases[] = {
        {2, shorts, 3, {1, 2, 65535, 0, 0, 0}},
        {1, bytes, 2, {200, 3, 65535, 0, 0, 0}},
        {4, words, 2, {4464, 5, 65535, 0, 0, 0}},
        {3, words, 2, {4464, 5, 65535, 0, 0, 0}},  // unknown width writes nothing
    };
    // All cases write to the same primitive, so each expectation includes what earlier ones left:
    // the 65535 in slot 2 comes from the first case. Storage is 16 bits wide, so 70000 is kept as
    // 70000 - 65536 = 4464. Slots 3 to 5 are never written here and read as 0.
    for (const Case& c : cases) {
        p.setIndexData(0, c.src, c.size, c.count);
        std::vector<uint32_t> out(6);
        p.getIndices(0, out.data(), 6);
        EXPECT_EQ(out, c.expected) << "index size " << c.size;
    }
    const uint32_t tail[] = {9, 10, 11};
    // Slots 4 and 5 take 9 and 10. Slot 6 does not exist, so reading it gives 0.
    p.setIndices(4, tail, 3);  // the third one falls off the end
    uint32_t last[3];
    p.getIndices(4, last, 3);
    EXPECT_EQ(last[0], 9u);
    EXPECT_EQ(last[1], 10u);
    EXPECT_EQ(last[2], 0u);
}

TEST(DIPrimitive, CompactBoneIndices) {
    VertexFormat f;
    f.setPositionFormat(DF_FLOAT3);
    f.setComponentFormat(DT_BONEWEIGHTS, DF_FLOAT4);
    f.setComponentFormat(DT_BONEINDICES, DF_SHORT4);
    MemoryPrimitive p(f, 2, 0);
    const float4 indices[2] = {float4(30, 12, 7, 0), float4(7, 30, 12, 0)};
    const float4 weights[2] = {float4(0.5f, 0.f, 0.5f, 0.f), float4(1.f, 0.25f, 0.f, 0.f)};
    p.setBoneIndices(0, indices, 2);
    p.setBoneWeights(0, weights, 2);
    // Collects the bones that have a nonzero weight into an ascending palette and rewrites each
    // index as a position in it. Bones 12 and 0 appear only with weight 0 and are left out; their
    // slots become 0, which is harmless because the weight cancels them.
    p.compactBoneIndices();
    // Stops the test on a wrong size, since the next lines index the palette.
    ASSERT_EQ(p.getBonePaletteSize(), 2u);
    // Bone 30 comes first in the vertex data, so 7 in front shows that the palette is sorted by
    // bone number and not by first use.
    EXPECT_EQ(p.getBonePalette()[0], 7u);
    EXPECT_EQ(p.getBonePalette()[1], 30u);
    float4 out[2];
    p.getBoneIndices(0, out, 2);
    EXPECT_EQ(out[0], float4(1, 0, 0, 0));  // 30 -> 1, 12 (weight 0) -> 0, 7 -> 0
    EXPECT_EQ(out[1], float4(0, 1, 0, 0));

    // Without bone indices nothing happens.
    MemoryPrimitive plain(positionColour(), 2, 0);
    plain.compactBoneIndices();
    EXPECT_EQ(plain.getBonePaletteSize(), 0u);
}

TEST(DIPrimitive, UserVectorsBoundsAndPalette) {
    MemoryPrimitive p(positionColour(), 1, 0);
    EXPECT_TRUE(p.isUserVector1Default());
    EXPECT_EQ(p.getUserVector0(), float4(1, 0, 0, 0));
    p.setUserVector1(float4(1, 0, 0, 0.5f));
    EXPECT_FALSE(p.isUserVector1Default());
    // The default test compares values and does not remember that a setter ran, so writing (1, 0,
    // 0, 0) back makes the vector default again.
    p.setUserVector1(float4(1, 0, 0, 0));
    EXPECT_TRUE(p.isUserVector1Default());
    p.setUserVector0(float4(2, 3, 4, 5));
    EXPECT_EQ(p.getUserVector0(), float4(2, 3, 4, 5));
    p.setBounds(math::float3(1, 2, 3), math::float3(4, 5, 6), 7.f);
    EXPECT_EQ(p.getBoundsA(), math::float3(1, 2, 3));
    EXPECT_EQ(p.getBoundsB(), math::float3(4, 5, 6));
    EXPECT_EQ(p.getBoundsC(), 7.f);
    std::vector<uint8_t> big(300, 9);
    p.setBonePalette(big.data(), big.size());
    // The size is capped at 255, so the last 45 of the 300 entries are dropped.
    EXPECT_EQ(p.getBonePaletteSize(), 255u);
    p.setBonePalette(nullptr, 0);
    EXPECT_EQ(p.getBonePalette(), nullptr);
}
