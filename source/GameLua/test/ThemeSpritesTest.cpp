// Theme sprites: layer index addressing, the first-of-a-name rule, rotation,
// drift and placement on the screen, and sprites that outlive their sheet.
#include <GameLua/test/ThemeFixture.h>

namespace gameluatest {
namespace {

// The theme has three background layers and one foreground layer, so from Lua the indices 0 to 2
// are background and 3 is the foreground. Tests create sprites through Lua, then look at the
// layers' own lists or at the draws the screen recorded.
struct ThemeSprites : ThemeTest {
    void SetUp() override {
        ThemeTest::SetUp();
        // Only layer 'a' gives its numbers, and the drift and placement test reckons with them.
        // The other layers leave them out.
        run("blockTable.themes = {t = {skyColor = {}, groundColor = {}, staticColor = {},\n"
            "  bgLayers = {{'a', 'hill', 0.5, 2, 3}, {'b', 'hill'}, {'c', 'hill'}},\n"
            "  fgLayers = {{'d', 'grass'}}}}\n"
            "setTheme('t')");
    }
    // The 3 must match the number of bgLayers above. The result refers to the layer's own list, so
    // it follows later additions and removals, while a reference to one element may not survive
    // them.
    std::vector<ThemeSprite>& spritesOf(size_t layer) {
        return layer < 3 ? game->backgroundLayers[layer].themeSprites : game->foregroundLayers[layer - 3].themeSprites;
    }
};

TEST_F(ThemeSprites, LayerIndexCountsBackgroundLayersFirst) {
    // A fractional index is cut, not rounded: 2.9 addresses layer 2 and 0.7 layer 0.
    run("createThemeSprite('s', 'cloud', 1, 2, 1, 1, 0, 3, 0, false)"
        "createThemeSprite('s', 'cloud', 1, 2, 1, 1, 0, 2.9, 0, false)"
        "createThemeSprite('s', 'cloud', 1, 2, 1, 1, 0, 0.7, 0, false)");
    EXPECT_EQ(spritesOf(3).size(), 1u);
    EXPECT_EQ(spritesOf(2).size(), 1u);
    EXPECT_EQ(spritesOf(0).size(), 1u);
    // Past the layers, negative or NaN: nothing, and nothing to act on.
    for (const char* index : {"4", "-1", "0/0", "1e30"}) {
        SCOPED_TRACE(index);
        // All four functions must ignore such an index without raising an error. NaN and 1e30 fit
        // no integer, and converting them is undefined in C++, so the range has to be checked on
        // the number itself.
        run(std::string("createThemeSprite('s', 'cloud', 0, 0, 1, 1, 0, ") + index + ", 0, false)" +
            " modifyThemeSprite('s', 0, 0, 1, 1, 0, " + index + ") setThemeSprite('s', 'hill', " + index + ")" +
            " removeThemeSprite('s', " + index + ")");
    }
    // Still the three sprites from above: no bad index was clamped into an existing layer.
    size_t total = 0;
    for (size_t layer = 0; layer < 4; ++layer) total += spritesOf(layer).size();
    EXPECT_EQ(total, 3u);
    // The last argument must be a real boolean; the number 1 is not taken for true.
    EXPECT_NE(errorOf("createThemeSprite('s', 'cloud', 1, 2, 1, 1, 0, 0, 0, 1)")
                  .find("Excepted type BOOLEAN at stack position 10"),
              std::string::npos);
}

TEST_F(ThemeSprites, CreateKeepsEveryFieldAndLooksTheSpriteUp) {
    // The arguments are name, sprite, x, y, the two scales, angle, layer, rotation speed and
    // mirrored. The values differ from each other, so two swapped fields would show.
    run("createThemeSprite('n', 'cloud', 1.5, -2, 3, 4, 0.25, 1, -0.5, true)"
        "createThemeSprite('m', 'nothing', 0, 0, 1, 1, 0, 1, 0, false)");
    const ThemeSprite& s = spritesOf(1)[0];
    EXPECT_EQ(s.name, "n");
    EXPECT_EQ(s.spriteId, "cloud");
    EXPECT_EQ(s.sprite.ptr(), resources->getSprite("cloud"));
    EXPECT_EQ((std::vector<float>{s.x, s.y, s.scaleX, s.scaleY, s.angle, s.rotationSpeed}),
              (std::vector<float>{1.5f, -2, 3, 4, 0.25f, -0.5f}));
    EXPECT_TRUE(s.mirrored);
    // An unknown sprite name still makes a record, only without a sprite.
    EXPECT_EQ(spritesOf(1)[1].sprite.ptr(), nullptr);
}

TEST_F(ThemeSprites, ModifyRemoveAndSetActOnTheFirstOfAName) {
    // Names need not be unique. Modify and set reach the first 'twin' only, and calls for the
    // absent 'ghost' do nothing.
    run("createThemeSprite('twin', 'cloud', 1, 1, 1, 1, 0, 0, 2, false)"
        "createThemeSprite('twin', 'cloud', 2, 2, 1, 1, 0, 0, 0, true)"
        "modifyThemeSprite('twin', 5, 6, 7, 8, 1, 0)"
        "setThemeSprite('twin', 'hill', 0)"
        "modifyThemeSprite('ghost', 9, 9, 9, 9, 9, 0) setThemeSprite('ghost', 'hill', 0)"
        " removeThemeSprite('ghost', 0)");
    std::vector<ThemeSprite>& list = spritesOf(0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ((std::vector<float>{list[0].x, list[0].y, list[0].scaleX, list[0].scaleY, list[0].angle}),
              (std::vector<float>{5, 6, 7, 8, 1}));
    EXPECT_FLOAT_EQ(list[0].rotationSpeed, 2);  // kept: it turns on from the new angle
    EXPECT_EQ(list[0].spriteId, "hill");
    EXPECT_EQ(list[0].sprite.ptr(), resources->getSprite("hill"));
    EXPECT_FLOAT_EQ(list[1].x, 2);
    EXPECT_EQ(list[1].spriteId, "cloud");
    run("rotateThemeSprites(0.25)");
    // The angle grows by speed times step: 1 + 2 x 0.25 = 1.5.
    EXPECT_FLOAT_EQ(list[0].angle, 1.5f);

    run("removeThemeSprite('twin', 0)");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].mirrored);  // the second one now answers to the name
    run("modifyThemeSprite('twin', 0, 0, 1, 1, 3, 0)");
    EXPECT_FLOAT_EQ(list[0].angle, 3);
}

TEST_F(ThemeSprites, RotationWrapsIntoOneTurn) {
    // One call turns background and foreground sprites alike. 'back' goes from 0 to -0.5 and wraps
    // up to 5.7832; 'front' goes from 6 to 6.5 and wraps down to about 0.2168.
    run("createThemeSprite('back', 'cloud', 0, 0, 1, 1, 0, 0, -1, false)"
        "createThemeSprite('front', 'cloud', 0, 0, 1, 1, 6, 3, 1, false)"
        "createThemeSprite('still', 'cloud', 0, 0, 1, 1, 1, 1, 0, false)"
        "rotateThemeSprites(0.5)");
    EXPECT_NEAR(spritesOf(0)[0].angle, 5.7832f, 1e-4);
    EXPECT_NEAR(spritesOf(3)[0].angle, 6.5f - (3.1415927f + 3.1415927f), 1e-5);
    EXPECT_FLOAT_EQ(spritesOf(1)[0].angle, 1);
    // A step that is not finite leaves the angles as they were.
    run("rotateThemeSprites(0/0) rotateThemeSprites(1/0)");
    EXPECT_NEAR(spritesOf(0)[0].angle, 5.7832f, 1e-4);
}

TEST_F(ThemeSprites, BackgroundSpritesDriftWhilePhysicsRunsAndLandAtTheirPivot) {
    // Layer 0: parallax 0.5, scale 2, scroll speed 3, width 100.
    run("createThemeSprite('s', 'cloud', 40, 10, 2, 0.5, 0.3, 0, 0, false)"
        "createThemeSprite('m', 'cloud', 40, 10, 2, 0.5, 0.3, 0, 0, true)");
    game->physicsSimulationScale = 2;
    game->topLeft[0] = 30;
    game->topLeft[1] = -8;
    game->worldScale = 1.5f;
    struct Case {
        bool editing, physics;
        float x;  // the sprites' x after the draw
    };
    // Drift per draw: parallax x scroll speed / simulation scale = 0.75.
    for (const Case& c : {Case{true, true, 40}, Case{false, false, 40}, Case{false, true, 39.25f}}) {
        // The cases share the same sprites, so the one that drifts comes last: 40 - 0.75 = 39.25.
        // Drift needs physics running and the editor off.
        SCOPED_TRACE(testing::Message() << c.editing << c.physics);
        game->editing = c.editing;
        game->physicsEnabled = c.physics;
        clearDraws();
        run("drawBackgroundNative()");
        ASSERT_EQ(spritesOf(0).size(), 2u);
        for (const ThemeSprite& s : spritesOf(0)) EXPECT_FLOAT_EQ(s.x, c.x);
        std::vector<gametest::DrawCall> sprites;
        // In the fixture's sheet only the cloud is 30 wide, so the width separates the sprites
        // from the layers' own images.
        for (const auto& d : draws())
            if (d.width == 30) sprites.push_back(d);
        ASSERT_EQ(sprites.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const gametest::DrawCall& d = sprites[i];
            // (15, 10) is the cloud's pivot, the one point that rotation and mirroring leave in
            // place. Both sprites must therefore land on the same spot.
            const math::float2 pivot = screenOf(d, 15, 10);
            // The camera's x counts by the layer's parallax, its y in full. For x = 40 this is (80
            // - 15) x 1.5 = 97.5, and y is (20 + 8) x 1.5 = 42.
            EXPECT_NEAR(pivot.x, (c.x * 2 - 0.5f * 30) * 1.5f, 1e-3);
            EXPECT_NEAR(pivot.y, (10 * 2 + 8) * 1.5f, 1e-3);
            EXPECT_FLOAT_EQ(d.state.rotation, i == 0 ? 0.3f : -0.3f);  // mirrored: the angle negated
            EXPECT_FLOAT_EQ(d.state.scale.x, i == 0 ? 3.0f : -3.0f);
            EXPECT_NEAR(d.state.matrix[1], std::sin(d.state.rotation), 1e-6);
        }
    }
    // Left of -width x scale / simulation scale (-100) the sprite is moved three layer widths right.
    spritesOf(0)[0].x = -60;
    // Editing and physics keep their values from the last case, so this draw drifts too. -60.75 is
    // still right of the limit.
    run("drawBackgroundNative()");
    EXPECT_FLOAT_EQ(spritesOf(0)[0].x, -60.75f);
    // The drift comes before the check: -99.5 - 0.75 = -100.25 passes -100, and 3 x 100 is added,
    // giving 199.75.
    spritesOf(0)[0].x = -99.5f;
    run("drawBackgroundNative()");
    EXPECT_FLOAT_EQ(spritesOf(0)[0].x, -100.25f + 300);
}

TEST_F(ThemeSprites, ForegroundSpritesUseTheScalesMagnitude) {
    run("createThemeSprite('f', 'cloud', 10, 20, -2, 0.5, 0, 3, 0, false)");
    // With physics running, an unchanged x shows that foreground sprites never drift, not that
    // drift was switched off.
    game->physicsEnabled = true;
    game->topLeft[0] = 12;
    game->topLeft[1] = 4;
    clearDraws();
    run("drawForegroundNative()");
    ASSERT_FALSE(draws().empty());
    // The sprite is drawn after its layer's image, so it is the last draw.
    const gametest::DrawCall& d = draws().back();
    EXPECT_FLOAT_EQ(spritesOf(3)[0].x, 10);  // no drift in front
    // Position and translation divide by |scale|: a negative scale turns the sprite and its
    // place over the screen's left edge.
    EXPECT_FLOAT_EQ(d.state.translation.x, -12 / 2.0f);
    // The pivot's 15 is taken off after the division: 10 / 2 - 15 = -10.
    EXPECT_FLOAT_EQ(d.x, 10 / 2.0f - 15);
    // Traced: (-10 + 15 - 6) x -2 = 2, where a scale of +2 would give -2.
    EXPECT_NEAR(screenOf(d, 15, 10).x, -(10 - 12) * 1.0f, 1e-4);
}

TEST_F(ThemeSprites, NonFiniteSpritesDrawNothing) {
    // Each sprite breaks one value: a NaN position, a zero scale that the placement would divide
    // by, an infinite position and a NaN angle.
    run("createThemeSprite('nan', 'cloud', 0/0, 0, 1, 1, 0, 0, 0, false)"
        "createThemeSprite('zero', 'cloud', 1, 1, 0, 1, 0, 0, 0, false)"
        "createThemeSprite('inf', 'cloud', 1, 1/0, 1, 1, 0, 3, 0, false)"
        "createThemeSprite('angle', 'cloud', 1, 1, 1, 1, 0/0, 1, 0, false)");
    game->physicsSimulationScale = 0;  // the drift would divide by it
    game->physicsEnabled = true;
    clearDraws();
    // Goes through the whole-background, single-layer and foreground drawing, since each of them
    // has to skip these sprites.
    run("drawBackgroundNative() drawLayer(0) drawLayer(1) drawLayer(3) drawForegroundNative()");
    for (const auto& d : draws()) EXPECT_NE(d.width, 30);
    // The layers' own images may still be drawn, but no bad value may reach them or stay behind in
    // the context's state.
    expectAllFinite();
    // This is the 'zero' sprite, whose own x is valid. A drift divided by the zero simulation
    // scale would have made it infinite.
    EXPECT_FLOAT_EQ(spritesOf(0)[1].x, 1);
}

TEST_F(ThemeSprites, ReleasedSheetDrawsNothingUntilLoadedAgain) {
    run("createThemeSprite('s', 'cloud', 1, 1, 1, 1, 0, 0, 0, false)");
    // The theme's record holds its own reference to the sprite, so the sprite stays alive but
    // loses its link to the sheet.
    resources->releaseSpriteSheet("theme", false);
    // The record's sprite outlives the sheet (ASan would see a freed one).
    ASSERT_NE(spritesOf(0)[0].sprite.ptr(), nullptr);
    EXPECT_EQ(spritesOf(0)[0].sprite->getSpriteSheet(), nullptr);
    clearDraws();
    // Scrolling has to cope with missing images as well, so it runs before the two draws.
    run("updateBackgroundAndForegroundScrollingNative(0.1, true) drawBackgroundNative() drawForegroundNative()");
    EXPECT_TRUE(draws().empty());

    // The key differs on purpose: sprites are found again by their own name, whichever sheet holds
    // them.
    addSheet("theme2");
    // Loading a sheet does not repair the records by itself. Until this call they keep the old
    // sprite, which has no sheet.
    for (ThemeLayer& layer : game->backgroundLayers) layer.restoreSprites(*resources);
    EXPECT_EQ(spritesOf(0)[0].sprite.ptr(), resources->getSprite("cloud"));
    // The layer takes its width from its own image, 'hill', which is 100 wide.
    EXPECT_EQ(game->backgroundLayers[0].width, 100);
    clearDraws();
    run("drawBackgroundNative()");
    bool cloud = false;
    for (const auto& d : draws()) cloud = cloud || d.width == 30;
    EXPECT_TRUE(cloud);
}

}  // namespace
}  // namespace gameluatest
