// Natives that tune and read the level's joints (spring, motor and limits,
// reaction force, back-and-forth motors) and place a jointed pair; the rows of
// the joint and level natives.
#include <GameLua/natives/NativeBindings.h>

#include <cmath>

#include <GameLua/GameLua.h>
#include <GameLua/detail/Box2DPort.h>

namespace gamelua {

void addJointNatives(NativeBindings& rows) {
    rows["createJoint"] = raw(&GameLua::createJoint);
    rows["createJoints"] = raw(&GameLua::createJoints);
    rows["destroyJoint"] = typed(&GameLua::destroyJoint);
    rows["destroyAllJoints"] = typed(&GameLua::destroyAllJoints);
    rows["setJointParameters"] = raw(&GameLua::setJointParameters);
    rows["getJointReactionForce"] = typed(&GameLua::getJointReactionForce);
    rows["checkJointLimits"] = typed(&GameLua::checkJointLimits);
    rows["setTransformWithJoint"] = typed(&GameLua::setTransformWithJoint);
    rows["removeJointsFromObject"] = typed(&GameLua::removeJointsFromObject);
    rows["activateAndRemoveDestroyJoints"] = typed(&GameLua::activateAndRemoveDestroyJoints);
    rows["loadLevel"] = typed(&GameLua::loadLevel);
    rows["saveLevel"] = typed(&GameLua::saveLevel);
    rows["checkForLuaFile"] = typed(&GameLua::checkForLuaFile);
}

}  // namespace gamelua

namespace {

// A present value of the right type that the solver can take.
bool finiteNumber(const lua::LuaTable& t, const char* key) {
    // The type test comes first so that get<float> runs only on a number; a missing key, another
    // type, NaN or infinity all count as not given.
    return t.isNumber(key) && std::isfinite(t.get<float>(key));
}

// A present frequency the spring can take; a stiffer one changes nothing.
bool springFrequency(const lua::LuaTable& t) {
    return finiteNumber(t, "frequency") && t.get<float>("frequency") <= gamelua::box2dport::MAX_SPRING_FREQUENCY;
}

// The motor and limit keys shared by revolute (torque) and prismatic (force)
// joints; J is the joint class.
template <class J>
void setMotorAndLimit(J& joint, const lua::LuaTable& params, lua::LuaTable& jt, void (J::*setMaxMotor)(float)) {
    // Each key is optional, and an absent or unusable one leaves that setting alone. Whatever is
    // applied to the joint is also written to jt, so the scripts' table matches the joint.
    if (params.isBoolean("motor")) {
        joint.EnableMotor(params.get<bool>("motor"));
        jt.set("motor", params.get<bool>("motor"));
    }
    if (finiteNumber(params, "motorSpeed")) {
        joint.SetMotorSpeed(params.get<float>("motorSpeed"));
        jt.set("motorSpeed", params.get<float>("motorSpeed"));
    }
    // Both joint classes use this key; the member pointer decides whether the value becomes a
    // maximum torque or a maximum force.
    if (finiteNumber(params, "maxTorque")) {
        (joint.*setMaxMotor)(params.get<float>("maxTorque"));
        jt.set("maxTorque", params.get<float>("maxTorque"));
    }
    if (params.isBoolean("limit")) {
        joint.EnableLimit(params.get<bool>("limit"));
        jt.set("limit", params.get<bool>("limit"));
    }
    // A lower limit above the upper one (or the reverse) is refused: the joint
    // keeps its limits.
    if (finiteNumber(params, "lowerLimit") && params.get<float>("lowerLimit") <= joint.GetUpperLimit()) {
        joint.SetLimits(params.get<float>("lowerLimit"), joint.GetUpperLimit());
        jt.set("lowerLimit", params.get<float>("lowerLimit"));
    }
    // The lower limit set just above already counts here. From limits 0 to 5, a request for 2 and
    // 3 passes through 2 to 5 and ends at 2 to 3; keep the order in mind when changing either
    // test.
    if (finiteNumber(params, "upperLimit") && params.get<float>("upperLimit") >= joint.GetLowerLimit()) {
        joint.SetLimits(joint.GetLowerLimit(), params.get<float>("upperLimit"));
        jt.set("upperLimit", params.get<float>("upperLimit"));
    }
}

}  // namespace

int GameLua::setJointParameters(lua::LuaState* state) {
    // The parameter table is the last argument, at the top of the stack; its "name" selects the
    // joint.
    const lua::LuaTable params = state->toTable(state->getTop());
    const std::string name = params.get<std::string>("name");
    for (JointRecord& j : joints) {
        if (j.name != name) continue;
        // The first record with the name decides: if its joint is gone, the call ends without
        // trying later records.
        if (!j.joint) return 0;
        lua::LuaTable jt = objectsTable.get<lua::LuaTable>("joints").get<lua::LuaTable>(name);
        switch (j.joint->GetType()) {
            case e_distanceJoint: {
                // The spring call takes both values at once, so the record keeps them: passing
                // only a dampingRatio reuses the stored frequency, and the other way round.
                if (springFrequency(params)) j.frequency = params.get<float>("frequency");
                if (finiteNumber(params, "dampingRatio")) j.dampingRatio = params.get<float>("dampingRatio");
                gamelua::box2dport::setDistanceSpring(*static_cast<b2DistanceJoint*>(j.joint), j.frequency,
                                                      j.dampingRatio);
                // Only accepted keys are written back, so a value that came from the record alone
                // does not appear as a new entry in the scripts' table.
                if (springFrequency(params)) jt.set("frequency", j.frequency);
                if (finiteNumber(params, "dampingRatio")) jt.set("dampingRatio", j.dampingRatio);
                break;
            }
            case e_prismaticJoint:
                setMotorAndLimit(*static_cast<b2PrismaticJoint*>(j.joint), params, jt,
                                 &b2PrismaticJoint::SetMaxMotorForce);
                break;
            case e_revoluteJoint:
                setMotorAndLimit(*static_cast<b2RevoluteJoint*>(j.joint), params, jt,
                                 &b2RevoluteJoint::SetMaxMotorTorque);
                break;
            default: break;
        }
        return 0;
    }
    return 0;
}

float GameLua::getJointReactionForce(const std::string& name) {
    for (const JointRecord& j : joints) {
        // Box2D takes the inverse time step here and multiplies the last step's impulse by it: an
        // impulse of 2 reads as a force of 60. The result is the length, without direction; an
        // unknown name or a missing joint gives 0.
        if (j.name == name) return j.joint ? j.joint->GetReactionForce(30).Length() : 0;
    }
    return 0;
}

void GameLua::checkJointLimits(const std::string& name) {
    for (const JointRecord& j : joints) {
        // Goes through all records, so every joint that shares the name is handled, not just the
        // first.
        if (j.name != name || !j.joint) continue;
        if (j.joint->GetType() == e_prismaticJoint) {
            auto* p = static_cast<b2PrismaticJoint*>(j.joint);
            const float t = p->GetJointTranslation(), s = p->GetMotorSpeed();
            // The sign of the speed matters as much as the position. With an upper limit of 4, a
            // speed of 2 at 4.1 becomes -2; if the next call still finds 4.1, the speed is
            // negative and is not flipped back.
            if (p->IsLimitEnabled() && p->IsMotorEnabled() && s > 0 && t >= p->GetUpperLimit()) {
                p->SetMotorSpeed(-s);
            } else if (t <= p->GetLowerLimit() && s < 0) {
                p->SetMotorSpeed(-s);
            }
        } else if (j.joint->GetType() == e_revoluteJoint) {
            auto* r = static_cast<b2RevoluteJoint*>(j.joint);
            if (!r->IsLimitEnabled() || !r->IsMotorEnabled()) continue;
            const float a = r->GetJointAngle(), s = r->GetMotorSpeed();
            // The same turn-round for angles: the speed is reversed only while it still drives the
            // joint further past the limit it has reached.
            if ((a >= r->GetUpperLimit() && s > 0) || (a <= r->GetLowerLimit() && s < 0)) r->SetMotorSpeed(-s);
        }
    }
}

void GameLua::setTransformWithJoint(const std::string& nameA, const std::string& nameB, float x, float y,
                                    float angle, float offsetX, float offsetY, float relativeAngle) {
    // Box2D does not allow a body to be moved while the world is locked. The lambda copies the
    // names and numbers, so they outlive this call, and the objects are looked up by name again
    // when it runs.
    if (deferWhileLocked([=] { setTransformWithJoint(nameA, nameB, x, y, angle, offsetX, offsetY, relativeAngle); }))
        return;
    GameObject* a = findObject(nameA);
    GameObject* b = findObject(nameB);
    if (!a || !b) return;
    // The offset is given in the first object's frame and turns with it: at a quarter turn, an
    // offset of (2, 0) puts the second object at (x, y + 2).
    const float c = std::cos(angle), s = std::sin(angle);
    const struct {
        GameObject* o;
        float x, y, angle;
    } poses[2] = {{a, x, y, angle}, {b, x + c * offsetX - s * offsetY, y + s * offsetX + c * offsetY,
                                     angle + relativeAngle}};
    // Both poses or neither: a pair set half-way would strain its joint.
    for (const auto& p : poses) {
        if (!gamelua::box2dport::isWorldPoint(p.x, p.y) || !gamelua::box2dport::isAngle(p.angle)) return;
    }
    for (const auto& p : poses) {
        p.o->body->SetTransform(b2Vec2(p.x, p.y), p.angle);
        p.o->table.set("x", p.x);
        p.o->table.set("y", p.y);
        p.o->table.set("angle", p.angle);
        // Both snapshots and the render pose get the new pose too, so that no older position is
        // left for the object to be drawn at or blended from.
        p.o->snapshots[0] = p.o->snapshots[1] = {p.x, p.y, p.angle};
        p.o->renderX = p.x;
        p.o->renderY = p.y;
        p.o->renderAngle = p.angle;
    }
}
