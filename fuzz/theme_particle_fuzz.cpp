// Fuzz target (structure-aware): the bytes decode into a theme table for
// setTheme (colours, background and foreground layer lists with odd entries:
// missing, wrong types, NaN, infinities, huge and zero numbers, frame lists and
// counts, unknown sprite names) and the particle definitions of particleTable;
// then up to 60 frames of scrolling, theme-sprite calls, particle emission and
// update, and drawing run on the recording context, the last ten after the input
// is read. Only engine exceptions may come out: no hang, no sanitizer report.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <GameLua/GameLua.h>
#include <GameLua/Particles.h>
#include <game/SpriteSheet.h>
#include <game/test/RecordingContext.h>
#include <lang/Ptr.h>

#include "bare_game_fuzz_common.h"

namespace {

class Bytes : public gamefuzz::Choices {
public:
    using Choices::Choices;
    std::string number() {
        static const char* const ODD[] = {"0",    "1",     "-1",   "0.5",  "2",    "1.5",  "100",   "3.3",
                                          "1e30", "-1e30", "0/0",  "1/0",  "-1/0", "1e-9", "1e18",  "-0.02",
                                          "255",  "300",   "-7.25", "1e38", "0.1",  "40",   "-40",   "65535"};
        return Choices::number(ODD);
    }
    std::string sprite() {
        static const char* const NAMES[] = {"'tile'", "'wide'", "'dot'", "'zero'", "'unknown'", "''", "7", "nil"};
        return NAMES[next() % 8];
    }
    std::string boolean() {
        switch (next() % 3) {
            case 0: return "true";
            case 1: return "false";
            default: return "nil";
        }
    }
    // A value of any kind for a layer entry.
    std::string any() {
        switch (next() % 4) {
            case 0: return number();
            case 1: return boolean();
            case 2: return sprite();
            default: return "{}";
        }
    }
    std::string color() {
        switch (next() % 4) {
            case 0: return "nil";
            case 1: return "5";
            default: return gamefuzz::cat({"{r = ", number(), ", g = ", number(), ", b = ", number(), "}"});
        }
    }
    std::string layer() {
        std::string out = "{'layer', ";
        if (next() % 3 == 0) {
            out += "{";
            for (unsigned i = 0, n = next() % 5; i < n; ++i) out += sprite() + ", ";
            out += "}";
        } else {
            out += sprite();
        }
        // Entries 3 to 11: parallax, scale, scroll speed, tiled, offsets, frame count and
        // duration, screen anchoring; mostly of their type, sometimes of any.
        const char kinds[] = "nnnbnnnnb";
        for (int i = 0; i < 9; ++i) {
            out += ", ";
            if (next() % 8 == 0) {
                out += any();
            } else {
                out += kinds[i] == 'n' ? number() : boolean();
            }
        }
        return out + "}";
    }
    std::string layers() {
        if (next() % 16 == 0) return "nil";
        std::string out = "{";
        for (unsigned i = 0, n = next() % 5; i < n; ++i) out += layer() + ", ";
        return out + "}";
    }
    std::string theme() {
        return "{skyColor = " + color() + ", groundColor = " + color() + ", staticColor = {}, bgLayers = " +
               layers() + ", fgLayers = " + layers() + "}";
    }
};

// One call of the frame's theme natives with fuzzed arguments.
std::string themeCall(Bytes& in) {
    switch (in.next() % 9) {
        case 0:
            return gamefuzz::cat({"createThemeSprite('s', ", in.sprite(), ", ", in.number(), ", ", in.number(), ", ",
                                  in.number(), ", ", in.number(), ", ", in.number(), ", ", in.number(), ", ",
                                  in.number(), ", ", (in.next() % 2 ? "true" : "false"), ")"});
        case 1:
            return gamefuzz::cat({"modifyThemeSprite('s', ", in.number(), ", ", in.number(), ", ", in.number(), ", ",
                                  in.number(), ", ", in.number(), ", ", in.number(), ")"});
        case 2: return "removeThemeSprite('s', " + in.number() + ")";
        case 3: return gamefuzz::cat({"setThemeSprite('s', ", in.sprite(), ", ", in.number(), ")"});
        case 4: return "drawLayer(" + in.number() + ")";
        case 5: return gamefuzz::cat({"setTopLeft(", in.number(), ", ", in.number(), ")"});
        case 6: return "setWorldScale(" + in.number() + ")";
        case 7: return gamefuzz::cat({"setBGColor(", in.number(), ", ", in.number(), ", ", in.number(), ")"});
        default: return "setPhysicsSimulationScale(" + in.number() + ")";
    }
}

// --- particleTable part: definitions 'a', 'b' and 'c' with each key present or
// not, of its type or of any; then per frame an emission, a limit or cache call,
// the menu natives, and the in-game update and drawing.
std::string particleDefinition(Bytes& in) {
    static const char* const NUMBERS[] = {"minVel", "maxVel", "minAngleVel", "maxAngleVel", "minScaleBegin",
                                          "maxScaleBegin", "minScaleEnd", "maxScaleEnd", "lifeTime", "gravityX",
                                          "gravityY", "minAngleEmitter", "maxAngleEmitter", "minAngle", "maxAngle",
                                          "emitAreaScaleX", "emitAreaScaleY", "offsetX", "offsetY",
                                          "emitAreaHoleW", "emitAreaHoleH"};
    std::string out = "{";
    if (in.next() % 6) {
        out += "sprites = {";
        for (unsigned i = 0, n = in.next() % 5; i < n; ++i) out += in.sprite() + ", ";
        out += "}, ";
    }
    if (in.next() % 3 == 0) out += in.next() % 2 ? "animation = 'lifeTime', " : "animation = " + in.any() + ", ";
    for (const char* key : {"scaleBackAndForth", "ignoreLimits"})
        if (in.next() % 2)
            out += gamefuzz::cat({std::string(key), " = ", (in.next() % 8 ? in.boolean() : in.any()), ", "});
    for (const char* key : NUMBERS) {
        const unsigned pick = in.next() % 4;
        if (pick == 0) continue;
        out +=
            gamefuzz::cat({std::string(key), " = ", (pick == 3 && in.next() % 4 == 0 ? in.any() : in.number()), ", "});
    }
    return out + "}";
}

std::string particleTable(Bytes& in) {
    if (in.next() % 32 == 0) return "particleTable = " + in.any();
    return "particleTable = {particles = {a = " + particleDefinition(in) + ", b = " + particleDefinition(in) +
           ", c = " + particleDefinition(in) + "}} setParticleSystemLimits(-2000, 2000)";
}

// The frame's emission and limit calls; none once the input is read (the menu
// particles' update and drawing follow in __fuzzMenuParticles).
std::string particleCall(Bytes& in) {
    static const char* const COUNTS[] = {"1", "2.5", "40", "130", "0", "-3", "0/0", "1e30"};
    static const char* const NAMES[] = {"'a'", "'b'", "'c'", "'none'"};
    std::string out;
    if (!in.done()) {
        out += gamefuzz::cat({"_G.particles.addParticles(", std::string(NAMES[in.next() % 4]), ", ",
                              COUNTS[in.next() % 8], ", ", in.number(), ", ", in.number(), ", ", in.number(), ", ",
                              in.number(), ", ", in.number(), ", ", std::to_string(static_cast<int>(in.next() % 6) - 1),
                              ", ", (in.next() % 2 ? "true" : "false"), ") "});
        switch (in.next() % 9) {
            case 0: out += gamefuzz::cat({"setParticleSystemLimits(", in.number(), ", ", in.number(), ") "}); break;
            case 1:
                out += gamefuzz::cat({"setLevelLimits(", in.number(), ", ", in.number(), ", ", in.number(), ", 0) "});
                break;
            case 2: out += "setMenuParticlesScale(" + in.number() + ") "; break;
            case 3: out += "_G.particles.clearParticleCache() "; break;
            case 4: out += "enableInGameParticlesNative(" + std::string(in.next() % 2 ? "true" : "false") + ") "; break;
            default: break;
        }
    }
    return out;
}

// The frame's in-game part: update and the two layers drawGameNative draws.
void particleFrame(GameLua& game, gr::Context* context) {
    game.particles->updateGameParticles(context, 1.0f / 30);
    game.particles->draw(context, 2);
    game.particles->draw(context, 1);
}
// --- end of the particleTable part

// No NaN or infinity may reach a vertex or the draw state.
void checkFinite(gametest::RecordingContext& context) {
    auto finite = [](const gr::Context::DrawState& s) {
        for (float v : {s.translation.x, s.translation.y, s.scale.x, s.scale.y, s.pivot.x, s.pivot.y, s.rotation,
                        s.matrix[0], s.matrix[1], s.matrix[2], s.matrix[3]})
            if (!std::isfinite(v)) return false;
        return true;
    };
    if (!finite(context.getDrawState())) std::abort();
    for (const gametest::DrawCall& d : *context.draws) {
        if (!finite(d.state) || !std::isfinite(d.x) || !std::isfinite(d.y)) std::abort();
        for (float c : d.corners)
            if (!std::isfinite(c)) std::abort();
    }
    context.draws->clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool folders = gamefuzz::useTemporaryAppData("/tmp/theme-particle-fuzz-XXXXXX");
    if (!folders) return 0;
    static gamefuzz::ReusedGame kept([](gamefuzz::BareGame& bare) {
        lang::Ptr<game::SpriteSheet> sheet(
            new game::SpriteSheet(bare.context->createImage(256, 256, 0, img::SurfaceFormat(), 0)));
        sheet->addSprite("tile", 0, 0, 64, 32, 4, 30, 0);
        sheet->addSprite("wide", 0, 0, 250, 100, 125, 99, 0);
        sheet->addSprite("dot", 0, 0, 1, 1, 0, 0, 0);
        sheet->addSprite("zero", 0, 0, 0, 0, 0, 0, 0);
        bare.resources.addSpriteSheet("fuzz", sheet.ptr());
        bare.start();
        // The frame's menu particles, scrolling and theme drawing, in functions
        // compiled once for all inputs.
        bare.run(
            "function __fuzzMenuParticles() updateMenuParticlesNative(1/30) drawMenuParticlesNative() end\n"
            "function __fuzzFrame(dt, force)\n"
            "  updateBackgroundAndForegroundScrollingNative(dt, force) rotateThemeSprites(1/30)\n"
            "  drawBackgroundNative() drawForegroundNative()\n"
            "end");
    });
    const gamefuzz::ReusedGame::Input input = kept.next();
    GameLua& game = input.game();
    gamefuzz::BareGame& bare = kept.bare;
    // The input is read first into its steps, programs run in order between the
    // frames' native parts.
    Bytes in(data, size);
    std::vector<std::string> steps;
    auto step = [&](const std::string& code) { steps.push_back(code); };
    step("blockTable.themes = {t = " + in.theme() + "}");
    step(particleTable(in));
    step("setTheme('t')");
    const unsigned flags = in.next();
    step(std::string("setPhysicsEnabled(") + (flags & 1 ? "true" : "false") + ") setEditing(" +
         (flags & 2 ? "true" : "false") + ")");
    const float minWorldScale = static_cast<float>(in.next() % 4) * 0.5f;
    const float maxWorldScale = static_cast<float>(in.next() % 4) * 0.75f;
    const size_t setUpSteps = steps.size();
    // Up to 60 frames: those that read the input, then TRAILING_FRAMES more in
    // which what the input made moves on (particles age and die, layers scroll),
    // with a long step and a forced scroll among them.
    const int TRAILING_FRAMES = 10;
    std::vector<bool> themeCalls, particleCalls;
    int frames = 0;
    for (int trailing = 0; frames < 60 && trailing < TRAILING_FRAMES; ++frames) {
        if (in.done()) ++trailing;
        themeCalls.push_back(!in.done());
        if (themeCalls.back()) step(themeCall(in));
        const std::string particles = particleCall(in);
        particleCalls.push_back(!particles.empty());
        if (particleCalls.back()) step(particles);
    }
    size_t next = 0;
    for (; next < setUpSteps; ++next) bare.runDirect(steps[next]);
    game.app->minWorldScale = minWorldScale;
    game.app->maxWorldScale = maxWorldScale;
    for (int frame = 0; frame < frames; ++frame) {
        if (themeCalls[frame]) bare.runDirect(steps[next++]);
        if (particleCalls[frame]) bare.runDirect(steps[next++]);
        static const std::string FRAMES[] = {"__fuzzFrame(1/30, false)", "__fuzzFrame(1/30, true)",
                                             "__fuzzFrame(0.5, false)", "__fuzzFrame(0.5, true)"};
        bare.runDirect("__fuzzMenuParticles()");
        particleFrame(game, bare.context.ptr());
        bare.runDirect(FRAMES[(frame % 7 ? 0 : 2) + (frame % 3 == 0 ? 1 : 0)]);
        checkFinite(*bare.context);
    }
    return 0;
}
