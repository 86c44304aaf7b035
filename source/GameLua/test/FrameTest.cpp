// The game object's frame with objects made by the fixture: fixed steps,
// bullet time, snapshots and interpolation, the object pass (righting, sleep,
// shake, freezing), destruction timers, joints, pause and resume, the game logic.
#include "GameLuaFixture.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include <GameLua/detail/Box2DPort.h>
#include <lang/Log.h>

namespace gameluatest {
namespace {

// Runs frames of the game object by hand and checks the bodies, the object records, the Lua tables
// and the recorded script calls. update adds the frame time to physicsTimeAccumulator, runs one
// physics step for each 1/30 s it holds, and blends the last two snapshots by the rest to get the
// drawn position. It also passes over the objects and finally calls the scripts' update. Tests
// therefore set the accumulator when the number of steps matters, and use frames of 0.001 s when
// no step is wanted. The GameLogic tests at the end cover scripts that fail to load.
constexpr float PI = 3.14159265f;

// Loads scripts that note each call as text, such as draw(), and switches physics on, without
// which a frame does nothing but call the scripts' update.
struct Frame : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        makeGame();
        loadRecordingLogic();
        game->physicsEnabled = true;
    }
    // Matches by prefix, so a test can leave the arguments out. removeBlocks is called once per
    // physics step, which makes its count the number of steps.
    int count(const std::vector<std::string>& calls, const std::string& prefix) {
        int n = 0;
        for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
};

TEST_F(Frame, FixedStepsFollowRealTime) {
    struct Case {
        float dt;
        int steps;
        float left;  // accumulator after the frame, seconds
    };
    // Single precision: 0.1 s holds two whole steps and just under a third; at
    // 60 frames per second every second frame steps once.
    const Case cases[] = {{0.1f, 2, 0.1f - 2.0f / 30}, {1.0f / 60, 0, 1.0f / 60}, {1.0f / 60, 1, 0.0f}};
    game->physicsTimeAccumulator = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        // Only the 0.1 s case starts and ends with an empty accumulator. The two short frames
        // depend on each other: the first leaves 1/60 s, the second brings it to 2/60 = 1/30 s and
        // steps.
        if (c.dt == 0.1f) game->physicsTimeAccumulator = 0;
        game->update(c.dt);
        const std::vector<std::string> calls = takeCalls();
        EXPECT_EQ(count(calls, "removeBlocks"), c.steps);
        EXPECT_NEAR(game->physicsTimeAccumulator, c.left, 1e-6);
        EXPECT_EQ(calls.back().rfind("update(", 0), 0u) << "the scripts' update comes last";
        if (c.dt == 0.1f) game->physicsTimeAccumulator = 0;
    }
    game->physicsEnabled = false;
    game->physicsTimeAccumulator = 0;
    game->update(0.1f);
    const std::vector<std::string> calls = takeCalls();
    // 0.1f printed with nine significant digits; the literal is not a rounding slip.
    EXPECT_EQ(calls, std::vector<std::string>{"update(0.100000001,0.100000001)"})
        << "no physics: only the update";
}

TEST_F(Frame, BulletTimeScalesTheSimulatedStep) {
    struct Case {
        const char* setting;
        float velocityAfterOneStep;  // gravity 20 units/s^2
    };
    // One step adds 20 x 1/30 x factor. The third case multiplies both factors, 2 x 0.5 = 1, and
    // in the fourth the release build ignores the debug factor, so both end at 20/30.
    const Case cases[] = {{"g_bulletTimeFactor = 0.5", 20.0f / 60},
                          {"g_bulletTimeFactor = 0", 0.0f},
                          {"releaseBuild = false g_debug_bulletTimeFactor = 2 g_bulletTimeFactor = 0.5", 20.0f / 30},
                          {"releaseBuild = true g_debug_bulletTimeFactor = 2", 20.0f / 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // Clears what the case before set; otherwise its factors would carry over into this one.
        run("releaseBuild = nil g_debug_bulletTimeFactor = nil g_bulletTimeFactor = nil");
        run(c.setting);
        GameObject& o = addObject(std::string("falling") + c.setting, 0, 0);
        game->physicsTimeAccumulator = 0;
        // Just over 1/30 s, or 0.0333: one step, whatever the factor. Bullet time shortens the
        // simulated step and leaves the number of steps alone.
        game->update(0.035f);
        EXPECT_EQ(count(takeCalls(), "removeBlocks"), 1) << "one step per 1/30 s of real time";
        EXPECT_NEAR(o.body->GetLinearVelocity().y, c.velocityAfterOneStep, 1e-4);
        game->world->DestroyBody(o.body);
        // The record stays in the game after its body is destroyed, so the pointer has to be
        // cleared before the next frame looks at it.
        o.body = nullptr;
    }
}

TEST_F(Frame, SnapshotsComeFromTheLastTwoSteps) {
    GameObject& o = addObject("box", 0, 0);
    game->world->SetGravity(b2Vec2(0, 0));
    o.body->SetLinearVelocity(b2Vec2(3, 0));  // 0.1 units per step
    // A long frame: three steps, the first of which leaves more than 2/30 s.
    game->physicsTimeAccumulator = 0.05f;
    game->update(0.1f);
    EXPECT_EQ(count(takeCalls(), "removeBlocks"), 4);
    // moverBufferIndex selects the newer of the two snapshots, and flipping its lowest bit gives
    // the older. After four steps of 0.1 units they hold 0.4 and 0.3.
    const float newest = o.snapshots[game->moverBufferIndex].x;
    const float previous = o.snapshots[game->moverBufferIndex ^ 1].x;
    EXPECT_NEAR(newest, 0.4f, 1e-4);
    EXPECT_NEAR(previous, 0.3f, 1e-4) << "the first step wrote no sample";
    // The rest as a fraction of a step: 0.0167 x 30 is about 0.5, so the object is drawn near
    // 0.35, one half step behind the newest position.
    const float alpha = game->physicsTimeAccumulator * 29.999998f;
    EXPECT_NEAR(o.renderX, (1 - alpha) * previous + alpha * newest, 1e-5);
}

TEST_F(Frame, AnglesInterpolateAlongTheShorterArc) {
    GameObject& o = addObject("spinner", 0, 0);
    // With the index at 1, slot 0 is the older sample. The two angles are 6.2 rad apart through
    // zero, but only about 0.083 rad apart across pi.
    o.snapshots[0].angle = -3.1f;
    o.snapshots[1].angle = 3.1f;
    game->moverBufferIndex = 1;
    game->world->SetGravity(b2Vec2(0, 0));
    // No step runs; half a step's worth of interpolation.
    game->physicsTimeAccumulator = 0;
    game->update(0.5f / 30);
    // prev -3.1 moves to -3.1 + 2 pi: halfway between 3.183 and 3.1 lies beyond pi.
    EXPECT_NEAR(o.renderAngle, 0.5f * (-3.1f + 2 * PI) + 0.5f * 3.1f, 1e-4);
    // A plain blend of -3.1 and 3.1 would give 0; this rules out the long way round.
    EXPECT_GT(o.renderAngle, 3.1f);
}

TEST_F(Frame, TippedCharactersStartRighting) {
    struct Case {
        float degrees;
        bool jointed;
        bool starts;
    };
    // 300 degrees is a tilt of 60 to the other side and 320 one of 40, so righting begins between
    // 40 and 50 degrees on both sides. A joint prevents it at any tilt tried here.
    for (const Case& c : {Case{50, false, true}, Case{40, false, false}, Case{50, true, false}, Case{300, false, true},
                          Case{320, false, false}}) {
        SCOPED_TRACE(c.degrees);
        // The j keeps the two cases at 50 degrees from sharing a name.
        const std::string name = "char" + std::to_string(static_cast<int>(c.degrees)) + (c.jointed ? "j" : "");
        GameObject& o = addObject(name, 0, 0);
        o.isCharacter = o.canGetUp = true;
        o.body->SetTransform(b2Vec2(0, 0), c.degrees * PI / 180);
        game->joints.clear();
        if (c.jointed) {
            JointRecord j;
            j.name = "rope";
            j.objectA = "other";
            // The character is the second object of the joint; being either partner has to count,
            // not only the first.
            j.objectB = name;
            game->joints.push_back(j);
            // The frame reads the table of every joint record by name and raises an error when it
            // is missing, so rope needs at least an empty one.
            run("objects.joints = { rope = {} }");
        }
        game->world->SetGravity(b2Vec2(0, 0));
        game->physicsTimeAccumulator = 0;
        game->update(0.001f);
        EXPECT_EQ(o.gettingUp, c.starts);
        EXPECT_EQ(count(takeCalls(), "setAnimationByName(" + name + ",getting_up)"), c.starts ? 1 : 0);
        game->world->DestroyBody(o.body);
        o.body = nullptr;
    }
    game->joints.clear();
}

TEST_F(Frame, RightingTurnsTheBodyUntilUpright) {
    GameObject& o = addObject("hero", 0, 0);
    o.isCharacter = o.canGetUp = true;
    o.gettingUp = true;
    o.gettingUpTime = 3;
    game->world->SetGravity(b2Vec2(0, 0));
    o.body->SetTransform(b2Vec2(0, 0), 1.0f);  // leaning right: turned back with -2 rad/s
    game->update(0.001f);
    EXPECT_FLOAT_EQ(o.body->GetAngularVelocity(), -2.0f);
    // 0.05 rad, about 3 degrees, already counts as upright: righting ends and the spin is set to
    // exactly zero.
    o.body->SetTransform(b2Vec2(0, 0), 0.05f);
    game->update(0.001f);
    EXPECT_FALSE(o.gettingUp);
    EXPECT_EQ(o.body->GetAngularVelocity(), 0.0f);
}

TEST_F(Frame, ASleepingObjectGetsOneLastPosition) {
    GameObject& o = addObject("sleeper", 2, 3);
    game->world->SetGravity(b2Vec2(0, 0));
    // This frame sees the body awake, which the next one needs in order to notice that it has just
    // fallen asleep.
    game->update(0.001f);
    EXPECT_TRUE(o.table.isNumber("x"));
    o.body->SetAwake(false);
    // Removing the field is how the test tells a fresh write from a value left over from an
    // earlier frame.
    o.table.setNil("x");
    game->update(0.001f);  // wasAwake from the frame before
    EXPECT_TRUE(o.table.isNumber("x"));
    o.table.setNil("x");
    // The second frame asleep no longer writes the position, but still writes sleeping and angle.
    game->update(0.001f);
    EXPECT_FALSE(o.table.isNumber("x"));
    EXPECT_TRUE(o.table.get<bool>("sleeping"));
    EXPECT_TRUE(o.table.isNumber("angle")) << "written every frame";
}

TEST_F(Frame, FreezingAtTheLevelLimits) {
    // The first two limits are left and right, the third is the top. y grows downwards, so -6 lies
    // above the limit of -5.
    game->levelLimits[0] = -10;
    game->levelLimits[1] = 10;
    game->levelLimits[2] = -5;
    struct Case {
        const char* name;
        float x, y;
        int material;
        bool frozen;
    };
    // Material 10 is exempt at the left and the top but not at the right, where the case with it
    // still freezes.
    const Case cases[] = {{"left", -11, 0, 0, true},   {"leftRocket", -11, 0, 10, false}, {"right", 11, 0, 10, true},
                          {"below", 0, 21, 0, true},   {"inside", 0, 0, 0, false},        {"above", 0, -6, 0, true},
                          {"aboveRocket", 0, -6, 10, false}};
    game->world->SetGravity(b2Vec2(0, 0));
    for (const Case& c : cases) {
        GameObject& o = addObject(c.name, c.x, c.y);
        o.materialId = c.material;
        o.renderX = c.x;
        o.renderY = c.y;
        // Both snapshots get the same position, so any blend of them gives that position and the
        // limits are tested against exactly the values in the table.
        o.snapshots[0] = o.snapshots[1] = GameObject::Snapshot{c.x, c.y, 0};
    }
    game->physicsTimeAccumulator = 0;
    game->update(0.001f);
    for (const Case& c : cases) {
        EXPECT_EQ(game->objectsByName.lookup(c.name)->table.get<bool>("frozen"), c.frozen) << c.name;
    }
}

TEST_F(Frame, ShakeRunsUntilItsAmplitudeFades) {
    GameObject& o = addObject("shaken", 0, 0);
    game->world->SetGravity(b2Vec2(0, 0));
    o.shakeActive = true;
    o.shakeStrength = 1;
    o.shakeFrequency = 2;
    game->update(0.1f);
    // The strength of 1 sets the starting amplitude, which falls by the frame time: 1 - 0.1 = 0.9.
    EXPECT_NEAR(o.shakeAmplitude, 0.9f, 1e-5);
    // w = frequency x 5 + amplitude x 100; the first object with no controllables
    // has the phase (1 / 1) x pi/2.
    const float arg = 0.1f * (2 * 5 + 0.9f * 100) + PI / 2;
    EXPECT_NEAR(o.scaleX, 1 + 0.9f * std::sin(arg), 1e-4);
    EXPECT_NEAR(o.scaleY, 1 + 0.9f * std::sin(arg + PI), 1e-4);
    // Ten more frames would take 0.9 down by 1.0, past zero, so the shake ends on the way and its
    // strength is reset.
    for (int i = 0; i < 10; ++i) game->update(0.1f);
    EXPECT_FALSE(o.shakeActive);
    EXPECT_EQ(o.shakeStrength, 0);
}

// The animation callbacks of the object pass may change the world under it:
// the record they drop is never touched again and the pass goes on with the
// objects after it (the frame runs under the address sanitizer in the tests).
TEST_F(Frame, AnimationCallbacksMayChangeTheWorld) {
    struct Case {
        const char* callback;
        const char* change;
        bool heroRemains, levelKept;
    };
    const char* const remove = "removeObject('hero')";
    // Makes a new object under the name the pass is working on. It stands at x = 5, while the
    // first hero stood at 0, which tells the two apart later.
    const char* const remake = "createBox('hero', '', 5, 5, 1, 1, 1, 0, 0, true, false, 0)";
    // Loading a level drops all objects, so zz disappears together with hero.
    const char* const load = "deadBlocks = {} loadLevel('levels/missing')";
    const Case cases[] = {{"selectObjectAnimation", remove, false, true},
                          {"selectObjectAnimation", remake, true, true},
                          {"selectObjectAnimation", load, false, false},
                          {"setAnimationByName", remove, false, true},
                          {"setAnimationByName", remake, true, true},
                          {"setAnimationByName", load, false, false}};
    game->world->SetGravity(b2Vec2(0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.callback) + ": " + c.change);
        game->clearLevel();
        run("objects.world = {} objects.joints = {}");
        // Both callbacks start empty so that the set-up calls cannot set off the change; the real
        // one is installed last, just before the frame.
        run("function selectObjectAnimation() end function setAnimationByName() end");
        run("createBox('hero', '', 0, 0, 1, 1, 1, 0, 0, true, false, 0)"
            "createBox('zz', '', 3, 0, 1, 1, 1, 0, 0, true, false, 0)");
        // Each branch prepares hero so that the pass reaches the callback under test. For
        // setAnimationByName righting has to start, and a rotation of 1 rad, about 57 degrees, is
        // steep enough for that.
        if (std::string(c.callback) == "selectObjectAnimation") {
            run("setObjectParameter('hero', 13, 1)");
        } else {
            run("setObjectParameter('hero', 1, 1) setObjectParameter('hero', 14, 1) setRotation('hero', 1)");
        }
        run(std::string("function ") + c.callback + "(name) if name == 'hero' then " + c.change + " end end");
        game->physicsTimeAccumulator = 0;
        lua_State* L = state->getLuaState();
        // Noted before the frame, since a callback that changes the world in mid-pass could leave
        // values behind on the Lua stack.
        const int top = lua_gettop(L);
        game->update(0.001f);
        EXPECT_EQ(lua_gettop(L), top) << "the pass leaves the stack as it found it";
        GameObject* hero = game->findObject("hero");
        ASSERT_EQ(hero != nullptr, c.heroRemains);
        if (hero) {
            EXPECT_FLOAT_EQ(hero->body->GetPosition().x, 5) << "the new object of that name";
            EXPECT_FALSE(hero->gettingUp) << "the new object is not the one the pass was righting";
        }
        GameObject* after = game->findObject("zz");
        ASSERT_EQ(after != nullptr, c.levelKept);
        if (after) {
            EXPECT_TRUE(after->table.isBoolean("sleeping")) << "the pass went on after the changed object";
        }
        game->update(0.001f);  // the next pass sees the world as the callback left it
    }
}

TEST_F(Frame, ThePassAngleFollowsEveryChangeOfRotation) {
    // Frames without a step: only the rotation set between them changes, and
    // the table's angle must follow it exactly, the sign of a zero included.
    GameObject& o = addObject("spinner", 0, 0);
    game->world->SetGravity(b2Vec2(0, 0));
    // The repeated 1.0 is a frame without change. -0.0 and 0.0 compare equal, so a pass that
    // skipped equal angles by == would keep the wrong sign.
    const float angles[] = {0.0f, 1.0f, 1.0f, -0.0f, 0.0f, -2.5f, 3.14159274f, -3.14159274f};
    for (float angle : angles) {
        SCOPED_TRACE(angle);
        o.body->SetTransform(o.body->GetPosition(), angle);
        o.body->SetAwake(true);
        game->physicsTimeAccumulator = 0;
        game->update(0.001f);
        const float written = o.table.get<float>("angle");
        const float expected = gamelua::box2dport::transformAngle(*o.body);
        EXPECT_EQ(written, expected);
        // EXPECT_EQ accepts -0.0 for 0.0, so the sign needs its own check.
        EXPECT_EQ(std::signbit(written), std::signbit(expected));
    }
}

// The pass remembers where it found its fields in each table; between frames
// the script may grow the table until it rehashes, remove the fields (and let
// the collector clear them), or fill their places with its own keys. Each
// frame's fields must land on their own keys and leave the script's alone.
TEST_F(Frame, ThePassFieldsFollowTheScriptsChangesToTheTable) {
    // In turn: no change, growth by 300 keys, two fields removed, all four removed with new keys
    // to take their places, and the whole table emptied and refilled.
    const char* const changes[] = {
        "",
        "for i = 1, 300 do t['f' .. i] = i end",
        "t.x, t.angle = nil, nil collectgarbage()",
        "t.x, t.y, t.angle, t.sleeping = nil, nil, nil, nil collectgarbage() for i = 1, 6 do t['g' .. i] = -i end",
        "for k in pairs(t) do t[k] = nil end collectgarbage() for i = 1, 20 do t['h' .. i] = i end",
    };
    // The game's table has no standard library of its own.
    const std::string lib = "local pairs, ipairs, rawget, collectgarbage = _G.pairs, _G.ipairs, _G.rawget,"
                            " _G.collectgarbage ";
    GameObject& o = addObject("box", 1, 2);
    game->world->SetGravity(b2Vec2(0, 0));
    o.body->SetLinearVelocity(b2Vec2(1, 0));
    // A first frame before any change, so that there are remembered places which the changes can
    // make stale.
    game->update(0.001f);
    // The changes add up on one table: the 300 keys of the second remain until the last one
    // empties it.
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        run(lib + "t = objects.world.box " + change);
        // A copy of what belongs to the script, with the pass's four fields taken out, to compare
        // with after the frame.
        run(lib + "mine = {} for k, v in pairs(t) do mine[k] = v end"
            " for _, k in ipairs({'x', 'y', 'angle', 'sleeping'}) do mine[k] = nil end");
        // An object asleep would not get its position written, so it is woken for each round.
        o.body->SetAwake(true);
        game->physicsTimeAccumulator = 0;
        game->update(0.001f);
        EXPECT_EQ(o.table.get<float>("x"), o.renderX);
        EXPECT_EQ(o.table.get<float>("y"), o.renderY);
        EXPECT_EQ(o.table.get<float>("angle"), gamelua::box2dport::transformAngle(*o.body));
        EXPECT_FALSE(o.table.get<bool>("sleeping"));
        // The comparison runs both ways: the first loop finds keys that were added or altered, the
        // second finds those that were lost.
        run(lib + "pass, changed = 0, 0\n"
            "for k, v in pairs(t) do\n"
            "  if k == 'x' or k == 'y' or k == 'angle' or k == 'sleeping' then pass = pass + 1\n"
            "  elseif mine[k] ~= v then changed = changed + 1 end\n"
            "end\n"
            "for k, v in pairs(mine) do if rawget(t, k) ~= v then changed = changed + 1 end end");
        // More or fewer than 4 would mean that a field was written twice under one name or missed
        // its key.
        EXPECT_EQ(game->get<float>("pass"), 4) << "each field once";
        EXPECT_EQ(game->get<float>("changed"), 0) << "the script's keys as it left them";
    }
}

TEST_F(Frame, DestroyTimersFillDeadBlocks) {
    GameObject& o = addObject("doomed", 0, 0);
    o.destroyTimerActive = true;
    // 0.15 - 0.1 leaves 0.05 s after the first frame, and the second takes it below zero.
    o.destroyTimer = 0.15f;
    game->update(0.1f);
    EXPECT_TRUE(o.destroyTimerActive);
    game->update(0.1f);
    EXPECT_FALSE(o.destroyTimerActive);
    EXPECT_EQ(o.table.get<float>("strength"), 0);
    EXPECT_TRUE(game->deadBlocks.isTable("doomed"));
}

TEST_F(Frame, JointAnchorsReachTheirTables) {
    GameObject& a = addObject("a", 0, 0);
    GameObject& b = addObject("b", 2, 0);
    b2DistanceJointDef def;
    // The anchors are the centres of the bodies, so the published coordinates have to match the
    // body positions.
    def.Initialize(a.body, b.body, a.body->GetPosition(), b.body->GetPosition());
    JointRecord j;
    j.name = "link";
    j.joint = game->world->CreateJoint(&def);
    game->joints.push_back(j);
    lua::LuaTable jointTables(state.ptr());
    lua::LuaTable jt(state.ptr());
    jointTables.set("link", jt);
    // The frame finds a joint's table through objects.joints under the name in its record, so the
    // table has to be in place before update.
    game->objectsTable.set("joints", jointTables);
    game->update(0.001f);
    EXPECT_NEAR(jt.get<float>("x2"), b.body->GetPosition().x, 1e-5);
    EXPECT_NEAR(jt.get<float>("y1"), a.body->GetPosition().y, 1e-5);
    game->joints[0].coordType = 2;
    // No anchor here lies at -1, so the value survives only if the frame leaves x2 alone.
    jt.set("x2", -1);
    game->update(0.001f);
    EXPECT_EQ(jt.get<float>("x2"), -1) << "coordType 2 keeps its own coordinates";
    // A joint whose table is gone stops the frame with the table read's error,
    // whatever its coordType, and leaves the stack as it was.
    jointTables.setNil("link");
    lua_State* L = state->getLuaState();
    const int top = lua_gettop(L);
    for (int coordType : {0, 2}) {
        game->joints[0].coordType = coordType;
        try {
            game->update(0.001f);
            ADD_FAILURE() << "no error for coordType " << coordType;
        } catch (const lang::Exception& e) {
            EXPECT_STREQ(e.what(), "Tried to get a Lua table from index 'link', but type was nil");
        }
        EXPECT_EQ(lua_gettop(L), top);
    }
    game->joints.clear();
}

TEST_F(Frame, PauseAndResumePassTheirMilliseconds) {
    struct Case {
        bool active;
        int elapsed;
        const char* call;
    };
    // A time of zero or less is left out of the call; only a positive one is passed on.
    for (const Case& c : {Case{false, 0, "gamePaused()"}, Case{false, -1, "gamePaused()"},
                          Case{false, 2500, "gamePaused(2500)"}, Case{true, 5000, "gameResumed(5000)"}}) {
        game->activate(c.active, c.elapsed);
        std::vector<std::string> calls = takeCalls();
        ASSERT_FALSE(calls.empty());
        // Only the first call is compared, so others may follow it.
        EXPECT_EQ(calls[0], c.call);
    }
    // The last case is a resume, so the ads were last told that the game is active.
    EXPECT_EQ(services.record.adsActivations.back(), true);
}

TEST_F(Frame, StoppedUpdatesSkipUpdateAndDraw) {
    run("stopAppUpdates()");
    // A frame and a draw while updates are stopped: neither may reach the scripts.
    game->update(0.1f);
    game->render();
    EXPECT_TRUE(takeCalls().empty());
    run("startAppUpdates()");
    game->render();
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"draw()"});
}

TEST_F(Frame, TouchesAndScreenSizeArePublished) {
    // Only the addresses of the two integers matter; they serve as the identities of the touches.
    int fingers[2];
    app->addTouch(framework::TouchEvent{10, 20, &fingers[0]});
    app->addTouch(framework::TouchEvent{30, 40, &fingers[1]});
    context.screenWidth = 800;
    game->update(0.01f);
    EXPECT_EQ(number("touchcount"), 2);
    EXPECT_EQ(number("screenWidth"), 800);
    char key[16];
    // The table's key is the touch's address cut to an int and written in decimal. An int takes at
    // most 11 characters and the final zero, so 16 are enough.
    std::snprintf(key, sizeof key, "%d", static_cast<int>(reinterpret_cast<uintptr_t>(&fingers[1])));
    EXPECT_EQ(game->get<lua::LuaTable>("touches").get<lua::LuaTable>(key).get<float>("y"), 40);
    EXPECT_EQ(game->get<lua::LuaTable>("touches").get<lua::LuaTable>(key).get<float>("x"), 30);
    EXPECT_EQ(number("screenHeight"), context.getHeight());
    EXPECT_TRUE(game->isNumber("statisticsAllocatedTextureMemory"));
    EXPECT_TRUE(game->isTable("audioDebugData")) << "releaseBuild absent: debug data on";
    // One table per track, named by its number, holding the number and a count.
    run("tracks, good = 0, 0\n"
        "for k, v in _G.pairs(audioDebugData) do\n"
        "  tracks = tracks + 1\n"
        "  if k == 'trackDebugData' .. v.trackNumber and _G.type(v.clipCount) == 'number' then good = good + 1 end\n"
        "end");
    EXPECT_EQ(number("tracks"), 8);
    EXPECT_EQ(number("good"), 8);
    // The old table is removed by hand, because only then does its absence after the frame show
    // that a release build makes none.
    run("releaseBuild = true audioDebugData = nil");
    game->update(0.01f);
    EXPECT_FALSE(game->isTable("audioDebugData"));
}

// The frame's tables list their keys in the order of tables a script fills
// key by key in the same order.
TEST_F(Frame, PublishedTablesListTheirKeysAsTablesFilledKeyByKey) {
    int finger = 0;
    app->addTouch(framework::TouchEvent{10, 20, &finger});
    game->update(0.01f);
    // The order in which pairs lists string keys depends on how the table grew as well as on the
    // keys, so the model tables are filled one key at a time. With a single touch, next is sure to
    // return the right one.
    run("local function keys(t)\n"
        "  local list = {}\n"
        "  for k in _G.pairs(t) do list[#list + 1] = k end\n"
        "  return _G.table.concat(list, ' ')\n"
        "end\n"
        "local debug, track, touch = {}, {}, {}\n"
        "for i = 0, 7 do debug['trackDebugData' .. i] = i end\n"
        "track.trackNumber = 0 track.clipCount = 0\n"
        "touch.x = 0 touch.y = 0\n"
        "expected = {keys(debug), keys(track), keys(touch)}\n"
        "local _, anyTouch = _G.next(touches)\n"
        "published = {keys(audioDebugData), keys(audioDebugData.trackDebugData3), keys(anyTouch)}");
    // The three lists are the debug table, one track and one touch, in the same order on both
    // sides.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(game->get<lua::LuaTable>("published").get<std::string>(i),
                  game->get<lua::LuaTable>("expected").get<std::string>(i))
            << i;
    }
}

TEST_F(Frame, ZoomLevelFollowsTheApplicationsZoom) {
    // Each frame adds half of 1.2 - 1.0, so zoomLevel goes from 1 to 1.1 and then 1.2. update
    // leaves previousZoom alone, which is why the second frame adds as much as the first.
    run("zoomLevel = 1");
    app->previousZoom = 1.0f;
    app->zoom = 1.2f;
    game->update(0.01f);
    game->update(0.01f);
    EXPECT_NEAR(number("zoomLevel"), 1.2f, 1e-5) << "half the difference every frame while they differ";
}

// Loads no logic and makes no game, so that each test can prepare the services and the script
// files first.
struct GameLogic : GameLuaTest {};

TEST_F(GameLogic, FailuresAreReportedWithTheirReason) {
    makeGame();
    struct Case {
        const char* script;  // nullptr: no file
        const char* reason;
    };
    // The order counts: the case without a file has to come first, because packScript leaves its
    // file for the cases after it. The last script compiles but defines no functions, so the
    // failure comes from calling one.
    for (const Case& c : {Case{nullptr, "Failed to open "}, Case{"function update(", "Error while compiling Lua"},
                          Case{"x = 1", "attempt to call"}}) {
        services.record.analyticsEvents.clear();
        if (c.script) packScript("scripts/gamelogic.lua", c.script);
        game->loadGameLogic("scripts/gamelogic.lua");
        EXPECT_FALSE(game->gameLogicLoaded);
        ASSERT_EQ(services.record.analyticsEvents.size(), 1u);
        EXPECT_EQ(services.record.analyticsEvents[0].first, "Loading gamelogic failed");
        EXPECT_NE(services.record.analyticsEvents[0].second.at("Reason").find(c.reason), std::string::npos)
            << services.record.analyticsEvents[0].second.at("Reason");
    }
    EXPECT_NO_THROW(game->activate(false, 100)) << "nothing reaches Lua without a game logic";
}

TEST_F(GameLogic, BrokenLogicAndMenuFilesAreLoggedWithTheirCause) {
    makeGame();
    const std::vector<uint8_t> good = bundlepack::packBundle({{"x.lua", "x = 1"}}, bundlepack::bundleKey());
    std::string flipped(good.begin(), good.end());
    // Flips one bit in the middle, leaving the size as it was, so the damage is in the content
    // alone.
    flipped[flipped.size() / 2] ^= 0x40;
    const std::vector<uint8_t> otherKey = bundlepack::packBundle({{"x.lua", "x = 1"}}, std::vector<uint8_t>(32, 9));
    const std::vector<uint8_t> syntax = bundlepack::packBundle({{"x.lua", "function update("}}, bundlepack::bundleKey());
    struct Case {
        const char* what;
        const char* bytes;  // nullptr: no file
        // Kept apart from the pointer because encrypted data may contain zero bytes, which would
        // cut a C string short.
        size_t size;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", nullptr, 0, "Failed to open "},
        {"empty", "", 0, ""},
        {"flipped bytes", flipped.data(), flipped.size(), ""},
        {"truncated", reinterpret_cast<const char*>(good.data()), good.size() - 7, ""},
        {"other key", reinterpret_cast<const char*>(otherKey.data()), otherKey.size(), ""},
        {"syntax error", reinterpret_cast<const char*>(syntax.data()), syntax.size(), "Error while compiling Lua"},
    };
    // The game logic is loaded from C++ and the menu file by a script, so both routes have to log
    // their failures.
    for (const char* file : {"scripts/gamelogic.lua", "scripts/menu.lua"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(file) + ", " + c.what);
            // Removes the file of the case before, without which the missing case would find one.
            const std::string path = dir / ("bundle/data/" + std::string(file));
            ::unlink(path.c_str());
            if (c.bytes) iotest::writeFile(path, std::string(c.bytes, c.size));
            iotest::LogCapture log;
            if (std::string(file) == "scripts/gamelogic.lua") {
                game->loadGameLogic(file);
            } else {
                run("loadLuaFile('scripts/menu.lua', '')");
            }
            bool logged = false;
            for (const auto& r : log.records) {
                // One record has to carry both the file and the cause; finding them in two
                // separate records is not enough.
                logged = logged || (r.level <= lang::log::WARNING && r.message.find(file) != std::string::npos &&
                                    r.message.find(c.reason) != std::string::npos && r.message.find(": ") != std::string::npos);
            }
            EXPECT_TRUE(logged);
        }
    }
}

TEST_F(GameLogic, WithoutAnAnalyticsManagerTheFailureIsDropped) {
    // Set before makeGame, since the game asks for its analytics manager while it is being made
    // and is left with a null pointer when that throws.
    services.script.analyticsThrows = true;
    makeGame();
    EXPECT_EQ(game->analyticsManager, nullptr);
    // No script was packed, so the load fails and has a reason to report but no manager to report
    // it to; it must neither throw nor use the null pointer.
    game->loadGameLogic("scripts/gamelogic.lua");
    EXPECT_FALSE(game->gameLogicLoaded);
}

}  // namespace
}  // namespace gameluatest
