// The process-wide OpenGL ES 2 function table, filled with the library's entries.
#include <gr/gles2/GL_Functions.h>

namespace gr {
namespace gles2 {

GL_Functions gl;

}  // namespace gles2
}  // namespace gr
