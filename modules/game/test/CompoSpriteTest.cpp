// Composite sprites through the recording context: bounds, part names, drawing
// under the context's 2D state, and parts whose sheet went away.
#include <cmath>

#include <game/CompoSprite.h>
#include <game/CompoSpriteSet.h>
#include <game/SpriteSheet.h>

#include "GameTestSupport.h"

using game::Anchor;
using game::CompoSprite;
using gametest::DrawCall;

namespace {

// Puts the composite's own origin, the point its parts are placed from, on the draw position.
const Anchor PIVOT(Anchor::VPIVOT, Anchor::HPIVOT);

class CompoSpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        sheet_ = gametest::sheetOfSize(*context_, 64, 64);
        // The body's pivot (5, 3) is its centre and the dot's is its top-left corner, so a part at
        // (0, 0) covers -5..5 by -3..3 or 0..2 by 0..2.
        body_ = sheet_->addSprite("body", 0, 0, 10, 6, 5, 3, 0);
        dot_ = sheet_->addSprite("dot", 0, 0, 2, 2, 0, 0, 0);
    }
    struct Bounds {
        int width, height, pivotX, pivotY;
    };
    static Bounds bounds(const CompoSprite& c) {
        return {c.getWidth(), c.getHeight(), c.getPivotX(), c.getPivotY()};
    }
    const std::vector<DrawCall>& draws() const { return *context_->draws; }
    // Corner i (0..3) of draw d.
    math::float2 corner(size_t d, int i) const {
        // Corners are stored with three floats each, of which x and y are read. The order is
        // top-left, top-right, bottom-left, bottom-right, as seen before any flip or turn.
        return math::float2(draws()[d].corners[i * 3], draws()[d].corners[i * 3 + 1]);
    }

    lang::Ptr<gametest::RecordingContext> context_ = new gametest::RecordingContext;
    lang::Ptr<game::SpriteSheet> sheet_;
    game::Sprite* body_ = nullptr;
    game::Sprite* dot_ = nullptr;
};

void expectNear(const math::float2& got, float x, float y, const char* what) {
    // The tolerance absorbs float rounding, such as the cosine of a quarter turn not being exactly
    // 0.
    EXPECT_NEAR(got.x, x, 1e-4) << what;
    EXPECT_NEAR(got.y, y, 1e-4) << what;
}

}  // namespace

TEST_F(CompoSpriteTest, BoundsOfOnePartPlacedScaledTurnedOrFlipped) {
    const float half = static_cast<float>(M_PI / 2);
    // The expected pivot is the origin measured from the box's top-left corner. For the moved
    // part, x starts at 20 - 5 = 15 and y at -4 - 3 = -7, giving pivot (-15, 7). A flip about a
    // centred pivot leaves the box as it was; the mirrored corners are checked in a test further
    // down.
    struct Case {
        const char* what;
        float x, y, scale, flipX, angle;
        int width, height, pivotX, pivotY;
    } cases[] = {
        {"at origin", 0, 0, 1, 1, 0, 10, 6, 5, 3},
        {"moved", 20, -4, 1, 1, 0, 10, 6, -15, 7},
        {"quarter turn", 0, 0, 1, 1, half, 6, 10, 3, 5},
        {"quarter turn back", 0, 0, 1, 1, -half, 6, 10, 3, 5},
        {"flipped about a centred pivot", 0, 0, 1, -1, 0, 10, 6, 5, 3},
        {"scaled", 0, 0, 2, 1, 0, 20, 12, 10, 6},
    };
    for (const Case& c : cases) {
        CompoSprite compo;
        // A fresh composite is built for each case, since bounds cover the parts added so far.
        compo.addEntry("body", "", body_, {c.x, c.y}, {c.scale, c.scale}, {c.flipX, 1}, c.angle);
        const Bounds b = bounds(compo);
        EXPECT_EQ(b.width, c.width) << c.what;
        EXPECT_EQ(b.height, c.height) << c.what;
        EXPECT_EQ(b.pivotX, c.pivotX) << c.what;
        EXPECT_EQ(b.pivotY, c.pivotY) << c.what;
    }
}

TEST_F(CompoSpriteTest, BoundsTruncateTowardZeroAndSaturate) {
    CompoSprite compo;
    // A 2 x 2 sprite at (-0.5, 2.7): x -0.5..1.5 -> 0..1, y 2.7..4.7 -> 2..4.
    compo.addEntry("dot", dot_, -0.5f, 2.7f);
    // Each edge is truncated before subtracting, so the width is 1 - 0 = 1 and not the real 2. The
    // pivot is the negated top-left edge: 0 and -2.
    EXPECT_EQ(compo.getWidth(), 1);
    EXPECT_EQ(compo.getHeight(), 2);
    EXPECT_EQ(compo.getPivotX(), 0);
    EXPECT_EQ(compo.getPivotY(), -2);
    // Parts far beyond the int32 range on both sides: saturated, no overflow.
    compo.addEntry("far", dot_, -3e9f, 1e38f);
    compo.addEntry("far", dot_, 3e9f, -1e38f);
    // The edges clamp to the int32 limits, and their difference, about twice INT32_MAX, clamps
    // again. The pivot negates INT32_MIN, which has no int32 counterpart, so it also needs the
    // clamp.
    EXPECT_EQ(compo.getWidth(), INT32_MAX);
    EXPECT_EQ(compo.getHeight(), INT32_MAX);
    EXPECT_EQ(compo.getPivotX(), INT32_MAX);
    EXPECT_EQ(compo.getPivotY(), INT32_MAX);
}

TEST_F(CompoSpriteTest, NoVisiblePartGivesEmptyBoundsAndNoDraws) {
    CompoSprite compo;
    EXPECT_EQ(compo.getWidth(), 0);
    compo.addEntry("body", body_, 7, 7);
    compo.getEntry(0)->visible = false;
    // addEntry refreshes the bounds itself, but visible is a field written directly, so the
    // recomputation has to be asked for.
    compo.updateBounds();
    const Bounds b = bounds(compo);
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.height, 0);
    EXPECT_EQ(b.pivotX, 0);
    EXPECT_EQ(b.pivotY, 0);
    compo.draw(context_.ptr(), Anchor(), 0, 0);
    EXPECT_TRUE(draws().empty());
}

TEST_F(CompoSpriteTest, PartsByNameAndByPosition) {
    iotest::LogCapture log;
    CompoSprite compo;
    compo.addEntry("wing", "", dot_, {0, 0}, {1, 1}, {1, 1}, 0);
    compo.addEntry("wing", "", dot_, {5, 0}, {1, 1}, {1, 1}, 0);
    compo.addEntry("wing", "2", dot_, {9, 0}, {1, 1}, {1, 1}, 0);
    ASSERT_EQ(compo.getEntryCount(), 3u);
    // A repeated name does not replace the earlier part: both stay in the list, and the name leads
    // to the later one. A non-empty instance id is joined to the name with #, so that part has its
    // own key.
    EXPECT_EQ(compo.getSpriteEntry("wing"), compo.getEntry(1));
    EXPECT_EQ(compo.getSpriteEntry("wing#2"), compo.getEntry(2));
    EXPECT_EQ(compo.getEntry(3), nullptr);
    // The largest index would wrap to 0 if the range check added 1 to it.
    EXPECT_EQ(compo.getEntry(size_t(-1)), nullptr);
    compo.draw(context_.ptr(), PIVOT, 0, 0);
    // The first wing can no longer be reached by name but is still drawn.
    EXPECT_EQ(draws().size(), 3u);

    CompoSprite::Entry* second = compo.getEntry(1);
    // Renames the part the name leads to, the second one. The first is still called wing, yet the
    // lookup does not fall back to it and logs an error. The entry keeps its address and its place
    // in the draw order.
    compo.renameEntry("wing", "arm", body_);
    EXPECT_EQ(compo.getSpriteEntry("wing"), nullptr);
    EXPECT_TRUE(log.has(lang::log::ERROR, "Composite part(wing) not found!"));
    EXPECT_EQ(compo.getSpriteEntry("arm"), second);
    EXPECT_EQ(compo.getEntry(1), second);
    EXPECT_EQ(second->name, "arm");
    EXPECT_EQ(second->sprite.ptr(), body_);
    // The rename recomputed the bounds with the taller sprite: y -3..3.
    EXPECT_EQ(compo.getHeight(), 6);
    EXPECT_EQ(compo.getPivotY(), 3);
    // Renaming to the same name keeps the entry indexed.
    compo.renameEntry("arm", "arm", dot_);
    // Erasing the old key after inserting the new one would lose the part here, as both keys are
    // equal.
    EXPECT_EQ(compo.getSpriteEntry("arm"), second);
    // An unknown old name changes nothing, and no part appears under the new name.
    compo.renameEntry("nothing", "x", dot_);
    EXPECT_EQ(compo.getSpriteEntry("x"), nullptr);
}

TEST_F(CompoSpriteTest, AnchorsPlaceTheBounds) {
    CompoSprite compo;
    compo.addEntry("body", body_, 0, 0);  // bounds 10 x 6, pivot (5, 3)
    struct Case {
        Anchor anchor;
        float left, top;  // where the sprite's top-left corner lands
    } cases[] = {
        {Anchor(Anchor::TOP, Anchor::LEFT), 100, 50},
        {Anchor(Anchor::VCENTER, Anchor::HCENTER), 95, 47},
        {Anchor(Anchor::BOTTOM, Anchor::RIGHT), 90, 44},
        {PIVOT, 95, 47},
        {Anchor(Anchor::BASELINE, Anchor::HPIVOT), 95, 47},
    };
    // The box's anchored edge or centre goes to (100, 50): BOTTOM and RIGHT give 100 - 10 and 50 -
    // 6. BASELINE acts like VPIVOT. Draws are not cleared between cases, so the last one is
    // inspected.
    for (const Case& c : cases) {
        compo.draw(context_.ptr(), c.anchor, 100, 50);
        expectNear(corner(draws().size() - 1, 0), c.left, c.top, "top-left");
        expectNear(corner(draws().size() - 1, 3), c.left + 10, c.top + 6, "bottom-right");
    }
}

TEST_F(CompoSpriteTest, DrawFoldsTheStateIntoThePartsAndRestoresIt) {
    CompoSprite compo;
    compo.addEntry("dot", dot_, 0, 0);
    compo.addEntry("body", body_, 3, 1);
    gr::Context::DrawState& state = context_->getDrawState();
    state.scale = {2, 2};
    state.translation = {10, 0};
    state.pivot = {1, 1};
    state.alphaFactor = 0.5f;
    // This has to be a copy; state is a reference to the live object and would show changes made
    // by the draw.
    const gr::Context::DrawState before = state;

    compo.draw(context_.ptr(), PIVOT, 5, 5);
    ASSERT_EQ(draws().size(), 2u);
    // Translation is added before scaling: 2 * (5 + 10) = 30 and 2 * (5 + 0) = 10. The state's
    // pivot (1, 1) does not shift these corners.
    expectNear(corner(0, 0), 30, 10, "origin");
    expectNear(corner(0, 3), 34, 14, "dot's far corner, scaled");
    // body: pivot (5, 3) at (3, 1): top-left at (-2, -2) -> (30 - 4, 10 - 4).
    expectNear(corner(1, 0), 26, 6, "body's top-left");
    // The corners already contain the transform, so the state seen by each quad must be neutral,
    // or scale and translation would apply twice.
    for (const DrawCall& d : draws()) {
        EXPECT_EQ(d.kind, DrawCall::QUAD);
        EXPECT_EQ(d.state.translation, math::float2(0, 0));
        EXPECT_EQ(d.state.scale, math::float2(1, 1));
        EXPECT_EQ(d.state.rotation, 0.f);
        EXPECT_EQ(d.state.matrix[0], 1.f);
        EXPECT_EQ(d.state.matrix[2], 0.f);
    }
    const gr::Context::DrawState& after = context_->getDrawState();
    EXPECT_EQ(after.translation, before.translation);
    EXPECT_EQ(after.scale, before.scale);
    EXPECT_EQ(after.pivot, before.pivot);
    EXPECT_EQ(after.rotation, before.rotation);
    EXPECT_EQ(after.alphaFactor, before.alphaFactor);
    EXPECT_EQ(after.scissorRect, before.scissorRect);
}

TEST_F(CompoSpriteTest, StateRotationTurnsEveryPartAboutTheOrigin) {
    CompoSprite compo;
    compo.addEntry("dot", dot_, 0, 0);
    gr::Context::DrawState& state = context_->getDrawState();
    const float a = static_cast<float>(M_PI / 2);
    state.rotation = a;
    // Angle and matrix are separate fields, so writing the state directly means setting both. The
    // first pair is where the x axis goes, (0, 1) for a quarter turn; the second is where y goes,
    // (-1, 0).
    state.matrix[0] = std::cos(a), state.matrix[1] = std::sin(a);
    state.matrix[2] = -std::sin(a), state.matrix[3] = std::cos(a);
    compo.draw(context_.ptr(), PIVOT, 10, 0);
    // The turn is about the draw position: about (0, 0) this corner would have moved to (0, 10).
    expectNear(corner(0, 0), 10, 0, "origin");
    expectNear(corner(0, 1), 10, 2, "x axis turned toward y");
    expectNear(corner(0, 2), 8, 0, "y axis turned toward -x");
    // Exact comparison: the saved values must come back, not ones recomputed by turning backwards.
    EXPECT_EQ(context_->getDrawState().rotation, a);
    EXPECT_EQ(context_->getDrawState().matrix[1], std::sin(a));
}

TEST_F(CompoSpriteTest, FlippedPartsMirrorAboutTheirPivot) {
    CompoSprite compo;
    compo.addEntry("body", "", body_, {0, 0}, {1, 1}, {-1, 1}, 0);
    compo.draw(context_.ptr(), PIVOT, 0, 0);
    // The pivot is 5 from either side, so the left edge at -5 moves to 5 and y stays. The corner
    // order is kept, which reverses the quad's winding.
    expectNear(corner(0, 0), 5, -3, "top-left on the right");
    expectNear(corner(0, 1), -5, -3, "top-right on the left");
}

TEST_F(CompoSpriteTest, PartsSurviveTheirSheetAndThenDrawNothing) {
    lang::Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet;
    lang::Ptr<CompoSprite> compo = new CompoSprite;
    compo->addEntry("body", body_, 0, 0);
    set->add("hero", compo.ptr());
    EXPECT_EQ(set->getCompoSprite("hero"), compo.ptr());
    EXPECT_EQ(set->getCompoSprite("villain"), nullptr);
    // These plain pointers do not keep the sprites alive and would dangle once the sheet is gone,
    // so they are cleared first.
    body_ = dot_ = nullptr;
    sheet_ = nullptr;
    compo->draw(context_.ptr(), PIVOT, 0, 0);
    EXPECT_TRUE(draws().empty());
    // The bounds were stored when the part was added and are not recomputed when its sprite
    // disappears.
    EXPECT_EQ(compo->getWidth(), 10);
}

TEST_F(CompoSpriteTest, EveryVisiblePartOfALongCompositeDrawsOnceInOrder) {
    // More parts than the composite keeps at hand, with hidden and sprite-less ones
    // among them: each visible part is one quad, in the parts' order.
    lang::Ptr<game::SpriteSheet> other = gametest::sheetOfSize(*context_, 32, 32);
    // The sprite belongs to the second sheet, which must stay referenced until the draws are
    // checked.
    game::Sprite* far = other->addSprite("far", 0, 0, 4, 4, 0, 0, 0);
    CompoSprite compo;
    const int parts = 19;
    // Parts 4, 9 and 14 use the other sheet, so the image changes back and forth along the list;
    // grouping draws by image would break the expected order.
    for (int i = 0; i < parts; ++i) compo.addEntry("p" + std::to_string(i), i % 5 == 4 ? far : dot_, 10.f * i, 0);
    compo.getEntry(3)->visible = false;
    compo.getEntry(8)->visible = false;
    compo.getEntry(12)->sprite = nullptr;
    compo.updateBounds();
    // Part 0 stays visible at x 0, so the box starts at 0 and this anchor shifts nothing: part i
    // lands at 10 * i.
    compo.draw(context_.ptr(), Anchor(Anchor::TOP, Anchor::LEFT), 0, 0);
    std::vector<int> expected;
    for (int i = 0; i < parts; ++i)
        if (i != 3 && i != 8 && i != 12) expected.push_back(i);
    // 19 parts less two hidden and one without a sprite leave 16 quads.
    ASSERT_EQ(draws().size(), expected.size());
    for (size_t d = 0; d < expected.size(); ++d) {
        const int i = expected[d];
        expectNear(corner(d, 0), 10.f * i, 0, ("part " + std::to_string(i)).c_str());
        const game::Sprite* sprite = i % 5 == 4 ? far : dot_;
        EXPECT_EQ(draws()[d].image, sprite->getImage()) << "part " << i;
        expectNear(corner(d, 3), 10.f * i + sprite->getWidth(), sprite->getHeight(), "far corner");
    }
}
