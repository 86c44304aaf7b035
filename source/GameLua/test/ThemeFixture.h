// Fixture of the theme tests: the game over a recording context that also keeps
// its filled rectangles, a sprite sheet of known metrics, and the screen
// position of a recorded draw as the draw state puts it.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <GameLua/ThemeLayer.h>
#include <GameLua/test/GameLuaFixture.h>
#include <game/SpriteSheet.h>

namespace gameluatest {

struct Fill {
    uint32_t color;
    int x, y, width, height;
};

class FillRecordingContext : public gametest::RecordingContext {
public:
    std::vector<Fill> fills;
    void fillRect(uint32_t color, int x, int y, int width, int height, int) override {
        fills.push_back(Fill{color, x, y, width, height});
    }
};

struct ThemeTest : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        resources = std::make_unique<game::Resources>(&screen);
        GameLuaSetup setup;
        game = new GameLua(app.get(), setup, resources.get(), state.ptr(), &screen);
        game->set("blockTable", game->blockTable);
        addSheet();
    }
    void TearDown() override {
        game = nullptr;
        GameLuaTest::TearDown();
    }

    // Sprites: name, width x height, pivot.
    void addSheet(const std::string& key = "theme") {
        lang::Ptr<game::SpriteSheet> sheet(
            new game::SpriteSheet(screen.createImage(512, 512, 0, img::SurfaceFormat(), 0)));
        sheet->addSprite("hill", 0, 0, 100, 50, 10, 40, 0);
        sheet->addSprite("cloud", 0, 0, 30, 20, 15, 10, 0);
        sheet->addSprite("f0", 0, 0, 40, 10, 1, 2, 0);
        sheet->addSprite("f1", 0, 0, 50, 11, 3, 4, 0);
        sheet->addSprite("f2", 0, 0, 60, 12, 5, 6, 0);
        sheet->addSprite("grass", 0, 0, 64, 32, 0, 8, 0);
        sheet->addSprite("corner", 0, 0, 80, 60, 5, 6, 0);
        resources->addSpriteSheet(key, sheet.ptr());
    }

    std::vector<gametest::DrawCall>& draws() { return *screen.draws; }
    void clearDraws() {
        screen.draws->clear();
        screen.fills.clear();
    }

    // Where the draw puts the image's point (px, py) (relative to its top-left
    // corner) on the screen, rotation about the state's pivot included.
    static math::float2 screenOf(const gametest::DrawCall& d, float px, float py) {
        const auto& s = d.state;
        const math::float2 p = s.transform(math::float2(d.x, d.y), math::float2(px, py));
        return math::float2(p.x * s.scale.x, p.y * s.scale.y);
    }
    static bool finiteState(const gr::Context::DrawState& s) {
        for (float v : {s.translation.x, s.translation.y, s.scale.x, s.scale.y, s.pivot.x, s.pivot.y, s.rotation,
                        s.matrix[0], s.matrix[1], s.matrix[2], s.matrix[3]})
            if (!std::isfinite(v)) return false;
        return true;
    }
    // Every draw and the context's state now hold only finite numbers.
    void expectAllFinite() {
        EXPECT_TRUE(finiteState(screen.getDrawState()));
        for (const gametest::DrawCall& d : draws()) {
            EXPECT_TRUE(finiteState(d.state));
            EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y));
            for (float c : d.corners) EXPECT_TRUE(std::isfinite(c));
        }
    }

    lang::Ptr<FillRecordingContext> screenHolder{new FillRecordingContext()};
    FillRecordingContext& screen = *screenHolder;
};

}  // namespace gameluatest
