// The OpenGL ES 2 back-end factory.
#include <gr/gles2/createContext.h>

#include <utility>

#include <gr/gles2/GL_Context.h>

namespace gr {
namespace gles2 {

bool isSupported() { return true; }

Context* createContext(int width, int height, Context::OrientationType orientation, void (*present)(), void*) {
    if ((orientation | 2) == 3) std::swap(width, height);
    return new GL_Context(width, height, orientation, present);
}

}  // namespace gles2
}  // namespace gr
