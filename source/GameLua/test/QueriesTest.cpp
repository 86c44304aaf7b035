// World queries by box and by segment, point conversions, game parameters,
// and the determinism of a level built twice.
#include "GameLuaFixture.h"

#include <cmath>
#include <cstring>

namespace gameluatest {
namespace {

// Checks the world queries and point conversions that scripts call, and that the same level built
// twice moves identically. SetUp builds a static ground and one block with three fixtures, and the
// query tests run Lua against that scene and read the answers back from Lua globals. The
// determinism test instead loads a level of its own twice, lets collapseHash build and step the
// same scene each time, and compares the two hashes. Within one run the load has to come before
// collapseHash, since that function adds its objects to whatever world is current.
struct Queries : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        makeGame();
        // The shapes s, t and u are unit squares side by side, covering x from 0 to 3. They belong
        // to a single object, so a query that reports per fixture shows its name three times.
        run("objects.world = {} objects.joints = {}\n"
            "createBox('ground', '', 0, 10, 40, 1, 0, 0.5, 0, true, false, 0)\n"
            "local s = {{x = 0, y = 0}, {x = 1, y = 0}, {x = 1, y = 1}, {x = 0, y = 1}}\n"
            "local t = {{x = 1, y = 0}, {x = 2, y = 0}, {x = 2, y = 1}, {x = 1, y = 1}}\n"
            "local u = {{x = 2, y = 0}, {x = 3, y = 0}, {x = 3, y = 1}, {x = 2, y = 1}}\n"
            "createBlock({name = 'three', x = 0, y = 8, w = 1, h = 1, z_order = 1, block = {\n"
            "  materials = {m = {density = 1}}, shapes = {s = s, t = t, u = u},\n"
            "  fixtures = {{shape = 's', material = 'm'}, {shape = 't', material = 'm'}, {shape = 'u', material = 'm'}}}})");
    }
    // Evaluates a Lua expression that returns a table of names. The result is sorted because the
    // order in which the physics engine reports hits is not part of the check, and duplicates are
    // kept because their number is.
    std::vector<std::string> names(const std::string& call) {
        run("found = " + call);
        std::vector<std::string> out;
        lua::LuaTable t = game->get<lua::LuaTable>("found");
        for (int i = 1, n = t.size(); i <= n; ++i) out.push_back(t.get<std::string>(i));
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(Queries, BoxAndSegment) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* call;
        Names expected;
    };
    // The sides of a box are offsets from x and y: y = 9 with down = -2 and up = 2 covers 7 to 11,
    // which reaches both the ground and the block. Sides left out count as 0, which makes the box
    // a point.
    const Case cases[] = {
        {"getIntersectingObjects({x = 0, y = 9, left = -5, right = 5, down = -2, up = 2})",
         {"ground", "three", "three", "three"}},
        {"getIntersectingObjects({x = 0, y = 10})", {"ground"}},  // a point query
        {"getIntersectingObjects({x = 100, y = 100, left = -1, right = 1, down = -1, up = 1})", {}},
        {"getIntersectingObjects({x = 0, y = 0, left = 1, right = -1})", {}},  // inverted box
        {"getRayCastedObjects({x1 = -10, y1 = 7.5, x2 = 10, y2 = 7.5})", {"three", "three", "three"}},
        {"getRayCastedObjects({x1 = -10, y1 = 10, x2 = 10, y2 = 10})", {}},  // static ground never
        {"getRayCastedObjects({x1 = 1, y1 = 7.5, x2 = 1, y2 = 7.5})", {}},   // equal ends
        // The query table is the first argument, whatever follows it or when missing.
        {"getIntersectingObjects({x = 0, y = 10}, 'more')", {"ground"}},
        {"getRayCastedObjects({x1 = -10, y1 = 7.5, x2 = 10, y2 = 7.5}, {})", {"three", "three", "three"}},
        {"getIntersectingObjects()", {}},
        {"getRayCastedObjects()", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(c.call), c.expected) << c.call;
}

TEST_F(Queries, PointsAngleAndParameters) {
    // The block is turned and moved first, so a conversion that ignored either the angle or the
    // position would fail. Taking the world point back to local must give 1.5 and -2 again.
    run("setRotation('three', 0.7) setPosition('three', 3, 4)\n"
        "wx, wy = getWorldPoint('three', 1.5, -2) lx, ly = getLocalPoint('three', wx, wy)\n"
        "ox, oy = getWorldPoint('three', 0, 0) a = getAngle('three') n = getAngle('nobody')");
    EXPECT_NEAR(number("lx"), 1.5, 1e-5);
    EXPECT_NEAR(number("ly"), -2, 1e-5);
    EXPECT_NEAR(number("ox"), 3, 1e-6);
    // Rotation by 0.7 gives x = 3 + 1.5 * cos(0.7) - (-2) * sin(0.7), about 5.436.
    EXPECT_NEAR(number("wx"), 3 + 1.5 * std::cos(0.7) + 2 * std::sin(0.7), 1e-5);
    EXPECT_NEAR(number("a"), 0.7, 1e-6);
    // An unknown name gives angle 0 without an error, whereas a coordinate that is not a number
    // raises one.
    EXPECT_EQ(number("n"), 0);
    EXPECT_NE(errorOf("getWorldPoint('three', 'x', 1)"), "no exception");

    // Only a real boolean counts. The number 1 is true in a Lua condition, yet here it leaves the
    // flag false.
    run("setGameParameters({deterministicPhysics = 1})");
    EXPECT_FALSE(game->deterministicPhysics);
    // The later call with 5 instead of a table must be ignored and leave the flag just set.
    run("setGameParameters({deterministicPhysics = true}) setGameParameters(5) printGlobals()");
    EXPECT_TRUE(game->deterministicPhysics);
}

// A small collapse built from the fixture's level: a tower of blocks and a ball
// thrown at it, 300 steps; the hash of every position and angle.
uint64_t collapseHash(GameLuaTest& t) {
    // Blocks stand three to a row, 1.1 apart, with rows 1.05 apart: i = 1 is at (6.1, 9) and i =
    // 12 at (5, 5.85). As they are 1 wide and high, none overlap at the start. The low strength
    // lets the ball break some of them.
    t.run("objects.world = {} objects.joints = {}\n"
          "createBox('ground', '', 0, 10, 60, 1, 0, 0.8, 0, true, false, 0)\n"
          "for i = 1, 12 do\n"
          "  createBox('b' .. i, '', 5 + (i % 3) * 1.1, 9 - _G.math.floor((i - 1) / 3) * 1.05, 1, 1, 1, 0.6, 0.1,"
          " true, false, 1)\n"
          "end\n"
          "createCircle('ball', '', -5, 6, 0.5, 2, 0.5, 0.2, true, true, 2)\n"
          "createJoint({type = 3, name = 'hinge', end1 = 'b1', end2 = 'b2'})\n"
          "for i = 1, 12 do objects.world['b' .. i].strength = 3 end\n"
          "objects.world.ball.damageFactors = 'vorn'\n"
          "setVelocity('ball', 25, -4)");
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](float v) {
        uint32_t bits;
        // The raw bits are hashed, not a rounded value, so a difference in the last bit of any
        // coordinate changes the result. Shifting takes the low byte first: 1.0f, 0x3F800000, goes
        // in as 00, 00, 80, 3F.
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i) hash = (hash ^ ((bits >> (8 * i)) & 0xFF)) * 1099511628211ull;
    };
    for (int step = 0; step < 300; ++step) {
        t.game->stepWorld(1.0f / 30);
        // Objects destroyed on the way drop out of this walk, so the step at which a block breaks
        // also shapes the hash.
        for (const auto& entry : t.game->objectsByName) {
            mix(entry.second->body->GetPosition().x);
            mix(entry.second->body->GetPosition().y);
            mix(entry.second->body->GetAngle());
        }
    }
    return hash;
}

TEST_F(Queries, ALevelBuiltTwiceStepsTheSame) {
    packScript("levels/l.lua", "filename = 'l.lua'");
    packScript("scripts/damagefactors.lua", "vorn = {damageMultiplier = {}, velocityMultiplier = {}}");
    // Deterministic physics is switched on before the first load, so both worlds are built under
    // it. The empty collision functions and the score table give the collision handling something
    // to call and write to.
    run("scriptPath = 'scripts' deadBlocks = {} scoreTable = {blocks = {score = 0}} setGameParameters({deterministicPhysics = true})"
        " function vornCollision() end function blockCollision() end");
    run("loadLevel('levels/l')");
    const uint64_t first = collapseHash(*this);
    // Clearing deadBlocks makes the count at the end cover the second run alone.
    run("deadBlocks = {} loadLevel('levels/l')");
    const uint64_t second = collapseHash(*this);
    EXPECT_EQ(first, second);
    // The ball moved and broke blocks: the hash is of a real collapse.
    EXPECT_GT(game->findObject("ball")->body->GetPosition().x, 0);
    // The table is keyed by block, not numbered, so it has to be walked with pairs; the length
    // operator would not count its entries.
    run("dead = 0 for k in _G.pairs(deadBlocks) do dead = dead + 1 end");
    EXPECT_GT(number("dead"), 0);
}

}  // namespace
}  // namespace gameluatest
