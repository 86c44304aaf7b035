/*
 * Draws a set of sprites whose places a Lua function computes anew for each drawn frame. The first
 * update loads the image and script; after that, the bits in flags decide whether time advances
 * and whether render runs. Settings, launch record and folder names are single process-wide
 * objects behind functions; the sprite count and screenshot settings are read again at each draw,
 * while the image and script names count only at loading. Drawn frames are counted to pick the
 * screenshot and for the closing statistics.
 */
#include "SampleApp.h"

#include <algorithm>

#include <gr/Context.h>
#include <gr/Image.h>
#include <io/VirtualFileSystem.h>
#include <lang/Clock.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <lua/LuaState.h>

#include <lua.h>

namespace app {

namespace {

// The script places sprites on a portrait screen of this size (its design space);
// the sample fits that space into whatever the context is.
const float DESIGN_WIDTH = 768.f;
const float DESIGN_HEIGHT = 1024.f;

}  // namespace

// Built at the first call, so it doesn't depend on the order of static objects; access to its
// fields takes no lock.
SampleSettings& sampleSettings() {
    static SampleSettings s;
    return s;
}

LaunchRecord& launchRecord() {
    static LaunchRecord r;
    return r;
}

ResourceFolders& resourceFolders() {
    static ResourceFolders f;
    return f;
}

SampleApp::SampleApp(framework::OSInterface* os, gr::Context* context) : App(os, ""), context_(context) {}

SampleApp::~SampleApp() {
    if (!context_) return;
    const gr::Context::Statistics& s = context_->getStatistics();
    lang::log::log("Demo", __FILE__, __func__, __LINE__, lang::log::INFO,
                   "%ld frames of %d sprites: %lu quads batched in %lu batches, %lu vertices, "
                   "%lu triangles, %lu primitives drawn; %lu textures (%lu bytes)",
                   frames_, sampleSettings().sprites, s.quadsBatched, s.batchesFlushed, s.verticesDrawn,
                   s.trianglesDrawn, s.primitivesDrawn, s.texturesCreated, s.textureMemory);
    // The script's references go before the state that owns them.
    image_ = nullptr;
    lua_ = nullptr;
}

void SampleApp::init() { startMillis_ = lang::currentTimeMillis(); }

void SampleApp::load(gr::Context* context) {
    const SampleSettings& settings = sampleSettings();
    context->setShaderPath("shaders/");
    image_ = context->createImage(settings.image);
    lua_ = new lua::LuaState;
    lang::Ptr<io::InputStream> script =
        io::VirtualFileSystem::openInputStream(settings.script, io::VirtualFileSystem::SCHEME_BUNDLE);
    // Running the script must define the global function sprite, which render looks up.
    lua_->execute(script.ptr(), settings.script, nullptr);
}

void SampleApp::update(gr::Context* context, int flags, float dt) {
    if (!lua_) load(context);
    // Advanced before drawing, so flags 3 shows the new time. After a stall of 2 s the sprites
    // move on by 0.1 s instead of jumping.
    if (flags & 2) time_ += std::min(dt, 0.1f);
    if (flags & 1) render(context);
}

void SampleApp::render(gr::Context* context) {
    lua_State* L = lua_->getLuaState();
    // The smaller ratio keeps the whole design space in view. On 1024 x 768 fit is 0.75, left is
    // (1024 - 576) / 2 = 224 and top is 0, so x 384 lands at 224 + 288 = 512, the middle.
    const float fit = std::min(context->getWidth() / DESIGN_WIDTH, context->getHeight() / DESIGN_HEIGHT);
    const float left = (context->getWidth() - DESIGN_WIDTH * fit) / 2.f;
    const float top = (context->getHeight() - DESIGN_HEIGHT * fit) / 2.f;
    const int w = image_->getWidth();
    const int h = image_->getHeight();

    context->beginScene();
    context->clear(0xFF102030u, true, true, false);
    for (int i = 0; i < sampleSettings().sprites; ++i) {
        lua_getglobal(L, "sprite");
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            throw lang::Exception(lang::Format("The script has no function \"{0}\"", "sprite"));
        }
        lua_pushinteger(L, i);
        lua_pushnumber(L, time_);
        lua_->call(2, 3);
        const float x = lua_->toNumber(-3);
        const float y = lua_->toNumber(-2);
        const float size = lua_->toNumber(-1);
        // Left on the stack, the results of the default 1000 sprites would add 3000 values a
        // frame.
        lua_pop(L, 3);
        image_->draw(left + x * fit, top + y * fit, size * fit, size * fit, 0, 0, w, h, nullptr, nullptr);
    }
    context->endScene();
    ++frames_;
    const SampleSettings& settings = sampleSettings();
    // frames_ is at least 1 here, so a screenshotFrame of 0 never matches.
    if (frames_ == settings.screenshotFrame && !settings.screenshot.empty()) {
        context->saveScreenshot(settings.screenshot);
        lang::log::log("Demo", __FILE__, __func__, __LINE__, lang::log::INFO, "screenshot written to %s",
                       settings.screenshot.c_str());
    }
    context->present();
}

void SampleApp::openedFromApplication(const std::string& sourceApplication) {
    lang::log::log("Demo", __FILE__, __func__, __LINE__, lang::log::INFO, "opened from \"%s\"",
                   sourceApplication.c_str());
}

void SampleApp::loadFromURL(const std::string& url) {
    lang::log::log("Demo", __FILE__, __func__, __LINE__, lang::log::INFO, "opened with URL %s", url.c_str());
}

}  // namespace app
