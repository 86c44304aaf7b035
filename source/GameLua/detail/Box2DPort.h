// Every difference between the physics library the game was written for (2.1)
// and the one we build (2.4.1, patched: linear slop 0.05, run-time translation
// limit) lives here: world construction, fixture user data, mass rules, rotation
// angles, enabling bodies, waking on impulses and forces, and the translation
// limit.
#pragma once

#include <memory>

#include <vector>

#include <box2d/box2d.h>

struct GameObject;

namespace gamelua {
namespace box2dport {

// A world with the gravity, sleeping allowed, forces kept between steps (the
// frame clears them once itself), listener and filter installed (not owned;
// either may be null).
std::unique_ptr<b2World> createWorld(const b2Vec2& gravity, b2ContactListener* listener, b2ContactFilter* filter);

// The game object a fixture belongs to (null when none was set).
void setObject(b2Fixture* fixture, GameObject* object);
inline GameObject* objectOf(const b2Fixture* fixture) {
    return reinterpret_cast<GameObject*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

// The largest radius or point coordinate of a fixture, in body coordinates
// (world units). Far beyond it the library's sums lose their precision.
constexpr float MAX_EXTENT = 10000.0f;

// The largest world coordinate (positions, world points) and the largest angle
// in radians a script may set. Beyond them the joints' and torques' products of
// two coordinates overflow the float range and bodies become NaN.
constexpr float MAX_COORDINATE = 1e6f;
constexpr float MAX_ANGLE = 1e4f;
// The stiffest distance spring, in Hz (the step rate is 30 Hz): above it the
// stiffness overflows for heavy bodies.
constexpr float MAX_SPRING_FREQUENCY = 1000.0f;

// x and y finite and within MAX_COORDINATE.
bool isWorldPoint(float x, float y);
// a finite and within MAX_ANGLE.
bool isAngle(float a);
// Friction finite and not negative (a negative one turns the friction clamp
// around), restitution finite.
bool isSafeMaterial(float friction, float restitution);

// Whether a fixture of shape (a circle, or a polygon from setPolygon) and density
// gives the body mass data the library computes correctly in single precision:
// density finite and not negative; radius from 0 to MAX_EXTENT, centre and points
// within MAX_EXTENT; mass and inertia well inside the float range; and the
// centre of mass at most about 316 radii of gyration (130 units for a unit box)
// from the body's origin. The library sums inertia about the origin and then
// subtracts: farther out the inertia about the centre is lost to cancellation
// (0 for a unit box 3,000 units away, and the body's mass check aborts); within
// the bound it stays within about 1 %, for any number of such fixtures.
bool isSafeFixture(const b2Shape& shape, float density);

// Builds shape from the outline as given: 3 to 8 finite points within
// MAX_EXTENT (either winding), no two closer than the library's weld distance, strictly convex
// with non-zero area. 2.4's Set takes a hull and welds close points (and asserts
// on what is left); 2.1 took the points as they came. False, shape untouched,
// when the outline fails a check.
bool setPolygon(b2PolygonShape& shape, const b2Vec2* points, int count);

// Recomputes the body's mass from its fixtures as 2.1 did: a dynamic body whose
// fixtures give no mass (density 0) weighs 1 and does not turn (inertia 0), so
// gravity moves it like any other (2.4 keeps mass 0 and leaves it hanging).
// Every change of type, fixtures or densities goes through here.
void resetMassData(b2Body& body);
// The body's type, then its mass by resetMassData.
void setType(b2Body& body, b2BodyType type);

// A distance joint's spring as frequency (Hz) and damping ratio: above 0 Hz a
// soft spring with no length limits; at 0 Hz or below a rigid rod of the
// joint's length. The definition needs its bodies, anchors and length set first.
// 2.1 turned frequency and ratio into stiffness and damping at every step from
// the bodies' effective mass along the joint (rotational terms included);
// updateDistanceSpring does that and must run before each step.
void setDistanceSpring(b2DistanceJointDef& def, float frequency, float dampingRatio);
void setDistanceSpring(b2DistanceJoint& joint, float frequency, float dampingRatio);
void updateDistanceSpring(b2DistanceJoint& joint, float frequency, float dampingRatio);

// The angle of the body's transform: atan2 of the rotation's first column, in (-pi, pi].
float transformAngle(const b2Body& body);

// Includes or removes the body from the simulation (2.1's "active").
void setEnabled(b2Body& body, bool enabled);

// Impulses and forces always wake the body, as they did in 2.1.
void applyLinearImpulse(b2Body& body, const b2Vec2& impulse, const b2Vec2& point);
void applyForce(b2Body& body, const b2Vec2& force, const b2Vec2& point);

// The most a body may move in one step, in world units (default 2.0), and its
// square, as the island and TOI solvers read them. Process-wide; main thread.
void setMaxTranslation(float limit);
float maxTranslation();
float maxTranslationSquared();

// Keeps every body within the world's range across a step. The solver can throw
// a body far out (a joint between bodies of very different mass, or with long
// levers) and, some steps later, to infinity and NaN; an infinite impulse makes
// even a static body of the joint NaN (its zero inverse mass times infinity).
// before() notes the pose of every body; after() takes each one that ended the
// step beyond MAX_COORDINATE, or with a non-finite pose or velocity (the angle is
// only checked for being finite: a spinning body's angle grows without bound),
// back to its pose from before the step, stops it and takes it out of the
// simulation (setEnabled false: its joints and contacts stop acting, so their
// impulses cannot grow on), and returns those bodies. Bodies cannot be made or
// destroyed while the world steps, so the notes stay valid from before() to
// after().
class RunawayGuard {
public:
    void before(b2World& world);
    const std::vector<b2Body*>& after();

private:
    struct Pose {
        b2Body* body;
        b2Vec2 position;
        float angle;
    };
    std::vector<Pose> poses_;
    std::vector<b2Body*> stopped_;
};

}  // namespace box2dport
}  // namespace gamelua
