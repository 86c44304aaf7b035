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

namespace {

// Inverse mass and inverse rotational inertia about the centre of mass.
void inverseMass(const b2Body& body, float& invMass, float& invI) {
    const float mass = body.GetMass();
    invMass = mass > 0 ? 1 / mass : 0;
    const b2Vec2 c = body.GetLocalCenter();
    const float inertia = body.GetInertia() - mass * b2Dot(c, c);
    invI = inertia > 0 ? 1 / inertia : 0;
}

// 2.1's spring of a distance joint between the anchors (body coordinates) at the
// bodies' present poses: k = m w^2, d = 2 m zeta w with m the effective mass
// along the joint's axis.
void springOf(const b2Body& a, const b2Body& b, const b2Vec2& localAnchorA, const b2Vec2& localAnchorB,
              float frequency, float dampingRatio, float& stiffness, float& damping) {
    const b2Vec2 rA = b2Mul(a.GetTransform().q, localAnchorA - a.GetLocalCenter());
    const b2Vec2 rB = b2Mul(b.GetTransform().q, localAnchorB - b.GetLocalCenter());
    b2Vec2 u = b.GetWorldCenter() + rB - a.GetWorldCenter() - rA;
    const float length = u.Length();
    if (length > b2_linearSlop) {
        u *= 1 / length;
    } else {
        u.SetZero();
    }
    float invMassA, invIA, invMassB, invIB;
    inverseMass(a, invMassA, invIA);
    inverseMass(b, invMassB, invIB);
    const float crA = b2Cross(rA, u), crB = b2Cross(rB, u);
    const float invMass = invMassA + invIA * crA * crA + invMassB + invIB * crB * crB;
    const float mass = invMass != 0 ? 1 / invMass : 0;
    const float omega = 2 * b2_pi * frequency;
    stiffness = mass * omega * omega;
    damping = 2 * mass * dampingRatio * omega;
}

}  // namespace

void setDistanceSpring(b2DistanceJointDef& def, float frequency, float dampingRatio) {
    if (frequency > 0) {
        springOf(*def.bodyA, *def.bodyB, def.localAnchorA, def.localAnchorB, frequency, dampingRatio,
                 def.stiffness, def.damping);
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
    def.localAnchorA = joint.GetLocalAnchorA();
    def.localAnchorB = joint.GetLocalAnchorB();
    def.length = joint.GetLength();
    setDistanceSpring(def, frequency, dampingRatio);
    joint.SetStiffness(def.stiffness);
    joint.SetDamping(def.damping);
    // Widen first: SetMinLength clamps to the current maximum and back.
    joint.SetMaxLength(def.maxLength);
    joint.SetMinLength(def.minLength);
    joint.SetMaxLength(def.maxLength);
}

void updateDistanceSpring(b2DistanceJoint& joint, float frequency, float dampingRatio) {
    if (!(frequency > 0)) return;
    float stiffness, damping;
    springOf(*joint.GetBodyA(), *joint.GetBodyB(), joint.GetLocalAnchorA(), joint.GetLocalAnchorB(), frequency,
             dampingRatio, stiffness, damping);
    joint.SetStiffness(stiffness);
    joint.SetDamping(damping);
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
