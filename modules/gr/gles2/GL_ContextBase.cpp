// Texture tracking and the quad index buffer of the OpenGL ES 2 context.
#include <gr/gles2/GL_ContextBase.h>

#include <algorithm>

#include <gr/gles2/GL_Functions.h>
#include <gr/gles2/GL_Primitive.h>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/GL_Texture.h>
#include <gr/gles2/detail/QuadIndices.h>

namespace gr {
namespace gles2 {

GL_ContextBase::GL_ContextBase() : link_(new detail::ContextLink(this)) {}

// Deleting the index buffer is a GL call, so the GL context must still be current when this runs.
GL_ContextBase::~GL_ContextBase() {
    detachObjects();
    releaseQuadIndices();
}

// The first call leaves the new buffer bound as the element array; later calls return the name
// without binding it, so a caller must not count on the binding.
uint32_t GL_ContextBase::getQuadIndexBuffer() {
    if (quadIndexBuffer_ || !GL_Primitive::hasBufferObjects()) return quadIndexBuffer_;
    gl.GenBuffers(1, &quadIndexBuffer_);
    GL_State::bindElementArrayBuffer(quadIndexBuffer_);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                  static_cast<GLsizeiptr>(detail::MAX_QUADS_PER_CALL * detail::INDICES_PER_QUAD * sizeof(uint16_t)),
                  detail::quadIndexPattern(), GL_STATIC_DRAW);
    return quadIndexBuffer_;
}

// getQuadIndexBuffer makes a new buffer only while quadIndexBuffer_ is 0, so the name has to be 0
// again after this.
void GL_ContextBase::releaseQuadIndices() { GL_State::deleteBuffer(quadIndexBuffer_); }

// Turning tracking on later does not add textures that were passed in while it was off. The list
// holds plain pointers, so a texture must be untracked before its memory goes.
void GL_ContextBase::trackTexture(Texture* texture) {
    if (isResourceTracking()) trackedTextures_.push_back(texture);
}

void GL_ContextBase::untrackTexture(Texture* texture) {
    trackedTextures_.erase(std::remove(trackedTextures_.begin(), trackedTextures_.end(), texture),
                           trackedTextures_.end());
}

void GL_ContextBase::releaseTrackedTextures() {
    if (!isResourceTracking()) return;
    GL_State& c = GL_State::current;
    for (int unit = 0; unit < GL_State::TEXTURE_UNITS; ++unit) {
        // The record changes together with GL on every unit. If it kept the old names, a later
        // bind that compares against it could be skipped although nothing is bound. Unit 0 is left
        // active at the end.
        c.activeTexture = GL_TEXTURE0 + unit;
        gl.ActiveTexture(c.activeTexture);
        c.textures[unit] = 0;
        gl.BindTexture(GL_TEXTURE_2D, 0);
    }
    c.activeTexture = GL_TEXTURE0;
    gl.ActiveTexture(GL_TEXTURE0);
    for (Texture* t : trackedTextures_)
        if (GL_Texture* texture = dynamic_cast<GL_Texture*>(t)) texture->releaseGLObjects();
    gl.Finish();
}

void GL_ContextBase::restoreTrackedTextures() {
    if (!isResourceTracking()) return;
    for (Texture* t : trackedTextures_) {
        if (GL_Texture* texture = dynamic_cast<GL_Texture*>(t)) {
            // The texture object has to exist again before the recorded uploads can be written
            // into it.
            texture->recreate();
            texture->replayUploads();
        }
    }
    gl.Finish();
}

}  // namespace gles2
}  // namespace gr
