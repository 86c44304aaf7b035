/*
 * Places masked sprites on the CPU and draws them together later. addSprite turns the draw state
 * current at that moment into clip-space corners and appends six entries to each of three parallel
 * lists; flush copies the lists into one primitive, draws it and empties them. The state must
 * therefore be set before each addSprite, while the alpha factor is read at flush. The batch holds
 * a single base image and a single mask, those of the last sprite accepted, so sprites with other
 * images belong in a new batch after a flush.
 */
#include <GameLua/MaskedImage.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/VertexFormat.h>

namespace {

const char* effectName(int platformType) {
    if (platformType >= 1 && platformType <= 4) return "2d-sprite-alpha-masked";
    if (platformType == 0) return "sprite-straightalpha";
    return nullptr;
}

// 1 / ((image / texture) x image): the world-to-texture factor of the base image;
// 0 for an empty image or texture.
float baseScale(int image, int texture) {
    if (image <= 0 || texture <= 0) return 0.f;
    const float i = static_cast<float>(image);
    return 1.f / ((i / static_cast<float>(texture)) * i);
}

}  // namespace

MaskedImage::MaskedImage(gr::Context* context) : context_(context) {
    if (const char* name = effectName(context->getPlatformType())) {
        effect_ = context->createShader(context->getShaderPath() + name, 0);
    }
}

MaskedImage::~MaskedImage() = default;

void MaskedImage::addSprite(float x, float y, float scaleX, float scaleY, gr::Image* baseImage,
                            game::Sprite* sprite) {
    // The early returns come before the first append, so the three lists stay equal in length, as
    // flush relies on one count for them.
    if (!sprite || !baseImage) return;
    game::SpriteSheet* sheet = sprite->getSpriteSheet();
    gr::Image* mask = sheet ? sheet->getTexture() : nullptr;
    if (!mask) return;
    const int viewW = context_->getWidth(), viewH = context_->getHeight();
    if (viewW <= 0 || viewH <= 0) return;

    const gr::Context::DrawState& s = context_->getDrawState();
    const float m00 = s.matrix[0], m01 = s.matrix[1], m10 = s.matrix[2], m11 = s.matrix[3];
    const float px = s.pivot.x, py = s.pivot.y;
    const float w = static_cast<float>(sprite->getWidth()), h = static_cast<float>(sprite->getHeight());
    const float spx = static_cast<float>(sprite->getPivotX()), spy = static_cast<float>(sprite->getPivotY());
    // Corners are taken relative to the draw state's pivot, in the order top left, top right,
    // bottom left, bottom right.
    const float local[4][2] = {{-px, -py}, {w - px, -py}, {-px, h - py}, {w - px, h - py}};

    math::float2 c[4];
    math::float4 clip[4];
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int k = 0; k < 4; ++k) {
        const float u = local[k][0], v = local[k][1];
        // The scale arguments act after the rotation, so they stretch along the world axes: on a
        // sprite turned by a quarter, scaleX stretches its height.
        c[k] = math::float2(u * m00 * scaleX + v * m10 * scaleX, u * m01 * scaleY + v * m11 * scaleY);
        // Pixels map to the range -1 to 1: on a view 800 wide, pixel 400 gives 0 and pixel 800
        // gives 1. Y is negated because pixels count downwards and clip space upwards. When the
        // state's pivot equals the sprite's, the two cancel and the pivot lands on (x, y).
        const float X = (c[k].x + s.translation.x + x - spx + px) * 2.f * s.scale.x / static_cast<float>(viewW) - 1.f;
        const float Y = (c[k].y + s.translation.y + y - spy + py) * (-2.f * s.scale.y / static_cast<float>(viewH)) + 1.f;
        if (!std::isfinite(X) || !std::isfinite(Y)) return;
        clip[k] = math::float4(X, Y, 0.001f, 1.0f);
        minX = k ? std::min(minX, X) : X;
        maxX = k ? std::max(maxX, X) : X;
        minY = k ? std::min(minY, Y) : Y;
        maxY = k ? std::max(maxY, Y) : Y;
    }
    // Tests the bounding box of the four corners, so a rotated sprite may be kept although just
    // its empty box corner overlaps the view.
    if (maxX < -1.f || minX >= 1.f || maxY < -1.f || minY >= 1.f) return;

    // Stored only once the sprite is accepted, so a rejected one cannot change the images of the
    // batch.
    baseImage_ = baseImage;
    maskImage_ = mask;
    static const int ORDER[6] = {0, 1, 2, 2, 1, 3};
    for (int k : ORDER) positions_.push_back(clip[k]);

    const gr::Texture* baseTexture = baseImage->getTexture();
    const float us = baseScale(baseImage->getWidth(), baseTexture ? baseTexture->getWidth() : 0);
    const float vs = baseScale(baseImage->getHeight(), baseTexture ? baseTexture->getHeight() : 0);
    // These use the world position without the camera's translation or scale, so the base image
    // stays fixed to the world as the view moves. With image and texture both 256 wide, u grows by
    // 1 for each 256 world pixels.
    for (int k : ORDER) baseTexCoords_.emplace_back((c[k].x + x) * us, (c[k].y + y) * vs, 0.f, 0.f);

    const gr::Texture* maskTexture = mask->getTexture();
    const float mw = maskTexture ? static_cast<float>(maskTexture->getWidth()) : 0.f;
    const float mh = maskTexture ? static_cast<float>(maskTexture->getHeight()) : 0.f;
    const float rx = static_cast<float>(sprite->getX()), ry = static_cast<float>(sprite->getY());
    const float uL = mw > 0 ? rx / mw : 0.f, uR = mw > 0 ? (rx + w) / mw : 0.f;
    const float vT = mh > 0 ? ry / mh : 0.f, vB = mh > 0 ? (ry + h) / mh : 0.f;
    // The corner order must match ORDER, or mask and shape would be paired wrongly. A rectangle at
    // x 64, 32 wide, in a sheet 256 wide runs from u 0.25 to 0.375.
    const float mask6[6][2] = {{uL, vT}, {uR, vT}, {uL, vB}, {uL, vB}, {uR, vT}, {uR, vB}};
    for (const auto& uv : mask6) maskTexCoords_.emplace_back(uv[0], uv[1], 0.f, 0.f);
}

void MaskedImage::flush() {
    if (positions_.empty()) return;
    if (effect_) {
        const int passes = effect_->begin();
        gr::VertexFormat format;
        format.setPositionFormat(gr::DF_FLOAT3);
        format.addTextureCoordinateFormat(gr::DF_FLOAT2);
        format.addTextureCoordinateFormat(gr::DF_FLOAT2);
        const size_t n = positions_.size();
        // The context's pooled triangle list of this layout: a batch is drawn every
        // frame, and a new primitive would allocate its arrays each time.
        lang::Ptr<gr::Primitive> primitive = context_->getSharedPrimitive(gr::Primitive::PRIM_TRI, format, n, 0);
        if (!primitive) primitive = context_->createPrimitive(gr::Primitive::PRIM_TRI, format, static_cast<int>(n), 0, 0);
        if (primitive) {
            {
                // The inner block ends the write lock before the primitive is drawn.
                gr::ContextObject::ScopedLock lock(primitive.ptr(), gr::ContextObject::LOCK_WRITE);
                primitive->setPositions(0, positions_.data(), n);
                primitive->setTexCoords(0, 0, baseTexCoords_.data(), n);
                primitive->setTexCoords(0, 1, maskTexCoords_.data(), n);
                // The pooled primitive serves batches of differing length, so the vertex range is
                // set for each one.
                primitive->setFirstVertex(0);
                primitive->setVertexEnd(n);
            }
            // Comes before getProjection, so the matrices below are built from the reset
            // projection.
            context_->resetProjection();
            const gr::Context::DrawState& s = context_->getDrawState();
            const math::float4x4& projection = context_->getProjection();
            effect_->setTexture("BASEMAP", baseImage_->getTexture());
            effect_->setTexture("BASEMAP1", maskImage_->getTexture());
            effect_->setFloat("ALPHA_FACTOR", s.alphaFactor);
            effect_->setMatrix("TOTALTM", projection * context_->getView() * s.worldMatrix);
            effect_->setMatrix("PROJTM", projection);
            // World and view go in as identity because addSprite has already applied the placement
            // to the vertices.
            effect_->setMatrix(gr::Shader::PARAM_WORLDTM, math::float4x4(1.f));
            effect_->setMatrix(gr::Shader::PARAM_VIEWTM, math::float4x4(1.f));
            primitive->setShader(effect_.ptr());
            for (int pass = 0; pass < passes; ++pass) {
                effect_->beginPass(pass);
                primitive->draw();
                effect_->endPass();
            }
        }
        effect_->end();
    }
    // The lists keep their capacity for the next frame.
    positions_.clear();
    // Cleared even when there is no effect or no primitive, so an undrawable batch does not grow
    // from frame to frame.
    baseTexCoords_.clear();
    maskTexCoords_.clear();
    baseImage_ = nullptr;
    maskImage_ = nullptr;
}
