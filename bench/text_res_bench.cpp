// Text drawing and "res" beside peers doing the same work on the headless OpenGL ES
// 2 context (submission only; the batcher's final flush is outside the timing):
// - 200 lines of 40 characters a frame in a bitmap font beside Image::draw of the
//   same glyph quads, precomputed;
// - the same lines in a system font with every label already rendered (LEFT, TOP)
//   beside Image::draw of the same label images;
// - 2,000 res.drawSprite calls a frame from Lua beside a plain lua_CFunction that
//   finds the same sprite by name and calls game::Sprite::draw.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <game/BitmapFont.h>
#include <game/LabelPool.h>
#include <game/LuaResources.h>
#include <game/SpriteSheet.h>
#include <game/SystemFont.h>
#include <gr/Image.h>
#include <gr/gles2/EglHeadlessHost.h>
#include <gr/gles2/GL_Functions.h>
#include <gr/gles2/createContext.h>
#include <img/ImageWriter.h>
#include <io/AppFolders.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileOutputStream.h>
#include <lua/LuaState.h>

#include "BenchReport.h"
#include "BenchSource.h"

namespace {

constexpr int LINES = 200;
constexpr int COLUMNS = 40;
// Must equal the loop count written as 2000 in the Lua functions, since luaFrame reports this
// number of items per frame.
constexpr int SPRITE_CALLS = 2000;

// Characters run from 'A' (65) to 'z' (122), the 58 code points that writeFont defines, so each
// one has a glyph. For i = 1, c = 2 the offset is (7 + 6) % 58 = 13, giving 'N'.
std::string line(int i) {
    std::string s;
    for (int c = 0; c < COLUMNS; ++c) s.push_back(static_cast<char>('A' + (i * 7 + c * 3) % 58));
    return s;
}

// Everything the benchmarks share, prepared once so that the timed loops only draw. Members are
// destroyed in reverse order, so the host, declared first, outlives the context, and the context
// reference outlives those to the fonts.
struct Scene {
    gr::gles2::EglHeadlessHost host{1024, 768};
    std::string folder;
    lang::Ptr<gr::Context> context;
    lang::Ptr<game::BitmapFont> bitmap;
    lang::Ptr<game::SystemFont> system;
    std::vector<std::string> lines;
    // The bitmap peer's glyph draws: rectangle and texture coordinates.
    struct Quad {
        float x, y, w, h;
        // Borrowed from the glyph's sprite, so the bitmap font has to stay alive as long as the
        // quads are used.
        const float* uv;
    };
    std::vector<Quad> glyphQuads;
    gr::Image* glyphImage = nullptr;
    // One borrowed image per entry of lines, at the same index.
    std::vector<gr::Image*> labels;
    lang::Ptr<lua::LuaState> lua;
    std::unique_ptr<game::LuaResources> res;

    Scene() {
        const std::string source = bench::sourceRoot();
        // Shaders from the engine's data; the font files in a folder of their own.
        folder = (std::filesystem::temp_directory_path() / ("plumora-text-bench-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        std::filesystem::copy(source + "/data/shaders", folder + "/shaders", std::filesystem::copy_options::recursive);
        io::setBundlePath(folder + "/");
        context = gr::gles2::createContext(1024, 768, gr::Context::ORIENTATION_0, nullptr, nullptr);
        context->setShaderPath("shaders/");
        // Has to come before the BitmapFont below, which is given the JSON file written here.
        writeFont();
        bitmap = new game::BitmapFont(context.ptr(), "bench.font.json");
        system = new game::SystemFont(context.ptr(), "DejaVuSans", 12, gr::Color(0xFFFFFFFFu), 0, 0,
                                      gr::Color(0xFF000000u));
        for (int i = 0; i < LINES; ++i) lines.push_back(line(i));
        for (int i = 0; i < LINES; ++i) {
            float penX = 4.f;
            // Repeats the layout of a top-anchored line: the top is at 3 + 3.8 * i and the
            // baseline lies the font's ascent below it. The last line, i = 199, starts at 759.2,
            // still inside the 768 pixel height.
            const float baseline = 3.f + i * 3.8f + bitmap->getMaxAscending();
            for (char c : lines[i]) {
                const game::Sprite* g = bitmap->getGlyph(c);
                // Subtracting the pivot's y puts each glyph's pivot on the baseline, whatever its
                // height.
                glyphQuads.push_back({penX, baseline - g->getPivotY(), static_cast<float>(g->getWidth()),
                                      static_cast<float>(g->getHeight()), g->getTexCoords()});
                // The pen moves by glyph width plus tracking: after an 'A' 8 wide with tracking 1
                // it goes from 4 to 13.
                penX += static_cast<float>(g->getWidth() + bitmap->getTracking());
            }
        }
        // The font has a single image, glyphs.png, so the first sheet's texture serves all the
        // quads.
        glyphImage = bitmap->getSheets()[0]->getTexture();
        for (int i = 0; i < LINES; ++i) {
            // Drawing comes first because it puts the rendered label in the pool; the lookup on
            // the next line uses the result at once and depends on finding it. It also leaves the
            // labels warm for the system font benchmark.
            system->drawString(context.ptr(), lines[i], 4.f, 3.f + i * 3.8f, game::Anchor(), 1.f, 1.f);
            labels.push_back(game::LabelPool::getInstance().find(system->keyOf(lines[i]))->getImage());
        }
        // Submits what the label drawing queued, so the first timed frame does not pay for it.
        context->flush();
        lua = new lua::LuaState;
        res.reset(new game::LuaResources(lua.ptr(), context.ptr()));
        // The sprite sits on the glyph texture, and both Lua functions draw this same one.
        lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(glyphImage);
        sheet->addSprite("star", 0, 0, 12, 16, 6, 8, 0);
        res->getResources().addSpriteSheet("bench", sheet.ptr());
        // The pointer becomes upvalue 1 of the closure, where plainDraw reads it. Lua does not own
        // light userdata, so res must live as long as plainDraw can be called.
        lua_pushlightuserdata(lua->getLuaState(), &res->getResources());
        lua_pushcclosure(lua->getLuaState(), &plainDraw, 1);
        lua_setglobal(lua->getLuaState(), "plainDraw");
        // This only defines the two functions; the globals res and plainDraw are looked up when
        // they run. Positions wrap to stay on the 1024 x 768 surface: i = 1500 draws at x = 500, y
        // = 100.
        run("function ours() for i = 1, 2000 do res.drawSprite('star', i % 1000, i % 700) end end\n"
            "function peer() for i = 1, 2000 do plainDraw('star', i % 1000, i % 700) end end");
    }
    ~Scene() {
        // res was built on the Lua state, so it goes first, while the state still exists.
        res.reset();
        lua = nullptr;
        // With an error code remove_all does not throw, which would end the program from a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // 58 glyphs in a 16 x 4 grid of 14 x 18 cells (any pixels serve).
    void writeFont() {
        // All bytes 255 make every pixel opaque white. The grid takes 16 * 14 = 224 by 4 * 18 = 72
        // pixels and so fits in 256 x 128.
        std::vector<uint8_t> px(256 * 128 * 4, 255);
        io::FileOutputStream png(folder + "/glyphs.png");
        img::ImageWriter::write(&png, io::FILEFORMAT_PNG, px.data(), 256, 128,
                                img::SurfaceFormat(img::SurfaceFormat::A8B8G8R8));
        std::ofstream json(folder + "/bench.font.json");
        json << R"({"meta": {"type": "font"}, "image": "glyphs.png", "leading": 0, "tracking": 1, "chars": [)";
        // 'A' + i is an int, so the stream prints a number, not a letter. For i = 20 the entry is
        // code point 85 at x = 56, y = 18, width 8; the widths vary from 8 to 12.
        for (int i = 0; i < 58; ++i)
            json << (i ? "," : "") << "{\"codePoint\": " << 'A' + i << ", \"x\": " << (i % 16) * 14
                 << ", \"y\": " << (i / 16) * 18 << ", \"width\": " << 8 + i % 5 << ", \"height\": 16, \"baseline\": 13}";
        json << "]}";
    }

    void run(const std::string& code) {
        // The leading '=' in the chunk name makes Lua show "bench" as it stands in error messages.
        io::ByteArrayInputStream in(code.data(), code.size());
        lua->execute(&in, "=bench", nullptr);
    }

    // Arguments are name, x and y. The name is looked up on every call, as part of the measured
    // work; an unknown one draws nothing.
    static int plainDraw(lua_State* L) {
        auto* resources = static_cast<game::Resources*>(lua_touserdata(L, lua_upvalueindex(1)));
        const game::Sprite* sprite = resources->getSprite(lua_tostring(L, 1));
        if (sprite)
            sprite->draw(resources->getContext(), game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT),
                         static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)));
        return 0;
    }

    // Goes at the end of each iteration. Finish waits until GL has completed the frame, so no
    // leftover work slows the next timed one, and the clock is stopped meanwhile.
    void endFrame(benchmark::State& state) {
        state.PauseTiming();
        context->flush();
        gr::gles2::gl.Finish();
        state.ResumeTiming();
    }
};

Scene& scene() {
    // Built on the first call, which each benchmark makes before its timed loop. The unique_ptr
    // destroys it at normal exit, and that removes the temporary folder.
    static std::unique_ptr<Scene> s(new Scene);
    return *s;
}

void BM_BitmapOurs(benchmark::State& state) {
    Scene& s = scene();
    const game::Anchor topLeft(game::Anchor::TOP, game::Anchor::LEFT);
    for (auto _ : state) {
        for (int i = 0; i < LINES; ++i)
            s.bitmap->drawString(s.context.ptr(), s.lines[i], 4.f, 3.f + i * 3.8f, topLeft, 1.f, 1.f);
        s.endFrame(state);
    }
    // Items are characters here: 200 * 40 = 8000 a frame.
    state.SetItemsProcessed(state.iterations() * LINES * COLUMNS);
}

void BM_BitmapPeer(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        // Positions and texture coordinates are ready, so no glyph lookup or layout is timed.
        for (const Scene::Quad& q : s.glyphQuads) s.glyphImage->draw(q.x, q.y, q.w, q.h, q.uv, nullptr, nullptr);
        s.endFrame(state);
    }
    state.SetItemsProcessed(state.iterations() * LINES * COLUMNS);
}

void BM_SystemOurs(benchmark::State& state) {
    Scene& s = scene();
    const game::Anchor topLeft(game::Anchor::TOP, game::Anchor::LEFT);
    for (auto _ : state) {
        for (int i = 0; i < LINES; ++i)
            s.system->drawString(s.context.ptr(), s.lines[i], 4.f, 3.f + i * 3.8f, topLeft, 1.f, 1.f);
        s.endFrame(state);
    }
    // Items are whole labels, 200 a frame, since each line is drawn as one image.
    state.SetItemsProcessed(state.iterations() * LINES);
}

void BM_SystemPeer(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        for (int i = 0; i < LINES; ++i) {
            gr::Image* image = s.labels[i];
            image->draw(4.f, static_cast<float>(static_cast<int>(3.f + i * 3.8f)), static_cast<float>(image->getWidth()),
                        static_cast<float>(image->getHeight()), 0, 0, image->getWidth(), image->getHeight(), nullptr,
                        nullptr);
        }
        s.endFrame(state);
    }
    state.SetItemsProcessed(state.iterations() * LINES);
}

void luaFrame(benchmark::State& state, const char* function) {
    Scene& s = scene();
    lua_State* L = s.lua->getLuaState();
    for (auto _ : state) {
        // Fetched again for each frame because the call takes the function off the stack.
        lua_getglobal(L, function);
        s.lua->call(0, 0);
        s.endFrame(state);
    }
    state.SetItemsProcessed(state.iterations() * SPRITE_CALLS);
}

void BM_ResOurs(benchmark::State& state) { luaFrame(state, "ours"); }
void BM_ResPeer(benchmark::State& state) { luaFrame(state, "peer"); }

}  // namespace

int main(int argc, char** argv) {
    // Lets glibc keep up to 256 MB of free memory at the top of the heap instead of handing it
    // back, so frames that free and allocate again do not keep paying for fresh pages.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    benchmark::RegisterBenchmark("BitmapText200x40/ours", BM_BitmapOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BitmapText200x40/peer", BM_BitmapPeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("SystemTextWarm200x40/ours", BM_SystemOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("SystemTextWarm200x40/peer", BM_SystemPeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ResDrawSprite2000/ours", BM_ResOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ResDrawSprite2000/peer", BM_ResPeer)->Unit(benchmark::kMicrosecond);
    const int rc = bench::runAll(argc, argv);
    return rc;
}
