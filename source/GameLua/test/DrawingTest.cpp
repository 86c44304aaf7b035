// The object layers on a recording context: z order, visibility and the trails,
// the object transform (camera, mirroring, upright, asset scale), composite
// entries, the sling scope, sprite assignment and the faults that must draw
// nothing instead of reaching freed memory or a NaN vertex.
#include "DrawingFixture.h"

#include <cmath>

#include <GameLua/Particles.h>
#include <GameLua/ThemeLayer.h>
#include <GameLua/detail/Box2DPort.h>
#include <game/CompoSpriteSet.h>

namespace gameluatest {
namespace {

// Common ground for the drawing tests: each starts with the object sheet registered, and draws are
// told apart by sprite width. With topLeft at 0 and a world scale of 1, a box's pivot lands at 20
// pixels per metre, so x = 3 reads back as 60.
struct Drawing : DrawingTest {
    void SetUp() override {
        DrawingTest::SetUp();
        addObjectSheet();
    }
    // A 1 x 1 box of sprite at (x, y) metres, its render pose there.
    GameObject& box(const std::string& name, float x, float y, float z, bool controllable = false,
                    const std::string& sprite = "BOX") {
        // The box is made through the Lua binding, so the script path is exercised too. The name
        // and sprite are pasted between single quotes and must not contain one. std::to_string
        // keeps six decimals, so a z of 2.7 reaches the game with its fraction.
        run("createBox('" + name + "', '" + sprite + "', " + std::to_string(x) + ", " + std::to_string(y) +
            ", 1, 1, 1, 0.5, 0, true, " + (controllable ? "true" : "false") + ", " + std::to_string(z) + ")");
        // The result of findObject is dereferenced unchecked, so the creation above must have
        // succeeded. Tests change the object's fields through this reference between draws.
        return *game->findObject(name);
    }
    // The screen x of each recorded draw's pivot, for the object sprites (width 20).
    std::vector<float> objectXs() {
        std::vector<float> xs;
        for (const auto& c : draws()) {
            // Trail, puff and wheel sprites are skipped by width. The pivot (10, 5) used here is
            // the one both 20-wide sprites of the sheet share.
            if (c.width == 20) xs.push_back(pivotOf(c, 10, 5).x);
        }
        return xs;
    }
    // The widths of the recorded draws in order (20: an object, 2..4: trail, 5: puff).
    std::vector<int> widths() {
        std::vector<int> out;
        for (const auto& c : draws()) out.push_back(static_cast<int>(c.width));
        return out;
    }
};

// The number before the last argument picks the particle layer: 1 ends up in front of the objects
// and 2 behind them. The front particle is added first on purpose, so the expected 2, 20, 5 can
// only come from the layers and not from the order of adding.
TEST_F(Drawing, InGameParticlesBehindThenInFrontOnlyWhileEnabled) {
    run("particleTable = {particles = {\n"
        "  back = {sprites = {'TRAIL_WHITE_1'}, lifeTime = 10, minScaleBegin = 1, maxScaleBegin = 1},\n"
        "  front = {sprites = {'VORN_SPECIAL'}, lifeTime = 10, minScaleBegin = 1, maxScaleBegin = 1}}}");
    game->particles->addParticles("front", 1, 0, -10, 0, 0, 0, 1, true);
    game->particles->addParticles("back", 1, 0, -10, 0, 0, 0, 2, true);
    box("o", 1, 0, 0);
    run("drawGameNative()");
    EXPECT_EQ(widths(), (std::vector<int>{2, 20, 5}));
    clearDraws();
    // Emptying the layers takes the box out of the drawing while the object itself still exists.
    // Both particle passes must run even with no object to draw between them.
    game->zOrderLayers.clear();
    run("drawGameNative()");
    EXPECT_EQ(widths(), (std::vector<int>{2, 5}));
    clearDraws();
    game->inGameParticlesEnabled = false;
    run("drawGameNative()");
    EXPECT_TRUE(draws().empty());
}

// 2.7 truncates to 2, so b shares a layer with c and precedes it because it was created first: d
// (-1), b, c, a (3) gives 80, 40, 60, 20. Rounding 2.7 to 3 would put b after a instead.
TEST_F(Drawing, EntriesAscendTruncatedZInInsertionOrder) {
    box("a", 1, 0, 3);
    box("b", 2, 0, 2.7f);
    box("c", 3, 0, 2);
    box("d", 4, 0, -1);
    run("drawGameNative()");
    EXPECT_EQ(objectXs(), (std::vector<float>{80, 40, 60, 20}));
}

// Four points at index 1 cycle through the three trail sprites, giving widths 2, 3, 4, 2, and the
// puff adds the 5. They come after the block and before the player, and the hero, which would also
// qualify, does not bring them up a second time.
TEST_F(Drawing, TrailsOnceJustBeforeTheFirstVisibleControllableOrCharacter) {
    run("startNewTrajectory()\n"
        "for i = 1, 4 do addToTrajectory(1, 100 + i, 100) end\n"
        "addPuffToTrajectory(2, 50, 50)");
    // Controllable and lowest in z, but invisible: if visibility were not checked, the trails
    // would come before the block.
    box("hidden", 0, 0, 0, true).visible = false;
    box("block", 1, 0, 1);
    box("player", 2, 0, 2, true);
    box("hero", 3, 0, 3).isCharacter = true;
    run("drawGameNative()");
    EXPECT_EQ(widths(), (std::vector<int>{20, 2, 3, 4, 2, 5, 20, 20}));
    EXPECT_EQ(objectXs(), (std::vector<float>{20, 40, 60}));

    // Without a visible controllable or character object no trail is drawn.
    clearDraws();
    // The hero stays visible as a plain object, so two object draws remain while nothing qualifies
    // to bring up the trails.
    game->findObject("player")->visible = false;
    game->findObject("hero")->isCharacter = false;
    run("drawGameNative()");
    EXPECT_EQ(widths(), (std::vector<int>{20, 20}));
}

TEST_F(Drawing, MirroredLandsOnTheSamePointFlippedWithItsAngleNegated) {
    GameObject& o = box("m", 2, 1, 0);
    o.renderAngle = 0.5f;
    game->topLeft[0] = 10, game->topLeft[1] = 5;
    game->worldScale = 1.5f;
    run("drawGameNative()");
    // The recorded draws are not cleared between the three runs, so they are read below by index:
    // plain, mirrored, then upright.
    o.mirrored = true;
    run("drawGameNative()");
    // Mirroring stays on here, so the upright case also shows that the pivot holds when both flags
    // are set.
    o.drawUpright = true;
    run("drawGameNative()");
    ASSERT_EQ(draws().size(), 3u);
    const gametest::DrawCall &plain = draws()[0], &mirrored = draws()[1], &upright = draws()[2];
    // (20 x 2 - 10, 20 x 1 - 5) x 1.5 in every case.
    for (const auto* c : {&plain, &mirrored, &upright}) {
        EXPECT_NEAR(pivotOf(*c, 10, 5).x, 45.f, 1e-3f);
        EXPECT_NEAR(pivotOf(*c, 10, 5).y, 22.5f, 1e-3f);
    }
    EXPECT_FLOAT_EQ(plain.state.rotation, 0.5f);
    EXPECT_FLOAT_EQ(plain.state.scale.x, 1.5f);
    EXPECT_FLOAT_EQ(mirrored.state.rotation, -0.5f);
    // The rotation is stored both as an angle and as matrix entries, and the two must agree.
    // Checking only the angle would miss a matrix still built from +0.5.
    EXPECT_FLOAT_EQ(mirrored.state.matrix[1], std::sin(-0.5f));
    EXPECT_FLOAT_EQ(mirrored.state.scale.x, -1.5f);
    // The object's renderAngle is still 0.5. Upright drawing ignores it, in the angle and in the
    // matrix alike.
    EXPECT_FLOAT_EQ(upright.state.rotation, 0.f);
    EXPECT_EQ(std::vector<float>(upright.state.matrix, upright.state.matrix + 4),
              (std::vector<float>{1, 0, 0, 1}));
}

// Only the boolean true doubles the scale. The number 1 counts as true in a Lua condition but must
// not here, and nil and false leave the scale alone as well. With true, BOX draws at 3 x 1 instead
// of 1.5 x 0.5, while the carnival sprite stays at 1.5 x 0.5.
TEST_F(Drawing, StandardDefinitionAssetsDrawTwiceTheirScaleButCarnivalThemeSprites) {
    struct Case {
        const char* flag;
        const char* sprite;
        float factor;
    };
    const Case cases[] = {{"nil", "BOX", 1}, {"true", "BOX", 2}, {"true", "THEME_CARNIVAL_BOX", 1},
                          {"1", "BOX", 1}, {"false", "BOX", 1}};
    GameObject& o = box("o", 2, 1, 0);
    o.scaleX = 1.5f, o.scaleY = 0.5f;
    for (const Case& c : cases) {
        // The flag is set before both the sprite assignment and the draw, so each case sees its
        // own value in either step.
        run(std::string("g_ingame_assets_are_sd = ") + c.flag);
        run(std::string("setSprite('o', '") + c.sprite + "')");
        clearDraws();
        run("drawGameNative()");
        ASSERT_EQ(draws().size(), 1u) << c.flag << c.sprite;
        EXPECT_FLOAT_EQ(draws()[0].state.scale.x, 1.5f * c.factor) << c.flag << c.sprite;
        EXPECT_FLOAT_EQ(draws()[0].state.scale.y, 0.5f * c.factor) << c.flag << c.sprite;
        // The factor scales about the pivot, so the object's point stays at (40, 20) in every
        // case.
        EXPECT_NEAR(pivotOf(draws()[0], 10, 5).x, 40.f, 1e-3f) << c.flag << c.sprite;
        EXPECT_NEAR(pivotOf(draws()[0], 10, 5).y, 20.f, 1e-3f) << c.flag << c.sprite;
    }
}

TEST_F(Drawing, CompositeEntriesDrawAtTheirOffsets) {
    iotest::writeFile(dir / "bundle/cart.json",
                      R"({"meta": {"app": "Adobe"}, "compos": [{"name": "CART", "items": [)"
                      R"({"name": "BOX", "x": 0, "y": 0}, {"name": "WHEEL", "x": 12, "y": 7}]}]})");
    // The set must exist before setSprite names CART, which is what turns the object into a
    // composite. Its entries refer to BOX and WHEEL of the sheet registered in SetUp.
    ASSERT_NE(resources->createCompoSpriteSet("cart.json", 0), nullptr);
    box("cart", 3, 2, 0);
    run("setSprite('cart', 'CART')");
    GameObject& o = *game->findObject("cart");
    ASSERT_TRUE(o.isCompoSprite);
    run("drawGameNative()");
    ASSERT_EQ(draws().size(), 2u);
    // Each entry's sprite pivot lands at the object's point plus the entry's offset.
    std::map<int, math::float2> byWidth;
    // Keying by width leaves the order of the entries open. The object's point is (60, 40), so the
    // wheel, offset by (12, 7), is expected at (72, 47).
    for (const auto& c : draws()) {
        const float px = c.width == 20 ? 10.f : 4.f, py = c.width == 20 ? 5.f : 4.f;
        byWidth[static_cast<int>(c.width)] = pivotOf(c, px, py);
    }
    EXPECT_NEAR(byWidth[20].x, 60.f, 1e-3f);
    EXPECT_NEAR(byWidth[20].y, 40.f, 1e-3f);
    EXPECT_NEAR(byWidth[8].x, 72.f, 1e-3f);
    EXPECT_NEAR(byWidth[8].y, 47.f, 1e-3f);
    // Composites never draw masked, even with a texture.
    addSheet("pattern", {{"P", 0, 0, 4, 4, 0, 0}});
    // A plain box with a texture draws nothing on this recorder, since createShader returns null.
    // Two draws here therefore show that the composite ignored its texture.
    run("setTexture('cart', 'pattern')");
    clearDraws();
    run("drawGameNative()");
    EXPECT_EQ(draws().size(), 2u);
}

// Fifteen dots, 0.2 s of flight apart, each scaled by 1 - t / 3. The last is at t = 2.8 with a
// scale of about 0.067; one more at t = 3 would have shrunk to nothing.
TEST_F(Drawing, SlingScopeDotsFollowTheFlightAndShrink) {
    run("rubberBandPos = {x = 5, y = 10} physicsToWorld = 20 g_sling_scope_animation = 0");
    gamelua::box2dport::setMaxTranslation(2.0f);
    // A translation other than zero lets the last checks tell a restored state from one that was
    // merely reset. It also shifts each dot: the first is at (5 x 20 - 40, 10 x 20 - 100) = (60,
    // 100).
    game->context->getDrawState().translation = math::float2(-40, -100);
    // Far longer than 2 x 29.999998: cut to that length, straight along x.
    run("drawSlingScopeNative(1000, 0)");
    ASSERT_EQ(draws().size(), 15u);
    const float gy = game->world->GetGravity().y;
    for (size_t i = 0; i < draws().size(); ++i) {
        const float t = 0.2f * static_cast<float>(i);
        const gametest::DrawCall& c = draws()[i];
        const float d = 1.f - t / 3.f;
        EXPECT_NEAR(c.state.scale.x, d, 1e-4f) << i;
        // Screen point of the dot: (x, y) x 20 under the saved transform. The
        // flight: 60 m/s along x, free fall in y (the step-wise sum stays within
        // a few centimetres of the continuous path).
        const math::float2 p = pivotOf(c, 3, 3);
        EXPECT_NEAR(p.x, (5 + 60 * t * (29.999998f / 30)) * 20 - 40, 0.05f) << i;
        // The tolerance is one pixel plus the fall during one step of 1/30 s at the speed reached,
        // gy x t, in pixels. It grows with t because a step-wise sum drifts from the continuous
        // path, and it relies on gravity being positive, with y pointing down.
        EXPECT_NEAR(p.y, (10 + 0.5f * gy * t * t) * 20 - 100, 0.05f * 20 + gy * t * 20 / 30) << i;
    }
    EXPECT_NEAR(pivotOf(draws()[0], 3, 3).x, 60.f, 1e-4f);
    EXPECT_NEAR(pivotOf(draws()[0], 3, 3).y, 100.f, 1e-4f);
    // Scale and translation are restored.
    EXPECT_EQ(game->context->getDrawState().translation.x, -40.f);
    // The last dot was drawn at a small scale, so a 1 here means that the scale was put back after
    // the loop.
    EXPECT_EQ(game->context->getDrawState().scale.x, 1.f);
}

// A limit of zero or below cuts any pull to no length, so all fifteen dots of each call keep x = 1
// x 20. The zero pull (0, 0) has no direction, and normalising it must not produce a NaN.
TEST_F(Drawing, SlingScopeWithoutLimitOrRubberBand) {
    run("rubberBandPos = {x = 1, y = 2} physicsToWorld = 20");
    for (float limit : {0.f, -1.f}) {
        gamelua::box2dport::setMaxTranslation(limit);
        clearDraws();
        run("drawSlingScopeNative(0, 0) drawSlingScopeNative(3, 4)");
        ASSERT_EQ(draws().size(), 30u);
        for (const auto& c : draws()) {
            ASSERT_TRUE(std::isfinite(c.x) && std::isfinite(c.y)) << limit;
            EXPECT_NEAR(pivotOf(c, 3, 3).x, 20.f, 1e-3f) << limit;
        }
    }
    // With a usable limit again, the non-finite values are what suppresses the dots. In Lua 0/0 is
    // NaN and 1/0 is infinity; they are tried in the pull, the rubber band position and the
    // animation phase.
    gamelua::box2dport::setMaxTranslation(2.0f);
    clearDraws();
    run("drawSlingScopeNative(0/0, 1) drawSlingScopeNative(1, 1/0)"
        "rubberBandPos = {x = 0/0, y = 0} drawSlingScopeNative(1, 1)"
        "rubberBandPos = {x = 0, y = 0} g_sling_scope_animation = 1/0 drawSlingScopeNative(1, 1)");
    EXPECT_TRUE(draws().empty());
    // A missing table is a script error, unlike a table with unusable numbers, which just draws
    // nothing.
    run("rubberBandPos = nil");
    EXPECT_EQ(errorOf("drawSlingScopeNative(1, 1)"),
              "Tried to get a Lua table from index 'rubberBandPos', but type was nil");
}

TEST_F(Drawing, SetSpriteAndSetTexture) {
    GameObject& o = box("o", 0, 0, 0);
    ASSERT_TRUE(o.sprite);
    run("setSprite('o', 'NO_SUCH_SPRITE')");
    EXPECT_FALSE(o.sprite);
    // The unknown name is kept although no sprite is attached to it.
    EXPECT_EQ(o.spriteName, "NO_SUCH_SPRITE");
    run("setSprite('nobody', 'BOX')");  // an unknown object: nothing
    run("setSprite('o', 'BOX')");
    EXPECT_EQ(o.sprite.ptr(), resources->getSprite("BOX"));

    addSheet("pattern", {{"P", 0, 0, 4, 4, 0, 0}});
    run("setTexture('o', 'pattern')");
    EXPECT_EQ(o.textureName, "pattern");
    EXPECT_EQ(o.texture.ptr(), resources->getSpriteSheet("pattern")->getTexture());
    // Masked images are keyed first by the sheet of the object's sprite and then by the texture's
    // name, here "objects" and "pattern".
    ASSERT_EQ(game->maskedImages.size(), 1u);
    EXPECT_EQ(game->maskedImages.begin()->first, "objects");
    EXPECT_EQ(game->maskedImages.begin()->second.count("pattern"), 1u);
    // Unlike setSprite, which ignores an unknown object, setTexture raises an error. The pcall
    // below shows that a script can catch it.
    EXPECT_EQ(errorOf("setTexture('nobody', 'pattern')"), "map::at:  key not found");
    run("ok = _G.pcall(setTexture, 'nobody', 'pattern')");
    EXPECT_FALSE(game->get<bool>("ok"));
}

TEST_F(Drawing, NothingVisibleWithoutSpriteOrFinitePose) {
    box("none", 0, 0, 0, false, "");
    box("nan", 1, 0, 0).renderX = std::nanf("");
    box("zero", 2, 0, 0).scaleX = 0;
    // The ghost sits in layer 5, below the good box in layer 6, so a loop that stopped at the
    // missing object would lose the box.
    game->zOrderLayers[5].push_back("ghost");  // a name without an object
    box("ok", 3, 0, 6);
    run("drawGameNative()");
    EXPECT_EQ(objectXs(), (std::vector<float>{60}));

    // An infinite camera corner makes every screen position non-finite, so even the good box must
    // drop out.
    game->topLeft[0] = std::numeric_limits<float>::infinity();
    clearDraws();
    run("drawGameNative()");
    EXPECT_TRUE(draws().empty());
}

TEST_F(Drawing, AReleasedSheetDrawsNothingUntilRestored) {
    box("a", 1, 0, 0);
    box("b", 2, 0, 1);
    addSheet("pattern", {{"P", 0, 0, 4, 4, 0, 0}});
    run("setTexture('b', 'pattern')");
    resources->releaseSpriteSheet("objects", false);
    resources->releaseSpriteSheet("pattern", false);
    // The records still hold the sprites, whose sheet is gone.
    run("drawGameNative()");
    EXPECT_TRUE(draws().empty());

    // The new sheet carries the same sprite names, so the names kept in the objects can be
    // resolved again. Both sheets have to be registered before restoreSpriteReferences looks them
    // up.
    game::SpriteSheet* reloaded = addObjectSheet();
    addSheet("pattern", {{"P", 0, 0, 4, 4, 0, 0}});
    run("restoreSpriteReferences() drawGameNative()");
    ASSERT_EQ(draws().size(), 1u);  // b is masked: no effect on this context
    // The draw must use the reloaded sheet's image, which shows that the object no longer refers
    // to the released one.
    EXPECT_EQ(draws()[0].image, reloaded->getTexture());
    EXPECT_EQ(game->findObject("b")->texture.ptr(), resources->getSpriteSheet("pattern")->getTexture());
}

TEST_F(Drawing, RestoringAlsoResolvesTheThemeAndParticleSprites) {
    ThemeLayer layer;
    ThemeSprite cloud;
    cloud.spriteId = "WHEEL";
    cloud.sprite = resources->getSprite("WHEEL");
    // push_back stores copies, here and for the layer below, so the result has to be read from
    // game->foregroundLayers and not from these locals.
    layer.themeSprites.push_back(cloud);
    game->foregroundLayers.push_back(layer);
    run("particleTable = {particles = {spark = {sprites = {'WHEEL'}, lifeTime = 10}}}");
    game->particles->addParticles("spark", 1, 0, -10, 0, 0, 0, 1, true);
    ASSERT_EQ(game->particles->getFrontParticles().size(), 1u);
    resources->releaseSpriteSheet("objects", false);
    addObjectSheet();
    run("restoreSpriteReferences()");
    EXPECT_EQ(game->foregroundLayers[0].themeSprites[0].sprite.ptr(), resources->getSprite("WHEEL"));
    EXPECT_EQ(game->particles->getFrontParticles()[0].sprite.ptr(), resources->getSprite("WHEEL"));
}

TEST_F(Drawing, RestoringRebuildsTheMaskedImagesFromTheObjects) {
    addSheet("other", {{"OTHER", 0, 0, 4, 4, 0, 0}});
    addSheet("pattern", {{"P", 0, 0, 4, 4, 0, 0}});
    box("a", 0, 0, 2);
    box("b", 1, 0, 1);
    box("c", 2, 0, 0, false, "OTHER");
    box("d", 3, 0, 3);
    run("setTexture('d', 'pattern')");
    game->findObject("d")->textureName = "pattern";
    // Only the name is set, without setTexture. Restoring must not attach a texture because of it,
    // yet the name still counts in the masked image key, where it coincides with d's.
    game->findObject("a")->textureName = "pattern";  // a name without a texture
    // Holding the old image keeps its address from being reused, so the inequality at the end
    // proves that a new one was built.
    lang::Ptr<MaskedImage> before = game->maskedImages["objects"]["pattern"];
    run("restoreSpriteReferences()");
    EXPECT_FALSE(game->findObject("a")->texture);
    // a and d share (objects, pattern), b has (objects, ""), c (other, "").
    ASSERT_EQ(game->maskedImages.size(), 2u);
    // Indexing with [] would add a missing key, so the number of sheets is asserted before any of
    // these lookups.
    EXPECT_EQ(game->maskedImages["objects"].size(), 2u);
    EXPECT_EQ(game->maskedImages["other"].size(), 1u);
    EXPECT_EQ(game->maskedImages["other"].count(""), 1u);
    EXPECT_NE(game->maskedImages["objects"]["pattern"], before);
}

// Six slots form two groups, 0 to 2 and 3 to 5, and each startNewTrajectory switches group and
// empties the one it enters. The script's index counts from 1, so the slot is group + index - 1:
// index 2 in group 3 is slot 4.
TEST_F(Drawing, TrajectoryGroupsAlternateAndIgnoreSlotsOutside) {
    run("startNewTrajectory() addToTrajectory(2, 1, 2) addPuffToTrajectory(3, 3, 4)");
    EXPECT_EQ(game->trajectoryGroup, 3);
    EXPECT_EQ(game->trajectoryPoints[4].size(), 1u);
    EXPECT_EQ(game->trajectoryPuffs[5].size(), 1u);
    run("startNewTrajectory() addToTrajectory(1, 5, 6) addToTrajectory(6, 7, 8)");
    EXPECT_EQ(game->trajectoryGroup, 0);
    EXPECT_EQ(game->trajectoryPoints[0].size(), 1u);
    EXPECT_EQ(game->trajectoryPoints[5].size(), 1u);  // index 6 of group A is slot 5
    EXPECT_EQ(game->trajectoryPoints[4].size(), 1u);  // the other group stays
    run("startNewTrajectory()");                      // back to 3..5: emptied
    EXPECT_TRUE(game->trajectoryPoints[4].empty() && game->trajectoryPoints[5].empty());
    EXPECT_EQ(game->trajectoryPoints[0].size(), 1u);
    size_t total = 0;
    // The group now starts at 3, so index 0 gives slot 2 and is accepted, while -5 gives slot -3
    // and 4 gives slot 6, both ignored. 1e30 and NaN must be rejected before they serve as a slot
    // number.
    run("addToTrajectory(0, 1, 1) addToTrajectory(-5, 1, 1) addToTrajectory(4, 1, 1)"
        "addPuffToTrajectory(1e30, 1, 1) addPuffToTrajectory(0/0, 1, 1)");
    for (const auto& slot : game->trajectoryPoints) total += slot.size();
    for (const auto& slot : game->trajectoryPuffs) total += slot.size();
    // The old point of slot 0 and index 0 of group B, which is slot 2; the rest
    // lies outside 0..5 or is not a number.
    EXPECT_EQ(total, 2u);
}

TEST_F(Drawing, LoadingALevelEmptiesTheMaskedImagesAndTrails) {
    box("o", 0, 0, 0);
    addSheet("pattern", {{"P", 0, 0, 4, 4, 0, 0}});
    run("setTexture('o', 'pattern') startNewTrajectory() addToTrajectory(1, 1, 1) addPuffToTrajectory(3, 1, 1)");
    // Makes sure there is a masked image to lose; otherwise the check after loading would pass
    // without proving anything.
    ASSERT_FALSE(game->maskedImages.empty());
    run("deadBlocks = {} loadLevel('levels/missing')");
    EXPECT_TRUE(game->maskedImages.empty());
    // The point went to slot 3 and the puff to slot 5, but all six slots are checked, since
    // loading clears both groups and not just the current one.
    for (size_t slot = 0; slot < 6; ++slot) {
        EXPECT_TRUE(game->trajectoryPoints[slot].empty() && game->trajectoryPuffs[slot].empty()) << slot;
    }
}

}  // namespace
}  // namespace gameluatest
