// Sprites and sheets through the recording context: texture coordinates per uvMode,
// pivots, anchor placement, transformed quads, and sprites outliving their sheet.
#include <game/SpriteSheet.h>
#include <game/Transform.h>

#include <limits>

#include "GameTestSupport.h"

using game::Anchor;
using game::Sprite;
using gametest::DrawCall;

namespace {

class SpriteTest : public ::testing::Test {
protected:
    // Needs at least one recorded draw, since back() on an empty container is undefined. Tests
    // that expect no drawing use drawCount() instead.
    const DrawCall& lastDraw() const { return context_->draws->back(); }
    size_t drawCount() const { return context_->draws->size(); }

    lang::Ptr<gametest::RecordingContext> context_ = new gametest::RecordingContext;
};

}  // namespace

TEST_F(SpriteTest, TextureCoordinatesFollowTheUvMode) {
    lang::Ptr<game::SpriteSheet> sheet = gametest::sheetOfSize(*context_, 256, 128);
    const float uL = 10 / 256.f, uR = 40 / 256.f, vT = 20 / 128.f, vB = 60 / 128.f;
    // Turned: the rectangle covers height x width texels of the atlas.
    const float rR = 50 / 256.f, rB = 50 / 128.f;
    // The eight values are u, v pairs for top-left, top-right, bottom-left and bottom-right. Mode
    // 1 reads the rectangle turned by a quarter, with far edges at 10 + 40 and 20 + 30. Mode 2
    // swaps left and right, mode 3 swaps top and bottom, and mode 7 gives the same as mode 0.
    struct Case {
        int uvMode;
        float uv[8];
    } cases[] = {
        {0, {uL, vT, uR, vT, uL, vB, uR, vB}},
        {1, {rR, vT, rR, rB, uL, vT, uL, rB}},
        {2, {uR, vT, uL, vT, uR, vB, uL, vB}},
        {3, {uL, vB, uR, vB, uL, vT, uR, vT}},
        {7, {uL, vT, uR, vT, uL, vB, uR, vB}},
    };
    for (const Case& c : cases) {
        // The name is reused, so this sprite replaces the previous one in the sheet; the pointer
        // is used only within this pass.
        const Sprite* s = sheet->addSprite("s", 10, 20, 30, 40, c.uvMode, 0.f, 0.f);
        for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(s->getTexCoords()[i], c.uv[i]) << c.uvMode << " " << i;
    }
}

TEST_F(SpriteTest, CoordinatesComeFromTheTextureNotTheImage) {
    // A 100 x 50 image in a 128 x 64 texture.
    lang::Ptr<gr::Image> image = new gametest::RecordingImage(context_.ptr(), context_->draws, 100, 50, false, 128, 64);
    lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image.ptr());
    const Sprite* s = sheet->addSprite("s", 0, 0, 64, 32, 0, 0.f, 0.f);
    // Indices 6 and 7 are the bottom-right corner: 64 / 128 and 32 / 64. Dividing by the image
    // size would give 0.64 for both.
    EXPECT_FLOAT_EQ(s->getTexCoords()[6], 0.5f);
    EXPECT_FLOAT_EQ(s->getTexCoords()[7], 0.5f);
    // Without an image there is nothing to divide by: all coordinates 0.
    lang::Ptr<game::SpriteSheet> bare = new game::SpriteSheet;
    const Sprite* t = bare->addSprite("t", 3, 4, 5, 6, 0, 0.f, 0.f);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(t->getTexCoords()[i], 0.f);
}

TEST_F(SpriteTest, PivotsRoundHalfUpThenTruncateTowardZero) {
    lang::Ptr<game::SpriteSheet> sheet = gametest::sheetOfSize(*context_, 64, 64);
    // Half is added and the fraction dropped: -1.6 + 0.5 = -1.1 gives -1, where rounding down
    // would give -2. Values beyond the int range, such as 1e30, stop at its limits.
    struct Case {
        float pivot;
        int expected;
    } cases[] = {{2.5f, 3}, {-0.7f, 0}, {-1.6f, -1}, {3.49f, 3}, {1e30f, INT32_MAX}, {-1e30f, INT32_MIN}};
    for (const Case& c : cases) {
        const Sprite* s = sheet->addSprite("p", 0, 0, 4, 4, 0, c.pivot, c.pivot);
        EXPECT_EQ(s->getPivotX(), c.expected) << c.pivot;
        EXPECT_EQ(s->getPivotY(), c.expected) << c.pivot;
    }
}

TEST_F(SpriteTest, AnchorsPlaceTheRectangle) {
    lang::Ptr<game::SpriteSheet> sheet = gametest::sheetOfSize(*context_, 64, 64);
    const Sprite* s = sheet->addSprite("s", 0, 0, 5, 3, 0, 1.4f, 2.6f);
    // For the 5 x 3 sprite at (10, 10), centring subtracts whole halves, 5 / 2 = 2 and 3 / 2 = 1,
    // giving (8, 9). The pivots 1.4 and 2.6 round to 1 and 3, giving (9, 7). BASELINE places like
    // VPIVOT, and the unknown values 99 and -1 shift nothing, as TOP and LEFT do.
    struct Case {
        Anchor anchor;
        float x, y;
    } cases[] = {
        {Anchor(Anchor::VCENTER, Anchor::HCENTER), 8, 9},
        {Anchor(Anchor::TOP, Anchor::LEFT), 10, 10},
        {Anchor(Anchor::BOTTOM, Anchor::RIGHT), 5, 7},
        {Anchor(Anchor::VPIVOT, Anchor::HPIVOT), 9, 7},
        {Anchor(Anchor::BASELINE, Anchor::HPIVOT), 9, 7},
        {Anchor(99, -1), 10, 10},
    };
    for (const Case& c : cases) {
        s->draw(context_.ptr(), c.anchor, 10, 10);
        const DrawCall& d = lastDraw();
        EXPECT_EQ(d.kind, DrawCall::RECT_UV);
        EXPECT_EQ(d.x, c.x) << c.anchor.vertical() << "," << c.anchor.horizontal();
        EXPECT_EQ(d.y, c.y) << c.anchor.vertical() << "," << c.anchor.horizontal();
        EXPECT_EQ(d.width, 5.f);
        EXPECT_EQ(d.height, 3.f);
        EXPECT_EQ(d.shader, nullptr);
        EXPECT_EQ(d.colors, nullptr);
        EXPECT_EQ(d.uv[2], s->getTexCoords()[2]);
    }
    // Stretched: the size given, the offset still from the sprite's own size.
    s->drawStretched(context_.ptr(), Anchor(Anchor::BOTTOM, Anchor::RIGHT), 10, 10, 50, 30);
    // 10 - 5 = 5, from the sprite's own width; the stretched width of 50 would give -40.
    EXPECT_EQ(lastDraw().x, 5.f);
    EXPECT_EQ(lastDraw().y, 7.f);
    EXPECT_EQ(lastDraw().width, 50.f);
    EXPECT_EQ(lastDraw().height, 30.f);
}

TEST_F(SpriteTest, ScaledDrawScalesOffsetAndSize) {
    lang::Ptr<game::SpriteSheet> sheet = gametest::sheetOfSize(*context_, 64, 64);
    const Sprite* s = sheet->addSprite("s", 0, 0, 4, 4, 0, 0.f, 0.f);
    s->drawScaled(context_.ptr(), Anchor(Anchor::BOTTOM, Anchor::RIGHT), 0, 0, 2, 2);
    EXPECT_EQ(lastDraw().x, -8.f);
    EXPECT_EQ(lastDraw().y, -8.f);
    EXPECT_EQ(lastDraw().width, 8.f);
    EXPECT_EQ(lastDraw().height, 8.f);
    s->drawScaled(context_.ptr(), Anchor(Anchor::VCENTER, Anchor::HCENTER), 1, 1, 3, 0.5f);
    // The centre offset is scaled before it is subtracted: 1 - 2 * 3 = -5 across and 1 - 2 * 0.5 =
    // 0 down.
    EXPECT_EQ(lastDraw().x, -5.f);
    EXPECT_EQ(lastDraw().y, 0.f);
    EXPECT_EQ(lastDraw().width, 12.f);
    EXPECT_EQ(lastDraw().height, 2.f);
}

TEST_F(SpriteTest, TransformedQuadsPassEveryCornerThroughTheMatrix) {
    lang::Ptr<game::SpriteSheet> sheet = gametest::sheetOfSize(*context_, 64, 64);
    const Sprite* s = sheet->addSprite("s", 0, 0, 4, 2, 0, 0.f, 0.f);
    const math::float2 corners[4] = {{0, 0}, {4, 0}, {0, 2}, {4, 2}};

    game::Transform flat = game::Transform::make2D(2, 0, 0, 3, 10, 20);
    for (int c = 0; c < 4; ++c) flat.matrix[2][c] = 7.f;  // ignored in 2D
    s->drawTransformed(context_.ptr(), flat, corners);
    // Three floats a corner: x, y, z. The matrix gives 2x + 10 and 3y + 20, so corner (4, 2) lands
    // at (18, 26); z stays 0 although row 2 was filled with 7.
    const float want2D[12] = {10, 20, 0, 18, 20, 0, 10, 26, 0, 18, 26, 0};
    EXPECT_EQ(lastDraw().kind, DrawCall::QUAD);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(lastDraw().corners[i], want2D[i]) << i;

    game::Transform deep = flat;
    deep.flag = game::Transform::FLAG_3D;
    // With the 3D flag row 2 counts: z = 1 * x + 5, so the corners at x 0 give 5 and those at x 4
    // give 9.
    deep.matrix[2][0] = 1, deep.matrix[2][1] = 0, deep.matrix[2][2] = 0, deep.matrix[2][3] = 5;
    s->drawTransformed(context_.ptr(), deep, corners);
    const float wantZ[4] = {5, 9, 5, 9};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(lastDraw().corners[c * 3 + 2], wantZ[c]) << c;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(lastDraw().uv[i], s->getTexCoords()[i]);
}

// A finite matrix near the float limit overflows at the corners: such a quad,
// and one with a NaN corner, is not drawn.
TEST_F(SpriteTest, TransformedQuadsWithACornerBeyondTheFloatsAreNotDrawn) {
    lang::Ptr<game::SpriteSheet> sheet = gametest::sheetOfSize(*context_, 64, 64);
    const Sprite* s = sheet->addSprite("s", 0, 0, 4, 2, 0, 0.f, 0.f);
    const math::float2 corners[4] = {{0, 0}, {4, 0}, {0, 2}, {4, 2}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 4 * 1e38 passes the largest float, about 3.4e38, and becomes infinite. In the first and
    // third cases the corners at x 0 stay finite, so a quad is dropped even when only some of its
    // corners overflow.
    const game::Transform cases[] = {game::Transform::make2D(1e38f, 0, 0, 1e38f, 0, 0),
                                     game::Transform::make2D(1, 0, 0, 1, nan, 0),
                                     game::Transform::make2D(2e38f, 0, 0, 1, 2e38f, 0)};
    for (const game::Transform& t : cases) {
        const size_t before = drawCount();
        s->drawTransformed(context_.ptr(), t, corners);
        EXPECT_EQ(drawCount(), before);
    }
    s->drawTransformed(context_.ptr(), game::Transform::make2D(1e30f, 0, 0, 1e30f, 0, 0), corners);
    EXPECT_EQ(lastDraw().kind, DrawCall::QUAD) << "large but finite corners are drawn";
}

TEST_F(SpriteTest, ReplacedAndOrphanedSpritesDrawNothing) {
    lang::Ptr<game::SpriteSheet> sheet = gametest::sheetOfSize(*context_, 64, 64);
    // Held by a Ptr so that the old sprite outlives its replacement in the sheet on the next line.
    lang::Ptr<Sprite> first = sheet->addSprite("a", 0, 0, 4, 4, 0, 0.f, 0.f);
    sheet->addSprite("a", 1, 1, 2, 2, 0, 0, 0);
    EXPECT_EQ(sheet->getSprites().size(), 1u);
    EXPECT_EQ(sheet->getSprite("a")->getWidth(), 2);
    EXPECT_EQ(sheet->getSprite("missing"), nullptr);
    EXPECT_EQ(first->getSpriteSheet(), nullptr);

    lang::Ptr<Sprite> kept = sheet->getSprite("a");
    EXPECT_EQ(kept->getSpriteSheet(), sheet.ptr());
    sheet->releaseImage();
    // The sheet is still alive here but has no image, and that alone is enough to make draw do
    // nothing.
    kept->draw(context_.ptr(), Anchor(), 0, 0);
    EXPECT_EQ(drawCount(), 0u);
    // Drops the last reference to the sheet. A sprite's link to its sheet does not keep the sheet
    // alive and is cleared when the sheet goes, so kept finds null and not a dangling pointer.
    sheet = nullptr;
    EXPECT_EQ(kept->getSpriteSheet(), nullptr);
    kept->draw(context_.ptr(), Anchor(), 0, 0);
    first->drawScaled(context_.ptr(), Anchor(), 0, 0, 1, 1);
    EXPECT_EQ(drawCount(), 0u);
}
