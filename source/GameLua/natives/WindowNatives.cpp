// Window, device and diagnostics natives: thin forwards to the operating-system
// interface, the platform services and the application's flags.
#include <GameLua/natives/NativeBindings.h>

#include <algorithm>

#include <GameLua/GameApp.h>
#include <GameLua/GameLua.h>
#include <GameLua/Particles.h>
#include <GameLua/detail/Box2DPort.h>
#include <GameLua/detail/IntTruncation.h>
#include <apprater/AppRater.h>
#include <framework/OSInterface.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/Transform.h>
#include <gr/Context.h>
#include <lang/Log.h>
#include <pf/DeviceInfo.h>
#include <pf/InstallationID.h>
#include <pf/RatingPrompt.h>

namespace gamelua {

// Binds script names to GameLua members and gives those members their bodies. A row made with raw
// points at a member that takes the Lua state, reads or pushes stack values itself and returns the
// number of results, while a row made with typed points at a member with ordinary C++ parameters.
// Calls then go on to the app, its OS interface, the rendering context, the platform helpers or
// the rating library. Numbers from scripts are range-checked or clamped here before they become
// integers.
void addWindowNatives(NativeBindings& rows) {
    rows["drawSpriteWithShader"] = raw(&GameLua::drawSpriteWithShader);
    rows["requestExit"] = typed(&GameLua::requestExit);
    rows["print"] = typed(&GameLua::print);
    rows["printInfo"] = typed(&GameLua::printInfo);
    rows["printError"] = typed(&GameLua::printError);
    rows["setBGColor"] = typed(&GameLua::setBGColor);
    rows["increment_session_count"] = typed(&GameLua::increment_session_count);
    rows["captureMouse"] = typed(&GameLua::captureMouse);
    rows["isMouseCaptured"] = typed(&GameLua::isMouseCaptured);
    rows["setFullScreenMode"] = typed(&GameLua::setFullScreenMode);
    rows["setResolution"] = typed(&GameLua::setResolution);
    rows["setRetinaResolution"] = typed(&GameLua::setRetinaResolution);
    rows["isInFullScreenMode"] = typed(&GameLua::isInFullScreenMode);
    rows["getClipboardText"] = typed(&GameLua::getClipboardText);
    rows["setIsMultitouchMouseWheelSimulationEnabled"] = typed(&GameLua::setIsMultitouchMouseWheelSimulationEnabled);
    rows["doesMouseClickSetsTouchCount"] = typed(&GameLua::doesMouseClickSetsTouchCount);
    rows["enableSmoothZooming"] = typed(&GameLua::enableSmoothZooming);
    rows["getDeviceID"] = typed(&GameLua::getDeviceID);
    rows["checkApprater"] = raw(&GameLua::checkApprater);
    rows["answerApprater"] = typed(&GameLua::answerApprater);
    rows["isSystemRatingPromptSupported"] = raw(&GameLua::isSystemRatingPromptSupported);
    rows["showSystemRatingPrompt"] = typed(&GameLua::showSystemRatingPrompt);
    rows["setMaxTranslation"] = typed(&GameLua::setMaxTranslation);
    rows["getOSName"] = typed(&GameLua::getOSName);
    rows["getOSVersion"] = typed(&GameLua::getOSVersion);
    rows["getModel"] = typed(&GameLua::getModel);
    rows["getManufacturer"] = typed(&GameLua::getManufacturer);
    rows["stopAppUpdates"] = typed(&GameLua::stopAppUpdates);
    rows["startAppUpdates"] = typed(&GameLua::startAppUpdates);
}

}  // namespace gamelua

// Arguments are sprite name, x, y and effect name, optionally followed by four numbers for the
// shader. The corners are built around the pivot and the transform then moves them to x, y, so the
// draw state's scale changes the sprite's size but not its position.
int GameLua::drawSpriteWithShader(lua::LuaState* state) {
    // The four shader values count only when the call has exactly eight arguments; with five to
    // seven the extra ones are ignored.
    const bool withData = state->getTop() == 8;
    const std::string spriteName = state->toString(1);
    const float x = state->toNumber(2), y = state->toNumber(3);
    const std::string effectName = state->toString(4);
    // Filled only when withData is set, which is why the draw call passes nullptr otherwise.
    float data[16];
    if (withData) {
        float values[4];
        // Stack positions 5 to 8, scaled by 255, so 0.5 becomes 127.5.
        for (int i = 0; i < 4; ++i) values[i] = state->toNumber(5 + i) * 255;
        // One copy of the four values for each corner: corner 2 fills data[8] to data[11], and the
        // whole quad shares the same values.
        for (int corner = 0; corner < 4; ++corner) std::copy(values, values + 4, data + 4 * corner);
    }
    game::Sprite* sprite = resources->getSprite(spriteName);
    if (!sprite) return 0;  // nothing to draw under that name
    gr::Shader* effect = context->getShader(effectName);
    const game::Transform transform = game::Transform::translation2D(x, y);
    const math::float2 scale = context->getDrawState().scale;
    const float px = static_cast<float>(sprite->getPivotX()), py = static_cast<float>(sprite->getPivotY());
    const float w = static_cast<float>(sprite->getWidth()), h = static_cast<float>(sprite->getHeight());
    // Offsets from the pivot, row by row: low y first, and low x before high x. A 64 by 32 sprite
    // with pivot (32, 16) and scale 2 spans -64 to 64 in x and -32 to 32 in y.
    const math::float2 corners[4] = {
        {-scale.x * px, -scale.y * py},
        {(w - px) * scale.x, -scale.y * py},
        {-scale.x * px, (h - py) * scale.y},
        {(w - px) * scale.x, (h - py) * scale.y},
    };
    sprite->drawTransformed(context, transform, corners, effect, withData ? data : nullptr);
    return 0;
}

void GameLua::requestExit() { app->requestExit(0); }
void GameLua::print(const std::string&) {}
void GameLua::printInfo(const std::string&) {}

// The script's text is passed as an argument to "%s", so a percent sign in it is printed and not
// read as a format.
void GameLua::printError(const std::string& text) {
    lang::log::log("", "source/GameLua", "printError", __LINE__, lang::log::ERROR, "%s", text.c_str());
}

// Components run from 0 to 255, with fractions dropped and values outside the range clamped. The
// top byte is always 0xFF, so (255, 128, 0) gives 0xFFFF8000 and (300, -5, 0) gives 0xFFFF0000.
void GameLua::setBGColor(float red, float green, float blue) {
    // NaN fails both comparisons and clamps to 0, as nothing below 0 passes.
    auto component = [](float v) { return v > 0 ? static_cast<uint32_t>(std::min(v, 255.0f)) : 0u; };
    backgroundColor = 0xFF000000u | component(red) << 16 | component(green) << 8 | component(blue);
}

// Whole screen sizes and counts come from scripts and save files: a value that
// is not a finite number inside int range has no truncation.
using gamelua::detail::truncatesToInt;

// Two counters move here: the one in the script table "bi_data" and the analytics manager's own.
// They are not synchronised with each other, and the table is updated even when there is no
// manager.
void GameLua::increment_session_count() {
    lua::LuaTable biData = tableField("bi_data");
    const float count = biData.get<float>("sessionCount");
    // A count a damaged or edited save left out of range starts again.
    biData.set("sessionCount", (truncatesToInt(count) ? static_cast<int>(count) : 0) + 1);
    if (analyticsManager) analyticsManager->incrementSessionCount();
}

void GameLua::captureMouse(bool capture) { app->getOSInterface()->captureMouse(capture); }
bool GameLua::isMouseCaptured() { return app->getOSInterface()->isMouseCaptured(); }
void GameLua::setFullScreenMode(bool fullscreen) { app->getOSInterface()->setFullScreen(fullscreen); }

// A size that fails the check leaves the resolution alone, since C++ leaves the conversion of an
// out-of-range float to int undefined. Fractions are cut: 1024.9 becomes 1024.
void GameLua::setResolution(float width, float height) {
    if (!truncatesToInt(width) || !truncatesToInt(height)) return;
    app->getOSInterface()->setResolution(static_cast<int>(width), static_cast<int>(height));
}

// Acts only when the script global "deviceModel" is the string "iphone" and the context is wider
// than 480. Turning retina off halves both sides, so 960 by 640 becomes 480 by 320, and the
// particles' menu scale goes from 2 to 1 with it. The screen size globals are then read back from
// the context, not copied from the request.
void GameLua::setRetinaResolution(bool retina) {
    const int width = context->getWidth();
    // The type test comes first so that get is reached only when the global holds a string.
    if (!isString("deviceModel") || get<std::string>("deviceModel") != "iphone" || width <= 480) return;
    const int height = context->getHeight();
    if (retina) {
        app->getOSInterface()->setResolution(width, height);
        particles->setMenuScale(2.0f);
    } else {
        app->getOSInterface()->setResolution(width / 2, height / 2);
        particles->setMenuScale(1.0f);
    }
    set("screenWidth", static_cast<float>(context->getWidth()));
    set("screenHeight", static_cast<float>(context->getHeight()));
}

bool GameLua::isInFullScreenMode() { return app->getOSInterface()->isFullScreen(); }
std::string GameLua::getClipboardText() { return std::string(); }
// Like smooth zooming below, this only stores a flag on the app; the call itself changes nothing
// else.
void GameLua::setIsMultitouchMouseWheelSimulationEnabled(bool enabled) { app->multitouchMouseWheelSimulation = enabled; }
bool GameLua::doesMouseClickSetsTouchCount() { return false; }
void GameLua::enableSmoothZooming(bool enabled) { app->smoothZooming = enabled; }
std::string GameLua::getDeviceID() { return pf::getDeviceID(); }

// Pushes exactly one boolean on either path. Where the rating library is unsupported, its check is
// not run and the script gets false.
int GameLua::checkApprater(lua::LuaState* state) {
    bool prompt = false;
    if (apprater::isSupported()) {
        apprater::Config config;
        config.appId = APP_STORE_ID;
        config.daysUntilPrompt = 1.0;
        config.daysUntilRepeatPrompt = 0.0;
        config.usesUntilPrompt = 0;
        config.usesUntilRepeatPrompt = 0;
        config.skipProductPage = 0;
        prompt = apprater::check(config);
    }
    state->pushBoolean(prompt);
    return 1;
}

// Turns the script's word into the library's answer code: "yes" is 0, "no" is 1 and "later" is 2.
// The match is exact, so "Yes" or an empty string does nothing.
void GameLua::answerApprater(const std::string& answer) {
    if (answer == "yes") {
        apprater::answer(0, nullptr);
    } else if (answer == "no") {
        apprater::answer(1, nullptr);
    } else if (answer == "later") {
        apprater::answer(2, nullptr);
    }
}

int GameLua::isSystemRatingPromptSupported(lua::LuaState* state) {
    state->pushBoolean(pf::isSystemRatingPromptSupported());
    return 1;
}

// Support is not tested here; a script can ask isSystemRatingPromptSupported first.
void GameLua::showSystemRatingPrompt() { pf::showSystemRatingPrompt(); }
void GameLua::setMaxTranslation(float limit) { gamelua::box2dport::setMaxTranslation(limit); }
std::string GameLua::getOSName() { return pf::DeviceInfo().getOSName(); }
std::string GameLua::getOSVersion() { return pf::DeviceInfo().getOSVersion(); }
std::string GameLua::getModel() { return pf::DeviceInfo().getDeviceModel(); }
std::string GameLua::getManufacturer() { return pf::DeviceInfo().getManufacturer(); }
// Sets a flag and returns without halting anything itself. Calls are not counted, so one
// startAppUpdates undoes several stops.
void GameLua::stopAppUpdates() { appUpdatesStopped = true; }
void GameLua::startAppUpdates() { appUpdatesStopped = false; }
