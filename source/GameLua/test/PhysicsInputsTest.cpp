// Numbers a script hands to the physics: every native that passes one to the
// world, with not-a-number, infinities and values far beyond the world's scale.
// Each is refused with the native's error or changes nothing; the world then
// steps with every body's pose and velocity finite.
#include "GameLuaFixture.h"

#include <cmath>
#include <string>

#include <GameLua/detail/Box2DPort.h>

namespace gameluatest {
namespace {

struct PhysicsInputs : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        makeGame();
        // The collision callbacks and their tables are not under test here.
        game->world->SetContactListener(nullptr);
    }
    // A floor, two boxes and a ball joined by a joint of every kind but the weld.
    void buildScene() {
        run("objects.world = {} objects.joints = {} destroyAllJoints(false, false) removeObject('n')\n"
            "setMaxTranslation(2)\n"
            "createBox('ground', '', 0, 6, 50, 1, 0, 0.5, 0, true, false, 0)\n"
            "createBox('a', '', 0, 0, 1, 1, 1, 0.5, 0.2, true, false, 1)\n"
            "createBox('b', '', 3, 0, 1, 1, 1, 0.5, 0.2, true, false, 1)\n"
            "createCircle('ball', '', 6, 0, 0.5, 1, 0.5, 0.2, true, false, 1)\n"
            "createJoint({type = 1, name = 'd', end1 = 'a', end2 = 'b'})\n"
            "createJoint({type = 3, name = 'r', end1 = 'b', end2 = 'ball', x1 = 1, y1 = 0, motor = true,"
            " motorSpeed = 1, limit = true, lowerLimit = -1, upperLimit = 1})\n"
            "createJoint({type = 4, name = 'p', end1 = 'ground', end2 = 'a', worldAxisX = 0, worldAxisY = 1,"
            " lowerLimit = -10, upperLimit = 10})");
    }
    // The first body whose pose or velocity is not finite, or "".
    std::string nonFiniteBody() {
        for (const b2Body* b = game->world->GetBodyList(); b; b = b->GetNext()) {
            const b2Vec2 p = b->GetPosition(), v = b->GetLinearVelocity();
            for (float x : {p.x, p.y, b->GetAngle(), v.x, v.y, b->GetAngularVelocity()}) {
                if (!std::isfinite(x)) {
                    const GameObject* o = gamelua::box2dport::objectOf(b->GetFixtureList());
                    return o ? o->name : "(no object)";
                }
            }
        }
        return "";
    }
};

// Each call runs with the global V set to one bad value.
const char* const CALLS[] = {
    // Creation: pose, size, material.
    "createBox('n', '', V, 0, 1, 1, 1, 0.5, 0, true, false, 1)",
    "createBox('n', '', 0, V, 1, 1, 1, 0.5, 0, true, false, 1)",
    "createBox('n', '', 0, -3, V, 1, 1, 0.5, 0, true, false, 1)",
    "createBox('n', '', 0, -3, 1, 1, V, 0.5, 0, true, false, 1)",
    "createBox('n', '', 0, -3, 1, 1, 1, V, 0, true, false, 1)",
    "createBox('n', '', 0, -3, 1, 1, 1, 0.5, V, true, false, 1)",
    "createCircle('n', '', V, -3, 0.5, 1, 0.5, 0, true, false, 1)",
    "createCircle('n', '', 0, -3, V, 1, 0.5, 0, true, false, 1)",
    "createCircle('n', '', 0, -3, 0.5, V, 0.5, 0, true, false, 1)",
    "createCircle('n', '', 0, -3, 0.5, 1, V, 0, true, false, 1)",
    "createCircle('n', '', 0, -3, 0.5, 1, 0.5, V, true, false, 1)",
    "clearVertices() addVertex(0, 0) addVertex(V, 0) addVertex(0, 1)"
    " createPolygon('n', '', 0, -3, 1, 1, 1, 0.5, 0, true, false, 1)",
    "clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(0, 1)"
    " createPolygon('n', '', 0, -3, 1, 1, 1, V, V, true, false, 1)",
    "createBlock({name = 'n', block = {materials = {m = {density = 1, friction = V, restitution = 0}},"
    " shapes = {s = {{x = 0, y = 0}, {x = 1, y = 0}, {x = 0, y = 1}}}, fixtures = {{shape = 's', material = 'm'}}},"
    " x = 0, y = -3, w = 1, h = 1})",
    "createBlock({name = 'n', block = {materials = {m = {density = 1, friction = 0.5, restitution = V}},"
    " shapes = {s = {{x = 0, y = 0}, {x = 1, y = 0}, {x = 0, y = 1}}}, fixtures = {{shape = 's', material = 'm'}}},"
    " x = 0, y = -3, w = 1, h = 1})",
    "createBlock({name = 'n', block = {materials = {m = {density = 1, friction = 0.5, restitution = 0}},"
    " shapes = {s = {{x = 0, y = 0}, {x = 1, y = 0}, {x = 0, y = 1}}}, fixtures = {{shape = 's', material = 'm'}}},"
    " x = 0, y = -3, w = V, h = 1})",
    "createBlock({name = 'n', block = {materials = {m = {density = 1, friction = 0.5, restitution = 0}},"
    " shapes = {s = {{x = 0, y = 0}, {x = 1, y = 0}, {x = 0, y = 1}}}, fixtures = {{shape = 's', material = 'm'}}},"
    " x = V, y = -3, w = 1, h = 1})",
    // Pose and motion of an object.
    "setPosition('a', V, 0)",
    "setPosition('a', 0, V)",
    "setRotation('a', V)",
    "setVelocity('a', V, 0)",
    "setVelocity('a', V, V)",
    "setAngularVelocity('a', V)",
    "setLinearDamping('a', V)",
    "setAngularDamping('a', V)",
    "applyImpulse('a', V, 0, 0, 0)",
    "applyImpulse('a', 0, 1, V, 0)",
    "applyImpulse('a', V, V, V, V)",
    "applyForce('a', V, 0, 0, 0)",
    "applyForce('a', 0, 1, V, 0)",
    "applyForce('a', V, V, V, V)",
    "setObjectParameter('a', 17, V)",
    "setObjectParameter('a', 2, V)",
    "setObjectParameter('a', V, 1)",
    "setTransformWithJoint('a', 'b', V, 0, 0, 1, 0, 0)",
    "setTransformWithJoint('a', 'b', 0, 0, V, 1, 0, 0)",
    "setTransformWithJoint('a', 'b', 0, 0, 0, V, V, 0)",
    "setTransformWithJoint('a', 'b', 0, 0, 0, 1, 0, V)",
    "setMaxTranslation(V)",
    // Joints of every kind: spring, anchors, axis, motor, limits.
    "createJoint({type = 1, name = 'x', end1 = 'a', end2 = 'ball', frequency = V})",
    "createJoint({type = 1, name = 'x', end1 = 'a', end2 = 'ball', dampingRatio = V})",
    "createJoint({type = 1, name = 'x', end1 = 'a', end2 = 'ball', frequency = 0, coordType = 2, x1 = V})",
    "createJoint({type = 1, name = 'x', end1 = 'a', end2 = 'ball', coordType = 2, x2 = V, y2 = V})",
    "createJoint({type = 1, name = 'x', end1 = 'a', end2 = 'ball', coordType = 1}, nil, nil, nil, nil, V, 0, 6, 0)",
    "createJoint({type = 1, name = 'x', end1 = 'a', end2 = 'ball', coordType = 1}, nil, nil, nil, nil, 0, 0, V, V)",
    "createJoint({type = 2, name = 'x', end1 = 'a', end2 = 'ball', x1 = V})",
    "createJoint({type = 2, name = 'x', end1 = 'a', end2 = 'ball', x2 = V, y2 = V})",
    "createJoint({type = 3, name = 'x', end1 = 'a', end2 = 'ball', x1 = V})",
    "createJoint({type = 3, name = 'x', end1 = 'a', end2 = 'ball', motor = true, motorSpeed = V, maxTorque = V})",
    "createJoint({type = 3, name = 'x', end1 = 'a', end2 = 'ball', limit = true, lowerLimit = V})",
    "createJoint({type = 3, name = 'x', end1 = 'a', end2 = 'ball', limit = true, upperLimit = V})",
    "createJoint({type = 4, name = 'x', end1 = 'a', end2 = 'ball', x1 = V})",
    "createJoint({type = 4, name = 'x', end1 = 'a', end2 = 'ball', worldAxisX = V, worldAxisY = V})",
    "createJoint({type = 4, name = 'x', end1 = 'a', end2 = 'ball', worldAxisX = 1, motorSpeed = V, maxTorque = V})",
    "createJoint({type = 4, name = 'x', end1 = 'a', end2 = 'ball', worldAxisX = 1, lowerLimit = V})",
    "createJoint({type = 4, name = 'x', end1 = 'a', end2 = 'ball', worldAxisX = 1, upperLimit = V})",
    "createJoints({{type = 3, name = 'x', end1 = 'a', end2 = 'ball', x1 = V, motorSpeed = V}})",
    "setJointParameters({name = 'd', frequency = V})",
    "setJointParameters({name = 'd', dampingRatio = V})",
    "setJointParameters({name = 'd', frequency = 4, dampingRatio = V})",
    "setJointParameters({name = 'r', motorSpeed = V, maxTorque = V})",
    "setJointParameters({name = 'r', lowerLimit = V})",
    "setJointParameters({name = 'r', upperLimit = V})",
    "setJointParameters({name = 'p', motorSpeed = V, maxTorque = V})",
    "setJointParameters({name = 'p', lowerLimit = V})",
    "setJointParameters({name = 'p', upperLimit = V})",
};

TEST_F(PhysicsInputs, BadNumbersNeverReachTheWorld) {
    const char* const VALUES[] = {"0/0", "1/0", "-1/0", "1e20", "-1e20"};
    for (const char* call : CALLS) {
        for (const char* value : VALUES) {
            SCOPED_TRACE(std::string(call) + " with V = " + value);
            buildScene();
            // Refused (the native's error) or ignored: both leave the world sound.
            errorOf(std::string("V = ") + value + " " + call);
            for (int i = 0; i < 90; ++i) {
                game->stepWorld(1.0f / 30);
                game->checkJointLimits("r");
                game->checkJointLimits("p");
            }
            EXPECT_EQ(nonFiniteBody(), "");
        }
    }
}

// Numbers each within range can still make the solver throw bodies away: a unit
// box welded, on long levers, to one 800,000 times heavier flies off within a few
// steps and reaches infinity; welded to a static box far from it, the growing
// impulse makes the static box NaN. The world stops such a body where it was
// before the step and takes it out of the simulation, so every body stays
// finite and within the world.
TEST_F(PhysicsInputs, BodiesThrownOutOfTheWorldAreStopped) {
    const char* const SCENES[] = {
        "createBox('a', '', -1, 0, 1, 1, 1, 0.5, 0.1, true, true, 0)\n"
        "createBox('b', '', 0, 88, 94, 94, 92, 0.5, 0.1, true, false, 0)\n",
        "createBox('a', '', -1, 0, 0.5, 1, 1, 0.5, 0.1, true, false, 0)\n"
        "createBox('b', '', 0, 88, 94, 86, 0, 0.5, 0.1, true, false, -11)\n",
    };
    for (const char* scene : SCENES) {
        SCOPED_TRACE(scene);
        run(std::string("objects.world = {} objects.joints = {} destroyAllJoints(false, false)\n"
                        "removeObject('a') removeObject('b')\n") +
            scene + "createJoint({type = 2, name = 'w', end1 = 'a', end2 = 'b', x1 = -6, x2 = 90, y2 = -127})");
        for (int i = 0; i < 90; ++i) game->stepWorld(1.0f / 30);
        EXPECT_EQ(nonFiniteBody(), "");
        int outOfSimulation = 0;
        for (const b2Body* b = game->world->GetBodyList(); b; b = b->GetNext()) {
            EXPECT_TRUE(gamelua::box2dport::isWorldPoint(b->GetPosition().x, b->GetPosition().y));
            EXPECT_TRUE(std::isfinite(b->GetAngle()));
            outOfSimulation += b->IsEnabled() ? 0 : 1;
        }
        EXPECT_GE(outOfSimulation, 1);
    }
}

// A spinning body's angle grows without bound (the library never wraps it): a
// wheel turning for minutes passes any angle limit and must stay in the world.
TEST_F(PhysicsInputs, ASpinningBodyStaysInTheSimulation) {
    run("objects.world = {} objects.joints = {} removeObject('w')\n"
        "createCircle('w', '', 0, 0, 0.5, 1, 0.5, 0.2, true, false, 1)");
    GameObject* o = game->findObject("w");
    ASSERT_NE(o, nullptr);
    b2Body& wheel = *o->body;
    wheel.SetGravityScale(0);
    wheel.SetAngularDamping(0);
    for (int i = 0; i < 8000; ++i) {
        wheel.SetAngularVelocity(45);  // 1.5 rad a step at 30 Hz
        game->stepWorld(1.0f / 30);
    }
    EXPECT_GT(wheel.GetAngle(), gamelua::box2dport::MAX_ANGLE);
    EXPECT_TRUE(wheel.IsEnabled());
    EXPECT_NEAR(wheel.GetPosition().x, 0, 1e-3);
}

}  // namespace
}  // namespace gameluatest
