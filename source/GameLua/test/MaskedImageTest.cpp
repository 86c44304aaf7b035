// The masked image's batch on a recording context: the effect by platform type,
// clip-space corners placed by the draw state, culling, the world-anchored base
// coordinates and the mask rectangle.
#include "DrawingFixture.h"

#include <cmath>

namespace gameluatest {
namespace {

struct Masked : ::testing::Test {
    lang::Ptr<DrawRecorder> context{new DrawRecorder()};  // 320 x 240
    lang::Ptr<gr::Image> sheetImage = context->createImage(128, 64, 0, img::SurfaceFormat::A8B8G8R8, 0);
    lang::Ptr<game::SpriteSheet> sheet{new game::SpriteSheet(sheetImage.ptr())};
    lang::Ptr<gr::Image> base = context->createImage(256, 256, 0, img::SurfaceFormat::A8B8G8R8, 0);
    // 10 x 4 at (32, 16) of the sheet, pivot (5, 2).
    game::Sprite* sprite = sheet->addSprite("S", 32, 16, 10, 4, 0, 5.f, 2.f);

    // Clip-space corner k (0..3) of the sprite added first.
    math::float2 corner(const MaskedImage& m, int k) {
        static const int FIRST[4] = {0, 1, 2, 5};
        const math::float4& p = m.getPositions()[FIRST[k]];
        return math::float2(p.x, p.y);
    }
    // Screen pixels of a clip-space point on the 320 x 240 context.
    static math::float2 pixels(math::float2 clip) {
        return math::float2((clip.x + 1.f) * 160.f, (1.f - clip.y) * 120.f);
    }
};

TEST_F(Masked, EffectByPlatformType) {
    const std::pair<int, const char*> cases[] = {{0, "shaders/sprite-straightalpha"},
                                                 {1, "shaders/2d-sprite-alpha-masked"},
                                                 {4, "shaders/2d-sprite-alpha-masked"},
                                                 {5, nullptr},
                                                 {-1, nullptr}};
    for (const auto& c : cases) {
        context->shadersAsked.clear();
        context->platformType = c.first;
        MaskedImage m(context.ptr());
        if (c.second) {
            EXPECT_EQ(context->shadersAsked, std::vector<std::string>{c.second}) << c.first;
        } else {
            EXPECT_TRUE(context->shadersAsked.empty()) << c.first;
        }
    }
}

TEST_F(Masked, CornersTurnAndScaleAboutThePivot) {
    gr::Context::DrawState& s = context->getDrawState();
    s.translation = math::float2(-20, 10);
    s.scale = math::float2(2, 2);
    s.pivot = math::float2(5, 2);  // as the object drawing sets it
    const float a = 1.5707964f;  // a quarter turn: x toward y
    s.rotation = a;
    s.matrix[0] = std::cos(a), s.matrix[1] = std::sin(a), s.matrix[2] = -std::sin(a), s.matrix[3] = std::cos(a);
    MaskedImage m(context.ptr());
    m.addSprite(60, 30, 1.5f, 1.f, base.ptr(), sprite);
    ASSERT_EQ(m.getPositions().size(), 6u);
    // The pivot at ((60, 30) + (-20, 10)) x 2 = (80, 80); the local corner (u, v)
    // relative to the pivot, turned to (-v, u), scaled by (1.5, 1) then by 2.
    const float local[4][2] = {{-5, -2}, {5, -2}, {-5, 2}, {5, 2}};
    for (int k = 0; k < 4; ++k) {
        const math::float2 p = pixels(corner(m, k));
        EXPECT_NEAR(p.x, 80 + -local[k][1] * 1.5f * 2, 1e-3f) << k;
        EXPECT_NEAR(p.y, 80 + local[k][0] * 2, 1e-3f) << k;
    }
    EXPECT_EQ(m.getPositions()[0].z, 0.001f);
    EXPECT_EQ(m.getPositions()[0].w, 1.f);
    // The six vertices are corners 0, 1, 2, 2, 1, 3.
    const auto& p = m.getPositions();
    EXPECT_EQ(p[2].x, p[3].x);
    EXPECT_EQ(p[1].y, p[4].y);
}

TEST_F(Masked, SpritesOffTheClipSquareAreCulled) {
    // Unturned, pivot 0 in the state: the sprite's corners lie at x - 5 .. x + 5.
    struct Case {
        float x;
        bool kept;
    };
    const Case cases[] = {{-5.5f, false}, {-4.5f, true}, {325.f, false}, {324.f, true}};
    for (const Case& c : cases) {
        MaskedImage m(context.ptr());
        m.addSprite(c.x, 100, 1, 1, base.ptr(), sprite);
        EXPECT_EQ(m.getPositions().size(), c.kept ? 6u : 0u) << c.x;
        EXPECT_EQ(m.getBaseTexCoords().size(), m.getPositions().size());
        EXPECT_EQ(m.getMaskTexCoords().size(), m.getPositions().size());
    }
    // Above and below the screen.
    MaskedImage m(context.ptr());
    m.addSprite(100, -2.5f, 1, 1, base.ptr(), sprite);
    m.addSprite(100, 242.5f, 1, 1, base.ptr(), sprite);
    m.addSprite(100, std::nanf(""), 1, 1, base.ptr(), sprite);
    EXPECT_TRUE(m.getPositions().empty());
}

TEST_F(Masked, BaseCoordinatesAreAnchoredToTheWorldAndMaskToTheSprite) {
    context->getDrawState().translation = math::float2(-250, 0);  // the camera moved
    context->getDrawState().pivot = math::float2(5, 2);
    MaskedImage m(context.ptr());
    m.addSprite(256, 100, 1, 1, base.ptr(), sprite);
    ASSERT_EQ(m.getBaseTexCoords().size(), 6u);
    // World x 256 of a 256-pixel pattern is u = 1, plus the corner offset / 256.
    const auto& uv = m.getBaseTexCoords();
    EXPECT_FLOAT_EQ(uv[0].x, 1.f - 5.f / 256.f);
    EXPECT_FLOAT_EQ(uv[1].x, 1.f + 5.f / 256.f);
    EXPECT_FLOAT_EQ(uv[0].y, (100.f - 2.f) / 256.f);
    EXPECT_FLOAT_EQ(uv[5].y, (100.f + 2.f) / 256.f);
    // The sprite's rectangle (32, 16, 10, 4) in the 128 x 64 sheet.
    const auto& mask = m.getMaskTexCoords();
    const float expected[6][2] = {{32.f / 128, 16.f / 64}, {42.f / 128, 16.f / 64}, {32.f / 128, 20.f / 64},
                                  {32.f / 128, 20.f / 64}, {42.f / 128, 16.f / 64}, {42.f / 128, 20.f / 64}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(mask[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(mask[i].y, expected[i][1]) << i;
    }
}

TEST_F(Masked, FlushEmptiesTheBatchEvenWithoutAnEffect) {
    MaskedImage m(context.ptr());  // platform 0 here: the recorder makes no effect
    EXPECT_EQ(m.getEffect(), nullptr);
    m.addSprite(100, 100, 1, 1, base.ptr(), sprite);
    m.addSprite(120, 100, 1, 1, base.ptr(), sprite);
    EXPECT_EQ(m.getPositions().size(), 12u);
    m.flush();
    EXPECT_TRUE(m.getPositions().empty() && m.getBaseTexCoords().empty() && m.getMaskTexCoords().empty());
    // A sprite whose sheet is gone adds nothing.
    lang::Ptr<game::Sprite> orphan = sprite;
    sheet = nullptr;
    m.addSprite(100, 100, 1, 1, base.ptr(), orphan.ptr());
    EXPECT_TRUE(m.getPositions().empty());
}

}  // namespace
}  // namespace gameluatest
