/*
 * Builds the physics world and adjusts its bodies, fixtures and joints through Box2D's own calls.
 * The range checks just report a verdict and leave it to the caller to act on it; setPolygon
 * builds the outlines that isSafeFixture can then measure. Springs share one helper that derives
 * stiffness and damping from the bodies' present poses, which is why they need refreshing as the
 * bodies move. RunawayGuard brackets a step: after restores the poses that before noted.
 */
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
    // The fixture holds the bare address and owns nothing, so the object has to outlive its use
    // through objectOf.
    fixture->GetUserData().pointer = reinterpret_cast<uintptr_t>(object);
}

void resetMassData(b2Body& body) {
    body.ResetMassData();
    // Static and kinematic bodies have mass 0 by design, so just a dynamic body without mass goes
    // on to the replacement.
    if (body.GetType() != b2_dynamicBody || body.GetMass() > 0) return;
    // SetMassData turns a mass of 0 into 1; no inertia, centre at the origin.
    b2MassData unit;
    unit.mass = 0;
    unit.center.SetZero();
    unit.I = 0;
    body.SetMassData(&unit);
}

void setType(b2Body& body, b2BodyType type) {
    // The library's SetType recomputes the mass by its own rule, which would drop the replacement
    // mass, so resetMassData has to follow it.
    body.SetType(type);
    resetMassData(body);
}

namespace {

bool within(const b2Vec2& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= MAX_EXTENT && std::fabs(p.y) <= MAX_EXTENT;
}

}  // namespace

bool isWorldPoint(float x, float y) {
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= MAX_COORDINATE && std::fabs(y) <= MAX_COORDINATE;
}

bool isAngle(float a) { return std::isfinite(a) && std::fabs(a) <= MAX_ANGLE; }

bool isSafeMaterial(float friction, float restitution) {
    return std::isfinite(friction) && friction >= 0 && std::isfinite(restitution);
}

bool isSafeFixture(const b2Shape& shape, float density) {
    if (!std::isfinite(density) || density < 0) return false;
    // Per unit density, in double: area, centre of mass, polar moment about it.
    double area = 0, cx = 0, cy = 0, moment = 0;
    if (shape.GetType() == b2Shape::e_circle) {
        const auto& circle = static_cast<const b2CircleShape&>(shape);
        const double r = circle.m_radius;
        if (!std::isfinite(circle.m_radius) || r < 0 || r > MAX_EXTENT || !within(circle.m_p)) return false;
        area = b2_pi * r * r;
        cx = circle.m_p.x;
        cy = circle.m_p.y;
        moment = area * r * r / 2;
    } else if (shape.GetType() == b2Shape::e_polygon) {
        const auto& polygon = static_cast<const b2PolygonShape&>(shape);
        const int n = polygon.m_count;
        for (int i = 0; i < n; ++i) {
            if (!within(polygon.m_vertices[i])) return false;
        }
        // Triangles fanned from the first point, summed about that point.
        const double sx = polygon.m_vertices[0].x, sy = polygon.m_vertices[0].y;
        double second = 0;
        // For the unit square from (0,0), both triangles have d = 1: area sums to 1, cx and cy to
        // 0.5 and second to 2/3.
        for (int i = 1; i + 1 < n; ++i) {
            const double ex = polygon.m_vertices[i].x - sx, ey = polygon.m_vertices[i].y - sy;
            const double fx = polygon.m_vertices[i + 1].x - sx, fy = polygon.m_vertices[i + 1].y - sy;
            const double d = ex * fy - ey * fx;
            area += d / 2;
            cx += d / 6 * (ex + fx);
            cy += d / 6 * (ey + fy);
            second += d / 12 * (ex * ex + ex * fx + fx * fx + ey * ey + ey * fy + fy * fy);
        }
        // Guards the divisions below. A clockwise outline would sum to a negative area and be
        // refused, but Set stores its points counter-clockwise.
        if (!(area > 0)) return false;
        cx /= area;
        cy /= area;
        // Parallel axis rule: moves the moment from the first point to the centre of mass, for the
        // unit square 2/3 - 0.5 = 1/6. It needs the centre relative to the first point, so it
        // comes before the shift back to body coordinates.
        moment = second - area * (cx * cx + cy * cy);
        cx += sx;
        cy += sy;
    } else {
        return false;
    }
    // Such a fixture adds no mass, so the limits below do not apply to it.
    if (density == 0 || area == 0) return true;
    const double mass = density * area, inertia = density * moment;
    if (!(mass >= 1e-20 && mass <= 1e20 && inertia >= 1e-30 && inertia <= 1e30)) return false;
    // Compares the squared distance from the body's origin with the squared radius of gyration:
    // for the unit square, 1e5 / 6 allows about 16,667, a distance of about 129.
    return (cx * cx + cy * cy) * area <= 1e5 * moment;
}

bool setPolygon(b2PolygonShape& shape, const b2Vec2* points, int count) {
    if (count < 3 || count > b2_maxPolygonVertices) return false;
    // Half the slop, so 0.025 for a slop of 0.05; the comparison below uses squares to avoid a
    // root.
    const float weld = 0.5f * b2_linearSlop;
    for (int i = 0; i < count; ++i) {
        if (!within(points[i])) return false;
        for (int j = 0; j < i; ++j) {
            if (b2DistanceSquared(points[i], points[j]) < weld * weld) return false;
        }
    }
    // Every other point strictly on one side of every edge: convex, no three in
    // a line, not self-crossing.
    constexpr float MIN_CROSS = 1e-5f;
    // Takes the sign of the first cross product, so either winding passes as long as all later
    // ones agree with it.
    int side = 0;
    for (int i = 0; i < count; ++i) {
        const b2Vec2 a = points[i], edge = points[(i + 1) % count] - a;
        for (int j = 0; j < count; ++j) {
            // The edge's own end points give a cross product of 0 and would be refused as lying in
            // line.
            if (j == i || j == (i + 1) % count) continue;
            const float c = b2Cross(edge, points[j] - a);
            if (!std::isfinite(c) || std::fabs(c) < MIN_CROSS) return false;
            const int s = c > 0 ? 1 : -1;
            if (side == 0) side = s;
            if (s != side) return false;
        }
    }
    // Set builds a hull and may reorder the points, so callers cannot count on their own order or
    // winding in the shape.
    shape.Set(points, count);
    return true;
}

namespace {

// Inverse mass and inverse rotational inertia about the centre of mass.
void inverseMass(const b2Body& body, float& invMass, float& invI) {
    const float mass = body.GetMass();
    // A static or kinematic body gets 0 here, which makes it immovable in the sums.
    invMass = mass > 0 ? 1 / mass : 0;
    const b2Vec2 c = body.GetLocalCenter();
    // GetInertia is about the body's origin, so the centre's share is taken off: mass 2, centre 3
    // away and inertia 20 leave 2.
    const float inertia = body.GetInertia() - mass * b2Dot(c, c);
    invI = inertia > 0 ? 1 / inertia : 0;
}

// 2.1's spring of a distance joint between the anchors (body coordinates) at the
// bodies' present poses: k = m w^2, d = 2 m zeta w with m the effective mass
// along the joint's axis.
void springOf(const b2Body& a, const b2Body& b, const b2Vec2& localAnchorA, const b2Vec2& localAnchorB,
              float frequency, float dampingRatio, float& stiffness, float& damping) {
    // Lever arm from the centre of mass to the anchor, turned into world axes.
    const b2Vec2 rA = b2Mul(a.GetTransform().q, localAnchorA - a.GetLocalCenter());
    const b2Vec2 rB = b2Mul(b.GetTransform().q, localAnchorB - b.GetLocalCenter());
    b2Vec2 u = b.GetWorldCenter() + rB - a.GetWorldCenter() - rA;
    const float length = u.Length();
    if (length > b2_linearSlop) {
        u *= 1 / length;
    } else {
        // Anchors this close give no usable direction; a zero axis drops the rotational terms and
        // leaves the two inverse masses.
        u.SetZero();
    }
    float invMassA, invIA, invMassB, invIB;
    inverseMass(a, invMassA, invIA);
    inverseMass(b, invMassB, invIB);
    const float crA = b2Cross(rA, u), crB = b2Cross(rB, u);
    const float invMass = invMassA + invIA * crA * crA + invMassB + invIB * crB * crB;
    // Two bodies of mass 2 joined at their centres give 1 / (0.5 + 0.5) = 1; at 1 Hz and ratio 0.5
    // the stiffness is about 39.5 and the damping about 6.28. Two immovable bodies give 0.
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
    // No joint is made from this definition; it carries the live joint's values through the other
    // overload, so both follow one rule.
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
    // Needed when the limits shrink: going from 8..8 to 5..5, the first call stays at 8 because of
    // the old minimum, which then drops to 5 and lets this one reach 5.
    joint.SetMaxLength(def.maxLength);
}

void updateDistanceSpring(b2DistanceJoint& joint, float frequency, float dampingRatio) {
    // A rigid rod has no spring to refresh; the negated test also turns away NaN.
    if (!(frequency > 0)) return;
    float stiffness, damping;
    springOf(*joint.GetBodyA(), *joint.GetBodyB(), joint.GetLocalAnchorA(), joint.GetLocalAnchorB(), frequency,
             dampingRatio, stiffness, damping);
    joint.SetStiffness(stiffness);
    joint.SetDamping(damping);
}

float transformAngle(const b2Body& body) {
    const b2Rot& q = body.GetTransform().q;
    // Whole turns are lost: a body turned by 3/2 pi gives -pi/2, while GetAngle keeps counting.
    return std::atan2(q.s, q.c);
}

void setEnabled(b2Body& body, bool enabled) { body.SetEnabled(enabled); }

void applyLinearImpulse(b2Body& body, const b2Vec2& impulse, const b2Vec2& point) {
    body.ApplyLinearImpulse(impulse, point, true);
}

void applyForce(b2Body& body, const b2Vec2& force, const b2Vec2& point) { body.ApplyForce(force, point, true); }

void setMaxTranslation(float limit) {
    b2_maxTranslation = limit;
    // Both values have to change together: the solver tests against the square and then scales the
    // movement by the plain limit.
    b2_maxTranslationSquared = limit * limit;
}

float maxTranslation() { return b2_maxTranslation; }
float maxTranslationSquared() { return b2_maxTranslationSquared; }

void RunawayGuard::before(b2World& world) {
    poses_.clear();
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
        // Holds bare body pointers, so no body may be destroyed until after() has run.
        poses_.push_back({b, b->GetPosition(), b->GetAngle()});
    }
}

const std::vector<b2Body*>& RunawayGuard::after() {
    // The returned list is reused, so it holds until the next call of after().
    stopped_.clear();
    for (const Pose& pose : poses_) {
        b2Body& b = *pose.body;
        const b2Vec2 v = b.GetLinearVelocity();
        const float w = b.GetAngularVelocity();
        if (isWorldPoint(b.GetPosition().x, b.GetPosition().y) && std::isfinite(b.GetAngle()) && std::isfinite(v.x) &&
            std::isfinite(v.y) && std::isfinite(w)) {
            continue;
        }
        // Must run once the step has ended, because Box2D asserts that the world is unlocked when
        // a transform, type or enabled state is set.
        b.SetTransform(pose.position, pose.angle);
        if (b.GetType() == b2_staticBody) {
            // A static body takes no velocity; becoming static again zeroes it.
            b.SetType(b2_kinematicBody);
            // The library's SetType is enough here, as resetMassData changes nothing more on a
            // body that ends up static.
            b.SetType(b2_staticBody);
        } else {
            b.SetLinearVelocity(b2Vec2_zero);
            b.SetAngularVelocity(0);
        }
        setEnabled(b, false);
        stopped_.push_back(&b);
    }
    // Without a new before(), another after() finds no poses and returns an empty list.
    poses_.clear();
    return stopped_;
}

}  // namespace box2dport
}  // namespace gamelua
