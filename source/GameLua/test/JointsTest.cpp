// Joints and destroy links: defaults and Lua tables, anchors by coordType,
// removal paths, countdowns, motor reversal, and a distance spring's frequency.
#include "GameLuaFixture.h"

#include <cmath>

namespace gameluatest {
namespace {

// Creates joints and destroy links from Lua tables in a small scene and checks both sides of each:
// the game's record with its Box2D joint, and the entry in objects.joints that scripts read. Boxes
// a at (0, 0) and b at (3, 4) have centres exactly 5 apart, and the ball serves as the
// controllable end. Types 1 to 4 become physics joints in game->joints, while type 5 becomes a
// link in game->destroyLinks, which can start a destroy countdown on one end when the other is
// removed. SetUp has to make the game first and the Lua tables world and joints next, before it
// creates objects.
struct Joints : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        makeGame();
        run("objects.world = {} objects.joints = {}\n"
            "createBox('a', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 1)\n"
            "createBox('b', '', 3, 4, 1, 1, 1, 0.5, 0, true, false, 1)\n"
            "createCircle('ball', '', 9, 0, 0.5, 1, 0.5, 0, true, true, 1)");
    }
    // Turns a value into text inside Lua and fetches it through the global probe, which each call
    // overwrites. Numbers, booleans and missing fields can then be compared in one way: an absent
    // entry reads as "nil".
    std::string luaValue(const std::string& expression) {
        run("probe = _G.tostring(" + expression + ")");
        return text("probe");
    }
    // Dereferences the lookup without a check, so the name must belong to a live object. For an
    // object that may be gone, ask findObject itself.
    GameObject& object(const std::string& name) { return *game->findObject(name); }
};

TEST_F(Joints, DefaultsAndTables) {
    // No limits, motors or anchors are given, so the values below are the defaults that
    // createJoint writes back into the Lua tables. The order of creation also matters: p becomes
    // joints[0] and d becomes joints[2].
    run("createJoint({type = 4, name = 'p', end1 = 'a', end2 = 'b'})\n"
        "createJoint({type = 3, name = 'r', end1 = 'a', end2 = 'b'})\n"
        "createJoint({type = 1, name = 'd', end1 = 'a', end2 = 'b'})");
    struct Case {
        const char* expression;
        const char* value;
    };
    // Defaults depend on the type: p starts with its limit and motor on, r with both off and an
    // upper limit of pi as a float. Without anchors, d takes the centres of its bodies, hence b's
    // (3, 4).
    const Case cases[] = {
        {"objects.joints.p.limit", "true"},         {"objects.joints.p.lowerLimit", "0"},
        {"objects.joints.p.upperLimit", "5"},       {"objects.joints.p.motor", "true"},
        {"objects.joints.p.motorSpeed", "0"},       {"objects.joints.p.maxTorque", "10000"},
        {"objects.joints.p.backAndForth", "true"},  {"objects.joints.r.limit", "false"},
        {"objects.joints.r.upperLimit", "3.14159274"}, {"objects.joints.r.motor", "false"},
        {"objects.joints.d.x2", "3"},               {"objects.joints.d.y2", "4"},
        {"objects.joints.d.frequency", "4"},        {"objects.joints.d.dampingRatio", "0.5"},
        {"objects.joints.d.collideConnected", "0"}, {"objects.joints.d.type", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(luaValue(c.expression), c.value) << c.expression;
    auto* p = static_cast<b2PrismaticJoint*>(game->joints[0].joint);
    EXPECT_TRUE(p->IsLimitEnabled() && p->IsMotorEnabled());
    EXPECT_EQ(p->GetUpperLimit(), 5.0f);
    EXPECT_EQ(p->GetMaxMotorForce(), 10000.0f);
    auto* d = static_cast<b2DistanceJoint*>(game->joints[2].joint);
    // The centres are sqrt(3 x 3 + 4 x 4) = 5 apart.
    EXPECT_NEAR(d->GetLength(), 5, 1e-5);
    // Box2D's joint stores a stiffness that depends on the masses, so only its sign is checked
    // here. The frequency itself is kept in the game's record.
    EXPECT_GT(d->GetStiffness(), 0);
    EXPECT_EQ(game->joints[2].frequency, 4.0f);
    // Both ends are scenery: neither counts as moving.
    EXPECT_TRUE(object("a").ignoredForMoving && object("b").ignoredForMoving);
}

TEST_F(Joints, DistanceAnchorsByCoordType) {
    struct Case {
        const char* coordType;
        int rounded;
        const char* before;  // arguments before the table (which is the last one)
        float length;
        float x1, y2;       // the table's anchors afterwards
    };
    // The coordType is rounded, so 0.49 becomes 0 and 1.5 becomes 2, and nil counts as 0. Type 0
    // replaces the table's anchors with the body centres. Type 1 takes the world points (1, 1) and
    // (1, 2) from the call, 1 apart. An unlisted type such as 7 leaves the table's anchors as
    // given, and the joint has length 1, the default of Box2D's distance joint definition.
    const Case cases[] = {
        {"nil", 0, "", 5, 0, 4},
        {"0.49", 0, "", 5, 0, 4},
        {"1", 1, "0, 0, 0, 0, 0, 1, 1, 1, 2, ", 1, 1, 2},  // world points at arguments 6 to 9
        {"1.5", 2, "", 5, 0.5f, -0.5f},  // local (0.5, 0) on a and (0, -0.5) on b
        {"7", 7, "", 1, 0.5f, -0.5f},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coordType);
        const std::string name = "d" + std::to_string(i++);
        // The table is the last argument, so in the coordType 1 row the nine numbers before it
        // push it to position 10.
        run("createJoint(" + std::string(c.before) + "{type = 1, name = '" + name +
            "', end1 = 'a', end2 = 'b', coordType = " + c.coordType + ", x1 = 0.5, y1 = 0, x2 = 0, y2 = -0.5})");
        const JointRecord& j = game->joints.back();
        EXPECT_EQ(j.coordType, c.rounded);
        auto* d = static_cast<b2DistanceJoint*>(j.joint);
        // Local anchors make the length about 4.30, so the 5 in this row of the table is not used.
        if (c.rounded == 2) {
            // From (0.5, 0) to (3, 3.5).
            EXPECT_NEAR(d->GetLength(), std::hypot(2.5f, 3.5f), 1e-4);
        } else {
            EXPECT_NEAR(d->GetLength(), c.length, 1e-4);
        }
        EXPECT_EQ(luaValue("objects.joints." + name + ".coordType"), std::to_string(c.rounded));
        EXPECT_NEAR(std::stof(luaValue("objects.joints." + name + ".x1")), c.x1, 1e-5);
        EXPECT_NEAR(std::stof(luaValue("objects.joints." + name + ".y2")), c.y2, 1e-5);
    }
    // coordType 1 needs its four world numbers.
    EXPECT_NE(errorOf("createJoint({type = 1, name = 'x', end1 = 'a', end2 = 'b', coordType = 1})"), "no exception");
}

TEST_F(Joints, ControllableEndKeepsMovingFlags) {
    run("createJoint({type = 2, name = 'w', end1 = 'a', end2 = 'ball'})");
    // One controllable end is enough to leave both flags clear, whereas joining the two boxes in
    // DefaultsAndTables set them on both.
    EXPECT_FALSE(object("a").ignoredForMoving);
    EXPECT_FALSE(object("ball").ignoredForMoving);
    // Here the default is the boolean false, but for the distance joint above it is the number 0.
    // The difference matters to scripts, since 0 counts as true in Lua.
    EXPECT_EQ(luaValue("objects.joints.w.collideConnected"), "false");
    // An unknown end fails while its name is looked up in a Lua table, so the error names the
    // index and not the joint.
    EXPECT_EQ(errorOf("createJoint({type = 2, name = 'w', end1 = 'a', end2 = 'nobody'})"),
              "Tried to get a Lua table from index 'nobody', but type was nil");
}

TEST_F(Joints, DestroyLinksAndCountdowns) {
    // Both links end at b, so one removal tests two of them. If a link worked backwards, a would
    // count down from 2 or c from 3.
    run("createBox('c', '', 6, 0, 1, 1, 1, 0.5, 0, true, false, 1)\n"
        "createJoint({type = 5, name = 'one', end1 = 'a', end2 = 'b', destroyTimer = 2, oneWayDestroy = true})\n"
        "createJoint({type = 5, name = 'two', end1 = 'c', end2 = 'b', destroyTimer = 3, oneWayDestroy = true})");
    EXPECT_EQ(luaValue("objects.joints.one.oneWayDestroy"), "true");
    // Through end2 of a one-way link: no countdown on end1; through end1: one on end2.
    run("removeObject('b')");
    EXPECT_FALSE(object("a").destroyTimerActive);
    EXPECT_FALSE(object("c").destroyTimerActive);
    // The links go together with b even though no countdown started, and so do their Lua entries.
    EXPECT_TRUE(game->destroyLinks.empty());
    EXPECT_EQ(luaValue("objects.joints.one"), "nil");

    // The first part removed b, so it has to be created again before a link can reach it.
    run("createBox('b', '', 3, 4, 1, 1, 1, 0.5, 0, true, false, 1)\n"
        "createJoint({type = 5, name = 'one', end1 = 'a', end2 = 'b', destroyTimer = 2, oneWayDestroy = true})\n"
        "removeObject('a')");
    EXPECT_TRUE(object("b").destroyTimerActive);
    EXPECT_EQ(object("b").destroyTimer, 2);

    // destroyAllJoints(false, true) drops every link and starts nothing.
    run("createBox('a', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 1)\n"
        "createJoint({type = 5, name = 'l', end1 = 'a', end2 = 'c', destroyTimer = 1})\n"
        "createJoint({type = 2, name = 'w', end1 = 'a', end2 = 'c'})\n"
        "destroyAllJoints(false, true)");
    EXPECT_TRUE(game->destroyLinks.empty());
    EXPECT_TRUE(game->joints.empty());
    // Box2D's own count is checked apart from the game's list, because a joint dropped from the
    // list alone would go on holding its bodies.
    EXPECT_EQ(game->world->GetJointCount(), 0);
    EXPECT_FALSE(object("a").destroyTimerActive);
    EXPECT_FALSE(object("c").destroyTimerActive);

    // With lantern lights kept, the other links start their countdown.
    run("objects.world.c.material = 'lanternLight'\n"
        "createJoint({type = 5, name = 'lamp', end1 = 'a', end2 = 'c', destroyTimer = 1})\n"
        "createJoint({type = 5, name = 'fuse', end1 = 'a', end2 = 'b', destroyTimer = 4})\n"
        "destroyAllJoints(true, true)");
    // The lamp link stays because its end c has the lantern material. The fuse link goes and hands
    // its timer to b.
    EXPECT_EQ(game->destroyLinks.size(), 1u);
    EXPECT_EQ(game->destroyLinks[0].name, "lamp");
    // Since the removal of a further up, b has carried a timer of 2, so the 4 shows that the new
    // countdown replaces the old one.
    EXPECT_EQ(object("b").destroyTimer, 4);
    EXPECT_EQ(luaValue("objects.joints.fuse"), "nil");
}

TEST_F(Joints, RemovalNatives) {
    run("createJoint({type = 2, name = 'w', end1 = 'a', end2 = 'b'})\n"
        "createJoint({type = 3, name = 'r', end1 = 'b', end2 = 'ball'})\n"
        "createJoint({type = 5, name = 'l', end1 = 'a', end2 = 'ball'})");
    // Object a is an end of w and l but not of r. With true only the physics joint w goes, leaving
    // r and the link l.
    run("removeJointsFromObject('a', true)");
    EXPECT_EQ(game->joints.size(), 1u);
    EXPECT_EQ(game->destroyLinks.size(), 1u);
    EXPECT_EQ(game->world->GetJointCount(), 1);
    // With false the link goes as well. Destroying a joint by an unknown name is ignored.
    run("removeJointsFromObject('a', false) destroyJoint('r') destroyJoint('nothing')");
    EXPECT_TRUE(game->joints.empty() && game->destroyLinks.empty());
    EXPECT_EQ(game->world->GetJointCount(), 0);
    EXPECT_EQ(luaValue("objects.joints.r"), "nil");
    // Removing an end object drops its joint record (the joint went with the body).
    run("createJoint({type = 2, name = 'w2', end1 = 'a', end2 = 'b'}) removeObject('b')");
    // Box2D destroys a joint together with either of its bodies, so a record that outlived the
    // body would hold a dangling pointer. Asking for the force by the old name must therefore give
    // 0.
    EXPECT_TRUE(game->joints.empty());
    run("f = getJointReactionForce('w2')");
    EXPECT_EQ(number("f"), 0);
}

TEST_F(Joints, ParametersAndMotorReversal) {
    // Fields that setJointParameters is not given keep their values. The upper limit stays at its
    // default 5, which the refused lower limit of 9 further down depends on.
    run("createJoint({type = 4, name = 'p', end1 = 'a', end2 = 'b', worldAxisX = 2, worldAxisY = 0})\n"
        "setJointParameters({name = 'p', limit = false, motorSpeed = -3, lowerLimit = 1, maxTorque = 50})");
    auto* p = static_cast<b2PrismaticJoint*>(game->joints[0].joint);
    EXPECT_FALSE(p->IsLimitEnabled());
    EXPECT_EQ(p->GetLowerLimit(), 1.0f);
    EXPECT_EQ(p->GetMaxMotorForce(), 50.0f);
    EXPECT_EQ(luaValue("objects.joints.p.motorSpeed"), "-3");
    EXPECT_EQ(luaValue("objects.joints.p.worldAxisX"), "2") << "kept as given";
    // At translation 0, below the lower limit 1, with the limit off: reversed.
    run("checkJointLimits('p')");
    // The speed -3 drives further below the lower limit, so its sign is flipped. At this end the
    // reversal does not need the limit to be enabled.
    EXPECT_EQ(p->GetMotorSpeed(), 3.0f);
    run("checkJointLimits('p')");
    // A check that looked at the position alone would flip the motor on every call and hold the
    // joint in place.
    EXPECT_EQ(p->GetMotorSpeed(), 3.0f) << "a positive speed is reversed only at the upper end with the limit on";
    // A lower limit above the upper one is refused.
    run("setJointParameters({name = 'p', lowerLimit = 9})");
    // 9 lies above the upper limit 5, so the earlier 1 stays. Box2D asserts that the lower limit
    // does not exceed the upper one.
    EXPECT_EQ(p->GetLowerLimit(), 1.0f);

    run("createJoint({type = 1, name = 'd', end1 = 'a', end2 = 'b'})"
        " setJointParameters({name = 'd', frequency = 0})");
    auto* d = static_cast<b2DistanceJoint*>(game->joints[1].joint);
    EXPECT_EQ(d->GetStiffness(), 0.0f);
    // Zero stiffness alone would let the length drift between its minimum and maximum, so the two
    // must also be equal.
    EXPECT_EQ(d->GetMinLength(), d->GetMaxLength()) << "0 Hz is a rigid rod";
    EXPECT_EQ(game->joints[1].frequency, 0.0f);
}

TEST_F(Joints, DistanceSpringOscillatesAtItsFrequency) {
    // A 1 kg box hanging 3 units under a static anchor on a 4 Hz spring.
    run("createBox('anchor', '', 20, 0, 1, 1, 0, 0.5, 0, true, false, 1)\n"
        "createBox('weight', '', 20, 3, 1, 1, 1, 0.5, 0, true, false, 1)\n"
        "createJoint({type = 1, name = 's', end1 = 'anchor', end2 = 'weight', frequency = 4, dampingRatio = 0})\n"
        "setPosition('weight', 20, 3.5)");
    // The joint took its length of 3 when it was made, so moving the weight to 3.5 afterwards
    // stretches the spring and starts the swing. Moved before, 3.5 would have become the length.
    b2Body* body = object("weight").body;
    // At 4 Hz a swing lasts 0.25 s, or 150 of these steps, and the 600 steps of the loop cover one
    // second.
    const float dt = 1.0f / 600;
    std::vector<float> crossings;
    float previous = body->GetPosition().y, time = 0;
    // The rest point under gravity 20 and stiffness m (2 pi f)^2.
    const float rest = 3 + 20 / std::pow(2 * 3.14159265f * 4, 2.0f);
    for (int i = 0; i < 600; ++i) {
        game->world->Step(dt, 10, 10);
        time += dt;
        const float y = body->GetPosition().y;
        // Only passages from above the rest value to below it are counted. That happens once per
        // swing, so neighbouring entries lie a full period apart.
        if ((previous - rest) > 0 && (y - rest) <= 0) crossings.push_back(time);
        previous = y;
    }
    ASSERT_GE(crossings.size(), 3u);
    // n crossings enclose n - 1 periods. The assertion before this also keeps the divisor away
    // from zero.
    const float period = (crossings.back() - crossings.front()) / static_cast<float>(crossings.size() - 1);
    EXPECT_NEAR(1 / period, 4.0f, 0.4f);
}

TEST_F(Joints, ListsHoldOnlyJointTables) {
    // Searching with rfind from position 0 matches only at the start, so the rest of the message
    // may vary.
    EXPECT_EQ(errorOf("createJoints({{type = 2, name = 'w', end1 = 'a', end2 = 'b'}, 5})").rfind(
                  "Excepted type TABLE at stack position 2 but found NUMBER", 0),
              0u);
    EXPECT_EQ(game->joints.size(), 1u) << "the tables before it were made";
}

// The spring follows the masses the bodies have when the world steps: a rope
// made while its box was static, or whose box became heavier, still holds the
// box 20 / (2 pi 4)^2 under its length.
TEST_F(Joints, DistanceSpringFollowsLaterMassChanges) {
    struct Case {
        const char* what;
        const char* change;
    };
    const Case cases[] = {{"made dynamic after the rope", "setStatic('weight', false)"},
                          {"ten times heavier", "setObjectParameter('weight', 17, 10)"}};
    // 20 / 25.13^2 is about 0.032, so the box rests near 3.032. The mass cancels out, which lets
    // both cases share one value.
    const float rest = 3 + 20 / std::pow(2 * 3.14159265f * 4, 2.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run("createBox('hook', '', 20, 0, 1, 1, 0, 0.5, 0, true, false, 1)\n"
            "createBox('weight', '', 20, 3, 1, 1, 1, 0.5, 0, true, false, 1)\n");
        // The fourth character tells the cases apart: 'S' in setStatic, 'O' in setObjectParameter.
        // Only the first case needs a static box, and it must be static before the rope is made.
        if (c.change[3] == 'S') run("setStatic('weight', true)");
        run("createJoint({type = 1, name = 'rope', end1 = 'hook', end2 = 'weight', frequency = 4})");
        run(c.change);
        b2Body* body = object("weight").body;
        ASSERT_EQ(body->GetType(), b2_dynamicBody);
        for (int i = 0; i < 150; ++i) game->stepWorld(1.0f / 30);
        // A spring still tuned to the old mass would let the ten times heavier box sag about 0.32,
        // far outside this tolerance.
        EXPECT_NEAR(body->GetPosition().y, rest, 0.02f);
        // The next row creates objects with the same names.
        run("removeObject('weight') removeObject('hook')");
    }
}

}  // namespace
}  // namespace gameluatest
