// Construction, the start-up of the first frame, and the frame of Plumora.
#include <GameLua/Plumora.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

#include <GameLua/FrameTimingHook.h>
#include <GameLua/GameLua.h>
#include <GameLua/services/ServiceFactory.h>
#include <game/LuaResources.h>
#include <framework/OSInterface.h>
#include <game/TextGroupSet.h>
#include <gr/Context.h>
#include <lang/Clock.h>
#include <lang/Log.h>
#include <lua/LuaState.h>
#include <pf/DeviceInfo.h>
#include <pf/Locale.h>

namespace {

const char* const EFFECTS[] = {"/2d-sprite-alpha-masked", "/2d-sprite",      "/2d-sprite-alpha",
                               "/2d-vertexcolor-alpha",   "/2d-vertexcolor", "/2d-desaturate"};

}  // namespace

// One shared instance, built on the first call. Its names are empty strings until configure
// assigns them, and initialize builds its paths from them, so configure has to run before the
// first update.
Plumora::Folders& Plumora::folders() {
    static Folders f;
    return f;
}

void Plumora::configure(framework::App::Configuration& config) {
    config.autoOrientations.push_back(gr::Context::ORIENTATION_1);
    config.autoOrientations.push_back(gr::Context::ORIENTATION_3);
    config.renderer.push_back(gr::Context::PLATFORM_GLES2);
    config.width = 768;
    config.height = 1024;
    // The values are matched to the members by position, so their order must follow the
    // declaration of Folders: the eighth, "ipad", becomes deviceModel and the ninth, "shaders",
    // the shader folder.
    folders() = Folders{"data", "images", "fonts", "audio", "localization", "levels", "scripts", "ipad", "shaders"};
}

// Makes just the Lua state and the resource object that uses it; gameLua stays null until the
// first update runs initialize.
Plumora::Plumora(framework::OSInterface* os, gr::Context* ctx)
    : GameApp(os, ""), context(ctx), luaState(new lua::LuaState()) {
    luaResources = new game::LuaResources(luaState.ptr(), context);
}

Plumora::~Plumora() {
    // The game object reaches the resources (and both the Lua state) until it is gone.
    gameLua = nullptr;
    luaResources = nullptr;
    luaState = nullptr;
}

void Plumora::init() {
    activeSince = static_cast<uint64_t>(lang::currentTimeMillis());
    activeSinceValid = true;
}

void Plumora::update(gr::Context* ctx, int flags, float dt) {
    // The first call does nothing but the start-up, whatever its flags and dt; updating and
    // drawing begin with the second call.
    if (state == 0) {
        state = 1;
        initialize(ctx);
        return;
    }
    // The flags are bits: 2 asks for an update, 1 for a draw, and 3 does both, with the update
    // first. The step is capped at 0.1 s, so a stall of 2 s moves the game on by just 0.1 s.
    if (flags & 2) {
        gamelua::FrameTimingHook::Scope timed(gamelua::FrameTimingHook::UPDATE);
        updateFrame(ctx, std::min(dt, 0.1f));
    }
    if (flags & 1) renderFrame(ctx);
}

void Plumora::initialize(gr::Context* ctx) {
    const Folders& f = folders();
    setResourcePath(f.data);
    luaResources->getResources().setPath(f.data);
    ctx->setShaderPath(getResourcePath(f.shaders) + "/");

    GameLuaSetup setup;
    setup.res = luaResources.ptr();
    setup.imagePath = f.images;
    setup.fontPath = f.fonts;
    setup.audioPath = f.audio;
    setup.localizationPath = f.localization;
    setup.levelPath = f.levels;
    setup.scriptPath = f.scripts;
    setup.deviceModel = f.deviceModel;
    gameLua = new GameLua(this, setup, &luaResources->getResources(), luaState.ptr(), ctx);

    // Handed over as soon as the game object exists, ahead of the data files and the game logic,
    // then cleared so that getPendingURL reports nothing waiting.
    if (!pendingURL.empty()) {
        gameLua->openURL(pendingURL);
        pendingURL.clear();
    }
    gameLua->loadDataFile(f.scripts + "/starLimits.lua", "starTable", false, false);
    gameLua->loadDataFile(f.scripts + "/particles.lua", "particleTable", false, false);
    gameLua->loadDataFile(f.scripts + "/gamecenter/ipad/leaderboards.lua", "leaderboards", false, false);
    gameLua->loadDataFile(f.scripts + "/gamecenter/ipad/achievements.lua", "", false, false);
    gameLua->loadGameLogic(f.scripts + "/gamelogic.lua");

    const int platform = ctx->getPlatformType();
    if (platform == 1 || platform == 3) {
        for (const char* effect : EFFECTS) ctx->createShader(getResourcePath(f.shaders + effect), 0);
    }

    // Drops key events flagged before this point, so the first frame does not report them to the
    // scripts. The loop below gives each key name a false entry in all three tables, because
    // updateFrame refreshes just five keys and reads its volume keys as booleans without a type
    // check.
    for (bool& k : keyPressedFlags) k = false;
    for (bool& k : keyReleasedFlags) k = false;
    for (int key = 0; key < framework::KEY_COUNT; ++key) {
        const char* name = framework::getKeyName(static_cast<framework::KeyType>(key));
        gameLua->keyPressedTable.set(name, false);
        gameLua->keyReleasedTable.set(name, false);
        gameLua->keyHoldTable.set(name, false);
    }
    gameLua->call("onActivateAnalyticsEvents");
    sendDeviceAnalytics();

    gameCenter = services::current().makeGameCenter(gameLua.ptr(), ctx);
    if (gameCenter->isAvailable()) {
        gameLua->set("gameCenterSupported", true);
        gameCenter->authenticate();
    } else {
        gameLua->set("gameCenterSupported", false);
    }
    gameLua->createStartUpAssets();
    chooseLanguage();

    // A missing settings table is replaced by an empty one, so a missing or non-numeric volume
    // gives full volume, 1.0.
    lua::LuaTable settings = gameLua->isTable("settings") ? gameLua->get<lua::LuaTable>("settings") : lua::LuaTable();
    const float volume = !settings.isEmpty() && settings.isNumber("volume") ? settings.get<float>("volume") : 1.0f;
    luaResources->getResources().setMasterVolume(volume);

    // A time of -1 means that no zoom easing is running; updateFrame tests for it.
    zoomEasingTime = -1;
    zoomEasingDuration = -1;
    smoothZooming = true;
    gameLua->removeAllLocalNotifications();
}

void Plumora::sendDeviceAnalytics() {
    pf::DeviceInfo device;
    const std::map<std::string, std::string> info = {{"Hardware Model", device.getDeviceModel()},
                                                     {"OS Version", device.getOSVersion()}};
    // The two globals are set whether or not there is an analytics manager.
    gameLua->set("iosHardwareModel", info.at("Hardware Model"));
    gameLua->set("iosVersion", info.at("OS Version"));
    // The analytics manager is missing when the cloud start-up could not make it.
    AnalyticsManager* analytics = gameLua->analyticsManager.get();
    if (analytics) analytics->logEvent("Device Info", info);
    lua::LuaTable settings = gameLua->get<lua::LuaTable>("settings");
    if (!(settings.isBoolean("uniqueDeviceInfoCollected") && settings.get<bool>("uniqueDeviceInfoCollected"))) {
        settings.set("uniqueDeviceInfoCollected", true);
        if (analytics) analytics->logEvent("Unique Device Info", info);
    }
}

// Takes the first of the device's locales that the text set offers. With fr_FR then de_DE on the
// device and a set of en_EN and de_DE, the result is de_DE; with no match it stays en_EN.
void Plumora::chooseLanguage() {
    game::Resources& resources = luaResources->getResources();
    std::vector<std::string> languages;
    if (game::TextGroupSet* set = resources.getTextGroupSet("TEXTS_BASIC")) languages = set->getLanguages();
    std::string chosen = "en_EN";
    for (std::string id : pf::Locale().getLocale()) {
        // Every English variant counts as the one English the texts use: en_GB becomes en_EN. The
        // loop variable is a copy, so it can be rewritten.
        if (id.compare(0, 2, "en") == 0) id = "en_EN";
        if (std::find(languages.begin(), languages.end(), id) != languages.end()) {
            chosen = id;
            break;
        }
    }
    // Texts without English: the set's first language rather than a failed start-up.
    if (!languages.empty() && std::find(languages.begin(), languages.end(), chosen) == languages.end())
        chosen = languages.front();
    // Loading is skipped just for a set that exists but lists no language. A missing set also
    // leaves the list empty, yet still goes to loadLocale with en_EN.
    if (languages.empty() && resources.getTextGroupSet("TEXTS_BASIC")) {
        lang::log::log("", "source/GameLua", "chooseLanguage", __LINE__, lang::log::WARNING,
                       "TEXTS_BASIC holds no language; no texts loaded");
    } else {
        resources.loadLocale("TEXTS_BASIC", chosen);
    }
    resources.useLocale(chosen);
}

void Plumora::updateFrame(gr::Context* ctx, float dt) {
    static bool pinching = false;
    static float pinchStartDistance = 0, pinchStartZoom = 0;

    // The qualified call runs the framework's activate and bypasses this class's override; it
    // repeats each frame while four or more touches last.
    if (getTouches().size() >= 4) framework::App::activate(true);

    if (smoothZooming && zoomEasingTime > -1) {
        zoomEasingTime += dt;
        // A cubic ease-out: s runs from -1 to 0, so the factor s * s * s + 1 rises from 0 to 1,
        // fast at first. Zooming from 1 to 2, half the duration gives s = -0.5, a factor of 0.875
        // and a zoom of 1.875.
        const float s = zoomEasingTime / zoomEasingDuration - 1;
        zoom = zoomFrom + (zoomTo - zoomFrom) * (s * s * s + 1);
        // Past the end s is positive and the curve would overshoot, so the zoom is set to its
        // exact target and the easing marked as finished.
        if (zoomEasingTime > zoomEasingDuration) {
            zoomEasingTime = -1;
            zoom = zoomTo;
        }
        zoom = std::min(std::max(zoom, 0.01f), 100.0f);
    }

    const std::vector<framework::TouchEvent>& touches = getTouches();
    // Exactly two touches make a pinch, and any other number ends it. The zoom scales with the
    // distance since the pinch began: from 200 to 300 pixels at a starting zoom of 1.5 gives 2.25.
    // It comes after the easing and so overrides it in the same frame.
    if (touches.size() == 2) {
        const float distance = std::hypot(static_cast<float>(touches[0].x - touches[1].x),
                                          static_cast<float>(touches[0].y - touches[1].y));
        if (!pinching) {
            pinching = true;
            pinchStartDistance = distance;
            pinchStartZoom = zoom;
        }
        // Two touches that start on the same point give a distance of 0, which cannot be divided
        // by; the zoom is then left alone until a new pinch begins.
        if (pinchStartDistance > FLT_MIN && pinchStartDistance < FLT_MAX) {
            zoom = pinchStartZoom * (distance / pinchStartDistance);
        }
    } else {
        pinching = false;
    }

    for (framework::KeyType key : {framework::KEY_LBUTTON, framework::KEY_BACK, framework::KEY_MENU,
                                   framework::KEY_VOLUME_UP, framework::KEY_VOLUME_DOWN}) {
        const char* name = framework::getKeyName(key);
        gameLua->keyPressedTable.set(name, keyPressedFlags[key]);
        gameLua->keyReleasedTable.set(name, keyReleasedFlags[key]);
        gameLua->keyHoldTable.set(name, isKeyDown(key));
        // Cleared once copied, so a single press or release reaches the scripts in one frame only,
        // while the hold table follows the key's current state.
        keyPressedFlags[key] = keyReleasedFlags[key] = false;
    }
    // Has to follow the loop above, which fills in this frame's volume keys.
    if (gameLua->keyPressedTable.get<bool>("VOLUME_UP") || gameLua->keyPressedTable.get<bool>("ADD")) stepVolume(0.1f);
    if (gameLua->keyPressedTable.get<bool>("VOLUME_DOWN") || gameLua->keyPressedTable.get<bool>("SUBTRACT"))
        stepVolume(-0.1f);

    if (gameLua->isString("deviceModel") && gameLua->get<std::string>("deviceModel") == "iphone" &&
        gameLua->isBoolean("changeResolution") && gameLua->get<bool>("changeResolution")) {
        const bool full = gameLua->isString("wantedResolution") && gameLua->get<std::string>("wantedResolution") == "FULL";
        int width = ctx->getWidth(), height = ctx->getHeight();
        // Any wanted resolution other than "FULL", or none, halves both sides: 960 by 640 becomes
        // 480 by 320. The request is then reset so that it runs once.
        if (!full) {
            width >>= 1;
            height >>= 1;
        }
        getOSInterface()->setResolution(width, height);
        gameLua->set("changeResolution", false);
    }

    gameLua->update(dt);
    // Reset after the game's update, so the scripts see a wheel event during one update and not
    // again in the next.
    gameLua->cursorTable.set("wheelTriggered", false);
}

void Plumora::stepVolume(float change) {
    game::Resources& resources = luaResources->getResources();
    // Clamped to 0 to 1: a step up from 0.95 gives 1.0. The result is stored under the settings
    // key that initialize reads at start-up.
    const float volume = std::min(std::max(resources.getMasterVolume() + change, 0.0f), 1.0f);
    resources.setMasterVolume(volume);
    gameLua->get<lua::LuaTable>("settings").set("volume", volume);
}

void Plumora::renderFrame(gr::Context* ctx) {
    {
        // The inner block ends the scene, then the draw timing, before present is called, so
        // presenting happens outside the scene and is timed separately.
        gamelua::FrameTimingHook::Scope timed(gamelua::FrameTimingHook::DRAW);
        gr::Context::SceneScope scene(ctx);
        ctx->clear(gameLua->getBackgroundColor(), true, true, true);
        gameLua->render();
    }
    gamelua::FrameTimingHook::Scope timed(gamelua::FrameTimingHook::PRESENT);
    ctx->present();
}
