// How one non-indexed list draw is cut into GL calls. Mesa's software rasteriser
// walks every vertex of the current call each time its internal vertex buffer
// fills, a cost that grows with the square of the call's length; and a call of
// which any vertex lies outside the clip volume takes its slow path (the clipping
// pipeline, with those walks) for all of its triangles. Calls of bounded length,
// cut where the triangles leave and re-enter the clip volume, keep both small.
// Consecutive calls rasterise exactly as the one long call would: the cuts change
// no pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <math/float4x4.h>

namespace gr {
namespace gles2 {
namespace detail {

struct VertexRange {
    size_t first;
    size_t count;
    bool operator==(const VertexRange& o) const { return first == o.first && count == o.count; }
};

// The longest call, in vertices: a multiple of 6 (whole triangles, lines and quads).
constexpr size_t LIST_CALL_VERTICES = 1020;
// The fewest consecutive triangles inside the clip volume that get calls of their
// own; fewer ride in the call of their clipped neighbours, so that scattered
// triangles on the edge of the view do not multiply the calls.
constexpr size_t MIN_INSIDE_TRIANGLES = 16;

// Vertex positions as the primitive holds them: floats (2 to 4 per vertex; a
// missing z reads as 0, a missing w as 1) every stride bytes from data.
struct PositionArray {
    const uint8_t* data;
    size_t stride;
    int dims;
};

// Whether clip * position lies inside the clip volume (-w <= x, y, z <= w); false
// for NaN.
bool insideClipVolume(const void* position, int dims, const math::float4x4& clip);

// Appends the calls that draw the count vertices from first of a list with `per`
// vertices a primitive (3 triangles, 2 lines) in calls of at most
// LIST_CALL_VERTICES. A trailing partial primitive, which one call would not draw,
// is dropped so that no cut pairs it with vertices of the next call.
void planListCalls(size_t first, size_t count, size_t per, std::vector<VertexRange>& out);

// The same for a triangle list whose positions the vertex shader turns into clip
// coordinates with `clip`: calls are also cut where a run of at least
// MIN_INSIDE_TRIANGLES triangles wholly inside the clip volume begins and ends.
// scratch holds one flag per triangle between calls.
void planTriangleCalls(const PositionArray& positions, const math::float4x4& clip, size_t first, size_t count,
                       std::vector<uint8_t>& scratch, std::vector<VertexRange>& out);

// Indexed quad lists (four vertices a quad, detail/QuadIndices.h) have the same
// two costs: the driver's walks grow with the call's length, and one quad with a
// corner outside the clip volume sends the call down the clipping path. Their
// ranges are in quads. The longest call, and the fewest consecutive quads inside
// the clip volume that get calls of their own.
constexpr size_t QUAD_CALL_QUADS = 512;
constexpr size_t MIN_INSIDE_QUADS = 16;

// Appends the calls that draw quads quads in calls of at most QUAD_CALL_QUADS.
void planQuadCalls(size_t quads, std::vector<VertexRange>& out);
// The same, also cut where a run of at least MIN_INSIDE_QUADS quads wholly inside
// the clip volume begins and ends; positions starts at the first quad's corners.
// scratch holds one flag per quad between calls.
void planQuadCalls(const PositionArray& positions, const math::float4x4& clip, size_t quads,
                   std::vector<uint8_t>& scratch, std::vector<VertexRange>& out);

}  // namespace detail
}  // namespace gles2
}  // namespace gr
