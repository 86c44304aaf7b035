// The contact filter and the damage model, from real collisions of bodies with
// known masses and speeds (gravity off), the awning bounce, world changes asked
// for by the collision callbacks, and their Lua errors.
#include "GameLuaFixture.h"

#include <cmath>

#include <GameLua/detail/Box2DPort.h>

namespace gameluatest {
namespace {

// Most tests place bodies that already overlap slightly, give one a speed, step the world and
// compare what the Lua callbacks put into hits with the strengths and velocities left over. With
// masses of exactly 1, the impact is the speed divided by 10, times the damage multiplier that the
// hitting object's factors give for the other's material. Callbacks run inside the physics step,
// so the changes they ask for and the errors they raise take effect after it. The filter test asks
// ShouldCollide directly and does not step.
const float PI = 3.14159265f;

struct Contacts : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        makeGame();
        loadRecordingLogic();
        // Publishes the game's own block table as a Lua global so that the script below can add
        // damage factors to the table the game reads.
        game->set("blockTable", game->blockTable);
        game->world->SetGravity(b2Vec2(0, 0));
        // The vorn factors double the damage done to wood and leave the velocity factor at 1,
        // while the hard factors triple the damage. The callbacks append one comma separated line
        // per collision, with the impact rounded to three digits so that it can be compared as
        // text.
        run("objects.world = {} objects.joints = {} deadBlocks = {}\n"
            "scoreTable = {blocks = {score = 100}}\n"
            "blockTable.damageFactors = {vorn = {damageMultiplier = {wood = 2}, velocityMultiplier = {wood = 1}},\n"
            "                            hard = {damageMultiplier = {wood = 3}}}\n"
            "hits = {}\n"
            "function vornCollision(a, b, value, damage)\n"
            "  hits[#hits + 1] = a .. ',' .. b .. ',' .. _G.string.format('%.3g', value) .. ',' .. damage\n"
            "end\n"
            "function blockCollision(a, b, impact, damaged, last)\n"
            "  if b < a then a, b = b, a end  -- Box2D's fixture order is not ours\n"
            "  hits[#hits + 1] = a .. ',' .. b .. ',' .. _G.string.format('%.3g', impact) .. ',' ..\n"
            "      _G.tostring(damaged) .. ',' .. _G.tostring(last)\n"
            "end");
        // The script has just assigned a new deadBlocks table, so the member is fetched again.
        // Otherwise the game would go on writing broken blocks into the old table, where the
        // scripts do not look.
        game->deadBlocks = game->get<lua::LuaTable>("deadBlocks");
    }
    // A player ball of mass 1 (radius 0.5) at the origin moving right at speed,
    // touching a 1 x 1 wood block of mass 1 at rest.
    void ballAndBlock(float speed, const std::string& blockFields) {
        // The density is the wanted mass over the circle's area, 1 / (PI * 0.5 * 0.5), about
        // 1.273. The ball reaches to x = 0.5 and the block starts at 0.98 - 0.5 = 0.48, so they
        // overlap by 0.02 and touch in the first step.
        run("createCircle('ball', '', 0, 0, 0.5, " + std::to_string(1 / (PI * 0.25f)) +
            ", 0, 0, true, true, 1)\n"
            "createBox('block', '', 0.98, 0, 1, 1, 1, 0, 0, true, false, 1)\n"
            "objects.world.ball.damageFactors = 'vorn'\n"
            "local t = objects.world.block t.material = 'wood' " +
            blockFields);
        setMass("ball", 1);
        setMass("block", 1);
        object("ball").body->SetLinearVelocity(b2Vec2(speed, 0));
    }
    // Exact masses: the shapes' own differ from 1 in the last bits.
    void setMass(const std::string& name, float mass) {
        b2MassData data;
        // Reads the current data first so that the centre and the rotational inertia are kept and
        // only the mass changes.
        object(name).body->GetMassData(&data);
        data.mass = mass;
        object(name).body->SetMassData(&data);
    }
    // Dereferences the lookup unchecked, so the object must exist. Tests that expect a removed
    // object call findObject and compare with null.
    GameObject& object(const std::string& name) { return *game->findObject(name); }
    std::vector<std::string> hits() {
        std::vector<std::string> out;
        lua::LuaTable t = game->get<lua::LuaTable>("hits");
        // Lua arrays count from 1. The table is emptied afterwards, so the next call returns only
        // collisions that came later.
        for (int i = 1, n = t.size(); i <= n; ++i) out.push_back(t.get<std::string>(i));
        run("hits = {}");
        return out;
    }
    float strengthOf(const std::string& name) {
        return game->objectsTable.get<lua::LuaTable>("world").get<lua::LuaTable>(name).get<float>("strength");
    }
};

TEST_F(Contacts, PlayerHitsBlock) {
    struct Case {
        const char* fields;
        float strengthAfter;
        const char* report;
        bool breaks;
    };
    // Speed 30 gives 30 / 10 * 2 = 6, and the defence is subtracted from that. Defence 1 leaves 5,
    // so strength 10 drops to 5. Strength 4 drops to -1 and breaks the block, but the reported
    // damage is capped at the 4 it had. With defence 7 the report shows -1, yet the strength stays
    // at 10: a negative result does not heal.
    const Case cases[] = {
        {"t.strength = 10 t.defence = 1", 5, "ball,block,6,5", false},
        {"t.strength = 4 t.defence = 1", -1, "ball,block,6,4", true},
        {"t.strength = 10 t.defence = 6", 10, "ball,block,6,0", false},
        {"t.strength = 10 t.defence = 7", 10, "ball,block,6,-1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        run("loadedObjects = nil");
        game->clearLevel();
        // Each case gets new tables, and the member is pointed at the new deadBlocks again, so a
        // block broken in one case cannot count as broken in the next.
        run("objects.world = {} deadBlocks = {}");
        game->deadBlocks = game->get<lua::LuaTable>("deadBlocks");
        ballAndBlock(30, c.fields);
        game->physicsEnabled = true;
        // Goes through the whole update instead of stepWorld, so the velocity that a breaking
        // collision leaves pending has been applied, and its flag cleared, by the time it is
        // checked.
        game->update(1.0f / 30);
        EXPECT_EQ(hits(), std::vector<std::string>{c.report});
        EXPECT_NEAR(strengthOf("block"), c.strengthAfter, 1e-4);
        EXPECT_EQ(game->deadBlocks.isTable("block"), c.breaks);
        if (c.breaks) {
            // The ball passed through and keeps (6 - 4) / 6 of its speed.
            EXPECT_NEAR(object("ball").body->GetLinearVelocity().x, 10, 1e-3);
            EXPECT_FALSE(object("ball").pendingVelocity);
        }
    }
}

TEST_F(Contacts, PlayerVariants) {
    // Nothing while a level loads or the editor runs.
    for (bool GameLua::*flag : {&GameLua::levelLoading, &GameLua::editing}) {
        game->clearLevel();
        ballAndBlock(30, "t.strength = 10");
        (*game).*flag = true;
        // Steps directly while the flag is set: the ball does touch the block, but neither a
        // callback nor a loss of strength may follow.
        game->stepWorld(1.0f / 30);
        (*game).*flag = false;
        EXPECT_TRUE(hits().empty());
        EXPECT_EQ(strengthOf("block"), 10);
    }
    // Material 10 takes back its previous velocity before the impact: 2 * 20 / 10.
    game->clearLevel();
    ballAndBlock(30, "t.strength = 10");
    run("objects.world.ball.prevVelX = 20 objects.world.ball.prevVelY = 0 setMaterial('ball', 'superpowerupvorn')");
    game->stepWorld(1.0f / 30);
    EXPECT_EQ(hits(), std::vector<std::string>{"ball,block,4,4"});
    EXPECT_TRUE(object("ball").shakeActive);
    // The shake is 0.02 times the impact: 4 gives 0.08 here, and 3 gives 0.06 in the test with two
    // player objects.
    EXPECT_NEAR(object("ball").shakeStrength, 0.08f, 1e-6);
    EXPECT_FALSE(object("block").shakeActive) << "a block shakes only with a shake factor";
    // The legacy path sets the velocity at once: k = 1.75 * 10 * 0.1 / 6.
    game->clearLevel();
    ballAndBlock(30, "t.strength = 5.9");
    run("objects.world.ball.useLegacyCollisionPath = true");
    game->stepWorld(1.0f / 30);
    // Strength 5.9 against an impact of 6 leaves 0.1, so k is about 0.29 and the speed 30 becomes
    // 8.75. The normal rule would leave 30 * 0.1 / 6 = 0.5, so the two paths cannot be confused.
    EXPECT_NEAR(object("ball").body->GetLinearVelocity().x, 30 * 1.75f / 6, 0.01);
    EXPECT_FALSE(object("ball").pendingVelocity);
    // The damage is the 5.9 the block had, but it reaches the callback as a whole number with the
    // fraction cut off.
    EXPECT_EQ(hits(), std::vector<std::string>{"ball,block,6,5"});
}

TEST_F(Contacts, TwoPlayerObjectsShakeAndReportNoDamage) {
    const float density = 1 / (PI * 0.25f);
    run("createCircle('a', '', 0, 0, 0.5, " + std::to_string(density) + ", 0, 0, true, true, 1)\n"
        "createCircle('b', '', 0.98, 0, 0.5, " + std::to_string(density) + ", 0, 0, true, true, 1)\n"
        "objects.world.b.strength = 3 setObjectParameter('b', 11, 1)");
    setMass("a", 1);
    setMass("b", 1);
    object("a").body->SetLinearVelocity(b2Vec2(30, 0));
    game->stepWorld(1.0f / 30);
    // The impact is 30 / 10 = 3, which would use up b's strength of 3 if it counted as damage.
    // Between two player objects it is only reported, with damage 0, and the strength stays.
    EXPECT_EQ(hits(), std::vector<std::string>{"a,b,3,0"});
    EXPECT_TRUE(object("a").shakeActive);
    EXPECT_NEAR(object("a").shakeStrength, 0.06f, 1e-5);
    EXPECT_FALSE(object("b").shakeActive) << "noCollisionShake";
    EXPECT_EQ(strengthOf("b"), 3);
}

TEST_F(Contacts, BlocksHitEachOther) {
    struct Case {
        const char* fields;  // for blocks a and b
        const char* report;
        float score;
        float strengthA;
    };
    // The score grows by ten for each whole point of damage: 2.7 adds 20 and 1.5 adds 10. The
    // tripled hit takes 2.7 * 3 = 8.1 from a, leaving 91.9, but still adds only 20. Defence 5
    // exceeds 2.7, so that case changes neither score nor strength and reports no damage.
    const Case cases[] = {
        // impact 27 / 10 = 2.7; a takes 2.7, b has no strength but counts as hit.
        {"a.strength = 100", "a,b,2.7,true,false", 120, 97.3f},
        {"a.strength = 100 a.defence = 5 b.strength = 10 b.defence = 5", "a,b,2.7,false,false", 100, 100},
        // b hits a's wood three times as hard; the score counts the plain impact.
        {"a.strength = 100 a.material = 'wood' b.damageFactors = 'hard'", "a,b,2.7,true,false", 120, 91.9f},
        // a breaks: its damage is the strength it had.
        {"a.strength = 1.5", "a,b,2.7,true,false", 110, -1.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        game->clearLevel();
        // The score lives in a Lua table that outlasts the level, so it is set back to 100 for
        // each case.
        run("objects.world = {} scoreTable.blocks.score = 100\n"
            "createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 1)\n"
            "createBox('b', '', 0.98, 0, 1, 1, 1, 0, 0, true, false, 1)\n"
            "local a, b = objects.world.a, objects.world.b " +
            std::string(c.fields));
        setMass("a", 1);
        setMass("b", 1);
        object("a").body->SetLinearVelocity(b2Vec2(27, 0));
        game->stepWorld(1.0f / 30);
        EXPECT_EQ(hits(), std::vector<std::string>{c.report});
        EXPECT_FLOAT_EQ(game->get<lua::LuaTable>("scoreTable").get<lua::LuaTable>("blocks").get<float>("score"),
                        c.score);
        EXPECT_NEAR(strengthOf("a"), c.strengthA, 1e-4);
    }
}

TEST_F(Contacts, FilterRules) {
    struct Case {
        const char* a;  // Lua run on the object 'a' (and likewise 'b')
        const char* b;
        bool collide;
    };
    // Each entry that forbids a contact has a close neighbour that allows it, so a rule that is
    // too broad fails as well. Parameter 15, for example, rules out immovable and another object
    // with 15, but not rock.
    const Case cases[] = {
        {"", "", true},
        {"setCollisionEnabled('a', false)", "", false},
        {"setMaterial('a', 'superpowerupvorn')", "setMaterial('b', 'superpowerupvorn')", false},
        {"setMaterial('a', 'superpowerupvorn')", "PLAYER", false},
        {"setMaterial('a', 'superpowerupvorn')", "", true},
        {"setMaterial('a', 'spark')", "setMaterial('b', 'rocketstick')", false},
        {"setMaterial('a', 'spark')", "setMaterial('b', 'spark')", false},
        {"setMaterial('a', 'spark')", "setMaterial('b', 'wood')", true},
        {"setObjectParameter('a', 15, 1)", "setMaterial('b', 'immovable')", false},
        {"setObjectParameter('a', 15, 1)", "setObjectParameter('b', 15, 1)", false},
        {"setObjectParameter('a', 15, 1)", "setMaterial('b', 'rock')", true},
        {"setObjectParameter('a', 16, 1)", "PLAYER", false},
        {"setObjectParameter('a', 16, 1)", "", true},
    };
    for (const Case& c : cases) {
        // Box2D may hand over the two fixtures in either order, so each rule must give the same
        // answer both ways.
        for (bool swapped : {false, true}) {
            SCOPED_TRACE(std::string(c.a) + " | " + c.b + (swapped ? " (swapped)" : ""));
            game->clearLevel();
            // PLAYER is a marker, not Lua code: it makes b a player object through the creation
            // flag and must not be run as a script.
            const bool playerB = std::string(c.b) == "PLAYER";
            run("createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 1)");
            run(std::string("createCircle('b', '', 5, 0, 0.5, 1, 0, 0, true, ") + (playerB ? "true" : "false") +
                ", 1)");
            run(c.a);
            if (!playerB) run(c.b);
            b2Fixture* fa = object("a").body->GetFixtureList();
            b2Fixture* fb = object("b").body->GetFixtureList();
            EXPECT_EQ(swapped ? game->ShouldCollide(fb, fa) : game->ShouldCollide(fa, fb), c.collide);
        }
    }
}

TEST_F(Contacts, AwningBouncesAlongTheWorldNormal) {
    const float density = 1 / (PI * 0.25f);
    // The awning's near edge is at y = 1 - 0.25 = 0.75 and the ball reaches to 0.26 + 0.5 = 0.76,
    // so they touch in the first step.
    run("createBox('awning', '', 0, 1, 4, 0.5, 0, 0, 0, true, false, 1)\n"
        "objects.world.awning.definition = 'BLOCK_AWNING_SMALL'\n"
        "createCircle('ball', '', 0, 0.26, 0.5, " + std::to_string(density) + ", 0, 0, true, true, 1)\n"
        "objects.world.ball.damageFactors = 'vorn'");
    object("ball").body->SetLinearVelocity(b2Vec2(0, 10));
    game->stepWorld(1.0f / 30);
    const b2Vec2 v = object("ball").body->GetLinearVelocity();
    EXPECT_NEAR(v.x, 0, 1e-3);
    // The ball comes in at 10 and leaves at 12 in the opposite direction, so the bounce adds speed
    // and is more than a reflection. The x check shows that none of it goes sideways.
    EXPECT_NEAR(v.y, -12, 1e-3);
}

TEST_F(Contacts, CallbacksChangeTheWorldOnlyAfterTheStep) {
    // Box2D locks the world during a step, and bodies must not be created, destroyed or change
    // type then. The callbacks ask for all three, so the requests have to wait in postStepQueue
    // until the step is over.
    run("function vornCollision(a, b) removeObject(b) createBox('debris', '', 9, 9, 1, 1, 1, 0, 0, true, false, 1) end\n"
        "function blockCollision(a, b) setStatic(b, true) removeObject(a) end");
    ballAndBlock(30, "t.strength = 10");
    run("createBox('c', '', 20, 0, 1, 1, 1, 0, 0, true, false, 1) createBox('d', '', 20.98, 0, 1, 1, 1, 0, 0, true, false, 1)");
    object("c").body->SetLinearVelocity(b2Vec2(20, 0));
    game->stepWorld(1.0f / 30);
    EXPECT_TRUE(game->postStepQueue.empty());
    EXPECT_EQ(game->findObject("block"), nullptr);
    EXPECT_NE(game->findObject("debris"), nullptr);
    EXPECT_EQ(game->findObject("c"), nullptr);
    EXPECT_EQ(object("d").body->GetType(), b2_staticBody);
    // Four bodies existed before the step. Two were removed and one was created, which leaves
    // three.
    EXPECT_EQ(game->world->GetBodyCount(), 3);  // ball, debris, d
}

TEST_F(Contacts, ALuaErrorIsRaisedAfterTheStep) {
    run("function vornCollision() _G.error('boom') end");
    ballAndBlock(30, "t.strength = 10");
    std::string message;
    try {
        game->stepWorld(1.0f / 30);
    } catch (const lang::Exception& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("boom"), std::string::npos) << message;
    // An exception thrown straight through the step would leave the world locked for good. The
    // error is therefore kept until the step has ended and then raised, and the pending flag must
    // be clear so that the next step does not raise it again.
    EXPECT_FALSE(game->world->IsLocked());
    EXPECT_FALSE(game->pendingContactError);
    // The world goes on stepping.
    run("function vornCollision() end");
    game->stepWorld(1.0f / 30);
}

// A collision callback the game logic lacks is a Lua error like any call of a
// nil value, raised after the step.
TEST_F(Contacts, AMissingCallbackIsALuaError) {
    const float density = 1 / (PI * 0.25f);
    struct Case {
        const char* missing;
        std::string objects;
    };
    // The cases cover the three pairings that lead to a callback: player with block, player with
    // player, and block with block. Only the call itself matters here, so the masses are not made
    // exact.
    const Case cases[] = {
        {"vornCollision", "createCircle('a', '', 0, 0, 0.5, " + std::to_string(density) +
                              ", 0, 0, true, true, 1) createBox('b', '', 0.98, 0, 1, 1, 1, 0, 0, true, false, 1)"
                              " objects.world.a.damageFactors = 'vorn'"},
        {"vornCollision", "createCircle('a', '', 0, 0, 0.5, " + std::to_string(density) +
                              ", 0, 0, true, true, 1) createCircle('b', '', 0.98, 0, 0.5, 1, 0, 0, true, true, 1)"},
        {"blockCollision", "createBox('a', '', 0, 0, 1, 1, 1, 0, 0, true, false, 1)"
                           " createBox('b', '', 0.98, 0, 1, 1, 1, 0, 0, true, false, 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objects);
        run(c.objects + " " + c.missing + " = nil");
        object("a").body->SetLinearVelocity(b2Vec2(30, 0));
        // This text does not contain the expected words, so a step that throws nothing fails the
        // check below.
        std::string message = "no exception";
        try {
            game->stepWorld(1.0f / 30);
        } catch (const lang::Exception& e) {
            message = e.what();
        }
        EXPECT_NE(message.find("attempt to call"), std::string::npos) << message;
        // The next case creates objects under the same names, so these have to go first, even
        // though the step ended in an error.
        run("removeObject('a') removeObject('b')");
    }
}

TEST_F(Contacts, ALevelLoadedByACallbackStartsWithAnEmptyAccumulator) {
    run("function vornCollision() deadBlocks = {} loadLevel('levels/missing') end");
    ballAndBlock(30, "t.strength = 10");
    game->physicsEnabled = true;
    game->physicsTimeAccumulator = 0;
    // The time given is one step of 1/30 and half of another. Without the level load, the half
    // step would remain in the accumulator.
    game->update(1.5f / 30);
    EXPECT_EQ(game->findObject("ball"), nullptr) << "the level was loaded after the step";
    EXPECT_EQ(game->physicsTimeAccumulator, 0) << "the accumulator a fresh level starts with";
}

}  // namespace
}  // namespace gameluatest
