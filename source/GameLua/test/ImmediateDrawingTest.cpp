// The immediate drawing natives and the small natives registered with the layer
// drawing, on a recording context: rectangles, the draw state by hand, textured
// rectangles, lines, composite sprites, exceptions, track limits and zoom steps.
#include "DrawingFixture.h"

#include <cmath>
#include <cstring>

#include <audio/AudioFormat.h>
#include <game/CompoSpriteSet.h>

namespace gameluatest {
namespace {

// Runs short Lua snippets against a recording graphics context and compares what reaches it with
// values worked out by hand. Each test calls its natives through run, or through errorOf where a
// failure is expected, and then reads the recorder's fills, textured rectangles and lines, or the
// sprite quads from draws(). The draw state lives in the recorder and carries over from one call
// to the next, so tests that need a neutral start assign a default DrawState first.
struct Immediate : DrawingTest {
    gr::Context::DrawState& drawState() { return recorder->getDrawState(); }
};

TEST_F(Immediate, DrawRectFillsAfterAResetOrThroughTheCurrentState) {
    run("setRenderState(5, 6, 2, 3)");
    // The last argument chooses the state: true draws through the current one, false resets it
    // first. The resetting call has to come second, because it wipes the translation and scale
    // that the first fill must show.
    run("drawRect(1, 0, 0, 0.5, 10, 20, 110, 70, true)");
    run("drawRect(1, 0, 0, 0.5, 10, 20, 110, 70, false)");
    ASSERT_EQ(recorder->fills.size(), 2u);
    for (const auto& f : recorder->fills) {
        // Alpha 0.5 x 255 is 127.5, which is cut to 127 (0x7F) and not rounded up to 0x80.
        EXPECT_EQ(f.argb, 0x7FFF0000u);
        // The native takes two corners while the recorder stores a corner and a size: 110 - 10 =
        // 100 wide and 70 - 20 = 50 high.
        EXPECT_EQ(std::vector<int>({f.x, f.y, f.width, f.height, f.flags}), (std::vector<int>{10, 20, 100, 50, 0}));
    }
    EXPECT_EQ(recorder->fills[0].state.translation.x, 5.f);
    EXPECT_EQ(recorder->fills[0].state.scale.y, 3.f);
    const gr::Context::DrawState reset;
    EXPECT_EQ(recorder->fills[1].state.translation.x, reset.translation.x);
    EXPECT_EQ(recorder->fills[1].state.scale.y, reset.scale.y);
    EXPECT_EQ(recorder->fills[1].state.scissorRect.getLeft(), -32000);
    // Nothing is drawn from values without an integer.
    run("drawRect(1, 0, 0, 1, 0/0, 0, 10, 10, false) drawRect(1, 0, 0, 1, 0, 0, 1e30, 10, false)");
    EXPECT_EQ(recorder->fills.size(), 2u);
    EXPECT_NE(errorOf("drawRect(1, 0, 0, 1, 0, 0, 10, 10, 'no')"), "no exception");
}

TEST_F(Immediate, SetRenderStateSetsCompleteGroupsOnly) {
    struct Case {
        const char* args;
        float tx, scaleX, angle, pivotX, alpha;
    };
    // Translation takes arguments 1 and 2, scale 3 and 4, rotation 5, pivot 6 and 7, alpha 8. A
    // group that is cut short keeps its default.
    const Case cases[] = {
        {"1", 0, 1, 0, 0, 1},                        // fewer than 2: nothing
        {"5, 6, 2", 5, 1, 0, 0, 1},                  // the third alone is ignored
        {"5, 6, 2, 3, 0.5, 7", 5, 2, 0.5f, 0, 1},    // the sixth alone is ignored
        {"5, 6, 2, 3, 0.5, 7, 8, 0.25", 5, 2, 0.5f, 7, 0.25f},
    };
    for (const Case& c : cases) {
        // Without a fresh state a row would inherit the scale or alpha of the row before, and the
        // untouched defaults could not be checked.
        drawState() = gr::Context::DrawState();
        run(std::string("setRenderState(") + c.args + ")");
        const gr::Context::DrawState& s = drawState();
        EXPECT_EQ(s.translation.x, c.tx) << c.args;
        EXPECT_EQ(s.scale.x, c.scaleX) << c.args;
        EXPECT_FLOAT_EQ(s.rotation, c.angle) << c.args;
        // The rotation is held both as an angle and as matrix entries, and the two must agree: 0.5
        // gives a cosine of about 0.878 and a negated sine of about -0.479.
        EXPECT_FLOAT_EQ(s.matrix[0], std::cos(c.angle)) << c.args;
        EXPECT_FLOAT_EQ(s.matrix[2], -std::sin(c.angle)) << c.args;
        EXPECT_EQ(s.pivot.x, c.pivotX) << c.args;
        EXPECT_EQ(s.alphaFactor, c.alpha) << c.args;
    }
    drawState() = gr::Context::DrawState();
    EXPECT_NE(errorOf("setRenderState(1, 'two')").find("Excepted type"), std::string::npos);
    run("setRenderState(1, 0/0, 3, 4)");  // a NaN changes nothing
    EXPECT_EQ(drawState().translation.x, 0.f);
    EXPECT_EQ(drawState().scale.x, 1.f);
    // The arguments are taken in order: a NaN ends the call before a later value's
    // type is checked, and the first value that is not a number is the one named.
    run("setRenderState(0/0, 'two')");
    // Infinity at position 4 ends the call like a NaN, so the boolean behind it raises no error.
    // The valid pair 1, 2 is not applied either: one bad value cancels the whole call.
    run("setRenderState(1, 2, 3, 1/0, true)");
    EXPECT_EQ(drawState().translation.x, 0.f);
    for (const char* call : {"setRenderState(1, 2, 'x', 4)", "setRenderState(1, 2, 3, 4, 5, 6, 7, {})"}) {
        const std::string error = errorOf(call);
        const char* position = std::strstr(call, "'x'") ? "stack position 3" : "stack position 8";
        EXPECT_NE(error.find(position), std::string::npos) << call << ": " << error;
        EXPECT_EQ(drawState().translation.x, 0.f) << call;
    }
}

TEST_F(Immediate, DrawTexturedRectHandsOverTheSheetAndOffset) {
    game::SpriteSheet* sheet = addSheet("tiles", {{"TILE", 30, 12, 8, 8, 0, 0}}, 128, 64);
    game->topLeft[0] = 100, game->topLeft[1] = 50;
    run("setRenderState(5, 6) drawTexturedRect('TILE', 10, 20, 74, 52, true) drawTexturedRect('NONE', 0, 0, 1, 1, false)");
    // The unknown name 'NONE' adds no record and raises no error.
    ASSERT_EQ(recorder->texturedRects.size(), 1u);
    const auto& t = recorder->texturedRects[0];
    EXPECT_EQ(t.image, sheet->getTexture());
    // The parameters are the sheet's size, 128 x 64, and then the game's top left corner minus the
    // sprite's place in the sheet: 100 - 30 = 70 and 50 - 12 = 38.
    EXPECT_EQ(std::vector<float>(t.params, t.params + 4), (std::vector<float>{128, 64, 70, 38}));
    EXPECT_EQ(std::vector<int>({t.x, t.y, t.width, t.height}), (std::vector<int>{10, 20, 64, 32}));
    EXPECT_EQ(drawState().translation.x, 0.f);  // reset
    EXPECT_NE(errorOf("drawTexturedRect('TILE', 0, 0, 1, 1, 1)"), "no exception");
}

TEST_F(Immediate, DrawLine2DPacksItsColour) {
    run("drawLine2D(0, 0, 10, 10, 2, 255, 0, 0, 255) drawLine2D(1.9, 2, 3, 4, 1, 1, 2, 3, 128)"
        "drawLine2D(0/0, 0, 10, 10, 2, 255, 0, 0, 255)");
    // Three calls leave two lines, because the NaN coordinate drops the last one.
    ASSERT_EQ(recorder->lines.size(), 2u);
    EXPECT_EQ(recorder->lines[0].argb, 0xFFFF0000u);
    EXPECT_EQ(recorder->lines[0].width, 2);
    EXPECT_EQ(std::vector<int>({recorder->lines[0].x1, recorder->lines[0].y1}), (std::vector<int>{10, 10}));
    // Colours arrive as red, green, blue, alpha from 0 to 255 and are packed with alpha on top, so
    // 1, 2, 3, 128 becomes 80 01 02 03 in hex.
    EXPECT_EQ(recorder->lines[1].argb, 0x80010203u);
    // The coordinate 1.9 is cut to 1, not rounded to 2.
    EXPECT_EQ(recorder->lines[1].x0, 1);
}

TEST_F(Immediate, DrawCompoSpritePlacesEachEntrysPivot) {
    addSheet("parts", {{"BODY", 0, 0, 20, 10, 10, 5}, {"WHEEL", 20, 0, 8, 8, 4, 4}});
    iotest::writeFile(dir / "bundle/cart.json",
                      R"({"meta": {"app": "Adobe"}, "compos": [{"name": "CART", "items": [)"
                      R"({"name": "BODY", "x": 0, "y": 0}, {"name": "WHEEL", "x": 12, "y": 7}]}]})");
    ASSERT_NE(resources->createCompoSpriteSet("cart.json", 0), nullptr);
    // The composite's pivot is (10, 5) (its bounds start at (-10, -5)); the scale
    // applies from the bounds' corner, x - 10.
    struct Case {
        float scale;
        float bodyLeft, wheelLeft;  // x of each entry's first corner
    };
    // The body's left edge stays at 100 - 10 = 90 for both scales. The wheel's left edge is 12 - 4
    // = 8, which is 18 from the bounds' edge at -10, so it lands at 90 + 18 = 108 or 90 + 36 =
    // 126.
    for (const Case& c : {Case{1, 90, 108}, Case{2, 90, 126}}) {
        clearDraws();
        // Only the horizontal scale varies. The vertical one stays 1, which is why the y values
        // below hold for both rows.
        run("drawCompoSprite('CART', 100, 50, " + std::to_string(c.scale) + ", 1)");
        ASSERT_EQ(draws().size(), 2u);
        // Finding the quads by width keeps the test independent of the drawing order. The widths
        // stay distinct at both scales: 20 and 8, then 40 and 16.
        std::map<int, const gametest::DrawCall*> byWidth;  // the quad's width
        for (const auto& d : draws()) byWidth[static_cast<int>(d.corners[9] - d.corners[0])] = &d;
        ASSERT_EQ(byWidth.count(static_cast<int>(20 * c.scale)), 1u) << c.scale;
        ASSERT_EQ(byWidth.count(static_cast<int>(8 * c.scale)), 1u) << c.scale;
        const gametest::DrawCall& body = *byWidth[static_cast<int>(20 * c.scale)];
        const gametest::DrawCall& wheel = *byWidth[static_cast<int>(8 * c.scale)];
        EXPECT_FLOAT_EQ(body.corners[0], c.bodyLeft) << c.scale;
        EXPECT_FLOAT_EQ(body.corners[1], 45) << c.scale;   // pivot (10, 5) at y 50
        EXPECT_FLOAT_EQ(wheel.corners[0], c.wheelLeft) << c.scale;
        EXPECT_FLOAT_EQ(wheel.corners[1], 53) << c.scale;  // pivot (4, 4) at y 57
    }
    clearDraws();
    run("drawCompoSprite('BODY', 0, 0, 1, 1) drawCompoSprite('NONE', 0, 0, 1, 1) drawCompoSprite('CART', 0/0, 0, 1, 1)");
    EXPECT_TRUE(draws().empty());
}

TEST_F(Immediate, SmallNatives) {
    EXPECT_EQ(errorOf("throwException('text')"), "");
    run("createDirectory('x') ok = checkDirectory('anything')");
    EXPECT_FALSE(game->get<bool>("ok"));
    run("setChannelCountLimit(9, 1)");  // no audio output: nothing
    ASSERT_NE(resources->createAudioOutput(audio::AudioFormat(2, 16, 44100)), nullptr);
    run("setChannelCountLimit(2, 3)");
    // Before an output existed, even track 9 was accepted in silence. With one, track 8 is the
    // first beyond the range.
    EXPECT_EQ(errorOf("setChannelCountLimit(8, 1)"), "Track 8 out of bounds! Range [0-7]");
    run("toggleZoomSteps(1, 3, 3)");
    EXPECT_EQ(app->zoomFrom, 1.f);
    EXPECT_EQ(app->zoomTo, 2.f);
    // 65539 is 65536 + 3, so the low 16 bits hold 3, and the target is again the middle of the
    // range, here between 1 and 2.
    run("toggleZoomSteps(1, 2, 65539)");
    EXPECT_EQ(app->zoomTo, 1.5f) << "the step count is narrowed to 16 bits: 3";
}

}  // namespace
}  // namespace gameluatest
