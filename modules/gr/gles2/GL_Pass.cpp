// Pass construction, sharing and begin/end.
#include <gr/gles2/GL_Pass.h>

namespace gr {
namespace gles2 {

GL_Pass::GL_Pass(const std::string& name) : name_(name), program_(new GL_Shader_Platform) {}

// The base is default-constructed rather than copied, so nothing of the source's lang::Object part
// carries over; only the program object is shared between the two passes.
GL_Pass::GL_Pass(const GL_Pass& other)
    : lang::Object(), state_(other.state_), name_(other.name_), program_(other.program_) {}

GL_Pass::~GL_Pass() = default;

void GL_Pass::begin() {
    GL_Shader_Platform::setCurrent(program_.ptr());
    state_.apply(false);
}

void GL_Pass::end() { GL_Shader_Platform::clearCurrent(); }

}  // namespace gles2
}  // namespace gr
