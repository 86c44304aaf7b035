#include <GameLua/detail/Box2DPort.h>

#include <cmath>
#include <cstdint>

namespace gamelua {
namespace box2dport {

std::unique_ptr<b2World> createWorld(const b2Vec2& gravity, b2ContactListener* listener, b2ContactFilter* filter) {
    auto world = std::make_unique<b2World>(gravity);
    world->SetAllowSleeping(true);
    world->SetAutoClearForces(false);
    world->SetContactListener(listener);
    world->SetContactFilter(filter);
    return world;
}

void setObject(b2Fixture* fixture, GameObject* object) {
    fixture->GetUserData().pointer = reinterpret_cast<uintptr_t>(object);
}

GameObject* objectOf(const b2Fixture* fixture) {
    return reinterpret_cast<GameObject*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

float transformAngle(const b2Body& body) {
    const b2Rot& q = body.GetTransform().q;
    return std::atan2(q.s, q.c);
}

void setEnabled(b2Body& body, bool enabled) { body.SetEnabled(enabled); }

void applyLinearImpulse(b2Body& body, const b2Vec2& impulse, const b2Vec2& point) {
    body.ApplyLinearImpulse(impulse, point, true);
}

void applyForce(b2Body& body, const b2Vec2& force, const b2Vec2& point) { body.ApplyForce(force, point, true); }

void setMaxTranslation(float limit) {
    b2_maxTranslation = limit;
    b2_maxTranslationSquared = limit * limit;
}

float maxTranslation() { return b2_maxTranslation; }
float maxTranslationSquared() { return b2_maxTranslationSquared; }

}  // namespace box2dport
}  // namespace gamelua
