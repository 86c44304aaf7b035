/*
 * Computes a sprite's texture coordinates once, at construction, and draws it through its sheet's
 * image. Each draw asks for the image again and does nothing without one, so a sprite cut off from
 * its sheet can still be drawn without effect. The plain draws differ in how size and anchor
 * offset are scaled, while the transformed draw places four corners itself. The sheet's image must
 * be in place before the sprite is constructed, or the coordinates stay 0.
 */
#include <game/Sprite.h>

#include <game/SpriteSheet.h>
#include <game/Transform.h>
#include <game/detail/Numeric.h>
#include <gr/Image.h>
#include <gr/Texture.h>

namespace game {

namespace {

// Corners are stored as consecutive pairs: corner 2, the bottom-left, fills elements 4 and 5.
void setCorner(float* uv, int corner, float u, float v) {
    uv[corner * 2] = u;
    uv[corner * 2 + 1] = v;
}

}  // namespace

Sprite::Sprite(SpriteSheet* sheet, const std::string& name, int x, int y, int width, int height, int uvMode,
               float pivotX, float pivotY)
    : sheet_(sheet),
      name_(name),
      x_(static_cast<int16_t>(x)),
      y_(static_cast<int16_t>(y)),
      width_(static_cast<int16_t>(width)),
      height_(static_cast<int16_t>(height)),
      pivotX_(pivotX),
      pivotY_(pivotY),
      pivotXi_(detail::truncToInt32(static_cast<double>(pivotX) + 0.5)),
      pivotYi_(detail::truncToInt32(static_cast<double>(pivotY) + 0.5)),
      uv_{} {
    gr::Image* image = sheet ? sheet->getTexture() : nullptr;
    gr::Texture* texture = image ? image->getTexture() : nullptr;
    // Leaves the zeroed coordinates in place and keeps the divisions below from dividing by zero.
    if (!texture || texture->getWidth() <= 0 || texture->getHeight() <= 0) return;
    const float tw = static_cast<float>(texture->getWidth());
    const float th = static_cast<float>(texture->getHeight());
    // The extent in the image, not on screen: a rotated 30 x 10 sprite covers 10 x 30 texels.
    const int ew = uvMode == UV_ROTATED ? height_ : width_;
    const int eh = uvMode == UV_ROTATED ? width_ : height_;
    // In a texture 256 wide, x 64 and width 32 give 0.25 and 0.375.
    const float uL = x_ / tw, vT = y_ / th;
    const float uR = (x_ + ew) / tw, vB = (y_ + eh) / th;
    switch (uvMode) {
    // The sprite is stored turned clockwise, so its top edge runs down the right side of the area:
    // top-left reads the area's top-right, top-right its bottom-right.
    case UV_ROTATED:
        setCorner(uv_, 0, uR, vT);
        setCorner(uv_, 1, uR, vB);
        setCorner(uv_, 2, uL, vT);
        setCorner(uv_, 3, uL, vB);
        break;
    case UV_MIRROR_X:
        setCorner(uv_, 0, uR, vT);
        setCorner(uv_, 1, uL, vT);
        setCorner(uv_, 2, uR, vB);
        setCorner(uv_, 3, uL, vB);
        break;
    case UV_MIRROR_Y:
        setCorner(uv_, 0, uL, vB);
        setCorner(uv_, 1, uR, vB);
        setCorner(uv_, 2, uL, vT);
        setCorner(uv_, 3, uR, vT);
        break;
    default:
        setCorner(uv_, 0, uL, vT);
        setCorner(uv_, 1, uR, vT);
        setCorner(uv_, 2, uL, vB);
        setCorner(uv_, 3, uR, vB);
        break;
    }
}

Sprite::~Sprite() = default;

// Looked up per call, so a replaced sheet image takes effect at once, while the texture
// coordinates stay as constructed.
gr::Image* Sprite::getImage() const { return sheet_ ? sheet_->getTexture() : nullptr; }

void Sprite::draw(gr::Context*, Anchor anchor, float x, float y, gr::Shader* shader, const float* colors) const {
    gr::Image* image = getImage();
    if (!image) return;
    image->draw(x - static_cast<float>(anchorOffsetX(anchor)), y - static_cast<float>(anchorOffsetY(anchor)),
                static_cast<float>(width_), static_cast<float>(height_), uv_, shader, colors);
}

void Sprite::drawStretched(gr::Context*, Anchor anchor, float x, float y, float width, float height,
                           gr::Shader* shader, const float* colors) const {
    gr::Image* image = getImage();
    if (!image) return;
    // The offset is not stretched: a sprite 20 wide, centred at x 100 and drawn 60 wide, covers 90
    // to 150.
    image->draw(x - static_cast<float>(anchorOffsetX(anchor)), y - static_cast<float>(anchorOffsetY(anchor)),
                width, height, uv_, shader, colors);
}

void Sprite::drawScaled(gr::Context*, Anchor anchor, float x, float y, float scaleX, float scaleY,
                        gr::Shader* shader, const float* colors) const {
    gr::Image* image = getImage();
    if (!image) return;
    // The offset grows with the size, so the anchor point stays put: the same sprite at scale 3
    // covers 70 to 130.
    image->draw(x - static_cast<float>(anchorOffsetX(anchor)) * scaleX,
                y - static_cast<float>(anchorOffsetY(anchor)) * scaleY, width_ * scaleX, height_ * scaleY, uv_,
                shader, colors);
}

void Sprite::drawTransformed(gr::Context*, const Transform& transform, const math::float2 corners[4],
                             gr::Shader* shader, const float* colors) const {
    gr::Image* image = getImage();
    if (!image) return;
    float points[12];
    const auto& m = transform.matrix.m;
    for (int i = 0; i < 4; ++i) {
        const math::float2& c = corners[i];
        // The flat case skips the matrix's third column, since a corner has z 0, and takes the
        // translation from the fourth.
        if (transform.flag == Transform::FLAG_2D) {
            points[i * 3] = m[0][0] * c.x + m[0][1] * c.y + m[0][3];
            points[i * 3 + 1] = m[1][0] * c.x + m[1][1] * c.y + m[1][3];
            points[i * 3 + 2] = 0.f;
        } else {
            const math::float3 p = math::mul(transform.matrix, math::float3(c.x, c.y, 0.f));
            points[i * 3] = p.x;
            points[i * 3 + 1] = p.y;
            points[i * 3 + 2] = p.z;
        }
    }
    // One infinite or NaN coordinate drops the whole quad.
    if (!detail::allFinite(points, 12)) return;
    image->drawQuad(0, points, uv_, shader, colors);
}

}  // namespace game
