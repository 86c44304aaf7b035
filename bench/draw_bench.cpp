// The game's drawing beside direct toolkit draws of the same pictures, in one run
// on the headless OpenGL ES 2 context (llvmpipe). Each case submits one frame
// per iteration and finishes it.
// - drawGameNative of 1,000 objects over 4 z entries, 200 of them masked, beside
//   a hand loop of game::Sprite::draw with precomputed draw states.
// - drawBackgroundNative of 4 tiled parallax layers and 40 theme sprites, beside
//   direct draws of the same tiles and sprites.
// - three particle lists updated and drawn, beside a plain array drawn through
//   gr::Image::drawQuad.
// - clipText of a 2,000-character paragraph, beside measuring its lines once.
// Further pairs add a section of their own and share DrawScene.
#include "BenchReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <GameLua/GameLua.h>
#include <GameLua/Particles.h>
#include <GameLua/ThemeLayer.h>
#include <GameLua/test/BareGameApp.h>
#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/gles2/EglHeadlessHost.h>
#include <gr/gles2/createContext.h>
#include <io/AppFolders.h>
#include <io/ByteArrayInputStream.h>
#include <lua/LuaState.h>

namespace {

// Times the game's own drawing calls against loops that do the same drawing with the per-sprite
// work settled beforehand. Every case fetches the one shared scene, and a set-up function fills
// that scene with objects, a theme, particles or a font only if it finds it unfilled, as a
// benchmark function can be entered several times. Peers read their input back from the live game
// objects after set-up, so both sides work from the same data. The camera fields topLeft and
// worldScale are shared too, and the theme and particle set-ups each write them.
constexpr int WIDTH = 1024, HEIGHT = 768;

// A game object on a real context with one sprite sheet of 16 sprites and a
// pattern sheet, made once for the whole run.
struct DrawScene {
    // Declared first so that the GL context exists before the constructor body uses it and, since
    // members die in reverse order, outlives all the others.
    gr::gles2::EglHeadlessHost host{WIDTH, HEIGHT};
    lang::Ptr<gr::Context> context;
    gametest::NullOS os;
    gametest::BareGameApp app{&os};
    std::unique_ptr<game::Resources> resources;
    lang::Ptr<lua::LuaState> state{new lua::LuaState()};
    lang::Ptr<GameLua> game;
    std::string folder;

    DrawScene() {
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/draw-bench-XXXXXX";
        folder = mkdtemp(pattern);
        io::setAppDataPath(folder + "/");
        io::setBundlePath(std::string(PLUMORA_SOURCE_DIR) + "/data/");
        context = gr::gles2::createContext(WIDTH, HEIGHT, gr::Context::ORIENTATION_0, &present, nullptr);
        context->setShaderPath("shaders/");
        resources = std::make_unique<game::Resources>(context.ptr());
        // The objects sheet gets 16 sprites of 64 x 64. The pattern sheet gets none, as it is only
        // named as a whole, by its key, in setTexture.
        addSheet("objects", 256, true);
        addSheet("pattern", 128, false);
        game = new GameLua(&app, GameLuaSetup(), resources.get(), state.ptr(), context.ptr());
        run("objects.world = {} objects.joints = {}");
    }
    // Lets go in the reverse order of creation: the game was given raw pointers to the state,
    // resources and context, so it goes first. The files are removed before the folder because
    // std::remove deletes a directory only when it is empty.
    ~DrawScene() {
        game = nullptr;
        state = nullptr;
        resources.reset();
        context = nullptr;
        for (const char* f : {"/bi_data.lua", "/settings.lua"}) std::remove((folder + f).c_str());
        std::remove(folder.c_str());
    }
    // Does nothing when the context presents; finishFrame calls the host's present itself.
    static void present() {}
    // Executes the text through a stream on the stack, so code only has to live for the call. Lua
    // takes a chunk name with a leading = as it stands, so its messages name the chunk bench.
    void run(const std::string& code) {
        io::ByteArrayInputStream in(code.data(), code.size());
        state->execute(&in, "=bench", game.ptr());
    }
    // size x size, opaque colours; with sprites a 4 x 4 grid of them, S0 .. S15.
    void addSheet(const std::string& key, int size, bool withSprites) {
        std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            // i is a byte offset, not a pixel number: pixel 1 has i = 4 and red 28, and green goes
            // up by one every 8 pixels (32 bytes).
            rgba[i] = static_cast<uint8_t>(i * 7), rgba[i + 1] = static_cast<uint8_t>(i >> 5);
            rgba[i + 2] = 128, rgba[i + 3] = 255;
        }
        lang::Ptr<gr::Image> image = context->createImage(size, size, 0, img::SurfaceFormat::A8B8G8R8, 0);
        image->upload(0, 0, rgba.data(), static_cast<size_t>(size) * 4, 0, size, size, img::SurfaceFormat::A8B8G8R8);
        lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image.ptr());
        const int cell = size / 4;
        // Without sprites the condition fails at once. Otherwise i runs row by row: with cells of
        // 64, S6 is in column 2, row 1, at (128, 64), with its pivot at the centre (32, 32).
        for (int i = 0; withSprites && i < 16; ++i) {
            sheet->addSprite("S" + std::to_string(i), (i % 4) * cell, (i / 4) * cell, cell, cell, 0, cell / 2.f,
                             cell / 2.f);
        }
        resources->addSpriteSheet(key, sheet.ptr());
    }
    // The flush sends out the quads the context still holds, so it must come before present or
    // they would miss this frame. The cases call this inside the timed loop, so finishing is part
    // of their figures.
    void finishFrame() {
        context->flush();
        gr::gles2::EglHeadlessHost::present();
    }
};

// Built on the first call and kept until the program exits, so the sheets and the game are made
// once however often the cases run.
DrawScene& scene() {
    static DrawScene s;
    return s;
}

// A peer's sprite: its draw state and place computed once, before the timing.
struct PlacedSprite {
    gr::Context::DrawState state;
    game::Sprite* sprite;
    float x, y;
};

// Turns state by angle (radians) as the game's own drawing does.
void setRotation(gr::Context::DrawState& state, float angle) {
    const float c = std::cos(angle), n = std::sin(angle);
    state.rotation = angle;
    state.matrix[0] = c, state.matrix[1] = n, state.matrix[2] = -n, state.matrix[3] = c;
}

// Used for objects and theme sprites; the background tiles keep the default pivot of a fresh
// state.
void setPivot(gr::Context::DrawState& state, const game::Sprite& sprite) {
    state.pivot = math::float2(static_cast<float>(sprite.getPivotX()), static_cast<float>(sprite.getPivotY()));
}

// The peers' frame: every sprite drawn on its own with its state, then the frame finished.
void drawPlacedFrames(benchmark::State& bs, DrawScene& s, const std::vector<PlacedSprite>& items) {
    const game::Anchor pivot(game::Anchor::VPIVOT, game::Anchor::HPIVOT);
    gr::Context* context = s.context.ptr();
    for (auto _ : bs) {
        for (const PlacedSprite& item : items) {
            // Replaces the whole state, so no scale, turn or translation of the item before
            // carries over into this one.
            context->getDrawState() = item.state;
            item.sprite->draw(context, pivot, item.x, item.y);
        }
        s.finishFrame();
    }
}

// --- the object layers

constexpr int OBJECTS = 1000, MASKED_EVERY = 5;

// Adds the objects only while the game has none; both cases of the pair call it, and a second pass
// would create the same names again.
void addObjects(DrawScene& s) {
    if (!s.game->objectsByName.empty()) return;
    for (int i = 0; i < OBJECTS; ++i) {
        const std::string name = "o" + std::to_string(i);
        // Fills rows of 50, half a unit in from the edge: object 999 lands at (49.5, 19.5), which
        // at 20 pixels a unit is (990, 390), still on screen.
        const float x = static_cast<float>(i % 50) + 0.5f, y = static_cast<float>(i / 50 % 38) + 0.5f;
        // The sprite goes by i % 16 and the z entry by i % 4, so each z entry holds 250 objects
        // that share four sprites; entry 0 has S0, S4, S8 and S12.
        s.game->createBox(name, "S" + std::to_string(i % 16), x, y, 1, 1, 1, 0.5f, 0, true, false,
                          static_cast<float>(i % 4));
        s.game->findObject(name)->renderAngle = 0.01f * static_cast<float>(i);
        if (i % MASKED_EVERY == 0) s.game->setTexture(name, "pattern");
    }
}

void ObjectLayers_ours(benchmark::State& bs) {
    DrawScene& s = scene();
    addObjects(s);
    for (auto _ : bs) {
        s.game->drawGameNative();
        s.finishFrame();
    }
}

// The same sprites with the same draw states, computed once, drawn one by one.
void ObjectLayers_peer(benchmark::State& bs) {
    DrawScene& s = scene();
    addObjects(s);
    std::vector<PlacedSprite> items;
    // Walks the game's own layers in their stored order, so overlapping sprites are laid down in
    // that same order.
    for (const auto& layer : s.game->zOrderLayers) {
        for (const std::string& name : layer.second) {
            const GameObject& o = *s.game->findObject(name);
            // Turns world units into pixels at 20 to the unit, so a renderX of 0.5 becomes 10. The
            // pattern is not carried into the item: here masked objects are drawn as plain
            // sprites.
            PlacedSprite item{gr::Context::DrawState(), o.sprite.ptr(), 20 * o.renderX, 20 * o.renderY};
            setRotation(item.state, o.renderAngle);
            setPivot(item.state, *o.sprite);
            items.push_back(item);
        }
    }
    drawPlacedFrames(bs, s, items);
}

// By default cases run in the order they are registered, so this pair is done before the theme and
// particle set-ups move the shared camera.
BENCHMARK(ObjectLayers_ours)->Name("ObjectLayers/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ObjectLayers_peer)->Name("ObjectLayers/peer")->Unit(benchmark::kMicrosecond);

// --- the theme: 4 tiled parallax background layers with 10 theme sprites each,
// beside the same tiles and sprites drawn directly with precomputed draw states.

constexpr float THEME_LEFT = 37, THEME_TOP = -20;
// Indexed by layer. The theme script and the peer both read these arrays, which keeps the two
// pictures in step.
constexpr float THEME_PARALLAX[4] = {0.25f, 0.5f, 0.75f, 1.0f}, THEME_SCALE[4] = {1.0f, 1.25f, 1.5f, 2.0f};

// Order matters here: the script names blockTable, so that is set first, and setTheme runs before
// the sprites are created because they go into the theme's layers.
void setUpTheme(DrawScene& s) {
    if (!s.game->backgroundLayers.empty()) return;
    s.game->set("blockTable", s.game->blockTable);
    std::string layers;
    // Builds one Lua entry per layer, such as {'l1', 'S1', 0.500000, 1.250000}. Lua allows the
    // comma left after the last one.
    for (int i = 0; i < 4; ++i)
        layers += "{'l" + std::to_string(i) + "', 'S" + std::to_string(i) + "', " +
                  std::to_string(THEME_PARALLAX[i]) + ", " + std::to_string(THEME_SCALE[i]) + "},";
    s.run("blockTable.themes = {bench = {skyColor = {r = 90, g = 140, b = 200}, groundColor = {}, staticColor = {},"
          " bgLayers = {" + layers + "}, fgLayers = {}}} setTheme('bench')");
    // Uses S4 to S15, leaving S0 to S3 to the tiles, and deals the sprites out by i % 4, ten to a
    // layer. Sprite 13, for example, is S5 at (325, 340) in layer 1.
    for (int i = 0; i < 40; ++i)
        s.game->createThemeSprite("t" + std::to_string(i), "S" + std::to_string(4 + i % 12),
                                  static_cast<float>(i * 25), static_cast<float>(40 + i % 7 * 50), 1.0f, 1.0f,
                                  0.05f * static_cast<float>(i), static_cast<float>(i % 4), 0.0f, i % 3 == 0);
    s.game->topLeft[0] = THEME_LEFT, s.game->topLeft[1] = THEME_TOP;
    s.game->worldScale = 1.0f;
}

void ThemeLayers_ours(benchmark::State& bs) {
    DrawScene& s = scene();
    setUpTheme(s);
    for (auto _ : bs) {
        s.game->drawBackgroundNative();
        s.finishFrame();
    }
}

void ThemeLayers_peer(benchmark::State& bs) {
    DrawScene& s = scene();
    setUpTheme(s);
    std::vector<PlacedSprite> items;
    for (int i = 0; i < 4; ++i) {
        game::Sprite* tile = s.resources->getSprite("S" + std::to_string(i));
        const float scale = THEME_SCALE[i], period = tile->getWidth() * scale;
        // Starts one whole period left of the scrolled edge so that no gap shows there. In layer 1
        // the period is 64 * 1.25 = 80 and the scroll 18.5, so x0 = -(18.5 + 80) / 1.25 = -78.8
        // and k0 = -79.
        const float x0 = -(std::fmod(THEME_LEFT * THEME_PARALLAX[i], period) + period) / scale, k0 = std::floor(x0);
        PlacedSprite item{gr::Context::DrawState(), tile, 0, 0};
        item.state.scale = math::float2(scale, scale);
        // Carries the fraction that k0 dropped, 0.2 in layer 1, so tiles step from a whole number.
        // Both parts are divided by scale because the state multiplies them again: (-79 + 0.2) *
        // 1.25 = -98.5 pixels.
        item.state.translation = math::float2(x0 - k0, -THEME_TOP / scale);
        // Places are pivot positions, so a tile reaches half its width to the left of x; the added
        // pivot keeps the loop going until that edge has passed the right side. Layer 1 runs to
        // 851.2 and takes 15 tiles.
        for (float x = k0; x < WIDTH / scale + tile->getPivotX(); x += tile->getWidth()) {
            item.x = x;
            items.push_back(item);
        }
        for (const ThemeSprite& t : s.game->backgroundLayers[i].themeSprites) {
            // A mirrored sprite gets a negative x scale, so its x, camera shift and angle are
            // negated too and it stays in place. With x = 300 in layer 0: (-300 + 9.25) * -1 =
            // 290.75, the same as 300 - 9.25.
            const float flip = t.mirrored ? -1.0f : 1.0f;
            PlacedSprite sprite{gr::Context::DrawState(), t.sprite.ptr(), t.x * flip / t.scaleX, t.y / t.scaleY};
            sprite.state.scale = math::float2(t.scaleX * flip, t.scaleY);
            sprite.state.translation = math::float2(-(THEME_PARALLAX[i] * flip * THEME_LEFT) / t.scaleX,
                                                    -THEME_TOP / t.scaleY);
            setPivot(sprite.state, *t.sprite);
            setRotation(sprite.state, t.angle * flip);
            items.push_back(sprite);
        }
    }
    drawPlacedFrames(bs, s, items);
}

BENCHMARK(ThemeLayers_ours)->Name("ThemeLayers/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ThemeLayers_peer)->Name("ThemeLayers/peer")->Unit(benchmark::kMicrosecond);

// --- particles: the front and back lists at the cap of 125 and the menu list at
// 125 + 1,000, updated and drawn each frame, beside a plain array of the same
// particles turned and drawn through gr::Image::drawQuad.

constexpr int PARTICLE_CAP = 125, MENU_EXTRA = 1000;
// A fixed step, so the work of a frame does not depend on how fast the loop runs.
constexpr float PARTICLE_DT = 1.0f / 60;

void setUpParticles(DrawScene& s) {
    Particles& p = *s.game->particles;
    if (!p.getMenuParticles().empty()) return;
    // The huge lifeTime keeps particles from expiring, so the lists hold their size through the
    // run. The second effect sets ignoreLimits to get past the cap that the first one fills.
    s.run("particleTable = {particles = {"
          "spin = {sprites = {'S0', 'S1', 'S2', 'S3'}, lifeTime = 1e9, minScaleBegin = 0.5, maxScaleBegin = 1,"
          " minScaleEnd = 0.5, maxScaleEnd = 1, minAngleVel = -2, maxAngleVel = 2, minAngle = 0, maxAngle = 360,"
          " emitAreaHoleW = 0},"
          "many = {sprites = {'S4', 'S5'}, lifeTime = 1e9, ignoreLimits = true, minScaleBegin = 0.5,"
          " maxScaleBegin = 1, minScaleEnd = 0.5, maxScaleEnd = 1, minAngleVel = -2, maxAngleVel = 2,"
          " emitAreaHoleW = 0}}}");
    p.setLimits(-1e6f, 1e6f);
    // Kinds 1 and 2 are emitted around y = -384 and seen through this camera, which brings them to
    // -384 + 768 = 384, mid-screen. Kind 0 takes screen coordinates and is given 384 directly.
    s.game->topLeft[0] = 0, s.game->topLeft[1] = -static_cast<float>(HEIGHT);
    s.game->worldScale = 1.0f;
    for (int kind : {1, 2, 0}) p.addParticles("spin", PARTICLE_CAP, WIDTH / 2.f, -HEIGHT / 2.f, WIDTH, HEIGHT, 0, kind,
                                              false);
    p.addParticles("many", MENU_EXTRA, WIDTH / 2.f, HEIGHT / 2.f, WIDTH, HEIGHT, 0, 0, false);
}

void Particles_ours(benchmark::State& bs) {
    DrawScene& s = scene();
    setUpParticles(s);
    Particles& p = *s.game->particles;
    for (auto _ : bs) {
        p.updateGameParticles(s.context.ptr(), PARTICLE_DT);
        p.updateMenuParticles(s.context.ptr(), PARTICLE_DT);
        p.draw(s.context.ptr(), 2);
        p.draw(s.context.ptr(), 1);
        p.draw(s.context.ptr(), 0);
        s.finishFrame();
    }
}

void Particles_peer(benchmark::State& bs) {
    DrawScene& s = scene();
    setUpParticles(s);
    struct Plain {
        float x, y, angle, angularVelocity, scale;
        game::Sprite* sprite;
    };
    std::vector<Plain> plain;
    const Particles& p = *s.game->particles;
    // Back, front, then menu, matching the order of the three draw calls in the other case. The
    // comparison with 0 acts as a factor of 0 or 1, so only the menu particles skip the camera
    // shift.
    for (const auto* list : {&p.getBackParticles(), &p.getFrontParticles(), &p.getMenuParticles()})
        for (const Particle& q : *list)
            plain.push_back(Plain{q.x - s.game->topLeft[0] * (q.kind != 0), q.y - s.game->topLeft[1] * (q.kind != 0),
                                  q.angle, q.angularVelocity, q.scale, q.sprite.ptr()});
    // Clears what earlier cases left in the state. Once is enough, as the corners below are
    // already final screen positions.
    s.context->getDrawState() = gr::Context::DrawState();
    for (auto _ : bs) {
        for (Plain& q : plain) {
            q.angle += PARTICLE_DT * q.angularVelocity;
            // Puts scale into the sine and cosine, so one multiplication per term both turns and
            // sizes the corner.
            const float c = std::cos(q.angle) * q.scale, n = std::sin(q.angle) * q.scale;
            const float w = static_cast<float>(q.sprite->getWidth()), h = static_cast<float>(q.sprite->getHeight());
            const float px = static_cast<float>(q.sprite->getPivotX()), py = static_cast<float>(q.sprite->getPivotY());
            // Corners relative to the pivot: top left, top right, bottom left, bottom right, the
            // order that must match the texture coordinates. A 64-pixel sprite at scale 0.5 and
            // angle 0 has its first corner 16 left of and 16 above its place.
            const float cx[4] = {-px, w - px, -px, w - px}, cy[4] = {-py, -py, h - py, h - py};
            float corners[12];
            for (int k = 0; k < 4; ++k) {
                corners[3 * k] = q.x + c * cx[k] - n * cy[k];
                corners[3 * k + 1] = q.y + n * cx[k] + c * cy[k];
                corners[3 * k + 2] = 0;
            }
            q.sprite->getImage()->drawQuad(0, corners, q.sprite->getTexCoords(), static_cast<gr::Shader*>(nullptr),
                                           nullptr);
        }
        s.finishFrame();
    }
}

BENCHMARK(Particles_ours)->Name("Particles/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(Particles_peer)->Name("Particles/peer")->Unit(benchmark::kMicrosecond);

// --- clipText of a 2,000-character paragraph in a system font, beside measuring
// each of its result lines once.

const std::string& paragraph() {
    static const std::string text = [] {
        const char* const words[] = {"the", "morning", "light", "falls", "across", "far-off", "hills", "of",
                                     "grass", "and", "stone", "while", "rivers", "wind", "slowly", "south"};
        std::string t;
        // 7 and 16 have no common factor, so all 16 words come up before one repeats: the, of,
        // slowly, far-off and so on. The loop stops at or just past 2,000 characters and resize
        // trims the rest.
        for (int i = 0; t.size() < 2000; ++i) t += std::string(i ? " " : "") + words[(i * 7) % 16];
        t.resize(2000);
        return t;
    }();
    return text;
}

// Both text cases need the same current font; it is created only while none is in use.
void setUpText(DrawScene& s) {
    if (s.resources->getFont()) return;
    s.resources->createSystemFont("bench", "DejaVuSans", 16, gr::Color(0xFFFFFFFFu), 0, 0);
    s.resources->useFont("bench");
}

constexpr float CLIP_WIDTH = 300;

void ClipText_ours(benchmark::State& bs) {
    DrawScene& s = scene();
    setUpText(s);
    for (auto _ : bs) s.game->clipText("none", paragraph(), CLIP_WIDTH);
}

void ClipText_peer(benchmark::State& bs) {
    DrawScene& s = scene();
    setUpText(s);
    // Run once untimed to fill clippedTextTable. The lines are then copied into plain strings,
    // counting from 1 as Lua does, so the timed loop reads no Lua table.
    s.game->clipText("none", paragraph(), CLIP_WIDTH);
    std::vector<std::string> lines;
    const lua::LuaTable table = s.game->clippedTextTable.get<lua::LuaTable>("lines");
    for (int i = 1, n = table.size(); i <= n; ++i) lines.push_back(table.get<std::string>(i));
    for (auto _ : bs) {
        int widest = 0;
        for (const std::string& line : lines)
            widest = std::max(widest, s.resources->getStringWidth(line, 0, game::IFont::WHOLE_TEXT));
        benchmark::DoNotOptimize(widest);
    }
}

BENCHMARK(ClipText_ours)->Name("ClipText/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ClipText_peer)->Name("ClipText/peer")->Unit(benchmark::kMicrosecond);

}  // namespace

PLUMORA_BENCH_MAIN()
