// A primitive whose vertex and index data live in one block of memory: one array
// per present vertex component (no interleaving, so one component can be rewritten
// and re-sent alone) followed by the 16-bit index array. Implements everything of
// gr::Primitive except drawing and the material; back ends derive from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gr/Primitive.h>

namespace gr {

class DIPrimitive : public Primitive {
public:
    // Index of the index array in the address table (after the twelve components).
    static constexpr int INDEX_ARRAY = DT_COUNT;

    DIPrimitive();
    ~DIPrimitive() override;
    DIPrimitive(const DIPrimitive&) = delete;
    DIPrimitive& operator=(const DIPrimitive&) = delete;

    // Drops the bone palette and the old data, stores the format and the counts
    // (the index count modulo 65536), resets the draw ranges to the whole data and
    // calls createBuffers.
    void initialize(const VertexFormat& format, size_t vertexCount, size_t indexCount);

    // Writes are clipped to the arrays: vertices from first on, at most up to the
    // vertex count (the same for indices); components outside 0..11 and texture
    // sets outside 0..3 are ignored.
    void setPositions(size_t first, const math::float4* data, size_t count) override;
    void setUserVector0(const math::float4& v) override { userVector0_ = v; }
    void setPositionsT(size_t first, const math::float4* data, size_t count) override;
    void setNormals(size_t first, const math::float4* data, size_t count) override;
    void setDiffuse(size_t first, const math::float4* data, size_t count) override;
    void setSpecular(size_t first, const math::float4* data, size_t count) override;
    void setTangents(size_t first, const math::float4* data, size_t count) override;
    void setBoneWeights(size_t first, const math::float4* data, size_t count) override;
    void setBoneIndices(size_t first, const math::float4* data, size_t count) override;
    void setTexCoords(size_t first, int set, const math::float4* data, size_t count) override;
    // The flag becomes whether v is (1, 0, 0, 0).
    void setUserVector1(const math::float4& v) override;
    // src holds count packed elements of srcFormat; an absent component is ignored.
    void setVertexData(int component, size_t first, const void* src, int srcFormat,
                       size_t count) override;
    // indexSize 2 copies, 1 widens bytes, 4 keeps the low 16 bits; others write nothing.
    void setIndexData(size_t first, const void* src, int indexSize, size_t count) override;
    void setIndices(size_t first, const uint32_t* src, size_t count) override;
    // Palette = the bones used with a weight above 0, ascending; bone indices are
    // rewritten as palette positions (unused or out-of-range ones become 0).
    void compactBoneIndices() override;
    void setBonePalette(const uint8_t* palette, size_t length) override;
    // Null for an absent component; stride = aligned element size.
    void getVertexDataPointer(int component, void** data, size_t* stride) override;
    // Null when there are no indices; stride 2.
    void getIndexDataPointer(void** data, size_t* stride) override;
    void setFirstVertex(size_t v) override { firstVertex_ = v; }
    void setVertexEnd(size_t v) override { vertexEnd_ = v; }
    void setFirstIndex(uint16_t i) override { firstIndex_ = i; }
    void setIndexEnd(uint16_t i) override { indexEnd_ = i; }
    void setBounds(const math::float3& a, const math::float3& b, float c) override;
    size_t getFirstVertex() const override { return firstVertex_; }
    size_t getVertexEnd() const override { return vertexEnd_; }
    uint16_t getFirstIndex() const override { return firstIndex_; }
    uint16_t getIndexEnd() const override { return indexEnd_; }
    const uint8_t* getBonePalette() const override;
    uint8_t getBonePaletteSize() const override { return bonePaletteSize_; }
    size_t getVertexCount() const override { return vertexCount_; }
    size_t getIndexCount() const override { return indexCount_; }
    const VertexFormat& getVertexFormat() const override { return format_; }
    void getPositions(size_t first, math::float4* out, size_t count) const override;
    void getNormals(size_t first, math::float4* out, size_t count) const override;
    void getDiffuse(size_t first, math::float4* out, size_t count) const override;
    void getSpecular(size_t first, math::float4* out, size_t count) const override;
    void getTangents(size_t first, math::float4* out, size_t count) const override;
    void getBoneWeights(size_t first, math::float4* out, size_t count) const override;
    void getBoneIndices(size_t first, math::float4* out, size_t count) const override;
    void getTexCoords(size_t first, int set, math::float4* out, size_t count) const override;
    // Packed float4; an absent component (or vertices past the end) yields zeros.
    void getVertexData(int component, size_t first, math::float4* out, size_t count) const override;
    void getIndices(size_t first, uint32_t* out, size_t count) const override;
    bool isUserVector1Default() const override { return userVector1Default_; }
    const math::float4& getUserVector1() const override { return userVector1_; }
    const math::float4& getUserVector0() const override { return userVector0_; }
    const math::float3& getBoundsA() const override { return boundsA_; }
    const math::float3& getBoundsB() const override { return boundsB_; }
    float getBoundsC() const override { return boundsC_; }
    // One zero-filled block: the component arrays in component order, each of
    // vertexCount aligned elements, then the index array (absent for 0 indices).
    void createBuffers(const VertexFormat& format, size_t vertexCount, size_t indexCount) override;
    void freeBuffers() override;

    // The block's address of the component (0..11) or INDEX_ARRAY; null when absent.
    uint8_t* getArray(int slot) const;
    // Aligned element size of a component in this primitive's format.
    size_t getStride(int component) const;

private:
    // The array of a vertex component (0..11); null when absent or out of range.
    uint8_t* componentArray(int component) const;

    math::float4 userVector0_{1.f, 0.f, 0.f, 0.f};
    math::float4 userVector1_{1.f, 0.f, 0.f, 0.f};
    bool userVector1Default_ = true;
    math::float3 boundsA_;
    math::float3 boundsB_;
    float boundsC_ = 0.f;
    std::vector<uint8_t> block_;
    uint8_t* arrays_[DT_COUNT + 1] = {};
    std::vector<uint8_t> bonePalette_;
    uint8_t bonePaletteSize_ = 0;
    size_t vertexCount_ = 0;
    size_t indexCount_ = 0;
    size_t firstVertex_ = 0;
    size_t vertexEnd_ = 0;
    uint16_t firstIndex_ = 0;
    uint16_t indexEnd_ = 0;
    VertexFormat format_;
};

}  // namespace gr
