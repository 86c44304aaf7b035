// Triangle depth sorting: squared distances of triangle centres, an unstable sort
// of triangle numbers, and the rewrite of the index array through the scratch.
#include <gr/sortTriangles.h>

#include <algorithm>
#include <cfloat>
#include <cstring>

#include <gr/DIPrimitive.h>
#include <gr/Shader.h>
#include <gr/VertexData.h>

namespace gr {

namespace {

// The float nearest 1/3.
constexpr float THIRD = 0.33333334f;

// Decodes one component of any vertex to four floats; zeros for an absent component
// or a vertex past the end. The array, stride and format are looked up once per
// sort, not once per vertex read.
class ComponentReader {
public:
    // Keeps a plain pointer into the primitive's data, so a reader must not be used after that
    // array has been moved or released.
    ComponentReader(const DIPrimitive& p, int component)
        : array_(p.getArray(component)),
          stride_(p.getStride(component)),
          vertexCount_(p.getVertexCount()),
          format_(p.getVertexFormat().getComponentFormat(component)) {}

    void operator()(size_t v, float out[4]) const {
        out[0] = out[1] = out[2] = out[3] = 0.f;
        // Index values come from the data and may name no vertex; this test keeps the read inside
        // the array.
        if (!array_ || v >= vertexCount_) return;
        decodeVertexData(format_, array_ + v * stride_, out);
    }

private:
    const uint8_t* array_;
    size_t stride_;
    size_t vertexCount_;
    int format_;
};

// Takes in every vertex of the primitive, including those that no triangle uses. Without vertices
// the two limits cancel out and the centre is the origin.
math::float4 boundingBoxCentre(const DIPrimitive& p) {
    const ComponentReader position(p, DT_POSITION);
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (size_t v = 0; v < p.getVertexCount(); ++v) {
        float q[4];
        position(v, q);
        for (int i = 0; i < 3; ++i) {
            // The argument order matters: with the running limit first, std::min and std::max keep
            // it when q[i] is NaN, so one bad vertex does not spoil the box.
            lo[i] = std::min(lo[i], q[i]);
            hi[i] = std::max(hi[i], q[i]);
        }
    }
    return math::float4((lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f, 1.f);
}

}  // namespace

// Computes one squared distance per triangle, sorts triangle numbers by it and then rewrites the
// index array in that order. Vertices are not moved. What scratch held before does not matter, as
// each part is written before it is read.
void sortTriangles(DIPrimitive& primitive, int mode, const math::float4& cameraPosition,
                   const math::float4x4& worldMatrix, const std::vector<math::float4x4>& boneMatrices,
                   std::vector<uint8_t>& scratch) {
    if (mode < Shader::SORT_BACKTOFRONT || mode > Shader::SORT_OUTSIDEIN) return;
    uint8_t* indexArray = primitive.getArray(DIPrimitive::INDEX_ARRAY);
    // Only whole triangles count: 11 indices give n = 3, and the last two are not touched.
    const size_t n = indexArray ? primitive.getIndexCount() / 3 : 0;
    if (n == 0) return;

    const bool fromCamera = mode == Shader::SORT_BACKTOFRONT || mode == Shader::SORT_FRONTTOBACK;
    const bool descending = mode == Shader::SORT_BACKTOFRONT || mode == Shader::SORT_OUTSIDEIN;
    const math::float4 r = fromCamera ? cameraPosition : boundingBoxCentre(primitive);
    // The box centre is in the same space as the raw positions, so those modes need no world
    // transform.
    const math::float4x4 m = fromCamera ? worldMatrix : math::float4x4(1.f);
    const bool skinned = fromCamera && !boneMatrices.empty() &&
                         primitive.getVertexFormat().getComponentFormat(DT_BONEWEIGHTS) != DF_NONE;

    // Layout: n distances, n triangle numbers, 3n indices.
    scratch.resize(n * (sizeof(float) + sizeof(uint16_t)) + 3 * n * sizeof(uint16_t));
    float* distance = reinterpret_cast<float*>(scratch.data());
    uint16_t* order = reinterpret_cast<uint16_t*>(scratch.data() + n * sizeof(float));
    uint16_t* sorted = order + n;

    const ComponentReader position(primitive, DT_POSITION);
    const ComponentReader boneIndices(primitive, DT_BONEINDICES);
    const ComponentReader boneWeights(primitive, DT_BONEWEIGHTS);
    for (size_t t = 0; t < n; ++t) {
        uint16_t idx[3];
        // A triangle is three 16-bit indices, hence the step of 6 bytes. Copying them out puts no
        // alignment demand on the byte array.
        std::memcpy(idx, indexArray + t * 6, sizeof idx);
        math::float4 q;
        if (!skinned) {
            float a[4], b[4], c[4];
            position(idx[0], a);
            position(idx[1], b);
            position(idx[2], c);
            const math::float4 centre((b[0] + a[0] + c[0]) * THIRD, (b[1] + a[1] + c[1]) * THIRD,
                                      (b[2] + a[2] + c[2]) * THIRD, 1.f);
            q = math::mul(m, centre);
        } else {
            float sum[3] = {0.f, 0.f, 0.f};
            for (uint16_t v : idx) {
                float p[4], bones[4], weights[4];
                position(v, p);
                boneIndices(v, bones);
                boneWeights(v, weights);
                // Only the first stored weight is used and the second is derived, so the two add
                // up to 1: a stored 0.75 gives 0.75 and 0.25.
                const float w[2] = {weights[0], 1.f - weights[0]};
                for (int k = 0; k < 2; ++k) {
                    const float boneIndex = bones[k];
                    // Written as a negated comparison so that NaN is skipped along with negative
                    // numbers; converting either to size_t would be undefined. With three
                    // matrices, 2 is accepted and 3 is skipped.
                    if (!(boneIndex >= 0.f) || boneIndex >= static_cast<float>(boneMatrices.size())) continue;
                    const float* B = &boneMatrices[static_cast<size_t>(boneIndex)].m[0][0];
                    // The third folds the averaging of the three corners into the weight, so sum
                    // ends up as the centre without a later division.
                    const float f = w[k] * THIRD;
                    sum[0] += f * (B[0] * p[0] + B[1] * p[1] + B[2] * p[2] + B[12]);
                    sum[1] += f * (B[4] * p[0] + B[5] * p[1] + B[6] * p[2] + B[13]);
                    sum[2] += f * (B[8] * p[0] + B[9] * p[1] + B[10] * p[2] + B[14]);
                }
            }
            q = math::float4(sum[0], sum[1], sum[2], 1.f);
        }
        // The root is not needed, as squares of distances sort in the same order. A centre at (3,
        // 4, 0) seen from the origin gives 25. The w term is zero unless the matrix produces a w
        // other than 1.
        const float dx = q.x - r.x, dy = q.y - r.y, dz = q.z - r.z, dw = q.w - 1.f;
        const float d = dx * dx + dy * dy + dz * dz + dw * dw;
        // A NaN would break the sort's ordering (and std::sort with it).
        distance[t] = d == d ? d : FLT_MAX;
        order[t] = static_cast<uint16_t>(t);
    }

    // Only the numbers move, while distance stays indexed by triangle. Distances 4, 25, 9 sorted
    // descending give the order 1, 2, 0.
    if (descending)
        std::sort(order, order + n, [distance](uint16_t a, uint16_t b) { return distance[a] > distance[b]; });
    else
        std::sort(order, order + n, [distance](uint16_t a, uint16_t b) { return distance[a] < distance[b]; });

    // The triangles are gathered in scratch first, because writing straight into indexArray would
    // overwrite some that are still to be copied. Each one moves as a block of 6 bytes, so its
    // corner order, and with it its winding, is kept.
    for (size_t k = 0; k < n; ++k) std::memcpy(sorted + 3 * k, indexArray + order[k] * 6, 6);
    std::memcpy(indexArray, sorted, n * 6);
}

}  // namespace gr
