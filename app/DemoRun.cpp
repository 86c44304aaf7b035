/*
 * Renders a fixed number of frames off screen, with a Lua script deciding where each sprite goes.
 * runDemo() sets up the headless host, the context, the image and the script, then has
 * SpritePlacer ask the script for a position and size per sprite and frame. Time advances by a
 * constant step instead of a clock, so the script sees the same times however fast the frames are
 * drawn. The context's statistics are logged at the end.
 */
#include "DemoRun.h"

#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/gles2/EglHeadlessHost.h>
#include <gr/gles2/createContext.h>
#include <io/VirtualFileSystem.h>
#include <lang/EventProcessor.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>

#include <lua.h>

namespace app {

namespace {

// With the default 120 frames the script's time ends at about 2 seconds.
const float FRAME_STEP = 1.0f / 60.0f;

// Calls the script's sprite(i, t) -> x, y, size.
struct SpritePlacer {
    // Keeps a reference and the raw state, so the LuaState must outlive the placer.
    explicit SpritePlacer(lua::LuaState& state) : lua(state), L(state.getLuaState()) {}

    void place(int i, float t, float& x, float& y, float& size) {
        lua_getglobal(L, "sprite");
        // The value that is no function is popped before throwing, to leave the Lua stack as it
        // was.
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            throw lang::Exception(lang::Format("The script has no function \"{0}\"", "sprite"));
        }
        lua_pushinteger(L, i);
        lua_pushnumber(L, t);
        lua.call(2, 3);
        // The three results lie on the stack in order, x deepest. They must be popped after
        // reading, or the stack would grow with each sprite of each frame.
        x = lua.toNumber(-3);
        y = lua.toNumber(-2);
        size = lua.toNumber(-1);
        lua_pop(L, 3);
    }

    lua::LuaState& lua;
    lua_State* L;
};

}  // namespace

void runDemo(const DemoOptions& o) {
    // Declared before the context, so it is destroyed after it.
    gr::gles2::EglHeadlessHost host(o.width, o.height);
    lang::Ptr<gr::Context> context(gr::gles2::createContext(
        o.width, o.height, gr::Context::ORIENTATION_0, &gr::gles2::EglHeadlessHost::present, nullptr));
    context->setShaderPath("shaders/");
    lang::Ptr<gr::Image> image(context->createImage(o.image));

    lang::Ptr<lua::LuaState> lua(new lua::LuaState);
    {
        lang::Ptr<io::InputStream> script =
            io::VirtualFileSystem::openInputStream(o.script, io::VirtualFileSystem::SCHEME_BUNDLE);
        // Runs the script once, before the first place() call looks up its global function.
        lua->execute(script.ptr(), o.script, nullptr);
    }
    SpritePlacer placer(*lua);

    const int w = image->getWidth();
    const int h = image->getHeight();
    float t = 0.f;
    for (int frame = 0; frame < o.frames; ++frame) {
        lang::event::processEvents(FRAME_STEP);
        context->setTime(context->getTime() + FRAME_STEP);
        t += FRAME_STEP;
        context->beginScene();
        context->clear(0xFF102030u, true, true, false);
        for (int i = 0; i < o.sprites; ++i) {
            float x, y, size;
            // The three variables start uninitialised; place() sets them all or throws.
            placer.place(i, t, x, y, size);
            image->draw(x, y, size, size, 0, 0, w, h, nullptr, nullptr);
        }
        context->endScene();
        // Taken once the last scene has ended and before it is presented.
        if (frame + 1 == o.frames && !o.screenshot.empty()) context->saveScreenshot(o.screenshot);
        context->present();
    }

    const gr::Context::Statistics& s = context->getStatistics();
    lang::log::log("Demo", __FILE__, __func__, __LINE__, lang::log::INFO,
                   "%d frames of %d sprites: %lu quads batched in %lu batches, %lu vertices, "
                   "%lu triangles, %lu primitives drawn; %lu textures (%lu bytes)",
                   o.frames, o.sprites, s.quadsBatched, s.batchesFlushed, s.verticesDrawn,
                   s.trianglesDrawn, s.primitivesDrawn, s.texturesCreated, s.textureMemory);
    if (!o.screenshot.empty())
        lang::log::log("Demo", __FILE__, __func__, __LINE__, lang::log::INFO, "screenshot written to %s",
                       o.screenshot.c_str());
}

}  // namespace app
