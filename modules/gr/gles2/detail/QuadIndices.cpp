// The quad index pattern, built once.
#include <gr/gles2/detail/QuadIndices.h>

#include <vector>

namespace gr {
namespace gles2 {
namespace detail {

// Builds the table in the initialiser of a local static, so later calls return the same pointer;
// its largest entry is 4 * 16383 + 3 = 65535, the most a uint16_t can hold.
const uint16_t* quadIndexPattern() {
    static const std::vector<uint16_t> pattern = [] {
        std::vector<uint16_t> p(MAX_QUADS_PER_CALL * INDICES_PER_QUAD);
        static constexpr uint16_t ORDER[INDICES_PER_QUAD] = {0, 1, 2, 2, 1, 3};
        for (size_t q = 0; q < MAX_QUADS_PER_CALL; ++q)
            for (size_t k = 0; k < INDICES_PER_QUAD; ++k)
                p[q * INDICES_PER_QUAD + k] = static_cast<uint16_t>(4 * q + ORDER[k]);
        return p;
    }();
    return pattern.data();
}

}  // namespace detail
}  // namespace gles2
}  // namespace gr
