// Fixture of the drawing tests: the game on a recording context that also keeps
// the rectangles, lines and textured rectangles asked for and the effects
// created, a sprite sheet of known rectangles, and the screen point of a
// recorded sprite draw.
#pragma once

#include "GameLuaFixture.h"

#include <string>
#include <vector>

#include <GameLua/MaskedImage.h>
#include <game/SpriteSheet.h>

namespace gameluatest {

class DrawRecorder : public gametest::RecordingContext {
public:
    struct Fill {
        uint32_t argb;
        int x, y, width, height, flags;
        DrawState state;
    };
    struct Line {
        uint32_t argb;
        int x0, y0, x1, y1, width;
    };
    struct TexturedRect {
        gr::Image* image;
        float params[4];
        int x, y, width, height;
    };
    std::vector<Fill> fills;
    std::vector<Line> lines;
    std::vector<TexturedRect> texturedRects;
    std::vector<std::string> shadersAsked;
    int platformType = 0;

    void fillRect(uint32_t argb, int x, int y, int w, int h, int flags) override {
        fills.push_back({argb, x, y, w, h, flags, getDrawState()});
    }
    void drawLine(uint32_t argb, int x0, int y0, int x1, int y1, int width) override {
        lines.push_back({argb, x0, y0, x1, y1, width});
    }
    void fillTexturedRect(gr::Image* image, const float* p, int x, int y, int w, int h) override {
        texturedRects.push_back({image, {p[0], p[1], p[2], p[3]}, x, y, w, h});
    }
    gr::Shader* createShader(const std::string& name, int) override {
        shadersAsked.push_back(name);
        return nullptr;
    }
    PlatformType getPlatformType() override { return static_cast<PlatformType>(platformType); }
    const std::string& getShaderPath() override { return shaderFolder_; }

private:
    std::string shaderFolder_ = "shaders/";
};

struct SpriteDef {
    const char* name;
    int x, y, width, height;
    float pivotX, pivotY;
};

struct DrawingTest : GameLuaTest {
    lang::Ptr<DrawRecorder> recorder{new DrawRecorder()};

    void SetUp() override {
        GameLuaTest::SetUp();
        resources = std::make_unique<game::Resources>(recorder.ptr());
        GameLuaSetup setup;
        setup.imagePath = "images";
        setup.scriptPath = "scripts";
        setup.levelPath = "levels";
        setup.deviceModel = "ipad";
        game = new GameLua(app.get(), setup, resources.get(), state.ptr(), recorder.ptr());
        run("objects.world = {} objects.joints = {}");
    }

    // A sheet of a width x height image registered under key.
    game::SpriteSheet* addSheet(const std::string& key, const std::vector<SpriteDef>& sprites, int width = 128,
                                int height = 64) {
        lang::Ptr<gr::Image> image = recorder->createImage(width, height, 0, img::SurfaceFormat::A8B8G8R8, 0);
        lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image.ptr());
        for (const SpriteDef& s : sprites) sheet->addSprite(s.name, s.x, s.y, s.width, s.height, 0, s.pivotX, s.pivotY);
        resources->addSpriteSheet(key, sheet.ptr());
        return sheet.ptr();
    }
    // The sheet every drawing test uses: object, trail, puff and dot sprites of
    // distinct widths.
    game::SpriteSheet* addObjectSheet(const std::string& key = "objects") {
        return addSheet(key, {{"BOX", 0, 0, 20, 10, 10, 5},
                              {"THEME_CARNIVAL_BOX", 0, 0, 20, 10, 10, 5},
                              {"WHEEL", 20, 0, 8, 8, 4, 4},
                              {"TRAIL_WHITE_1", 40, 0, 2, 2, 1, 1},
                              {"TRAIL_WHITE_2", 42, 0, 3, 3, 1, 1},
                              {"TRAIL_WHITE_3", 46, 0, 4, 4, 2, 2},
                              {"VORN_SPECIAL", 50, 0, 5, 5, 2, 2},
                              {"SLINGSCOPE_DOT", 60, 0, 6, 6, 3, 3}});
    }

    const std::vector<gametest::DrawCall>& draws() { return *recorder->draws; }
    void clearDraws() { recorder->draws->clear(); }

    // Where the image's local point p (pixels from its top-left corner) of a
    // recorded draw lands on the screen under the recorded state.
    static math::float2 screenOf(const gametest::DrawCall& c, math::float2 p) {
        const gr::Context::DrawState& s = c.state;
        const math::float2 local = s.transform(math::float2(c.x, c.y), p);
        return math::float2(local.x * s.scale.x, local.y * s.scale.y);
    }
    // The sprite's pivot point on the screen.
    static math::float2 pivotOf(const gametest::DrawCall& c, float pivotX, float pivotY) {
        return screenOf(c, math::float2(pivotX, pivotY));
    }
};

}  // namespace gameluatest
