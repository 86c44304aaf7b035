// The shared index pattern of quad lists: quad k of a call is drawn from its
// corners 4k..4k+3 (top left, top right, bottom left, bottom right) as the
// triangles (4k, 4k+1, 4k+2) and (4k+2, 4k+1, 4k+3), the triangles a list of six
// vertices per quad would draw.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gr {
namespace gles2 {
namespace detail {

// The most quads one indexed call reaches with 16-bit indices (65,536 vertices).
constexpr size_t MAX_QUADS_PER_CALL = 16384;
constexpr size_t INDICES_PER_QUAD = 6;

// The pattern for MAX_QUADS_PER_CALL quads; built on first use, never freed.
const uint16_t* quadIndexPattern();

}  // namespace detail
}  // namespace gles2
}  // namespace gr
