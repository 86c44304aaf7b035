// Image quads as the batcher receives them: corners in device coordinates, culling
// at the screen edges, mirroring, scale and rotation, texture coordinates, raw
// coordinates, drawQuad and the built-in material choice.
#include <gr/Image.h>
#include <gr/RenderBatcher.h>
#include <gr/Shader.h>

#include <cmath>
#include <limits>

#include "ContextTestSupport.h"

using math::float2;
using math::float3;
using SF = img::SurfaceFormat;

namespace {

// Images are drawn into the batcher and the tests read its positions, texture coordinates, colours
// and material, so no pixels are compared. The viewport of 480 by 320 gives the mapping used in
// the expected values: device x = x * 2 / 480 - 1 and y = 1 - y * 2 / 320.
class GL_ImageTest : public grtest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        context_->setViewport(gr::Rect(0, 0, 480, 320));
        opaque_ = context_->createImage(64, 32, 0, SF::B8G8R8, 0);
        alpha_ = context_->createImage(64, 32, 0, SF::A8B8G8R8, 0);
    }
    void TearDown() override {
        // The batch is emptied while the images drawn into it and the context are still there.
        batcher().clear();
        opaque_ = alpha_ = nullptr;
        ContextTest::TearDown();
    }
    // The four corners of the last quad added, c0 c1 c2 c3.
    std::vector<float3> lastCorners() {
        const std::vector<float3>& p = batcher().getPositions();
        // Returning an empty list when nothing was batched makes expectNear fail on the size,
        // where p.end() - 4 would point before the start.
        if (p.size() < 4) return {};
        return std::vector<float3>(p.end() - 4, p.end());
    }
    void drawAt(float x, float y, float w, float h) { opaque_->draw(x, y, w, h, 0, 0, 64, 32, nullptr, nullptr); }

    lang::Ptr<gr::Image> opaque_, alpha_;
};

void expectNear(const std::vector<float3>& got, const std::vector<float3>& want) {
    // A fatal assertion leaves only this helper, which is enough to keep the loop from indexing
    // past the shorter list. The calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << "corner " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << "corner " << i;
        EXPECT_FLOAT_EQ(got[i].z, want[i].z) << "corner " << i;
    }
}

}  // namespace

TEST_F(GL_ImageTest, FullViewportQuad) {
    drawAt(0, 0, 480, 320);
    // Corners run top left, top right, bottom left, bottom right. Viewport y grows downwards, so y
    // 0 becomes device y 1 and y 320 becomes -1.
    expectNear(lastCorners(), {float3(-1, 1, 0.001f), float3(1, 1, 0.001f), float3(-1, -1, 0.001f),
                               float3(1, -1, 0.001f)});
    EXPECT_EQ(batcher().getType(), gr::RenderBatcher::TYPE_IMAGE);
    EXPECT_EQ(batcher().getImage(), opaque_.ptr());
    EXPECT_TRUE(batcher().getColours().empty());
}

TEST_F(GL_ImageTest, CullingAtTheEdgesAndMirroring) {
    // The limits are not symmetric. A left edge at x 480 maps to device 1 and is culled, while a
    // right edge at x 0 maps to -1 and is still drawn. Vertically, a top edge at 320 is culled and
    // a bottom edge at 0 is drawn. A negative size spans backwards, so x 32 with width -32 covers
    // 0 to 32. Five of the ten cases are drawn, which is the total the statistics must show at the
    // end.
    const struct {
        const char* what;
        float x, y, w, h;
        bool drawn;
    } cases[] = {
        {"left edge exactly at device x 1", 480, 0, 32, 32, false},
        {"one pixel inside", 479, 0, 32, 32, true},
        {"right edge exactly at device x -1", -32, 0, 32, 32, true},
        {"wholly left", -33, 0, 32, 32, false},
        {"mirrored at x 32", 32, 0, -32, 32, true},
        {"mirrored wholly left", -1, 0, -32, 32, false},
        {"below the screen", 0, 320, 32, 32, false},
        {"bottom edge at the top", 0, -32, 32, 32, true},
        {"above the screen", 0, -33, 32, 32, false},
        {"mirrored vertically", 0, 32, 32, -32, true},
    };
    for (const auto& c : cases) {
        // Without this the vertices of earlier cases would add up and the count would no longer be
        // 4 or 0.
        batcher().clear();
        drawAt(c.x, c.y, c.w, c.h);
        EXPECT_EQ(batcher().getVertexCount() == 4, c.drawn) << c.what;
    }
    // Culled quads are not counted.
    EXPECT_EQ(context_->getStatistics().quadsBatched, 5u);
}

// Geometry with a corner at infinity or NaN is not drawn, on every road to the
// batch: image quads, transformed images and shapes.
TEST_F(GL_ImageTest, GeometryWithACornerNotFiniteIsNotDrawn) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const struct {
        const char* what;
        // Takes the place of x in the second corner only, so one bad coordinate must be enough to
        // drop the whole quad. The finite case proves that the same quad is otherwise drawn.
        float badX;
    } cases[] = {{"an infinite corner", inf}, {"a NaN corner", nan}, {"a finite corner", 20}};
    for (const auto& c : cases) {
        batcher().clear();
        const float corners[12] = {0, 0, 0, c.badX, 0, 0, 0, 32, 0, 32, 32, 0};
        opaque_->drawQuad(0, corners, uv, static_cast<gr::Shader*>(nullptr), nullptr);
        EXPECT_EQ(batcher().getVertexCount() == 4, c.badX == 20) << c.what;
    }
    // The second scale is finite itself, but 32 * 3e38 exceeds the largest float, about 3.4e38,
    // and becomes infinity. The check therefore has to look at the computed corners and not just
    // at the state.
    for (const float scale : {nan, 3e38f}) {
        batcher().clear();
        context_->getDrawState().scale = float2(scale, 1);
        drawAt(0, 0, 32, 32);
        context_->fillRect(0xFFFFFFFF, 0, 0, 32, 32, 0);
        EXPECT_EQ(batcher().getVertexCount(), 0u) << "scale " << scale;
    }
}

TEST_F(GL_ImageTest, TranslationAndScale) {
    gr::Context::DrawState& s = context_->getDrawState();
    // Scale applies to the position as well as the size: 10 * 2 = 20, the pixel expected for the
    // first corner.
    s.scale = float2(2, 2);
    drawAt(10, 10, 5, 5);
    // Pixel (20, 20) of the viewport.
    EXPECT_NEAR(lastCorners()[0].x, 20.f * 2 / 480 - 1, 1e-6);
    EXPECT_NEAR(lastCorners()[0].y, 1 - 20.f * 2 / 320, 1e-6);
    s.scale = float2(1, 1);
    s.translation = float2(100, 50);
    drawAt(10, 10, 5, 5);
    // The last corner is 100 + 10 + 5 = 115 across and 50 + 10 + 5 = 65 down. No clear is needed
    // between the draws, since lastCorners looks at the last four positions only.
    EXPECT_NEAR(lastCorners()[3].x, 115.f * 2 / 480 - 1, 1e-6);
    EXPECT_NEAR(lastCorners()[3].y, 1 - 65.f * 2 / 320, 1e-6);
}

TEST_F(GL_ImageTest, RotationTurnsAboutThePivot) {
    gr::Context::DrawState& s = context_->getDrawState();
    // A quarter turn: x' = -y, y' = x (matrix a, b, c, d = cos, sin, -sin, cos).
    s.rotation = static_cast<float>(M_PI / 2);
    // The test writes the draw state directly, so the matrix has to be set by hand to agree with
    // the angle.
    s.matrix[0] = 0;
    s.matrix[1] = 1;
    s.matrix[2] = -1;
    s.matrix[3] = 0;
    // The pivot is relative to the quad's own corner, here the middle of a 20 by 10 quad. Corner
    // (0, 0) thus lands at (110 + 5, 105 - 10) = (115, 95).
    s.pivot = float2(10, 5);
    drawAt(100, 100, 20, 10);
    // Corner (cx, cy) lands at (100 + 10 - (cy - 5), 100 + 5 + (cx - 10)).
    const auto px = [](float x, float y) { return float3(x * 2 / 480 - 1, 1 - y * 2 / 320, 0.001f); };
    expectNear(lastCorners(), {px(115, 95), px(115, 115), px(105, 95), px(105, 115)});
    // Rotated quads cull on their bounding box.
    batcher().clear();
    // Turned about its middle, this quad spans x 605 to 615, wholly to the right of 480.
    drawAt(600, 100, 20, 10);
    EXPECT_EQ(batcher().getVertexCount(), 0u);
}

TEST_F(GL_ImageTest, SourceRectangleBecomesTextureCoordinates) {
    // The source rectangle is in texels of the 64 by 32 image: u runs from 16 / 64 = 0.25 to 32 /
    // 64 = 0.5, and v from 0 to 16 / 32 = 0.5.
    opaque_->draw(0, 0, 16, 16, 16, 0, 16, 16, nullptr, nullptr);
    const std::vector<float2>& uv = batcher().getTexCoords();
    ASSERT_EQ(uv.size(), 4u);
    EXPECT_EQ(uv[0], float2(0.25f, 0.f));
    EXPECT_EQ(uv[1], float2(0.5f, 0.f));
    EXPECT_EQ(uv[2], float2(0.25f, 0.5f));
    EXPECT_EQ(uv[3], float2(0.5f, 0.5f));
    // Four floats per corner in the range 0 to 255, which the batcher stores as one byte each.
    const float colours[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 1, 2, 3, 4};
    opaque_->draw(0, 0, 16, 16, 16, 0, 16, 16, nullptr, colours);  // colours start a new batch
    const std::vector<uint8_t> bytes = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 1, 2, 3, 4};
    EXPECT_EQ(batcher().getColours(), bytes);
}

TEST_F(GL_ImageTest, BuiltInMaterialChoice) {
    gr::Context::DrawState& s = context_->getDrawState();
    gr::Shader* sprite = context_->getSpriteShader(false);
    gr::Shader* spriteAlpha = context_->getSpriteShader(true);
    EXPECT_EQ(context_->findShader("2d-sprite"), sprite);
    EXPECT_EQ(context_->findShader("2d-sprite-alpha"), spriteAlpha);
    const float corners[12] = {0, 0, 0, 16, 0, 0, 0, 16, 0, 16, 16, 0};
    const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    // An alpha factor below 1 moves draw to the alpha material but leaves drawQuad on the opaque
    // one. An image with alpha gets the alpha material from both.
    const struct {
        const char* what;
        gr::Image* image;
        float alphaFactor;
        bool quad;
        gr::Shader* expected;
    } cases[] = {
        {"opaque draw", opaque_.ptr(), 1.f, false, sprite},
        {"opaque draw, alpha factor", opaque_.ptr(), 0.5f, false, spriteAlpha},
        {"opaque drawQuad, alpha factor", opaque_.ptr(), 0.5f, true, sprite},
        {"alpha texture draw", alpha_.ptr(), 1.f, false, spriteAlpha},
        {"alpha texture drawQuad", alpha_.ptr(), 1.f, true, spriteAlpha},
    };
    for (const auto& c : cases) {
        batcher().clear();
        s.alphaFactor = c.alphaFactor;
        if (c.quad)
            c.image->drawQuad(0, corners, uv, static_cast<gr::Shader*>(nullptr), nullptr);
        else
            c.image->draw(0, 0, 16, 16, 0, 0, 16, 16, nullptr, nullptr);
        EXPECT_EQ(batcher().getMaterial(), c.expected) << c.what;
    }
    // The caller's material wins.
    batcher().clear();
    lang::Ptr<gr::Shader> own = context_->createShader("shaders/2d-desaturate", 0);
    alpha_->draw(0, 0, 16, 16, uv, own.ptr(), nullptr);
    EXPECT_EQ(batcher().getMaterial(), own.ptr());
    // The batch is emptied before own goes out of scope.
    batcher().clear();
}

TEST_F(GL_ImageTest, RawCoordinatesPassThroughOnlyForExplicitTextureCoordinates) {
    context_->getDrawState().rawCoordinates = true;
    const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    opaque_->draw(5000, -7000, 10, 20, uv, nullptr, nullptr);  // far off screen, still batched
    const std::vector<float3> c = lastCorners();
    ASSERT_EQ(c.size(), 4u);
    // Raw corners keep their values, with z 0 in place of the usual 0.001. The last one is (5000 +
    // 10, -7000 + 20).
    EXPECT_EQ(c[0], float3(5000, -7000, 0));
    EXPECT_EQ(c[3], float3(5010, -6980, 0));
    EXPECT_EQ(batcher().getTexCoords()[1], float2(1, 0));
    batcher().clear();
    drawAt(5000, -7000, 10, 20);  // the source-rectangle form ignores the flag
    EXPECT_EQ(batcher().getVertexCount(), 0u);
}

TEST_F(GL_ImageTest, DrawQuadMapsWithTheViewportAloneAndKeepsZ) {
    // A scale and translation that would push the quad off its place, set only to show that
    // drawQuad ignores them.
    context_->getDrawState().scale = float2(3, 3);
    context_->getDrawState().translation = float2(40, 40);
    const float corners[12] = {0, 0, 0.5f, 480, 0, 0.5f, 0, 320, 0.25f, 480, 320, 0.25f};
    const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    // The typed nulls choose the overload that takes the float pointer before the shader. The
    // second call below uses the one with the shader first.
    opaque_->drawQuad(7, corners, uv, static_cast<const float*>(nullptr), static_cast<gr::Shader*>(nullptr));
    expectNear(lastCorners(), {float3(-1, 1, 0.5f), float3(1, 1, 0.5f), float3(-1, -1, 0.25f),
                               float3(1, -1, 0.25f)});
    batcher().clear();
    // The left edge at x 480 maps to device x 1, so drawQuad culls at the same limit as draw.
    const float off[12] = {480, 0, 0, 500, 0, 0, 480, 10, 0, 500, 10, 0};
    opaque_->drawQuad(0, off, uv, static_cast<gr::Shader*>(nullptr), nullptr);
    EXPECT_EQ(batcher().getVertexCount(), 0u);
}
