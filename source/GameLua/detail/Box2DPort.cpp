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

void resetMassData(b2Body& body) {
    body.ResetMassData();
    if (body.GetType() != b2_dynamicBody || body.GetMass() > 0) return;
    // SetMassData turns a mass of 0 into 1; no inertia, centre at the origin.
    b2MassData unit;
    unit.mass = 0;
    unit.center.SetZero();
    unit.I = 0;
    body.SetMassData(&unit);
}

void setType(b2Body& body, b2BodyType type) {
    body.SetType(type);
    resetMassData(body);
}

bool setPolygon(b2PolygonShape& shape, const b2Vec2* points, int count) {
    if (count < 3 || count > b2_maxPolygonVertices) return false;
    const float weld = 0.5f * b2_linearSlop;
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
        for (int j = 0; j < i; ++j) {
            if (b2DistanceSquared(points[i], points[j]) < weld * weld) return false;
        }
    }
    // Every other point strictly on one side of every edge: convex, no three in
    // a line, not self-crossing.
    constexpr float MIN_CROSS = 1e-5f;
    int side = 0;
    for (int i = 0; i < count; ++i) {
        const b2Vec2 a = points[i], edge = points[(i + 1) % count] - a;
        for (int j = 0; j < count; ++j) {
            if (j == i || j == (i + 1) % count) continue;
            const float c = b2Cross(edge, points[j] - a);
            if (!std::isfinite(c) || std::fabs(c) < MIN_CROSS) return false;
            const int s = c > 0 ? 1 : -1;
            if (side == 0) side = s;
            if (s != side) return false;
        }
    }
    shape.Set(points, count);
    return true;
}

void setDistanceSpring(b2DistanceJointDef& def, float frequency, float dampingRatio) {
    if (frequency > 0) {
        b2LinearStiffness(def.stiffness, def.damping, frequency, dampingRatio, def.bodyA, def.bodyB);
        def.minLength = 0;
        def.maxLength = b2_maxFloat;
    } else {
        def.stiffness = def.damping = 0;
        def.minLength = def.maxLength = def.length;
    }
}

void setDistanceSpring(b2DistanceJoint& joint, float frequency, float dampingRatio) {
    b2DistanceJointDef def;
    def.bodyA = joint.GetBodyA();
    def.bodyB = joint.GetBodyB();
    def.length = joint.GetLength();
    setDistanceSpring(def, frequency, dampingRatio);
    joint.SetStiffness(def.stiffness);
    joint.SetDamping(def.damping);
    // Widen first: SetMinLength clamps to the current maximum and back.
    joint.SetMaxLength(def.maxLength);
    joint.SetMinLength(def.minLength);
    joint.SetMaxLength(def.maxLength);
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
