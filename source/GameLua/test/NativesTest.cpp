// The native table and the natives of the window, device, diagnostics, motion
// and privacy bridges.
#include "GameLuaFixture.h"

#include <set>

#include <GameLua/detail/Box2DPort.h>
#include <GameLua/natives/NativeBindings.h>
#include <game/SpriteSheet.h>
#include <lang/Log.h>

namespace gameluatest {
namespace {

struct Natives : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        makeGame();
    }
    void TearDown() override {
        // The limit is a setting of the namespace, not of a game, so a value set by one test would
        // carry over into the next. It goes back to 2 before the base is torn down.
        gamelua::box2dport::setMaxTranslation(2.0f);
        GameLuaTest::TearDown();
    }
};

TEST_F(Natives, ExactlyTheTableOf171FunctionsIsRegistered) {
    // The set drops duplicates, so a size of 171 means 171 different names. Together with the
    // count taken from Lua below, this catches a missing native as well as one that the list does
    // not name.
    std::set<std::string> names(std::begin(gamelua::NATIVE_NAMES), std::end(gamelua::NATIVE_NAMES));
    EXPECT_EQ(names.size(), 171u);
    for (const std::string& name : names) EXPECT_TRUE(game->isFunction(name)) << name;
    // Nothing else in the table is a function before the scripts run.
    run("local n = 0 for k, v in _G.pairs(this) do if _G.type(v) == 'function' then n = n + 1 end end count = n");
    EXPECT_EQ(number("count"), 171);
}

TEST_F(Natives, ArgumentsAreCheckedStrictlyAndExtrasIgnored) {
    struct Case {
        const char* code;
        const char* messageStart;
    };
    // The string '12' is refused although Lua itself would convert it to a number. A missing
    // argument is reported as INVALID at the first empty position, so setBGColor(1, 2) names
    // position 3.
    const Case cases[] = {
        {"print()", "Excepted type STRING at stack position 1 but found INVALID"},
        {"setBGColor('12', 0, 0)", "Excepted type NUMBER at stack position 1 but found STRING"},
        {"setBGColor(1, 2)", "Excepted type NUMBER at stack position 3 but found INVALID"},
        {"saveLuaFile('a.lua', 'settings', 1)", "Excepted type BOOLEAN at stack position 3 but found NUMBER"},
        {"xpromo_isStickerLoaded(1)", "Excepted type STRING at stack position 1 but found NUMBER"},
        {"payment_isPurchasePending()", "Excepted type STRING at stack position 1 but found INVALID"},
    };
    for (const Case& c : cases) {
        const std::string message = errorOf(c.code);
        // Searching backwards from index 0 can match at the very start only, so this is a prefix
        // test. The rest of the message is left open.
        EXPECT_EQ(message.rfind(c.messageStart, 0), 0u) << c.code << ": " << message;
    }
    // The colour is kept to show that a refused call has no effect: the arguments are checked
    // before anything is written.
    const uint32_t before = game->backgroundColor;
    errorOf("setBGColor('12', 0, 0)");
    EXPECT_EQ(game->backgroundColor, before) << "the native did not run";
    run("setBGColor(1, 2, 3, 'extra', {})");
    // The bytes are alpha, red, green and blue: a fixed FF, then 01, 02, 03. The string and the
    // table at positions 4 and 5 raise no error.
    EXPECT_EQ(game->backgroundColor, 0xFF010203u);
}

TEST_F(Natives, BackgroundColourIsClampedAndTruncated) {
    struct Case {
        const char* args;
        uint32_t colour;
    };
    // In the first case 300 is clamped to 255 (FF), -5 to 0, and 127.9 loses its fraction and
    // gives 127 (7F). In the last one NaN becomes 0 and the two infinities become the ends of the
    // range, FF and 00.
    for (const Case& c : {Case{"300, -5, 127.9", 0xFFFF007Fu}, Case{"0, 0, 0", 0xFF000000u},
                          Case{"255.9, 1.5, 254.99", 0xFFFF01FEu}, Case{"0/0, 1/0, -1/0", 0xFF00FF00u}}) {
        run(std::string("setBGColor(") + c.args + ")");
        EXPECT_EQ(game->getBackgroundColor(), c.colour) << c.args;
    }
}

TEST_F(Natives, SessionCountIsTruncatedAndCounted) {
    // Construction counted the first start.
    EXPECT_EQ(game->get<lua::LuaTable>("bi_data").get<float>("sessionCount"), 1);
    struct Case {
        const char* before;
        float after;
    };
    // 2.7 is cut to 2 and then counted up to 3. A missing count or a string counts as zero, so the
    // result is 1.
    for (const Case& c : {Case{"bi_data = {}", 1}, Case{"bi_data = { sessionCount = 2.7 }", 3},
                          Case{"bi_data = { sessionCount = 'x' }", 1},
                          // A damaged save: out of int range or not finite starts again.
                          Case{"bi_data = { sessionCount = 1e30 }", 1}, Case{"bi_data = { sessionCount = -1e30 }", 1},
                          Case{"bi_data = { sessionCount = 1/0 }", 1}, Case{"bi_data = { sessionCount = 0/0 }", 1}}) {
        run(c.before);
        run("increment_session_count()");
        EXPECT_EQ(game->get<lua::LuaTable>("bi_data").get<float>("sessionCount"), c.after) << c.before;
    }
    // The cases above have raised this counter too, so the check is relative to its present value.
    const int counter = services.record.sessionCounter;
    run("increment_session_count()");
    EXPECT_EQ(services.record.sessionCounter, counter + 1) << "the analytics manager counts too";
    // Only the count inside the table is forgiving. A bi_data that is no table at all stops the
    // native with an error.
    EXPECT_EQ(errorOf("bi_data = 5 increment_session_count()"),
              "Tried to get a Lua table from index 'bi_data', but type was number");
}

TEST_F(Natives, DeviceAndWindowAnswers) {
    run("clip = getClipboardText() id = getDeviceID() touch = doesMouseClickSetsTouchCount()"
        " full = isInFullScreenMode() captured = isMouseCaptured() motion = isMotionEnabled()"
        " os = getOSName() maker = getManufacturer()");
    EXPECT_EQ(text("clip"), "");
    EXPECT_EQ(text("id"), "");
    EXPECT_FALSE(game->get<bool>("touch"));
    EXPECT_TRUE(game->get<bool>("full"));
    EXPECT_FALSE(game->get<bool>("captured"));
    EXPECT_FALSE(game->get<bool>("motion"));
    EXPECT_FALSE(text("os").empty());
    EXPECT_FALSE(text("maker").empty());

    // Asking for motion leaves it off here. nfcEnabled starts as true so that the false read below
    // must come from toggleNFC, and the type check shows that the key was not simply removed.
    run("enableMotion(true) motion = isMotionEnabled() nfcEnabled = true toggleNFC(true)");
    EXPECT_FALSE(game->get<bool>("motion"));
    EXPECT_TRUE(game->isBoolean("nfcEnabled"));
    EXPECT_FALSE(game->get<bool>("nfcEnabled"));

    // The fractions are cut off, not rounded: 640.9 by 480.2 becomes 640 by 480.
    run("enableSmoothZooming(true) setIsMultitouchMouseWheelSimulationEnabled(true) setResolution(640.9, 480.2)");
    EXPECT_TRUE(app->smoothZooming);
    EXPECT_TRUE(app->multitouchMouseWheelSimulation);
    ASSERT_EQ(os.resolutions.size(), 1u);
    EXPECT_EQ(os.resolutions[0], std::make_pair(640, 480));
    // Sizes with no int truncation are ignored.
    run("setResolution(1/0, 480) setResolution(640, 0/0) setResolution(-1e30, 480) setResolution(640, 3e9)");
    // Each of the four calls has one usable size and one bad one: infinite, NaN, or outside the
    // range of int (3e9 is above 2147483647). One bad size is enough to drop the call.
    EXPECT_EQ(os.resolutions.size(), 1u);

    run("stopAppUpdates()");
    EXPECT_TRUE(game->appUpdatesStopped);
    run("startAppUpdates() requestExit()");
    EXPECT_FALSE(game->appUpdatesStopped);
    EXPECT_TRUE(app->isExitRequested());
    EXPECT_EQ(app->getExitCode(), 0);
}

TEST_F(Natives, PrintWritesNothingAndPrintErrorLogs) {
    iotest::LogCapture log;
    // The text holds a %s on purpose: it has to reach the log unchanged, as a message and not as a
    // format string.
    run("print('quiet') printInfo('quiet') printError('loud %s')");
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].level, lang::log::ERROR);
    EXPECT_EQ(log.records[0].message, "loud %s");
    EXPECT_EQ(log.records[0].tag, "");
}

TEST_F(Natives, RetinaResolutionOnlyOnAWidePhone) {
    context.screenWidth = 640;
    context.screenHeight = 960;
    run("setRetinaResolution(false)");
    EXPECT_TRUE(os.resolutions.empty()) << "an ipad changes nothing";
    run("deviceModel = 'iphone' setRetinaResolution(false)");
    // Without retina the 640 x 960 screen is halved to 320 x 480; with it the full size is asked
    // for.
    ASSERT_EQ(os.resolutions.size(), 1u);
    EXPECT_EQ(os.resolutions[0], std::make_pair(320, 480));
    run("setRetinaResolution(true)");
    EXPECT_EQ(os.resolutions.back(), std::make_pair(640, 960));
    context.screenWidth = 480;
    // The zero is a marker. It shows whether the native wrote the global: it stays at a width of
    // 480, where the native does nothing, and is replaced at 640.
    run("screenWidth = 0 setRetinaResolution(true)");
    EXPECT_EQ(os.resolutions.size(), 2u) << "480 wide is not above 480";
    EXPECT_EQ(number("screenWidth"), 0);
    context.screenWidth = 640;
    run("setRetinaResolution(true)");
    EXPECT_EQ(number("screenWidth"), 640) << "republished";
}

TEST_F(Natives, MaxTranslationSlowsAFastBody) {
    run("setMaxTranslation(4)");
    EXPECT_FLOAT_EQ(gamelua::box2dport::maxTranslationSquared(), 16.0f);
    GameObject& o = addObject("fast", 0, 0);
    game->world->SetGravity(b2Vec2(0, 0));
    // At 300 units per second a step of 1/30 s would move the body 10 units. The limit is 4, so
    // Box2D scales the velocity by 4/10, which gives 120. Gravity is off so that nothing else
    // changes the speed.
    o.body->SetLinearVelocity(b2Vec2(300, 0));
    game->world->Step(1.0f / 30, 10, 10);
    EXPECT_NEAR(o.body->GetLinearVelocity().x, 120.0f, 1e-3);
}

TEST_F(Natives, DrawSpriteWithShaderReadsFourOrEightArguments) {
    lang::Ptr<game::SpriteSheet> sheet(new game::SpriteSheet(context.createImage(64, 64, 0, img::SurfaceFormat(), 0)));
    sheet->addSprite("star", 0, 0, 10, 20, 2, 4, 0);
    resources->addSpriteSheet("sheet", sheet.ptr());
    context.getDrawState().scale = math::float2{2, 3};
    struct Case {
        const char* call;
        bool withData;
    };
    // The numbers after the shader name count only when all four are there. With one or three of
    // them the sprite is drawn without colour data.
    for (const Case& c : {Case{"drawSpriteWithShader('star', 5, 6, 'none', 1)", false},
                          Case{"drawSpriteWithShader('star', 5, 6, 'none', 1, 2, 3)", false},
                          Case{"drawSpriteWithShader('star', 5, 6, 'none', 0.5, 1, 0, 0.25)", true}}) {
        SCOPED_TRACE(c.call);
        context.draws->clear();
        run(c.call);
        ASSERT_EQ(context.draws->size(), 1u);
        const gametest::DrawCall& d = context.draws->back();
        EXPECT_EQ(d.colors != nullptr, c.withData);
        if (c.withData) {
            // The four numbers are scaled by 255 and repeated for each corner, four floats at a
            // time: 0.5 gives 127.5 and 0.25 gives 63.75. Index 12 + 1 is the second value of the
            // fourth corner, 1 times 255.
            EXPECT_FLOAT_EQ(d.colors[0], 127.5f);
            EXPECT_FLOAT_EQ(d.colors[3], 63.75f);
            EXPECT_FLOAT_EQ(d.colors[12 + 1], 255.0f);
        }
    }
    EXPECT_EQ(errorOf("drawSpriteWithShader('star', 5, 6)").rfind("Excepted type STRING at stack position 4", 0),
              0u);
    context.draws->clear();
    // A sprite that no sheet knows draws nothing and is not an error.
    run("drawSpriteWithShader('unknown', 5, 6, 'none')");
    EXPECT_TRUE(context.draws->empty());
}

TEST_F(Natives, PrivacyNativesUseTheIdentity) {
    run("showGdprStartupDialogs() showPrivacyInfo()");
    EXPECT_EQ(services.record.gdprDialogs, 1);
    ASSERT_EQ(services.record.privacyPages.size(), 1u);
    EXPECT_EQ(services.record.privacyPages[0], "");
}

}  // namespace
}  // namespace gameluatest
