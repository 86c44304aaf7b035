// The untextured 2D shapes of the OpenGL ES 2 context: lines, filled rectangles
// and filled circles as vertex-colour quads in device coordinates, culled as a
// whole and handed to the render batcher.
#include <gr/gles2/GL_Context.h>

#include <cmath>

#include <gr/Color.h>
#include <gr/RenderBatcher.h>
#include <gr/gles2/detail/boxVisible.h>

namespace gr {
namespace gles2 {

namespace {

using detail::boxVisible;
using math::float2;
using math::float3;

// The float nearest 0.001: shapes sit just in front of the far plane of 2D drawing.
constexpr float SHAPE_Z = 0.001f;

// "2d-vertexcolor-alpha" unless both the colour and the alpha factor are opaque.
bool needsBlending(uint32_t argb, float alphaFactor) {
    return !(Color(argb).getAlpha() == 1.f && alphaFactor == 1.f);
}

}  // namespace

// Takes four consecutive vertices per quad, so vertices must hold at least 4 * quads entries. All
// four corners share one colour, whose 0 to 1 channels are scaled to 0 to 255 for the batcher: an
// opaque colour has alpha 1 and is passed as 255.
void GL_Context::submitShape(const float3* vertices, size_t quads, uint32_t argb, Shader* material) {
    const Color c(argb);
    const math::float4 colour(c.getRed() * 255.f, c.getGreen() * 255.f, c.getBlue() * 255.f, c.getAlpha() * 255.f);
    const math::float4 colours[4] = {colour, colour, colour, colour};
    for (size_t q = 0; q < quads; ++q)
        renderBatcher_->add(RenderBatcher::TYPE_SHAPE, material, vertices + 4 * q, nullptr, colours, nullptr);
}

void GL_Context::fillRect(uint32_t argb, int x, int y, int width, int height, int blendMode) {
    const float2 o(static_cast<float>(x), static_cast<float>(y));
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float2 corners[4] = {float2(0.f, 0.f), float2(w, 0.f), float2(0.f, h), float2(w, h)};
    float3 v[4];
    for (int i = 0; i < 4; ++i) v[i] = float3(drawState_.toDevice(drawState_.transform(o, corners[i]), viewport_), SHAPE_Z);
    if (!boxVisible(v, 4)) return;
    // Mode 0 picks the material from the opacity of the colour and the alpha factor, mode 1 forces
    // the alpha material, and other values force the opaque one even for a translucent colour.
    const bool alpha = blendMode == 0 ? needsBlending(argb, drawState_.alphaFactor) : blendMode == 1;
    submitShape(v, 1, argb, getVertexColorShader(alpha));
}

void GL_Context::drawLine(uint32_t argb, int x0, int y0, int x1, int y1, int width) {
    const float dx = static_cast<float>(x1 - x0), dy = static_cast<float>(y1 - y0);
    // A line whose ends coincide draws nothing; returning here also keeps the division by length
    // below away from zero.
    if (dx == 0.f && dy == 0.f) return;
    const float2 o(static_cast<float>(x0), static_cast<float>(y0));
    const float2 p0 = drawState_.toDevice(drawState_.transform(o, float2(0.f, 0.f)), viewport_);
    const float2 p1 = drawState_.toDevice(drawState_.transform(o, float2(dx, dy)), viewport_);

    const float length = std::sqrt(dx * dx + dy * dy);
    const float ux = dx / length, uy = dy / length;
    // The thickness follows the scale across the line, not along it. A horizontal line has ux = 1
    // and uy = 0, so only scale.y counts: width 3 at scale.y 1.5 gives 4.5, cut to 4. Results of 1
    // or less become 1, so thin or shrunken lines keep some width.
    float t = std::trunc((uy * uy * drawState_.scale.x + ux * ux * drawState_.scale.y) * static_cast<float>(width));
    if (t <= 1.f) t = 1.f;

    const float ddx = p1.x - p0.x, ddy = p1.y - p0.y;
    const float deviceLength = std::sqrt(ddx * ddx + ddy * ddy);
    // A transform that collapses the line (scale 0) leaves no direction to widen.
    if (!(deviceLength > 0.f)) return;
    const float ex = ddx / deviceLength, ey = ddy / deviceLength;
    // The offset is at right angles to the device direction. Device coordinates span 2 across the
    // frame, so t / frame size on each side adds up to t pixels: for a horizontal line in a frame
    // 400 high, t = 4 moves the edges by 0.01 each way, 0.02 in all.
    const float ox = ey * t / static_cast<float>(getFrameWidth());
    const float oy = ex * t / static_cast<float>(getFrameHeight());
    const float3 v[4] = {float3(p0.x - ox, p0.y + oy, SHAPE_Z), float3(p0.x + ox, p0.y - oy, SHAPE_Z),
                         float3(p1.x - ox, p1.y + oy, SHAPE_Z), float3(p1.x + ox, p1.y - oy, SHAPE_Z)};
    if (!boxVisible(v, 4)) return;
    submitShape(v, 1, argb, getVertexColorShader(needsBlending(argb, drawState_.alphaFactor)));
}

// Builds the disc from 16 wedges of 22.5 degrees. Each is a quad made of its first rim point, the
// centre, the rim point half way and its last rim point, so the outline has 32 rim points.
void GL_Context::fillCircle(uint32_t argb, int centreX, int centreY, int radius) {
    static const float WEDGE = static_cast<float>(M_PI) * 0.125f;
    const float2 c = drawState_.toDevice(
        drawState_.transform(float2(static_cast<float>(centreX), static_cast<float>(centreY)), float2(0.f, 0.f)),
        viewport_);
    const float r = static_cast<float>(radius);
    // Converts the radius to device units separately per axis, so the circle stays round in a
    // viewport that is not square: radius 50 at scale 1 in a viewport 400 wide gives 0.25. The
    // vertical one is negated because 2D y grows downwards and device y upwards.
    const float rx = 2.f * drawState_.scale.x * r / static_cast<float>(viewport_.getWidth());
    const float ry = -2.f * drawState_.scale.y * r / static_cast<float>(viewport_.getHeight());
    const auto q = [&](float a) { return float3(c.x + rx * std::cos(a), c.y + ry * std::sin(a), SHAPE_Z); };
    float3 v[64];
    float a0 = 0.f, am = WEDGE * 0.5f, a1 = WEDGE;
    for (int k = 0; k < 16; ++k) {
        v[4 * k] = q(a0);
        v[4 * k + 1] = float3(c.x, c.y, SHAPE_Z);
        v[4 * k + 2] = q(am);
        v[4 * k + 3] = q(a1);
        a0 += WEDGE;
        am += WEDGE;
        a1 += WEDGE;
    }
    if (!boxVisible(v, 64)) return;
    submitShape(v, 16, argb, getVertexColorShader(needsBlending(argb, drawState_.alphaFactor)));
}

}  // namespace gles2
}  // namespace gr
