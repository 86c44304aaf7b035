// Themes: setTheme's tables and positional layer lists, scrolling and frame
// animation, and the drawing of the background, one layer, the ground band and
// the foreground, checked at the screen positions the draw state gives.
#include <GameLua/test/ThemeFixture.h>

#include <algorithm>

namespace gameluatest {
namespace {

const char THEMES[] =
    "blockTable.themes = {\n"
    "  meadow = {skyColor = {r = 10, g = 20, b = 30}, groundColor = {r = 1, g = 2}, staticColor = {},\n"
    "    bgLayers = {\n"
    "      {'hills', 'hill', 0.5, 2, 1.5, false, 3, 4},\n"
    "      {'anim', {'f0', 'f1', 'f2'}, nil, nil, nil, nil, nil, nil, 3, 0.5},\n"
    "      {'still', {'f0', 7}},\n"
    "    },\n"
    "    fgLayers = {{'grass', 'grass', 1.25, 1, 2, true, -5, 6, 99, 99, true}, {'front', 'hill'}}},\n"
    "  plain = {skyColor = {}, groundColor = {}, staticColor = {}, bgLayers = {}, fgLayers = {}},\n"
    "}\n";

void defineThemes(ThemeTest& t) { t.run(THEMES); }

TEST_F(ThemeTest, SetThemeReadsColoursAndPositionalLayerLists) {
    defineThemes(*this);
    run("setTheme('meadow')");
    EXPECT_EQ((std::vector<float>{game->skyColor, game->skyColor + 3}), (std::vector<float>{10, 20, 30}));
    EXPECT_EQ((std::vector<float>{game->groundColor, game->groundColor + 3}), (std::vector<float>{1, 2, 0}));
    ASSERT_EQ(game->backgroundLayers.size(), 3u);
    ASSERT_EQ(game->foregroundLayers.size(), 2u);

    const ThemeLayer& hills = game->backgroundLayers[0];
    EXPECT_EQ(hills.name, "hills");
    EXPECT_EQ(hills.frameNames, std::vector<std::string>{"hill"});
    EXPECT_EQ(hills.width, 100);
    EXPECT_EQ(hills.pivotX, 10);
    EXPECT_EQ(hills.height, 0);  // first read at a frame change
    EXPECT_EQ(hills.pivotY, 0);
    EXPECT_FLOAT_EQ(hills.parallax, 0.5f);
    EXPECT_FLOAT_EQ(hills.scale, 2);
    EXPECT_FLOAT_EQ(hills.scrollSpeed, 1.5f);
    EXPECT_FALSE(hills.tiled);
    EXPECT_FLOAT_EQ(hills.offsetX, 3);
    EXPECT_FLOAT_EQ(hills.offsetY, 4);
    EXPECT_EQ(hills.frameCount, 1);
    EXPECT_FALSE(hills.screenAnchored);

    const ThemeLayer& anim = game->backgroundLayers[1];
    EXPECT_EQ(anim.frameNames, (std::vector<std::string>{"f0", "f1", "f2"}));
    EXPECT_EQ(anim.frameCount, 3);
    EXPECT_FLOAT_EQ(anim.frameDuration, 0.5f);
    EXPECT_FLOAT_EQ(anim.parallax, 1);
    EXPECT_FLOAT_EQ(anim.scale, 1);
    EXPECT_FLOAT_EQ(anim.scrollSpeed, 0);
    EXPECT_TRUE(anim.tiled);
    EXPECT_EQ(anim.width, 40);

    const ThemeLayer& still = game->backgroundLayers[2];
    EXPECT_EQ(still.frameNames, (std::vector<std::string>{"f0", "7"}));  // a number counts as a name
    EXPECT_EQ(still.frameCount, 0);

    const ThemeLayer& grass = game->foregroundLayers[0];
    EXPECT_EQ(grass.frameNames, std::vector<std::string>{"grass"});
    EXPECT_EQ(grass.width, 64);
    EXPECT_EQ(grass.height, 32);
    EXPECT_EQ(grass.pivotY, 8);
    EXPECT_FLOAT_EQ(grass.parallax, 1.25f);
    EXPECT_FLOAT_EQ(grass.offsetX, -5);
    EXPECT_EQ(grass.frameCount, 1);  // foreground layers ignore entries 9 and 10
    EXPECT_FLOAT_EQ(grass.frameDuration, 0);
    EXPECT_TRUE(grass.screenAnchored);
    EXPECT_FALSE(game->foregroundLayers[1].screenAnchored);

    // A new theme replaces the layers and the theme sprites on them.
    run("createThemeSprite('s', 'cloud', 0, 0, 1, 1, 0, 0, 0, false)");
    run("setTheme('plain')");
    EXPECT_TRUE(game->backgroundLayers.empty());
    EXPECT_TRUE(game->foregroundLayers.empty());
    EXPECT_EQ(game->skyColor[0], 0);
}

TEST_F(ThemeTest, MissingTableIsALuaErrorKeepingWhatWasRead) {
    struct Case {
        const char* themes;
        const char* message;
        size_t backgrounds;  // layers left by the failed call
        float sky;           // red of the sky colour left
    };
    const Case cases[] = {
        {"blockTable.themes = nil", "Tried to get a Lua table from index 'themes', but type was nil", 1, 9},
        {"blockTable.themes = {}", "Tried to get a Lua table from index 't', but type was nil", 1, 9},
        {"blockTable.themes = {t = {skyColor = 5}}", "index 'skyColor', but type was number", 1, 9},
        {"blockTable.themes = {t = {skyColor = {r = 4}, groundColor = {}}}", "index 'staticColor', but type was nil",
         1, 4},
        {"blockTable.themes = {t = {skyColor = {r = 4}, groundColor = {}, staticColor = {}}}",
         "index 'bgLayers', but type was nil", 0, 4},
        {"blockTable.themes = {t = {skyColor = {r = 4}, groundColor = {}, staticColor = {},\n"
         "  bgLayers = {{'a', 'hill'}, {'b', 'cloud'}}}}",
         "index 'fgLayers', but type was nil", 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.themes);
        run("blockTable.themes = {old = {skyColor = {r = 9}, groundColor = {}, staticColor = {},"
            " bgLayers = {{'x', 'hill'}}, fgLayers = {}}} setTheme('old')");
        run(c.themes);
        EXPECT_NE(errorOf("setTheme('t')").find(c.message), std::string::npos) << errorOf("setTheme('t')");
        EXPECT_EQ(game->backgroundLayers.size(), c.backgrounds);
        EXPECT_FLOAT_EQ(game->skyColor[0], c.sky);
    }
    EXPECT_NE(errorOf("setTheme(1)").find("Excepted type STRING at stack position 1"), std::string::npos);
}

TEST_F(ThemeTest, FrameAnimationCyclesAndRunsEvenWhenScrollingIsGated) {
    defineThemes(*this);
    run("setTheme('meadow')");
    game->editing = true;  // scrolling waits for force; animation does not
    std::vector<int> frames, widths;
    for (int step = 0; step < 8; ++step) {
        run("updateBackgroundAndForegroundScrollingNative(0.25, false)");
        frames.push_back(game->backgroundLayers[1].currentFrame);
        widths.push_back(game->backgroundLayers[1].width);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 2, 2, 0, 0, 1}));
    EXPECT_EQ(widths, (std::vector<int>{40, 50, 50, 60, 60, 40, 40, 50}));
    EXPECT_EQ(game->backgroundLayers[1].height, 11);  // all four metrics follow the frame
    EXPECT_EQ(game->backgroundLayers[1].pivotY, 4);
    // A frame list without a frame count shows its first frame forever.
    EXPECT_EQ(game->backgroundLayers[2].currentFrame, 0);
    EXPECT_FLOAT_EQ(game->backgroundLayers[0].scrollOffset, 0);
}

TEST_F(ThemeTest, ScrollingAdvancesByTheGatesAndWraps) {
    defineThemes(*this);
    struct Case {
        bool editing, physics, force, advances;
    };
    const Case cases[] = {{false, false, false, false}, {false, true, false, true}, {false, false, true, true},
                          {true, true, false, false},   {true, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.editing << c.physics << c.force);
        run("setTheme('meadow')");
        game->editing = c.editing;
        game->physicsEnabled = c.physics;
        run(std::string("updateBackgroundAndForegroundScrollingNative(0.1, ") + (c.force ? "true" : "false") + ")");
        // 1.5 pixels per 1/60 s for 0.1 s.
        EXPECT_NEAR(game->backgroundLayers[0].scrollOffset, c.advances ? 9.0f : 0.0f, 1e-4);
        EXPECT_NEAR(game->foregroundLayers[0].scrollOffset, c.advances ? 12.0f : 0.0f, 1e-4);
    }
    // The hills wrap at width x scale / parallax = 400 pixels.
    run("setTheme('meadow')");
    game->editing = false;
    game->physicsEnabled = true;
    for (int i = 0; i < 50; ++i) run("updateBackgroundAndForegroundScrollingNative(0.1, false)");
    EXPECT_NEAR(game->backgroundLayers[0].scrollOffset, 450.0f - 400.0f, 1e-2);
}

// Tiles of one layer on the screen: left edges, in drawing order.
std::vector<float> leftEdges(const std::vector<gametest::DrawCall>& draws) {
    std::vector<float> out;
    for (const auto& d : draws) out.push_back(ThemeTest::screenOf(d, 0, 0).x);
    return out;
}

TEST_F(ThemeTest, TiledBackgroundCoversTheScreenAndMovesWithParallax) {
    run("blockTable.themes = {t = {skyColor = {r = 300, g = -5, b = 20.7}, groundColor = {}, staticColor = {},"
        " bgLayers = {{'hills', 'hill', 0.5, 1.5, 0, true, 0, 7}}, fgLayers = {}}}");
    run("setTheme('t')");
    game->worldScale = 0.8f;
    game->topLeft[1] = -40;
    const float tile = 100 * 1.5f * 0.8f;  // on-screen tile width
    std::vector<float> before;
    for (float cameraX : {0.0f, 10.0f}) {
        game->topLeft[0] = cameraX;
        clearDraws();
        run("drawBackgroundNative()");
        EXPECT_EQ(game->backgroundColor, 0xFFFF0014u);  // the sky colour clamped and truncated
        const std::vector<float> edges = leftEdges(draws());
        ASSERT_GE(edges.size(), 2u);
        for (size_t i = 1; i < edges.size(); ++i) EXPECT_NEAR(edges[i] - edges[i - 1], tile, 1e-3);
        EXPECT_LE(edges.front(), 0.0f);
        EXPECT_GE(edges.back() + tile, 320.0f - 1e-2f);
        // The pivot row follows the camera one to one: (offsetY x scale - topLeft.y) x zoom.
        EXPECT_NEAR(screenOf(draws()[0], 10, 40).y, (7 * 1.5f + 40) * 0.8f, 1e-3);
        if (before.empty()) {
            before = edges;
            continue;
        }
        // Ten pixels of camera move the tiles by parallax x 10 x zoom, modulo a tile.
        const float shift = std::fmod(edges.front() - before.front() + 0.5f * 10 * 0.8f + 2 * tile, tile);
        EXPECT_TRUE(shift < 1e-3 || tile - shift < 1e-3) << shift;
    }
}

TEST_F(ThemeTest, NonTiledLayerStaysPut) {
    defineThemes(*this);
    run("setTheme('meadow')");
    game->backgroundLayers.resize(1);  // the non-tiled hills at offset (3, 4)
    game->worldScale = 1;
    std::vector<float> xs;
    for (float cameraX : {0.0f, 333.0f, 12345.0f}) {
        game->topLeft[0] = cameraX;
        clearDraws();
        run("drawBackgroundNative()");
        ASSERT_EQ(draws().size(), 1u);
        EXPECT_FLOAT_EQ(draws()[0].x, 3 - 10.0f);  // offsetX less the pivot
        xs.push_back(screenOf(draws()[0], 10, 40).x);
    }
    for (float x : xs) EXPECT_LT(std::fabs(x - xs[0]), 2 * 1.0f);  // within a pixel of the layer's scale 2
}

TEST_F(ThemeTest, DrawLayerWrapsTheIndexAndChangesNothing) {
    defineThemes(*this);
    run("setTheme('meadow')");
    game->physicsEnabled = true;
    game->backgroundLayers[0].scrollOffset = 55;
    run("createThemeSprite('s', 'cloud', 4, 5, 1, 1, 0, 0, 0, false)");
    game->skyColor[0] = 255;

    clearDraws();
    run("drawLayer(5)");  // total of 5 layers: layer 0
    EXPECT_EQ(game->backgroundColor, 0xFFFF141Eu);
    ASSERT_GE(draws().size(), 2u);
    EXPECT_FLOAT_EQ(game->backgroundLayers[0].scrollOffset, 55);
    EXPECT_FLOAT_EQ(game->backgroundLayers[0].themeSprites[0].x, 4);  // no drift
    // Always tiled at y 0, without the layer's offsets.
    for (size_t i = 0; i + 1 < draws().size(); ++i) EXPECT_FLOAT_EQ(draws()[i].y, -40);
    const auto& sprite = draws().back();
    EXPECT_NEAR(screenOf(sprite, 15, 10).x, 4, 1e-4);

    for (const char* call : {"drawLayer(11)", "drawLayer(-1)", "drawLayer(0/0)", "drawLayer(1e30)"}) {
        SCOPED_TRACE(call);
        clearDraws();
        run(call);
        EXPECT_TRUE(draws().empty());
    }
    clearDraws();
    run("drawLayer(3)");  // the first foreground layer
    ASSERT_FALSE(draws().empty());
    EXPECT_FLOAT_EQ(draws()[0].width, 64);
    run("setTheme('plain') drawLayer(0)");
}

TEST_F(ThemeTest, GroundBandFillsBelowTheForeground) {
    run("blockTable.themes = {t = {skyColor = {}, groundColor = {r = 300.9, g = 2.7, b = 3}, staticColor = {},"
        " bgLayers = {}, fgLayers = {}}}");
    run("setTheme('t')");
    game->topLeft[1] = -100.5f;
    game->worldScale = 0.5f;
    screen.getDrawState().scale = math::float2(3, 3);
    run("drawForegroundNative()");
    ASSERT_EQ(screen.fills.size(), 1u);
    const Fill& f = screen.fills[0];
    // From floor(-topLeft.y x zoom) to the bottom; components truncated, not clamped.
    EXPECT_EQ(f.color, 0xFF000000u | (300u << 16) | (2u << 8) | 3u);
    EXPECT_EQ(f.x, 0);
    EXPECT_EQ(f.y, 50);
    EXPECT_EQ(f.width, 320);
    EXPECT_EQ(f.height, 240 + 1 - 50);
    EXPECT_FLOAT_EQ(screen.getDrawState().scale.x, 1);  // the band is filled after a reset

    // With a foreground layer the band starts at its sprite's bottom.
    run("blockTable.themes.t.fgLayers = {{'grass', 'grass', 1, 2}} setTheme('t')");
    screen.fills.clear();
    clearDraws();
    run("drawForegroundNative()");
    ASSERT_EQ(screen.fills.size(), 1u);
    EXPECT_EQ(screen.fills[0].y, static_cast<int>(std::floor(((32 - 8) * 2 + 100.5f) * 0.5f)));
    ASSERT_FALSE(draws().empty());
    // The grass's bottom row meets the band.
    EXPECT_NEAR(screenOf(draws()[0], 0, 32).y, ((32 - 8) * 2 + 100.5f) * 0.5f, 1e-3);
}

TEST_F(ThemeTest, ScreenAnchoredLayerSlidesOutWithTheZoom) {
    run("blockTable.themes = {t = {skyColor = {}, groundColor = {}, staticColor = {}, bgLayers = {},"
        " fgLayers = {{'c', 'corner', 0, 1.5, 0, true, 1, -1, 0, 0, true}}}}");
    run("setTheme('t')");
    app->minWorldScale = 0.5f;
    app->maxWorldScale = 2.0f;
    struct Case {
        float zoom, pivotX, pivotY, scale;
    };
    // 320 x 240 is 4:3: k = 0.75 x 4/3, so the anchor of the upper half is y 0.
    // At the maximum zoom the sprite has moved one size right and up.
    for (const Case& c : {Case{0.5f, 320, 0, 0.75f}, Case{0.25f, 320, 0, 0.375f}, Case{2.0f, 400, -60, 3.0f},
                          Case{7.0f, 400, -60, 3.0f}, Case{1.25f, 360, -30, 1.875f}}) {
        SCOPED_TRACE(c.zoom);
        game->worldScale = c.zoom;
        clearDraws();
        run("drawForegroundNative()");
        ASSERT_EQ(draws().size(), 1u);
        const gametest::DrawCall& d = draws()[0];
        ASSERT_EQ(d.kind, gametest::DrawCall::QUAD);
        // Corner 0 is the sprite's top-left: the pivot lies pivot x scale further.
        EXPECT_NEAR(d.corners[0] + 5 * c.scale, c.pivotX, 1e-3);
        EXPECT_NEAR(d.corners[1] + 6 * c.scale, c.pivotY, 1e-3);
        EXPECT_NEAR(d.corners[3] - d.corners[0], 80 * c.scale, 1e-3);
    }
    // An empty or reversed zoom range, or an unknown sprite, draws nothing.
    for (float maxScale : {0.5f, 0.1f}) {
        app->maxWorldScale = maxScale;
        clearDraws();
        run("drawForegroundNative()");
        EXPECT_TRUE(draws().empty());
    }
    app->maxWorldScale = 2;
    game->foregroundLayers[0].frameNames[0] = "unknown";
    clearDraws();
    run("drawForegroundNative()");
    EXPECT_TRUE(draws().empty());
}

TEST_F(ThemeTest, OddLayersDrawNothingOrStayFinite) {
    struct Case {
        const char* layer;  // one background and one foreground layer of this list
        float worldScale, topLeftX;
        bool draws;
    };
    const Case cases[] = {
        {"{'u', 'unknown'}", 1, 0, false},                // width 0: no tile loop
        {"{'z', 'hill', 1, 0}", 1, 0, false},             // scale 0
        {"{'p', 'hill', 0, 1, 3}", 1, 0, true},           // parallax 0: fixed to the screen
        {"{'h', 'hill', 1, 1e-9}", 1, 0, false},          // millions of tiles
        {"{'w', 'hill'}", 0, 0, false},                   // zoom 0
        {"{'n', 'hill', 0/0, 1/0, 0/0, true, 0/0}", 1, 0, false},
        {"{'c', 'hill'}", 1, std::nanf(""), false},       // camera NaN
        {"{'e', {}, 1, 1, 1, true, 0, 0, 5, 0}", 1, 0, false},  // no frame names, five frames
        // Screen-anchored: the scale is finite, the sprite's corners at it are not.
        {"{'a', 'corner', 0, 1e38, 0, true, 0, 0, 0, 0, true}", 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        run(std::string("blockTable.themes = {t = {skyColor = {}, groundColor = {}, staticColor = {}, bgLayers = {") +
            c.layer + "}, fgLayers = {" + c.layer + "}}}");
        run("setTheme('t')");
        game->physicsEnabled = true;
        game->worldScale = c.worldScale;
        game->topLeft[0] = c.topLeftX;
        clearDraws();
        for (int frame = 0; frame < 3; ++frame)
            run("updateBackgroundAndForegroundScrollingNative(0.5, true) drawBackgroundNative() drawLayer(0)"
                " drawForegroundNative()");
        EXPECT_EQ(!draws().empty(), c.draws);
        expectAllFinite();
        EXPECT_FALSE(std::isnan(game->backgroundLayers[0].scrollOffset));
    }
    // Parallax 0 keeps the tiles on the screen whatever the camera does.
    run("blockTable.themes.t.bgLayers = {{'p', 'hill', 0}} setTheme('t')");
    game->worldScale = 1;
    std::vector<float> first;
    for (float x : {0.0f, 77.0f, -5000.0f}) {
        game->topLeft[0] = x;
        clearDraws();
        run("drawBackgroundNative()");
        if (first.empty()) first = leftEdges(draws());
        EXPECT_EQ(leftEdges(draws()), first);
    }
}

}  // namespace
}  // namespace gameluatest
