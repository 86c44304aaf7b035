// Cutting list draws into calls: fixed-length chunks, and runs of triangles (or
// indexed quads) inside the clip volume.
#include <gr/gles2/detail/ListDrawCalls.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gr {
namespace gles2 {
namespace detail {

namespace {

// Calls of at most LIST_CALL_VERTICES for the whole primitives in [first, end).
void appendChunks(size_t first, size_t end, std::vector<VertexRange>& out) {
    for (size_t at = first; at < end; at += LIST_CALL_VERTICES)
        out.push_back(VertexRange{at, std::min(LIST_CALL_VERTICES, end - at)});
}

// One flag per triangle (or quad, PER 4): all its vertices inside the clip
// volume. The position size is fixed at compile time so that loading a vertex is
// a few moves.
template <int D, int PER = 3>
void flagTriangles(const uint8_t* vertex, size_t stride, const math::float4x4& m, size_t triangles,
                   uint8_t* flags) {
#if defined(__SSE2__)
    // One vertex per register: c = M * p as the sum of M's columns scaled by p's
    // components, then |x|, |y|, |z| <= w in one compare (false for NaN).
    __m128 column[4];
    for (int j = 0; j < 4; ++j) column[j] = _mm_setr_ps(m.m[0][j], m.m[1][j], m.m[2][j], m.m[3][j]);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    for (size_t t = 0; t < triangles; ++t) {
        int inside = 7;
        for (int k = 0; k < PER; ++k, vertex += stride) {
            float p[4] = {0.f, 0.f, 0.f, 1.f};
            std::memcpy(p, vertex, sizeof(float) * D);
            __m128 c = _mm_add_ps(_mm_mul_ps(column[0], _mm_set1_ps(p[0])),
                                  _mm_mul_ps(column[1], _mm_set1_ps(p[1])));
            if (D > 2) c = _mm_add_ps(c, _mm_mul_ps(column[2], _mm_set1_ps(p[2])));
            c = _mm_add_ps(c, D > 3 ? _mm_mul_ps(column[3], _mm_set1_ps(p[3])) : column[3]);
            const __m128 w = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 3, 3));
            inside &= _mm_movemask_ps(_mm_cmple_ps(_mm_and_ps(c, magnitude), w));
        }
        flags[t] = (inside & 7) == 7 ? 1 : 0;
    }
#else
    for (size_t t = 0; t < triangles; ++t) {
        bool inside = true;
        for (int k = 0; k < PER; ++k, vertex += stride) inside = insideClipVolume(vertex, D, m) && inside;
        flags[t] = inside ? 1 : 0;
    }
#endif
}

// The same for the identity, the matrix of positions already in clip
// coordinates with w = 1 (D is 2 or 3): |x|, |y|, |z| <= 1, false for NaN, with
// no product, as the general form's x + 0 y + 0 z + 0 gives.
template <int D, int PER = 3>
void flagTrianglesUnitVolume(const uint8_t* vertex, size_t stride, size_t triangles, uint8_t* flags) {
#if defined(__SSE2__)
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 one = _mm_set1_ps(1.f);
    for (size_t t = 0; t < triangles; ++t) {
        int inside = 7;
        for (int k = 0; k < PER; ++k, vertex += stride) {
            // Loaded one float at a time: a vector load of a copy made on the
            // stack in other widths would wait for the copy's stores.
            float x, y, z = 0.f;
            std::memcpy(&x, vertex, sizeof x);
            std::memcpy(&y, vertex + sizeof x, sizeof y);
            if (D > 2) std::memcpy(&z, vertex + 2 * sizeof x, sizeof z);
            const __m128 c = _mm_setr_ps(x, y, z, 0.f);
            inside &= _mm_movemask_ps(_mm_cmple_ps(_mm_and_ps(c, magnitude), one));
        }
        flags[t] = (inside & 7) == 7 ? 1 : 0;
    }
#else
    const math::float4x4 identity(1.f);
    for (size_t t = 0; t < triangles; ++t) {
        bool inside = true;
        for (int k = 0; k < PER; ++k, vertex += stride) inside = insideClipVolume(vertex, D, identity) && inside;
        flags[t] = inside ? 1 : 0;
    }
#endif
}

bool isIdentity(const math::float4x4& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != (r == c ? 1.f : 0.f)) return false;
    return true;
}

// The flags of count consecutive elements of PER vertices from positions.data.
template <int PER>
void flagElements(const PositionArray& positions, const math::float4x4& clip, size_t count, uint8_t* flags) {
    const uint8_t* vertex = positions.data;
    const size_t stride = positions.stride;
    const bool unit = isIdentity(clip);
    switch (positions.dims) {
        case 2:
            if (unit) flagTrianglesUnitVolume<2, PER>(vertex, stride, count, flags);
            else flagTriangles<2, PER>(vertex, stride, clip, count, flags);
            break;
        case 3:
            if (unit) flagTrianglesUnitVolume<3, PER>(vertex, stride, count, flags);
            else flagTriangles<3, PER>(vertex, stride, clip, count, flags);
            break;
        case 4: flagTriangles<4, PER>(vertex, stride, clip, count, flags); break;
        default: std::fill(flags, flags + count, uint8_t{0}); break;
    }
}

// Calls of at most QUAD_CALL_QUADS for the quads in [first, end).
void appendQuadChunks(size_t first, size_t end, std::vector<VertexRange>& out) {
    for (size_t at = first; at < end; at += QUAD_CALL_QUADS)
        out.push_back(VertexRange{at, std::min(QUAD_CALL_QUADS, end - at)});
}

// Cuts count elements (triangles or quads) where a run of at least minRun whose
// inside flags are set begins and ends; append(begin, end) adds the calls of the
// elements [begin, end). Shorter inside runs stay with their clipped neighbours.
template <class Append>
void cutAtInsideRuns(const uint8_t* inside, size_t count, size_t minRun, Append append) {
    // [start, e) collects clipped elements and the short inside runs among them.
    size_t start = 0, e = 0;
    while (e < count) {
        size_t run = 0;
        while (e + run < count && inside[e + run]) ++run;
        if (run >= minRun) {
            append(start, e);
            append(e, e + run);
            e += run;
            start = e;
        } else {
            e += std::max<size_t>(run, 1);
        }
    }
    append(start, count);
}

}  // namespace

void planQuadCalls(size_t quads, std::vector<VertexRange>& out) { appendQuadChunks(0, quads, out); }

void planQuadCalls(const PositionArray& positions, const math::float4x4& clip, size_t quads,
                   std::vector<uint8_t>& scratch, std::vector<VertexRange>& out) {
    scratch.resize(quads);
    flagElements<4>(positions, clip, quads, scratch.data());
    cutAtInsideRuns(scratch.data(), quads, MIN_INSIDE_QUADS,
                    [&](size_t begin, size_t end) { appendQuadChunks(begin, end, out); });
}

bool insideClipVolume(const void* position, int dims, const math::float4x4& clip) {
    float v[4] = {0.f, 0.f, 0.f, 1.f};
    std::memcpy(v, position, sizeof(float) * static_cast<size_t>(std::min(std::max(dims, 0), 4)));
    float c[4];
    for (int r = 0; r < 4; ++r)
        c[r] = clip.m[r][0] * v[0] + clip.m[r][1] * v[1] + clip.m[r][2] * v[2] + clip.m[r][3] * v[3];
    const float w = c[3];
    return std::fabs(c[0]) <= w && std::fabs(c[1]) <= w && std::fabs(c[2]) <= w;
}

void planListCalls(size_t first, size_t count, size_t per, std::vector<VertexRange>& out) {
    if (per == 0) return;
    appendChunks(first, first + count - count % per, out);
}

void planTriangleCalls(const PositionArray& positions, const math::float4x4& clip, size_t first, size_t count,
                       std::vector<uint8_t>& scratch, std::vector<VertexRange>& out) {
    const size_t triangles = count / 3;
    scratch.resize(triangles);
    const PositionArray from{positions.data + first * positions.stride, positions.stride, positions.dims};
    flagElements<3>(from, clip, triangles, scratch.data());
    cutAtInsideRuns(scratch.data(), triangles, MIN_INSIDE_TRIANGLES, [&](size_t begin, size_t end) {
        appendChunks(first + 3 * begin, first + 3 * end, out);
    });
}

}  // namespace detail
}  // namespace gles2
}  // namespace gr
