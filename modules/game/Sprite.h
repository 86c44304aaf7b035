// A named rectangle of a sprite sheet's image with its pivot and the texture
// coordinates of its corners (top-left, top-right, bottom-left, bottom-right).
// A sprite draws through its sheet's current image; it keeps a plain link to the
// sheet, which the sheet clears when it drops the sprite or goes away, so a sprite
// held elsewhere (by a composite part) then draws nothing.
#pragma once

#include <cstdint>
#include <string>

#include <game/Anchor.h>
#include <lang/Object.h>
#include <math/float2.h>

namespace gr {
class Context;
class Image;
class Shader;
}  // namespace gr

namespace game {

class SpriteSheet;
struct Transform;

class Sprite : public lang::Object {
public:
    // How the rectangle lies in the image; other values behave as UV_NORMAL.
    enum UvMode {
        UV_NORMAL = 0,
        UV_ROTATED = 1,    // stored turned a quarter turn (height x width texels)
        UV_MIRROR_X = 2,   // mirrored left to right
        UV_MIRROR_Y = 3,   // mirrored top to bottom (render-target captures)
    };

    // x .. height are kept as 16-bit values. The texture coordinates come from the
    // sheet image's texture size; without an image (or with an empty texture) they
    // are all 0.
    Sprite(SpriteSheet* sheet, const std::string& name, int x, int y, int width, int height, int uvMode,
           float pivotX, float pivotY);
    ~Sprite() override;

    // Null once the sheet has dropped the sprite or is gone.
    SpriteSheet* getSpriteSheet() const { return sheet_; }
    const std::string& getName() const { return name_; }
    int getX() const { return x_; }
    int getY() const { return y_; }
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    // pivot + 0.5 truncated toward zero.
    int getPivotX() const { return pivotXi_; }
    int getPivotY() const { return pivotYi_; }
    float getPivotXf() const { return pivotX_; }
    float getPivotYf() const { return pivotY_; }
    // Four (u, v) pairs in corner order.
    const float* getTexCoords() const { return uv_; }

    // The image drawn from: the sheet's, or null (then the draws do nothing).
    gr::Image* getImage() const;

    // shader null: the image's sprite effect; colors: four corner colours or null.
    // The image applies the context's 2D drawing state.
    void draw(gr::Context* context, Anchor anchor, float x, float y, gr::Shader* shader = nullptr,
              const float* colors = nullptr) const;
    // At the given size; the anchor offset still comes from the sprite's own size.
    void drawStretched(gr::Context* context, Anchor anchor, float x, float y, float width, float height,
                       gr::Shader* shader = nullptr, const float* colors = nullptr) const;
    // Size and anchor offset multiplied by the scale.
    void drawScaled(gr::Context* context, Anchor anchor, float x, float y, float scaleX, float scaleY,
                    gr::Shader* shader = nullptr, const float* colors = nullptr) const;
    // The quad of the four corners passed through the transform, in the context's
    // pixel space (the 2D drawing state is not applied).
    void drawTransformed(gr::Context* context, const Transform& transform, const math::float2 corners[4],
                         gr::Shader* shader = nullptr, const float* colors = nullptr) const;

    // The anchor offset (dx, dy) subtracted from a drawing position.
    int anchorOffsetX(Anchor anchor) const;
    int anchorOffsetY(Anchor anchor) const;

private:
    friend class SpriteSheet;

    SpriteSheet* sheet_;
    std::string name_;
    int16_t x_, y_, width_, height_;
    float pivotX_, pivotY_;
    // getPivotX and getPivotY, made once: glyphs and parts ask for them per draw.
    int pivotXi_, pivotYi_;
    float uv_[8];
};

// Inline: every sprite and glyph draw asks for them.
inline int Sprite::anchorOffsetX(Anchor anchor) const {
    switch (anchor.horizontal()) {
    case Anchor::HCENTER: return width_ >> 1;
    case Anchor::RIGHT: return width_;
    case Anchor::HPIVOT: return getPivotX();
    default: return 0;
    }
}

inline int Sprite::anchorOffsetY(Anchor anchor) const {
    switch (anchor.vertical()) {
    case Anchor::VCENTER: return height_ >> 1;
    case Anchor::BOTTOM: return height_;
    case Anchor::BASELINE:
    case Anchor::VPIVOT: return getPivotY();
    default: return 0;
    }
}

}  // namespace game
