// Lines, filled rectangles and circles: the vertices and materials they hand to the
// batcher, culling at the edges, and the pixels they end up as.
#include <gr/RenderBatcher.h>
#include <gr/Shader.h>

#include <cmath>

#include "ContextTestSupport.h"

using math::float3;
using math::float4;

namespace {

// Screen 100 x 100, so that pixels are easy to turn into device coordinates.
class GL_Context2DTest : public grtest::ContextTest {
protected:
    // Pixel p lies at device x = 2p/100 - 1 and device y = 1 - 2p/100, so one pixel is 0.02 wide
    // and pixel 50 is the origin.
    GL_Context2DTest() : ContextTest(100, 100) {}
    // Copies the four vertices of one quad, in the order they were added. The at() calls throw
    // when fewer quads are pending, so a shape that was not batched fails the test instead of
    // reading past the end.
    std::vector<float3> quad(size_t index = 0) {
        const std::vector<float3>& p = batcher().getPositions();
        const size_t b = 4 * index;
        return {p.at(b), p.at(b + 1), p.at(b + 2), p.at(b + 3)};
    }
};

void expectNear(const std::vector<float3>& got, const std::vector<float3>& want) {
    // A size mismatch leaves only this helper; the calling test carries on after it.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << "vertex " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << "vertex " << i;
        // Compared with a constant, not with want: shapes share one depth, and the z that callers
        // pass is ignored.
        EXPECT_EQ(got[i].z, 0.001f) << "vertex " << i;
    }
}

}  // namespace

TEST_F(GL_Context2DTest, FillRectVerticesColourAndMaterial) {
    context_->fillRect(0xFF00FF00u, 0, 0, 10, 10, 0);
    // Ten of 100 pixels are 0.2 device units. The corners come top left, top right, bottom left,
    // bottom right.
    expectNear(quad(), {float3(-1, 1, 0), float3(-0.8f, 1, 0), float3(-1, 0.8f, 0), float3(-0.8f, 0.8f, 0)});
    EXPECT_EQ(batcher().getType(), gr::RenderBatcher::TYPE_SHAPE);
    EXPECT_EQ(batcher().getMaterial(), context_->findShader("2d-vertexcolor"));
    EXPECT_EQ(batcher().getImage(), nullptr);
    EXPECT_TRUE(batcher().getTexCoords().empty());
    // The ARGB argument is stored as bytes R, G, B, A, repeated for each of the four vertices.
    const std::vector<uint8_t> green = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    EXPECT_EQ(batcher().getColours(), green);
}

TEST_F(GL_Context2DTest, MaterialRule) {
    // The cases compare pointers, so the context must hand out the same two material objects that
    // its shapes use.
    gr::Shader* opaque = context_->getVertexColorShader(false);
    gr::Shader* blended = context_->getVertexColorShader(true);
    const struct {
        uint32_t argb;
        float alphaFactor;
        int blendMode;
        gr::Shader* expected;
    } cases[] = {
        {0xFF00FF00u, 1.f, 0, opaque},  {0xFE00FF00u, 1.f, 0, blended}, {0xFF00FF00u, 0.5f, 0, blended},
        {0x8000FF00u, 0.5f, 2, opaque}, {0xFF00FF00u, 1.f, 1, blended}, {0x8000FF00u, 1.f, 7, opaque},
    };
    // In mode 0 the opaque material needs both full colour alpha and factor 1: 0xFE alone or a
    // factor of 0.5 alone selects blending. Mode 1 blends even at full alpha, while modes 2 and 7
    // stay opaque at alpha 0x80.
    for (const auto& c : cases) {
        batcher().clear();
        context_->getDrawState().alphaFactor = c.alphaFactor;
        context_->fillRect(c.argb, 10, 10, 10, 10, c.blendMode);
        EXPECT_EQ(batcher().getMaterial(), c.expected) << std::hex << c.argb << " mode " << c.blendMode;
    }
    batcher().clear();
    // drawLine takes no blend mode, so a fully opaque colour with factor 0.5 has to give the
    // blended material.
    context_->getDrawState().alphaFactor = 0.5f;
    context_->drawLine(0xFF000000u, 0, 0, 10, 10, 1);
    EXPECT_EQ(batcher().getMaterial(), blended);
    batcher().clear();
}

// The edges are not symmetric: a rectangle that only touches device -1 is kept, one that only
// touches device 1 is dropped. For example x = -10 with width 10 ends at pixel 0, device -1, and
// is drawn.
TEST_F(GL_Context2DTest, CullingUsesTheWholeBoundingBox) {
    const struct {
        const char* what;
        int x, y;
        bool drawn;
    } cases[] = {
        {"right edge at device x -1", -10, 0, true},  {"left edge at device x 1", 100, 0, false},
        {"bottom edge at device y 1", 0, -10, false}, {"top edge at device y -1", 0, 100, true},
        {"inside", 45, 45, true},
    };
    for (const auto& c : cases) {
        batcher().clear();
        context_->fillRect(0xFFFFFFFFu, c.x, c.y, 10, 10, 0);
        EXPECT_EQ(batcher().getVertexCount() == 4, c.drawn) << c.what;
    }
    batcher().clear();
}

TEST_F(GL_Context2DTest, Lines) {
    // Equal end points give no direction to offset across, so nothing is added even at width 3.
    context_->drawLine(0xFFFF0000u, 5, 5, 5, 5, 3);
    EXPECT_EQ(batcher().getVertexCount(), 0u);
    // Horizontal, width 0: one pixel thick, half a pixel (1/100 of device) each side.
    context_->drawLine(0xFFFF0000u, 10, 20, 50, 20, 0);
    const float y = 1 - 20 * 2 / 100.f;
    // Here y is 0.6, and pixels 10 and 50 become -0.8 and 0. Each end gives two vertices, upper
    // side first.
    expectNear(quad(), {float3(-0.8f, y + 0.01f, 0), float3(-0.8f, y - 0.01f, 0), float3(0.f, y + 0.01f, 0),
                        float3(0.f, y - 0.01f, 0)});
    batcher().clear();
    // Vertical, width 4: offsets across x.
    context_->drawLine(0xFFFF0000u, 50, 10, 50, 60, 4);
    const std::vector<float3> v = quad();
    EXPECT_NEAR(v[0].x - v[1].x, 2 * 4 / 100.f, 1e-6);  // ey is -1 (y grows downwards): P0 - ox is right
    EXPECT_NEAR(v[0].y, v[1].y, 1e-6);
    batcher().clear();
}

TEST_F(GL_Context2DTest, CircleIsSixteenWedgesOrNothing) {
    context_->fillCircle(0xFF0000FFu, 50, 50, 10);
    // Sixteen quads of four vertices, 64 in all; checked first because the quads are read by index
    // below.
    ASSERT_EQ(batcher().getVertexCount(), 16u * 4);
    const std::vector<float3> w0 = quad(0);
    expectNear({w0[0], w0[1]}, {float3(0.2f, 0, 0), float3(0, 0, 0)});  // Q(0) and the centre
    const std::vector<float3> w3 = quad(3);
    // Wedge 3 ends at 4/16 of a turn: straight down on the screen (device y -0.2).
    EXPECT_NEAR(w3[3].x, 0.f, 1e-6);
    EXPECT_NEAR(w3[3].y, -0.2f, 1e-6);
    batcher().clear();
    // The circle spans x from 490 to 510 on a screen 100 wide, so no wedge is batched.
    context_->fillCircle(0xFF0000FFu, 500, 50, 10);
    EXPECT_EQ(batcher().getVertexCount(), 0u);
}

TEST_F(GL_Context2DTest, ShapesReachTheScreen) {
    context_->clear(0xFF000000u, true, true, false);
    context_->fillRect(0xFFFF0000u, 10, 10, 20, 20, 0);
    context_->fillCircle(0xFF00FF00u, 70, 70, 10);
    context_->drawLine(0xFF0000FFu, 0, 90, 100, 90, 2);
    context_->present();
    EXPECT_EQ(pixels(15, 15), (std::vector<uint8_t>{255, 0, 0, 255}));
    // Probes just outside the shapes: the rectangle ends at x = 30. Further down, y = 84 lies
    // between the circle's end at 80 and the line, which covers 89 to 91.
    EXPECT_EQ(pixels(35, 15), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(pixels(70, 70), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(pixels(70, 84), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(pixels(50, 90), (std::vector<uint8_t>{0, 0, 255, 255}));
    // Half-transparent red over the green circle blends.
    context_->fillRect(0x80FF0000u, 65, 65, 10, 10, 0);
    context_->flush();
    const std::vector<uint8_t> mixed = pixels(70, 70);
    // Alpha 0x80 is 128/255, which leaves 128 of red and 127 of the green beneath; the tolerance
    // allows for rounding.
    EXPECT_NEAR(mixed[0], 128, 2);
    EXPECT_NEAR(mixed[1], 127, 2);
    EXPECT_EQ(presentCount(), 1);
}

TEST_F(GL_Context2DTest, ScissorFromTheDrawStateClipsShapes) {
    context_->clear(0xFF000000u, true, false, false);
    // Left, top, right, bottom: the left half. It is set after the clear, so the right half is
    // already black when the rectangle is clipped.
    context_->getDrawState().scissorRect = gr::Rect(0, 0, 50, 100);
    context_->fillRect(0xFFFFFFFFu, 0, 0, 100, 100, 0);
    context_->flush();
    EXPECT_EQ(pixels(25, 50), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(pixels(75, 50), (std::vector<uint8_t>{0, 0, 0, 255}));
}
