// A CPU copy of one texture upload, replayed when the context rebuilds its GL
// objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <img/SurfaceFormat.h>
#include <lang/Object.h>

namespace gr {
namespace gles2 {

class ShadowingSurfaceData : public lang::Object {
public:
    uint32_t x = 0;
    uint32_t y = 0;
    // Exactly format.getMemoryUsage(width, height) bytes of the uploaded buffer.
    std::vector<uint8_t> data;
    size_t pitch = 0;  // as passed to upload, handed back unchanged
    int level = 0;
    int width = 0;
    int height = 0;
    img::SurfaceFormat format;
};

}  // namespace gles2
}  // namespace gr
