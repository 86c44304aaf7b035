// Technique copying and release order.
#include <gr/gles2/GL_Technique.h>

namespace gr {
namespace gles2 {

GL_Technique::GL_Technique(const GL_Technique& other) : lang::Object(), name_(other.name_) {
    passes_.reserve(other.passes_.size());
    for (const lang::Ptr<GL_Pass>& p : other.passes_) passes_.push_back(p->clone());
}

GL_Technique::~GL_Technique() {
    while (!passes_.empty()) passes_.pop_back();
}

}  // namespace gles2
}  // namespace gr
