// Name of the on-screen framebuffer: written by whoever creates the drawable (the
// platform's GL view, or the headless host), read by the context.
#pragma once

#include <cstdint>

namespace gr {
namespace gles2 {

extern uint32_t defaultFramebuffer;

}  // namespace gles2
}  // namespace gr
