// The tie between the OpenGL ES 2 context and the objects it makes (textures,
// images, primitives, materials). Each object holds a reference to the link, not to
// the context; the context clears the link as the first step of its destruction, so
// an object that outlives its context sees null instead of a freed pointer. GL
// thread only, like everything it ties together.
#pragma once

#include <gr/GraphicsException.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace gr {
namespace gles2 {

class GL_ContextBase;

namespace detail {

class ContextLink : public lang::Object {
public:
    explicit ContextLink(GL_ContextBase* context) : context_(context) {}

    // Null once the context has begun to die.
    GL_ContextBase* get() const { return context_; }
    void clear() { context_ = nullptr; }

private:
    GL_ContextBase* context_;
};

// What an object keeps: null when it was made without a context.
inline GL_ContextBase* contextOf(const lang::Ptr<ContextLink>& link) { return link ? link->get() : nullptr; }

// The context of an object made by one, or the error of using the object after the
// context is gone.
inline GL_ContextBase* requireContext(const lang::Ptr<ContextLink>& link) {
    GL_ContextBase* context = contextOf(link);
    if (link && !context) throw GraphicsException("Graphics object used after its context was destroyed");
    return context;
}

}  // namespace detail
}  // namespace gles2
}  // namespace gr
