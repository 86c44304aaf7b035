// What the OpenGL ES 2 back end's objects need from the context that made them:
// the sorting data a sorting material feeds, the tracked textures rebuilt after a
// loss of GL resources, and the switch of that tracking. The back end's context
// derives from this class; textures and materials keep a plain pointer to it.
#pragma once

#include <cstdint>
#include <vector>

#include <gr/Context.h>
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

    using Context::setResourceTracking;

    // Appended only while resource tracking is on; the texture stays owned by its
    // holders.
    void trackTexture(Texture* texture);
    // Removes every occurrence (called by a dying texture).
    void untrackTexture(Texture* texture);
    const std::vector<Texture*>& getTrackedTextures() const { return trackedTextures_; }

protected:
    // The texture part of releaseResources / restoreResources: unbinds units 0..7
    // and drops the GL objects of every tracked texture; or rebuilds each one from
    // its creation record and replays its recorded uploads. Both only while
    // tracking is on.
    void releaseTrackedTextures();
    void restoreTrackedTextures();

private:
    std::vector<Texture*> trackedTextures_;
};

}  // namespace gles2
}  // namespace gr
