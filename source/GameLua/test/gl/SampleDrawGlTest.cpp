// The sample game's level 1 drawn by its own "draw" on the headless OpenGL ES 2
// context, with sheets of the sample's object sprite names made here: the objects
// at their projected positions, a stone block through the pattern texture in one
// masked draw, and the sling scope's dots only while the ball waits.
#include "../GameLuaFixture.h"

#include <filesystem>
#include <vector>

#include <game/LuaResources.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <gr/gles2/EglHeadlessHost.h>
#include <gr/gles2/createContext.h>

namespace gameluatest {
namespace {

constexpr int WIDTH = 1024, HEIGHT = 768;
const std::string SAMPLE = std::string(PLUMORA_SOURCE_DIR) + "/samples/demo/data/";
const char* const SAMPLE_FILES[] = {
    "scripts/gamelogic.lua",   "scripts/materials.lua",    "scripts/damagefactors.lua", "scripts/vorns.lua",
    "scripts/blocks_wood.lua", "scripts/blocks_stone.lua", "scripts/themes.lua",        "scripts/groups.lua",
    "levels/level1.lua",
};
const std::vector<uint8_t> YELLOW = {0xF4, 0xD3, 0x5E, 255}, GREY = {0x3D, 0x4A, 0x5C, 255},
                           WHITE = {255, 255, 255, 255}, PURPLE = {0x8E, 0x44, 0xAD, 255};

struct SampleDraw : GameLuaTest {
    std::unique_ptr<gr::gles2::EglHeadlessHost> host;
    lang::Ptr<gr::Context> gl;
    lang::Ptr<game::LuaResources> res;

    void SetUp() override {
        GameLuaTest::SetUp();
        std::filesystem::copy(std::string(PLUMORA_SOURCE_DIR) + "/data/shaders", dir / "bundle/shaders");
        mkdir((dir / "bundle/data/levels").c_str(), 0777);
        for (const char* file : SAMPLE_FILES) packScript(file, iotest::readFile(SAMPLE + file));
        host.reset(new gr::gles2::EglHeadlessHost(WIDTH, HEIGHT));
        gl = gr::gles2::createContext(WIDTH, HEIGHT, gr::Context::ORIENTATION_0, &present, nullptr);
        gl->setShaderPath("shaders/");
        res = new game::LuaResources(state.ptr(), gl.ptr());
        game::Resources& r = res->getResources();
        // The sample's sprites in plain colours: the segments 32 x 56, the dot 16 x 16.
        addSheet(r, "menu", 128, 64, [](int x, int y) {
            if (y < 56 && x < 32) return YELLOW;
            if (y < 56 && x < 64) return GREY;
            if (y < 16 && x < 80) return WHITE;
            return std::vector<uint8_t>{0, 0, 0, 0};
        }, true);
        addSheet(r, "pattern", 64, 64, [](int, int) { return PURPLE; }, false);
        ASSERT_NE(r.createSystemFont("small", "DejaVuSans", 22, gr::Color(0xFFFFFFFFu), 0, 0), nullptr);

        GameLuaSetup setup;
        setup.res = res.ptr();
        setup.scriptPath = "scripts";
        setup.levelPath = "levels";
        setup.deviceModel = "ipad";
        game = new GameLua(app.get(), setup, &r, state.ptr(), gl.ptr());
        game->loadGameLogic("scripts/gamelogic.lua");
        ASSERT_TRUE(game->gameLogicLoaded);
        run("started = startLevel(1)");
        ASSERT_TRUE(game->get<bool>("started"));
        // The theme (its own tests and the headless run check it) stays out of the
        // pixels and the counts here: its sprites are not in these sheets.
        run("drawBackgroundNative = function() end drawForegroundNative = function() end");
    }
    void TearDown() override {
        game = nullptr;
        res = nullptr;
        gl = nullptr;
        host.reset();
        GameLuaTest::TearDown();
    }
    template <class Colour>
    void addSheet(game::Resources& r, const std::string& key, int w, int h, Colour colour, bool sprites) {
        std::vector<uint8_t> rgba;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::vector<uint8_t> c = colour(x, y);
                rgba.insert(rgba.end(), c.begin(), c.end());
            }
        }
        lang::Ptr<gr::Image> image = gl->createImage(w, h, 0, img::SurfaceFormat::A8B8G8R8, 0);
        image->upload(0, 0, rgba.data(), static_cast<size_t>(w) * 4, 0, w, h, img::SurfaceFormat::A8B8G8R8);
        lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image.ptr());
        if (sprites) {
            sheet->addSprite("bar_on", 0, 0, 32, 56, 0, 16.f, 28.f);
            sheet->addSprite("bar_off", 32, 0, 32, 56, 0, 16.f, 28.f);
            sheet->addSprite("SLINGSCOPE_DOT", 64, 0, 16, 16, 0, 8.f, 8.f);
        }
        r.addSpriteSheet(key, sheet.ptr());
    }
    // One frame of the game's drawing; the draws that are not image batches
    // (the masked batches here) are counted.
    unsigned long drawFrame() {
        const gr::Context::Statistics before = gl->getStatistics();
        {
            gr::Context::SceneScope scene(gl.ptr());
            gl->clear(0xFF000000u, true, true, false);
            game->render();
            gl->flush();
        }
        const gr::Context::Statistics& after = gl->getStatistics();
        return (after.primitivesDrawn - before.primitivesDrawn) - (after.batchesFlushed - before.batchesFlushed);
    }
    std::vector<uint8_t> pixel(int x, int y) { return host->readPixels(x, y, 1, 1); }
    static void present() {}
};

TEST_F(SampleDraw, LevelOneShowsItsObjectsTheMaskedStoneAndTheScope) {
    EXPECT_EQ(drawFrame(), 1u) << "one masked draw (one pass) for the stone block";
    EXPECT_EQ(pixel(600, 630), YELLOW);  // post1 at (30, 32) m
    EXPECT_EQ(pixel(800, 660), PURPLE);  // cube1 at (40, 33) m, masked
    EXPECT_EQ(pixel(120, 668), WHITE);   // the first dot on the ball at (6, 33.4) m
    EXPECT_EQ(pixel(120, 690), GREY);    // the ball below the dot

    run("launchBall()");
    drawFrame();
    EXPECT_EQ(pixel(120, 668), GREY);  // no scope once launched
}

}  // namespace
}  // namespace gameluatest
