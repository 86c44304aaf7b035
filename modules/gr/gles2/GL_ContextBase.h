// What the OpenGL ES 2 back end's objects need from the context that made them:
// the sorting data a sorting material feeds, the tracked textures rebuilt after a
// loss of GL resources, and the switch of that tracking. The back end's context
// derives from this class; the objects it makes reach it through its link, which
// it clears when it dies (detail/ContextLink.h).
#pragma once

#include <cstdint>
#include <vector>

#include <gr/Context.h>
#include <gr/gles2/detail/ContextLink.h>
#include <lang/Ptr.h>
#include <math/float4.h>
#include <math/float4x4.h>

namespace gr {
namespace gles2 {

class GL_Texture;

class GL_ContextBase : public Context {
public:
    // Values last received by a material whose sort mode is not none.
    std::vector<math::float4x4> sortBoneMatrices;
    math::float4x4 sortWorldMatrix{1.f};
    math::float4 sortCameraPosition;
    // Reused by every primitive's triangle sort (only ever grown).
    std::vector<uint8_t> sortScratch;

    GL_ContextBase();
    // Clears the link (if the derived context has not done so already).
    ~GL_ContextBase() override;

    using Context::setResourceTracking;

    // What objects made by this context keep instead of a pointer to it.
    const lang::Ptr<detail::ContextLink>& getLink() const { return link_; }

    // Called by a dying texture: it is no longer tracked; a context rendering into
    // it goes back to the screen.
    virtual void textureDestroyed(Texture* texture) { untrackTexture(texture); }

    // Appended only while resource tracking is on; the texture stays owned by its
    // holders.
    void trackTexture(Texture* texture);
    // Removes every occurrence (called by a dying texture).
    void untrackTexture(Texture* texture);
    const std::vector<Texture*>& getTrackedTextures() const { return trackedTextures_; }

    // The element buffer holding detail::quadIndexPattern(), made and filled on
    // first use; 0 when the driver has no buffer objects. Deleted with the context
    // and by releaseQuadIndices.
    uint32_t getQuadIndexBuffer();

protected:
    // From here on the objects this context made see it as gone: their destructors
    // leave it alone and using them raises gr::GraphicsException. The derived
    // context calls this first thing in its destructor.
    void detachObjects() { link_->clear(); }

    // The texture part of releaseResources / restoreResources: unbinds units 0..7
    // and drops the GL objects of every tracked texture; or rebuilds each one from
    // its creation record and replays its recorded uploads. Both only while
    // tracking is on.
    void releaseTrackedTextures();
    void restoreTrackedTextures();
    // Deletes the quad index buffer; the next quad draw makes it again.
    void releaseQuadIndices();

private:
    lang::Ptr<detail::ContextLink> link_;
    std::vector<Texture*> trackedTextures_;
    uint32_t quadIndexBuffer_ = 0;
};

}  // namespace gles2
}  // namespace gr
