// The data block of a memory primitive, conversions in and out of it, indices,
// bone compaction and draw ranges.
#include <gr/DIPrimitive.h>

#include <algorithm>
#include <cstring>

#include <gr/VertexData.h>

namespace gr {

namespace {

// How many of count elements starting at first fit into size.
size_t clip(size_t first, size_t count, size_t size) {
    // Returning early also keeps size - first below from wrapping round, as both are unsigned.
    if (first >= size) return 0;
    // Comparing with size - first avoids the sum first + count, which could overflow. With first
    // 8, count 5 and size 10 the result is 2.
    return std::min(count, size - first);
}

}  // namespace

DIPrimitive::DIPrimitive() = default;

DIPrimitive::~DIPrimitive() = default;

// The counts and the format are stored before the virtual createBuffers runs, so an override in a
// back end already sees the new values. Pointers handed out earlier by getArray or the data
// pointer getters are invalid afterwards.
void DIPrimitive::initialize(const VertexFormat& format, size_t vertexCount, size_t indexCount) {
    setBonePalette(nullptr, 0);
    freeBuffers();
    format_ = format;
    vertexCount_ = vertexCount;
    // Keeps the count within the 16-bit draw range: 65537 becomes 1, and 65536 becomes 0, which
    // leaves the primitive without an index array.
    indexCount_ = indexCount & 0xFFFF;
    firstVertex_ = 0;
    vertexEnd_ = vertexCount_;
    firstIndex_ = 0;
    indexEnd_ = static_cast<uint16_t>(indexCount_);
    createBuffers(format_, vertexCount_, indexCount_);
}

void DIPrimitive::createBuffers(const VertexFormat& format, size_t vertexCount, size_t indexCount) {
    // The block is sized from getVertexSize while the offsets below add up aligned component
    // sizes, so the two must agree. For components of 12 and 4 bytes, 4 vertices and 6 indices the
    // block has 64 + 12 = 76 bytes, with the arrays at 0 and 48 and the indices at 64. Addresses
    // are taken only after this call because it may move the storage.
    block_.assign(format.getVertexSize() * vertexCount + 2 * indexCount, 0);
    size_t offset = 0;
    for (int c = 0; c < DT_COUNT; ++c) {
        const size_t size =
            VertexFormat::getAlignedDataSize(format.getComponentFormat(c), format.getComponentAlignment());
        // Size 0 marks a component the format lacks; its null address is what the accessors test
        // for.
        if (size == 0) {
            arrays_[c] = nullptr;
            continue;
        }
        arrays_[c] = block_.data() + offset;
        offset += size * vertexCount;
    }
    arrays_[INDEX_ARRAY] = indexCount != 0 ? block_.data() + offset : nullptr;
}

// The addresses are cleared with the block, so later reads give zeros and writes do nothing.
// Format, counts and draw ranges stay as they were.
void DIPrimitive::freeBuffers() {
    block_.clear();
    block_.shrink_to_fit();
    std::fill(std::begin(arrays_), std::end(arrays_), nullptr);
}

uint8_t* DIPrimitive::getArray(int slot) const {
    return slot >= 0 && slot <= INDEX_ARRAY ? arrays_[slot] : nullptr;
}

uint8_t* DIPrimitive::componentArray(int component) const {
    // Stops short of INDEX_ARRAY, unlike getArray, so index data can't be reached as a vertex
    // component.
    return component >= 0 && component < DT_COUNT ? arrays_[component] : nullptr;
}

size_t DIPrimitive::getStride(int component) const {
    if (component < 0 || component >= DT_COUNT) return 0;
    return VertexFormat::getAlignedDataSize(format_.getComponentFormat(component),
                                            format_.getComponentAlignment());
}

void DIPrimitive::setVertexData(int component, size_t first, const void* src, int srcFormat,
                                size_t count) {
    uint8_t* array = componentArray(component);
    if (!array || !src) return;
    const size_t n = clip(first, count, vertexCount_);
    if (n == 0) return;
    const size_t stride = getStride(component);
    // The destination advances by the aligned element size, the source by the packed size of its
    // format. With a stride of 12, first 3 starts writing at byte 36.
    convertVertexData(array + first * stride, stride, format_.getComponentFormat(component), src,
                      VertexFormat::getDataSize(srcFormat), srcFormat, n);
}

void DIPrimitive::getVertexData(int component, size_t first, math::float4* out, size_t count) const {
    if (!out) return;
    const uint8_t* array = componentArray(component);
    // An absent component counts as zero readable vertices, so the loop at the end fills the whole
    // output. With 10 vertices, first 8 and count 5, two values are converted and three filled.
    const size_t n = array ? clip(first, count, vertexCount_) : 0;
    if (n > 0) {
        const size_t stride = getStride(component);
        convertVertexData(out, sizeof(math::float4), DF_FLOAT4, array + first * stride, stride,
                          format_.getComponentFormat(component), n);
    }
    for (size_t i = n; i < count; ++i) out[i] = math::float4();
}

// The named setters all go through the virtual setVertexData, so an override of it sees these
// writes too.
void DIPrimitive::setPositions(size_t first, const math::float4* data, size_t count) {
    setVertexData(DT_POSITION, first, data, DF_FLOAT4, count);
}
void DIPrimitive::setPositionsT(size_t first, const math::float4* data, size_t count) {
    setVertexData(DT_POSITIONT, first, data, DF_FLOAT4, count);
}
void DIPrimitive::setNormals(size_t first, const math::float4* data, size_t count) {
    setVertexData(DT_NORMAL, first, data, DF_FLOAT4, count);
}
void DIPrimitive::setDiffuse(size_t first, const math::float4* data, size_t count) {
    setVertexData(DT_DIFFUSE, first, data, DF_FLOAT4, count);
}
void DIPrimitive::setSpecular(size_t first, const math::float4* data, size_t count) {
    setVertexData(DT_SPECULAR, first, data, DF_FLOAT4, count);
}
void DIPrimitive::setTangents(size_t first, const math::float4* data, size_t count) {
    setVertexData(DT_TANGENT, first, data, DF_FLOAT4, count);
}
void DIPrimitive::setBoneWeights(size_t first, const math::float4* data, size_t count) {
    setVertexData(DT_BONEWEIGHTS, first, data, DF_FLOAT4, count);
}
void DIPrimitive::setBoneIndices(size_t first, const math::float4* data, size_t count) {
    setVertexData(DT_BONEINDICES, first, data, DF_FLOAT4, count);
}
void DIPrimitive::setTexCoords(size_t first, int set, const math::float4* data, size_t count) {
    // The check keeps DT_TEX0 + set within the four texture coordinate components.
    if (set >= 0 && set < 4) setVertexData(DT_TEX0 + set, first, data, DF_FLOAT4, count);
}

void DIPrimitive::getPositions(size_t first, math::float4* out, size_t count) const {
    getVertexData(DT_POSITION, first, out, count);
}
void DIPrimitive::getNormals(size_t first, math::float4* out, size_t count) const {
    getVertexData(DT_NORMAL, first, out, count);
}
void DIPrimitive::getDiffuse(size_t first, math::float4* out, size_t count) const {
    getVertexData(DT_DIFFUSE, first, out, count);
}
void DIPrimitive::getSpecular(size_t first, math::float4* out, size_t count) const {
    getVertexData(DT_SPECULAR, first, out, count);
}
void DIPrimitive::getTangents(size_t first, math::float4* out, size_t count) const {
    getVertexData(DT_TANGENT, first, out, count);
}
void DIPrimitive::getBoneWeights(size_t first, math::float4* out, size_t count) const {
    getVertexData(DT_BONEWEIGHTS, first, out, count);
}
void DIPrimitive::getBoneIndices(size_t first, math::float4* out, size_t count) const {
    getVertexData(DT_BONEINDICES, first, out, count);
}
void DIPrimitive::getTexCoords(size_t first, int set, math::float4* out, size_t count) const {
    // A bad set becomes component -1, so the output is still filled with zeros instead of being
    // left untouched.
    getVertexData(set >= 0 && set < 4 ? DT_TEX0 + set : -1, first, out, count);
}

void DIPrimitive::setUserVector1(const math::float4& v) {
    userVector1_ = v;
    // Exact comparison, matching the initial value of the vector and its flag.
    userVector1Default_ = v.x == 1.f && v.y == 0.f && v.z == 0.f && v.w == 0.f;
}

void DIPrimitive::setBounds(const math::float3& a, const math::float3& b, float c) {
    boundsA_ = a;
    boundsB_ = b;
    boundsC_ = c;
}

void DIPrimitive::setIndexData(size_t first, const void* src, int indexSize, size_t count) {
    uint8_t* indices = arrays_[INDEX_ARRAY];
    if (!indices || !src || (indexSize != 1 && indexSize != 2 && indexSize != 4)) return;
    const size_t n = clip(first, count, indexCount_);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    uint8_t* d = indices + first * 2;
    for (size_t i = 0; i < n; ++i, d += 2) {
        uint16_t v;
        if (indexSize == 2) {
            // memcpy is used for reads and writes because neither the source nor the index array,
            // which follows vertex data of any size, has to be aligned.
            std::memcpy(&v, s + 2 * i, 2);
        } else if (indexSize == 1) {
            v = s[i];
        } else {
            uint32_t w;
            std::memcpy(&w, s + 4 * i, 4);
            // 65537 is stored as 1.
            v = static_cast<uint16_t>(w);
        }
        std::memcpy(d, &v, 2);
    }
}

void DIPrimitive::setIndices(size_t first, const uint32_t* src, size_t count) {
    setIndexData(first, src, 4, count);
}

void DIPrimitive::getIndices(size_t first, uint32_t* out, size_t count) const {
    const uint8_t* indices = arrays_[INDEX_ARRAY];
    if (!out) return;
    const size_t n = indices ? clip(first, count, indexCount_) : 0;
    for (size_t i = 0; i < n; ++i) {
        uint16_t v;
        std::memcpy(&v, indices + (first + i) * 2, 2);
        out[i] = v;
    }
    // The filler 0 is also a valid index, so a caller must check getIndexCount to tell the two
    // apart.
    for (size_t i = n; i < count; ++i) out[i] = 0;
}

// If the weights in use name bones 7 and 2, the palette becomes {2, 7} and the indices 7 and 2
// become 1 and 0. The input must hold real bone numbers: a second run would take palette positions
// for bones and replace the palette. Without a weight component all weights read as zero, giving
// an empty palette and zero indices.
void DIPrimitive::compactBoneIndices() {
    if (!arrays_[DT_BONEINDICES]) return;
    // Bone numbers are 0..254; anything else is never marked and maps to 0.
    const auto boneOf = [](float v) -> int {
        // NaN fails both comparisons and gives -1; fractions are cut off.
        return v >= 0.f && v < 255.f ? static_cast<int>(v) : -1;
    };
    std::vector<math::float4> indices(vertexCount_);
    std::vector<math::float4> weights(vertexCount_);
    getBoneIndices(0, indices.data(), vertexCount_);
    getBoneWeights(0, weights.data(), vertexCount_);
    bool used[255] = {};
    for (size_t v = 0; v < vertexCount_; ++v) {
        // Walks x, y, z and w as four consecutive floats.
        const float* i = &indices[v].x;
        const float* w = &weights[v].x;
        for (int k = 0; k < 4; ++k) {
            const int bone = boneOf(i[k]);
            if (w[k] > 0.f && bone >= 0) used[bone] = true;
        }
    }
    uint8_t palette[255];
    uint8_t position[255] = {};
    size_t length = 0;
    for (int b = 0; b < 255; ++b) {
        if (!used[b]) continue;
        position[b] = static_cast<uint8_t>(length);
        palette[length++] = static_cast<uint8_t>(b);
    }
    setBonePalette(palette, length);
    for (size_t v = 0; v < vertexCount_; ++v) {
        float* i = &indices[v].x;
        for (int k = 0; k < 4; ++k) {
            const int bone = boneOf(i[k]);
            // The test is per bone, not per influence: a zero-weight entry keeps a valid position
            // if its bone is used elsewhere.
            i[k] = bone >= 0 && used[bone] ? static_cast<float>(position[bone]) : 0.f;
        }
    }
    setBoneIndices(0, indices.data(), vertexCount_);
}

// The bytes are copied, so the caller may release them, but palette must not point into the
// current palette. Null clears it.
void DIPrimitive::setBonePalette(const uint8_t* palette, size_t length) {
    // The length is kept in 8 bits: a palette holds at most 255 bones.
    length = palette ? std::min<size_t>(length, 255) : 0;
    bonePalette_.assign(palette, palette + length);
    bonePaletteSize_ = static_cast<uint8_t>(length);
}

const uint8_t* DIPrimitive::getBonePalette() const {
    return bonePalette_.empty() ? nullptr : bonePalette_.data();
}

// Writes through this pointer bypass clipping and conversion, so the caller must keep to the
// vertex count and the component's own format. It holds until the buffers are created again or
// freed.
void DIPrimitive::getVertexDataPointer(int component, void** data, size_t* stride) {
    if (data) *data = componentArray(component);
    if (stride) *stride = getStride(component);
}

void DIPrimitive::getIndexDataPointer(void** data, size_t* stride) {
    if (data) *data = arrays_[INDEX_ARRAY];
    if (stride) *stride = 2;
}

}  // namespace gr
