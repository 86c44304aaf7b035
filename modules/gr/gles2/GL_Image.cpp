// Image quads: the draw-state transform, culling, texture coordinates and the
// choice of the built-in sprite material.
#include <gr/gles2/GL_Image.h>

#include <gr/RenderBatcher.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/detail/boxVisible.h>

namespace gr {
namespace gles2 {

using detail::boxVisible;
using math::float2;
using math::float3;

// Only the context's link is kept, so the image can outlive the context. width_ and height_ hold
// the requested size, whereas draw divides by the size the texture itself reports.
GL_Image::GL_Image(GL_Context* context, int width, int height, int mipLevels, const img::SurfaceFormat& format,
                   int usage, bool screenCapture)
    : link_(context->getLink()), width_(width), height_(height), screenCapture_(screenCapture) {
    texture_ = context->createTexture(width, height, mipLevels, format, usage);
}

// A null context means it is already gone, so there is no batcher left to flush and only the
// members are released.
GL_Image::~GL_Image() {
    GL_Context* context = static_cast<GL_Context*>(detail::contextOf(link_));
    RenderBatcher* batcher = context ? context->getRenderBatcher() : nullptr;
    // submit hands the batcher a plain pointer to this image, so a pending batch must go out
    // before that pointer dies. Members are destroyed after this body, so texture_ is still held
    // during the flush.
    if (batcher && batcher->getImage() == this) batcher->flush();
}

GL_Context* GL_Image::context() const {
    // Images are made only by GL_Context.
    return static_cast<GL_Context*>(detail::requireContext(link_));
}

void GL_Image::upload(int x, int y, const void* data, size_t pitch, int level, int width, int height,
                      const img::SurfaceFormat& format) {
    texture_->upload(x, y, data, pitch, level, width, height, format);
}

// Turns the texel rectangle into texture coordinates: with a texture 64 wide, srcX 16 and srcWidth
// 32 give u from 0.25 to 0.75. A negative srcWidth or srcHeight mirrors the image. This overload
// does not look at the raw-coordinates flag.
void GL_Image::draw(float x, float y, float width, float height, int srcX, int srcY, int srcWidth,
                    int srcHeight, Shader* shader, const float* colors) {
    const float tw = static_cast<float>(texture_->getWidth());
    const float th = static_cast<float>(texture_->getHeight());
    const float uLeft = static_cast<float>(srcX) / tw;
    const float vTop = static_cast<float>(srcY) / th;
    const float uRight = static_cast<float>(srcX + srcWidth) / tw;
    const float vBottom = static_cast<float>(srcY + srcHeight) / th;
    // Corner order is top left, top right, bottom left, bottom right. The corner arrays built in
    // this class use the same order, and the two must stay in step.
    const float2 uv[4] = {float2(uLeft, vTop), float2(uRight, vTop), float2(uLeft, vBottom),
                          float2(uRight, vBottom)};
    drawTransformed(x, y, width, height, uv, shader, colors);
}

// texCoords holds eight floats, a u and v pair for each corner.
void GL_Image::draw(float x, float y, float width, float height, const float* texCoords, Shader* shader,
                    const float* colors) {
    float2 uv[4];
    for (int i = 0; i < 4; ++i) uv[i] = float2(texCoords[2 * i], texCoords[2 * i + 1]);
    GL_Context* ctx = context();
    if (ctx->getDrawState().rawCoordinates) {
        const float3 corners[4] = {float3(x, y, 0.f), float3(x + width, y, 0.f), float3(x, y + height, 0.f),
                                   float3(x + width, y + height, 0.f)};
        if (!shader)
            shader = ctx->getSpriteShader(texture_->getFormat().hasAlpha() ||
                                          ctx->getDrawState().alphaFactor < 1.f);
        submit(corners, uv, shader, colors);
        return;
    }
    drawTransformed(x, y, width, height, uv, shader, colors);
}

void GL_Image::drawTransformed(float x, float y, float width, float height, const float2* uv, Shader* shader,
                               const float* colors) {
    GL_Context* ctx = context();
    const Context::DrawState& s = ctx->getDrawState();
    const Rect& v = ctx->getViewport();
    // Maps pixels to device coordinates, with y flipped because pixel rows run downwards. At scale
    // 1 in a 512 by 256 viewport, pixel (0, 0) becomes (-1, 1) and (512, 256) becomes (1, -1). The
    // scale multiplies the translated position, so at scale 2 a translation of 100 moves the quad
    // by 200 pixels.
    const float kx = 2.f * s.scale.x / static_cast<float>(v.getRight() - v.getLeft());
    const float ky = -2.f * s.scale.y / static_cast<float>(v.getBottom() - v.getTop());
    const auto device = [kx, ky](float px, float py) { return float3(px * kx - 1.f, py * ky + 1.f, 0.001f); };
    float3 c[4];
    // The unrotated path reads neither the matrix nor the pivot.
    if (s.rotation == 0.f) {
        const float left = s.translation.x + x;
        const float top = s.translation.y + y;
        const float right = left + width;
        const float bottom = top + height;
        c[0] = device(left, top);
        c[1] = device(right, top);
        c[2] = device(left, bottom);
        c[3] = device(right, bottom);
        const float x0 = c[0].x, x1 = c[1].x, y0 = c[0].y, y1 = c[2].y;
        // A negative scale or size swaps which corner is leftmost or topmost, hence two forms of
        // each test. In a viewport 512 wide at scale 1, a quad at x 512 has x0 = 1 and is culled,
        // while one ending at pixel 0 has x1 = -1 and is kept.
        const bool inX = s.scale.x * width >= 0.f ? (x1 >= -1.f && x0 < 1.f) : (x0 >= -1.f && x1 < 1.f);
        const bool inY = s.scale.y * height >= 0.f ? (y1 <= 1.f && y0 > -1.f) : (y0 <= 1.f && y1 > -1.f);
        if (!inX || !inY) return;
    } else {
        const float a = s.matrix[0], b = s.matrix[1], cm = s.matrix[2], d = s.matrix[3];
        const float px = s.pivot.x, py = s.pivot.y;
        // Px and Py are the pivot's screen position. Corner offsets are turned around it before
        // device applies the scale, so unequal scales skew a rotated quad. With a 100 by 50 quad
        // at the origin, pivot (50, 25) and matrix 0, 1, -1, 0, the top left offset (-50, -25)
        // lands at (75, -25).
        const float Px = s.translation.x + x + px;
        const float Py = s.translation.y + y + py;
        // The corners' offsets from the pivot, as scalars: an array of the four
        // local corners built on the stack and reloaded in vector pieces stalls on
        // store forwarding.
        const float left = 0.f - px, right = width - px, top = 0.f - py, bottom = height - py;
        const auto turned = [&](float dx, float dy) { return device(Px + a * dx + cm * dy, Py + b * dx + d * dy); };
        c[0] = turned(left, top);
        c[1] = turned(right, top);
        c[2] = turned(left, bottom);
        c[3] = turned(right, bottom);
        if (!boxVisible(c, 4)) return;
    }
    // Chosen after culling, so a quad that is off screen never asks for a sprite material.
    if (!shader)
        shader = ctx->getSpriteShader(texture_->getFormat().hasAlpha() || s.alphaFactor < 1.f);
    submit(c, uv, shader, colors);
}

void GL_Image::drawQuad(int, const float* corners, const float* texCoords, Shader* shader, const float* colors) {
    GL_Context* ctx = context();
    const Rect& v = ctx->getViewport();
    const float W = static_cast<float>(v.getRight() - v.getLeft());
    const float H = static_cast<float>(v.getBottom() - v.getTop());
    float3 c[4];
    float2 uv[4];
    for (int i = 0; i < 4; ++i) {
        // The same mapping as drawTransformed at scale 1, with three floats read per corner: in a
        // 512 by 256 viewport, pixel (256, 64) becomes (0, 0.5).
        c[i] = float3(corners[3 * i] * 2.f / W - 1.f, corners[3 * i + 1] * -2.f / H + 1.f, corners[3 * i + 2]);
        uv[i] = float2(texCoords[2 * i], texCoords[2 * i + 1]);
    }
    if (!boxVisible(c, 4)) return;
    if (!shader) shader = ctx->getSpriteShader(texture_->getFormat().hasAlpha());
    submit(c, uv, shader, colors);
}

void GL_Image::drawQuad(int unused, const float* corners, const float* texCoords, const float* colors,
                        Shader* shader) {
    drawQuad(unused, corners, texCoords, shader, colors);
}

// The draw paths end here. colors, when given, holds sixteen floats, four per corner; without it
// the batcher receives null and the local array goes unused.
void GL_Image::submit(const float3* corners, const float2* texCoords, Shader* shader, const float* colors) {
    math::float4 colours[4];
    if (colors)
        for (int i = 0; i < 4; ++i)
            colours[i] = math::float4(colors[4 * i], colors[4 * i + 1], colors[4 * i + 2], colors[4 * i + 3]);
    context()->getRenderBatcher()->add(RenderBatcher::TYPE_IMAGE, shader, corners, texCoords,
                                      colors ? colours : nullptr, this);
}

}  // namespace gles2
}  // namespace gr
