// Batches sprites drawn through a mask into one triangle list: each sprite's shape
// comes from its rectangle in its sprite sheet (BASEMAP1), its colour from a base
// image laid over the world (BASEMAP). Main thread only; held through lang::Ptr.
#pragma once

#include <vector>

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <math/float4.h>

namespace game {
class Sprite;
}
namespace gr {
class Context;
class Image;
class Shader;
}  // namespace gr

class MaskedImage : public lang::Object {
public:
    // context is not owned and must outlive the object. The effect is chosen by the
    // context's platform type: 1 to 4 "2d-sprite-alpha-masked", 0
    // "sprite-straightalpha", any other none (flush then draws nothing).
    explicit MaskedImage(gr::Context* context);
    ~MaskedImage() override;

    // Adds one sprite placed by the context's current draw state; x and y are world
    // pixels. A sprite wholly outside the clip square, or one whose sheet is gone,
    // adds nothing. Non-finite corners add nothing either.
    void addSprite(float x, float y, float scaleX, float scaleY, gr::Image* baseImage, game::Sprite* sprite);
    // Draws what was added as one primitive (one draw per pass of the effect) and
    // empties the lists; with nothing added it does nothing.
    void flush();

    gr::Shader* getEffect() const { return effect_.ptr(); }
    // Six vertices per sprite (corners 0, 1, 2, 2, 1, 3): clip-space positions
    // (x, y, 0.001, 1) and the (u, v, 0, 0) of the base image and the mask.
    const std::vector<math::float4>& getPositions() const { return positions_; }
    const std::vector<math::float4>& getBaseTexCoords() const { return baseTexCoords_; }
    const std::vector<math::float4>& getMaskTexCoords() const { return maskTexCoords_; }

private:
    gr::Context* context_;
    lang::Ptr<gr::Shader> effect_;
    // Counted between addSprite and flush, so a sheet released in between cannot
    // leave the batch pointing at a freed image.
    lang::Ptr<gr::Image> baseImage_;
    lang::Ptr<gr::Image> maskImage_;
    std::vector<math::float4> positions_;
    std::vector<math::float4> baseTexCoords_;
    std::vector<math::float4> maskTexCoords_;
};
