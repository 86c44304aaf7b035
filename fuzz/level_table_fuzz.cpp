// Fuzz target (structure-aware): the bytes decode into a short program of the
// level-building natives (createBox, createBlock, createCircle, createPolygon,
// addVertex, createJoint(s), setJointParameters, setObjectParameter,
// removeObject) with odd values (0-20 points, repeated and collinear points,
// NaN, infinities, huge numbers, missing ends, unknown kinds and parameter ids);
// each call runs on its own in a game object, then 30 steps run with the
// contact filter and the damage model. Only engine exceptions may come out: no
// physics assert, no sanitizer report, no hang, and every body stays finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <GameLua/GameLua.h>
#include <lang/Exception.h>
#include <lua/LuaState.h>

#include "bare_game_fuzz_common.h"

namespace {

// Turns the fuzzer's input into pieces of Lua source text, not into values: each method returns an
// expression that is pasted into a call and evaluated by Lua later. What next() and the base
// class's number() yield decides every choice, so the same input gives the same program again.
class Bytes : public gamefuzz::Choices {
public:
    using Choices::Choices;
    // The entries are Lua expressions, which is how values without a literal get in: 0/0 evaluates
    // to NaN, and 1/0 and -1/0 to the two infinities. Some finite entries overflow a float once
    // they are used in arithmetic: 1e30 squared, or 1e38 times 10, is past the largest float of
    // about 3.4e38.
    std::string number() {
        static const char* const ODD[] = {"0",     "1",    "-1",    "0.5",   "2",     "10",   "100",  "3.3",
                                          "1e30",  "-1e30", "0/0",  "1/0",   "-1/0",  "1e-7", "1e18", "-0.02",
                                          "0.024", "5",    "-7.25", "1e38",  "0.1",   "40",   "-40",  "1000",
                                          "3000",  "3001", "1e20"};
        return Choices::number(ODD);
    }
    // The pool is small on purpose of collisions: a later call often names something an earlier
    // one created, joined or removed, and creating the same name twice is common too. The quotes
    // are part of the text, so the last entry is a real Lua nil; inside a table constructor, name
    // = nil leaves the field absent.
    std::string name() {
        static const char* const NAMES[] = {"'a'", "'b'", "'c'", "'d'", "'ground'", "'ghost'", "''", "nil"};
        // The modulus must equal the number of entries in NAMES; a larger one would read past the
        // array.
        return NAMES[next() % 8];
    }
    std::string boolean() { return next() % 2 ? "true" : "false"; }
    // Builds a Lua list of 0 to 20 points. With n = 0 the result is {}, and with n = 2 it is like
    // {{x = 1, y = 0},{x = 5, y = 5},}; Lua accepts the comma after the last entry, so it needs no
    // special case.
    std::string points() {
        const unsigned n = next() % 21;
        std::string out = "{";
        for (unsigned i = 0; i < n; ++i) out += gamefuzz::cat({"{x = ", number(), ", y = ", number(), "},"});
        return out + "}";
    }
};

// Writes one statement, or a few in the last case, as Lua text without running it. The pieces
// stand in braces because C++ evaluates a braced list from left to right; as plain function
// arguments their order would be unspecified, and one input could mean different programs under
// different compilers.
std::string call(Bytes& in) {
    switch (in.next() % 12) {
        case 0:
            return gamefuzz::cat({"createBox(", in.name(), ", '', ", in.number(), ", ", in.number(), ", ", in.number(),
                                  ", ", in.number(), ", ", in.number(), ", 0.5, 0.1, ", in.boolean(), ", ",
                                  in.boolean(), ", ", in.number(), ")"});
        case 1:
            // The first fixture names shape s, which is defined here. The second names t or u, and
            // u is not among the shapes, so about half of these blocks refer to a shape that does
            // not exist.
            return gamefuzz::cat({"createBlock({name = ",
                                  in.name(),
                                  ", x = ",
                                  in.number(),
                                  ", y = ",
                                  in.number(),
                                  ", w = ",
                                  in.number(),
                                  ", h = ",
                                  in.number(),
                                  ", collision = ",
                                  in.boolean(),
                                  ", controllable = ",
                                  in.boolean(),
                                  ", z_order = ",
                                  in.number(),
                                  ", block = {materials = {m = {density = ",
                                  in.number(),
                                  "}}, shapes = {s = ",
                                  in.points(),
                                  ", t = ",
                                  in.points(),
                                  "}, fixtures = {{shape = 's', material = 'm'}, {shape = '",
                                  (in.next() % 2 ? "t" : "u"),
                                  "', material = 'm'}}}})"});
        case 2:
            return gamefuzz::cat({"createCircle(", in.name(), ", '', ", in.number(), ", ", in.number(), ", ",
                                  in.number(), ", ", in.number(), ", 0.5, 0.1, ", in.boolean(), ", ", in.boolean(),
                                  ", ", in.number(), ")"});
        case 3:
            // No points are passed here. Adding and clearing vertices are separate cases below, so
            // the input decides how many such calls, if any, come before this one.
            return gamefuzz::cat({"createPolygon(", in.name(), ", '', ", in.number(), ", ", in.number(), ", 1, 1, ",
                                  in.number(), ", 0.5, 0.1, ", in.boolean(), ", ", in.boolean(), ", ", in.number(),
                                  ")"});
        case 4: return gamefuzz::cat({"addVertex(", in.number(), ", ", in.number(), ")"});
        case 5: return "clearVertices()";
        case 6:
        // Two of the twelve choices lead here, which makes joints twice as likely as the other
        // calls.
        case 7: {
            // The definition is built before the form of the call is chosen, so both forms consume
            // the same input for it. Its name and both ends come from the same pool as object
            // names, so an end may be missing, unknown or equal to the other end.
            const std::string def = gamefuzz::cat({"{type = ",          in.number(),       ", name = ",
                                                   in.name(),           ", end1 = ",       in.name(),
                                                   ", end2 = ",         in.name(),         ", coordType = ",
                                                   in.number(),         ", x1 = ",         in.number(),
                                                   ", y1 = ",           in.number(),       ", x2 = ",
                                                   in.number(),         ", y2 = ",         in.number(),
                                                   ", frequency = ",    in.number(),       ", dampingRatio = ",
                                                   in.number(),         ", lowerLimit = ", in.number(),
                                                   ", upperLimit = ",   in.number(),       ", motorSpeed = ",
                                                   in.number(),         ", worldAxisX = ", in.number(),
                                                   ", worldAxisY = ",   in.number(),       ", limit = ",
                                                   in.boolean(),        ", motor = ",      in.boolean(),
                                                   ", destroyTimer = ", in.number(),       "}"});
            if (in.next() % 2) return "createJoints({" + def + "})";
            return gamefuzz::cat({"createJoint(", in.number(), ", ", in.number(), ", ", in.number(), ", ", in.number(),
                                  ", ",           in.number(), ", ", in.number(), ", ", in.number(), ", ", in.number(),
                                  ", ",           in.number(), ", ", def,         ")"});
        }
        case 8:
            return gamefuzz::cat({"setJointParameters({name = ", in.name(), ", frequency = ", in.number(),
                                  ", dampingRatio = ", in.number(), ", motorSpeed = ", in.number(), ", maxTorque = ",
                                  in.number(), ", lowerLimit = ", in.number(), ", upperLimit = ", in.number(),
                                  ", limit = ", in.boolean(), ", motor = ", in.boolean(), "})"});
        case 9: return gamefuzz::cat({"setObjectParameter(", in.name(), ", ", in.number(), ", ", in.number(), ")"});
        case 10: return "removeObject(" + in.name() + ")";
        // Only 11 gets here. The four statements form one chunk, separated by spaces alone, which
        // Lua allows. Each picks its own name, so they may act on different objects, and an error
        // in one ends the chunk before the later ones.
        default:
            return gamefuzz::cat({"setVelocity(",
                                  in.name(),
                                  ", ",
                                  in.number(),
                                  ", ",
                                  in.number(),
                                  ") setPosition(",
                                  in.name(),
                                  ", ",
                                  in.number(),
                                  ", ",
                                  in.number(),
                                  ") setLinearDamping(",
                                  in.name(),
                                  ", ",
                                  in.number(),
                                  ") setAngularDamping(",
                                  in.name(),
                                  ", ",
                                  in.number(),
                                  ")"});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Being static, this runs once per process, and it stands before the game's own static so that
    // the folder is set up first. If it fails, every input returns at once without testing
    // anything.
    static const bool folders = gamefuzz::useTemporaryAppData("/tmp/level-table-fuzz-XXXXXX");
    if (!folders) return 0;
    static gamefuzz::ReusedGame kept([](gamefuzz::BareGame& bare) {
        GameLua& game = bare.start();
        // The collision functions alter the world when called: one removes its second argument,
        // the other makes its first static. In the damage helper, "or 3" fills in only a missing
        // strength; a strength of 0 stays, because 0 counts as true in Lua.
        bare.run(
            "objects.world = {} objects.joints = {} deadBlocks = {} scoreTable = {blocks = {score = 0}}\n"
            "blockTable.damageFactors = {vorn = {damageMultiplier = {}, velocityMultiplier = {}}}\n"
            "function vornCollision(a, b) removeObject(b) end\n"
            "function blockCollision(a, b) setStatic(a, true) end\n"
            // Player objects need their damage kind; strengths make blocks break.
            "function __fuzzDamageKinds()\n"
            "  for k, t in _G.pairs(objects.world) do t.damageFactors = 'vorn' t.strength = t.strength or 3 end\n"
            "end");
        // Must follow the script, whose deadBlocks = {} creates a new table; a handle fetched
        // earlier would still refer to the old one.
        game.deadBlocks = game.get<lua::LuaTable>("deadBlocks");
    });
    const gamefuzz::ReusedGame::Input input = kept.next();
    GameLua& game = input.game();
    // The input's calls are all read first; each then runs on its own, followed
    // by the damage set-up.
    Bytes in(data, size);
    for (const std::string& c : kept.readCalls(in, 40, call)) {
        kept.bare.runDirect(c);
        // Repeated after every call, so that an object just created has its damage kind before the
        // next call or the first step.
        kept.bare.call(game, "__fuzzDamageKinds");
    }
    // Thirty steps of 1/30 cover one second of game time. The try is inside the loop, so an
    // exception ends only its own step and the later ones still run on whatever state it left; any
    // other exception type escapes and counts as a crash.
    for (int step = 0; step < 30; ++step) {
        try {
            game.stepWorld(1.0f / 30);
        } catch (const lang::Exception&) {
        }
    }
    // No input may leave a body the physics cannot move: NaN or infinite mass
    // data, pose or velocity.
    for (const b2Body* b = game.world->GetBodyList(); b; b = b->GetNext()) {
        const b2Vec2 p = b->GetPosition(), v = b->GetLinearVelocity();
        // A static body's zero mass passes, and so do huge but finite values; only NaN and the
        // infinities abort. Bodies removed before this point are not looked at.
        for (float x : {p.x, p.y, v.x, v.y, b->GetAngle(), b->GetAngularVelocity(), b->GetMass(), b->GetInertia()}) {
            if (!std::isfinite(x)) std::abort();
        }
    }
    return 0;
}
