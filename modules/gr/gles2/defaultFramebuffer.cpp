// Storage of the on-screen framebuffer name.
#include <gr/gles2/defaultFramebuffer.h>

namespace gr {
namespace gles2 {

uint32_t defaultFramebuffer = 0;

}  // namespace gles2
}  // namespace gr
