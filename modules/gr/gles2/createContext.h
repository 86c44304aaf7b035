// The back end's entry points for the platform's GL view: whether the back end can
// run, and the factory of its rendering context.
#pragma once

#include <gr/Context.h>

namespace gr {
namespace gles2 {

// Always true: every device the engine runs on has OpenGL ES 2.
bool isSupported();

// A new GL_Context for the OpenGL ES 2 context current on this thread. For
// orientations 1 and 3 width and height are exchanged. present is called by the
// context's present after the batcher is flushed; platformContext is not used.
// The caller takes the reference (adopt it into a lang::Ptr).
Context* createContext(int width, int height, Context::OrientationType orientation, void (*present)(),
                       void* platformContext);

}  // namespace gles2
}  // namespace gr
