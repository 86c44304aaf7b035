// Real renders of the object drawing on the headless OpenGL ES 2 context: masked
// objects show the world pattern through their sprite's alpha, one batch per
// z-order entry drawn with one primitive, in order with the plain sprites, at
// twice the scale for standard-definition assets; drawMaskedSprite likewise.
#include "../GameLuaFixture.h"

#include <filesystem>
#include <vector>

#include <GameLua/MaskedImage.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <gr/gles2/EglHeadlessHost.h>
#include <gr/gles2/createContext.h>

namespace gameluatest {
namespace {

// The surface is 64 x 64 pixels, and one world unit comes out as 20 pixels, so a box at (2, 1) has
// its pivot at (40, 20).
constexpr int SIZE = 64;
const std::vector<uint8_t> RED = {255, 0, 0, 255}, GREEN = {0, 255, 0, 255}, BLACK = {0, 0, 0, 255};

struct DrawingGl : GameLuaTest {
    std::unique_ptr<gr::gles2::EglHeadlessHost> host;
    lang::Ptr<gr::Context> gl;

    void SetUp() override {
        GameLuaTest::SetUp();
        // The shaders are copied into the test's bundle before the context exists, because
        // "shaders/" set below is a path inside that bundle.
        std::filesystem::copy(std::string(PLUMORA_SOURCE_DIR) + "/data/shaders", dir / "bundle/shaders");
        host.reset(new gr::gles2::EglHeadlessHost(SIZE, SIZE));
        gl = gr::gles2::createContext(SIZE, SIZE, gr::Context::ORIENTATION_0, &present, nullptr);
        gl->setShaderPath("shaders/");
        gl->clear(0xFF000000u, true, true, false);
        resources = std::make_unique<game::Resources>(gl.ptr());
        GameLuaSetup setup;
        setup.scriptPath = "scripts";
        setup.levelPath = "levels";
        setup.deviceModel = "ipad";
        game = new GameLua(app.get(), setup, resources.get(), state.ptr(), gl.ptr());
        // No game logic is loaded in this fixture, so the tables that it would otherwise provide
        // are made by hand before a box is created.
        run("objects.world = {} objects.joints = {}");

        // 16 x 8: SHAPE is opaque white on its left half and clear on its right,
        // SOLID opaque green; the pattern is opaque red.
        std::vector<uint8_t> rgba;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                // In each row x 0..3 is white, 4..7 is clear and 8..15 is green. The white never
                // shows in a masked draw: there the sprite gives only its alpha and the colour
                // comes from the pattern.
                const std::vector<uint8_t> px =
                    x < 4 ? std::vector<uint8_t>{255, 255, 255, 255} : x < 8 ? std::vector<uint8_t>{0, 0, 0, 0} : GREEN;
                rgba.insert(rgba.end(), px.begin(), px.end());
            }
        }
        addSheet("objects", 16, 8, rgba, true);
        std::vector<uint8_t> red;
        for (int i = 0; i < 64; ++i) red.insert(red.end(), RED.begin(), RED.end());
        addSheet("pattern", 8, 8, red, false);
    }
    void TearDown() override {
        // The game holds plain pointers to the resources and the context, so it goes first. The
        // resources own textures of the context, and the host that carries the GL context goes
        // last.
        game = nullptr;
        resources.reset();
        gl = nullptr;
        host.reset();
        GameLuaTest::TearDown();
    }
    // The key is the name that scripts use for the sheet, as in setTexture('a', 'pattern'). The
    // pattern sheet needs no sprites because it is looked up by that key alone. The pixels are
    // tightly packed RGBA, so a row of the 16 wide sheet is 64 bytes.
    void addSheet(const std::string& key, int w, int h, const std::vector<uint8_t>& rgba, bool withSprites) {
        lang::Ptr<gr::Image> image = gl->createImage(w, h, 0, img::SurfaceFormat::A8B8G8R8, 0);
        image->upload(0, 0, rgba.data(), static_cast<size_t>(w) * 4, 0, w, h, img::SurfaceFormat::A8B8G8R8);
        lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image.ptr());
        if (withSprites) {
            // With its pivot at (4, 4), a SHAPE placed at (20, 20) covers x 16..23, opaque in
            // 16..19 and clear in 20..23. The pixel checks below follow from this.
            sheet->addSprite("SHAPE", 0, 0, 8, 8, 0, 4.f, 4.f);
            sheet->addSprite("SOLID", 8, 0, 8, 8, 0, 4.f, 4.f);
        }
        resources->addSpriteSheet(key, sheet.ptr());
    }
    void box(const std::string& name, const char* sprite, float x, float y, float z) {
        run("createBox('" + name + "', '" + sprite + "', " + std::to_string(x) + ", " + std::to_string(y) +
            ", 1, 1, 1, 0.5, 0, true, false, " + std::to_string(z) + ")");
    }
    // Draws may still wait in a batch, so they are flushed before the pixel is read back.
    std::vector<uint8_t> pixel(int x, int y) {
        gl->flush();
        return host->readPixels(x, y, 1, 1);
    }
    static void present() {}
};

TEST_F(DrawingGl, MaskedObjectsOfOneEntryAreOneDrawShowingThePattern) {
    box("a", "SHAPE", 1, 1, 1);  // pivot on the screen at (20, 20)
    box("b", "SHAPE", 2, 1, 1);  // (40, 20)
    run("setTexture('a', 'pattern') setTexture('b', 'pattern')");
    // Flushing first keeps work that is still pending out of the difference counted below.
    gl->flush();
    const gr::Context::Statistics before = gl->getStatistics();
    run("drawGameNative()");
    const gr::Context::Statistics& after = gl->getStatistics();
    EXPECT_EQ(after.primitivesDrawn - before.primitivesDrawn, 1u);
    // Two sprites of two triangles each make 2 x 6 = 12 vertices, all in the single primitive.
    EXPECT_EQ(after.verticesDrawn - before.verticesDrawn, 12u);
    EXPECT_EQ(pixel(17, 20), RED);
    EXPECT_EQ(pixel(37, 22), RED);
    EXPECT_EQ(pixel(22, 20), BLACK);  // the sprite's clear half
    EXPECT_EQ(pixel(10, 20), BLACK);
}

// All three boxes share the pivot (40, 20) and differ only in z. Were the masked batches drawn
// ahead of the plain sprites, pixel 37 would be green instead of red.
TEST_F(DrawingGl, EachEntrysMaskedBatchLiesBetweenItAndTheNext) {
    box("below", "SHAPE", 2, 1, 1);
    box("plain", "SOLID", 2, 1, 2);
    box("above", "SHAPE", 2, 1, 3);
    run("setTexture('below', 'pattern') setTexture('above', 'pattern') drawGameNative()");
    EXPECT_EQ(pixel(37, 20), RED);    // above over plain
    EXPECT_EQ(pixel(42, 20), GREEN);  // plain over below's clear half
}

TEST_F(DrawingGl, MaskedObjectsDrawTwiceTheirScaleForStandardDefinitionAssets) {
    box("m", "SHAPE", 1, 1, 0);
    run("setTexture('m', 'pattern') drawGameNative()");
    EXPECT_EQ(pixel(13, 20), BLACK);
    // The first drawing is wiped so that the second check sees only the doubled sprite. At normal
    // scale the opaque part starts at x = 16, which leaves pixel 13 black.
    gl->clear(0xFF000000u, true, true, false);
    run("g_ingame_assets_are_sd = true drawGameNative()");
    EXPECT_EQ(pixel(13, 20), RED);  // 16 x 16 about (20, 20): its opaque part 12..20
    EXPECT_EQ(pixel(22, 20), BLACK);
}

TEST_F(DrawingGl, DrawMaskedSpriteDrawsOnce) {
    const unsigned long before = gl->getStatistics().primitivesDrawn;
    run("drawMaskedSprite(40, 40, 'pattern', 'SHAPE', 1, 1)");
    EXPECT_EQ(gl->getStatistics().primitivesDrawn - before, 1u);
    EXPECT_EQ(pixel(37, 40), RED);
    EXPECT_EQ(pixel(42, 40), BLACK);
    // An unknown sprite and an unknown pattern sheet each draw nothing, so the count since the
    // start of the test stays at one.
    run("drawMaskedSprite(40, 40, 'pattern', 'NO_SUCH_SPRITE', 1, 1) drawMaskedSprite(40, 40, 'none', 'SHAPE', 1, 1)");
    EXPECT_EQ(gl->getStatistics().primitivesDrawn - before, 1u);
}

}  // namespace
}  // namespace gameluatest
