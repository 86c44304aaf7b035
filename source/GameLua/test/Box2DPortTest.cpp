// The patched physics library and the port's adaptations: slop and skin, the
// run-time translation limit in the island solver, angles, user data, waking.
#include <gtest/gtest.h>

#include <cmath>

#include <GameLua/GameObject.h>
#include <GameLua/detail/Box2DPort.h>

namespace {

using namespace gamelua;

// The limit outlives a single world, so the destructor puts back 2 even when a test ends early on
// a failure.
struct TranslationLimit : ::testing::Test {
    ~TranslationLimit() override { box2dport::setMaxTranslation(2.0f); }
};

// A 1 by 1 box (SetAsBox takes half extents) of density 1 has mass 1, which keeps the force sums
// below simple. The world owns the body, and the fixture clones the shape, so the local one may
// go.
b2Body* dynamicBox(b2World& world, const b2Vec2& at) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position = at;
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    body->CreateFixture(&box, 1.0f);
    return body;
}

TEST(Box2DPort, SlopAndSkinAreTheGamesOwn) {
    EXPECT_FLOAT_EQ(b2_linearSlop, 0.05f);
    b2PolygonShape box;
    box.SetAsBox(1, 1);
    // The skin is twice the slop: 2 * 0.05 = 0.1.
    EXPECT_FLOAT_EQ(box.m_radius, 0.1f);
}

TEST_F(TranslationLimit, LimitsTheSpeedOfAFastBody) {
    struct Case {
        float limit;
        float expectedSpeed;  // units per second after one 1/30 s step
    };
    // 300 units/s moves 10 units per step; the limit scales the velocity by limit / 10.
    for (const Case& c : {Case{2.0f, 60.0f}, Case{4.0f, 120.0f}, Case{20.0f, 300.0f}}) {
        SCOPED_TRACE(c.limit);
        // Limit 2 gives 300 * 2 / 10 = 60 and limit 4 gives 120; limit 20 exceeds the 10 units
        // moved, so the speed stays 300. The solver compares squares, hence the squared getter
        // must follow each change.
        box2dport::setMaxTranslation(c.limit);
        EXPECT_FLOAT_EQ(box2dport::maxTranslationSquared(), c.limit * c.limit);
        auto world = box2dport::createWorld(b2Vec2(0, 0), nullptr, nullptr);
        b2Body* body = dynamicBox(*world, b2Vec2(0, 0));
        body->SetLinearVelocity(b2Vec2(300, 0));
        world->Step(1.0f / 30, 10, 10);
        EXPECT_NEAR(body->GetLinearVelocity().x, c.expectedSpeed, 1e-3);
    }
}

TEST(Box2DPort, WorldKeepsForcesUntilCleared) {
    auto world = box2dport::createWorld(b2Vec2(0, 20), nullptr, nullptr);
    EXPECT_FALSE(world->GetAutoClearForces());
    EXPECT_TRUE(world->GetAllowSleeping());
    EXPECT_EQ(world->GetGravity().y, 20.0f);
    b2Body* body = dynamicBox(*world, b2Vec2(0, 0));
    // Put to sleep first, as a new body is awake and the check after the force would prove
    // nothing.
    body->SetAwake(false);
    box2dport::applyForce(*body, b2Vec2(10, 0), body->GetWorldCenter());
    EXPECT_TRUE(body->IsAwake()) << "forces wake the body";
    // Mass 1: each step adds force / mass / 30 while the force is kept.
    world->Step(1.0f / 30, 10, 10);
    // No force is applied again: the kept one adds another 10 / 30, making about 0.667. Had the
    // first step cleared it, the speed would have stayed at 0.333.
    world->Step(1.0f / 30, 10, 10);
    EXPECT_NEAR(body->GetLinearVelocity().x, 2 * 10.0f / 30, 1e-4);
    world->ClearForces();
    world->Step(1.0f / 30, 10, 10);
    // Unchanged after ClearForces; gravity acts along y and leaves x alone.
    EXPECT_NEAR(body->GetLinearVelocity().x, 2 * 10.0f / 30, 1e-4);
    // Sleeping also zeroes the velocity, so this comes after the last speed check.
    body->SetAwake(false);
    box2dport::applyLinearImpulse(*body, b2Vec2(0, 1), body->GetWorldCenter());
    EXPECT_TRUE(body->IsAwake());
}

TEST(Box2DPort, AnglesAndUserData) {
    auto world = box2dport::createWorld(b2Vec2(0, 0), nullptr, nullptr);
    b2Body* body = dynamicBox(*world, b2Vec2(0, 0));
    for (float a : {0.0f, 1.0f, 3.1f, -3.1f}) {
        body->SetTransform(body->GetPosition(), a);
        // The angle is recovered from the body's rotation, which cannot tell full turns apart; 3.1
        // and -3.1 lie just inside pi on either side and come back as they were.
        EXPECT_NEAR(box2dport::transformAngle(*body), a, 1e-5);
    }
    body->SetTransform(body->GetPosition(), 3.3f);  // past pi: wrapped
    // 3.3 - 6.2832 gives about -2.983.
    EXPECT_NEAR(box2dport::transformAngle(*body), 3.3f - 2 * b2_pi, 1e-5);

    GameObject object;
    b2Fixture* fixture = body->GetFixtureList();
    // A new fixture has no object, and the lookup answers null for it, so callers must expect
    // that.
    EXPECT_EQ(box2dport::objectOf(fixture), nullptr);
    box2dport::setObject(fixture, &object);
    EXPECT_EQ(box2dport::objectOf(fixture), &object);

    box2dport::setEnabled(*body, false);
    EXPECT_FALSE(body->IsEnabled());
    box2dport::setEnabled(*body, true);
    EXPECT_TRUE(body->IsEnabled());
}

}  // namespace
