// Joints between two named objects (distance, weld, revolute, prismatic) and
// destroy links, with their Lua tables in objects.joints: creation and the
// natives that forget them.
#include <GameLua/GameLua.h>

#include <array>
#include <cmath>

#include <GameLua/detail/Box2DPort.h>
#include <lang/Format.h>
#include <lua/LuaException.h>

namespace {

// Turns Lua joint tables into Box2D joints, or into destroy links that exist as records alone, and
// takes both away again. createJoint and createJoints gather their input and hand it to
// createJointFrom, which reads the definition leniently, builds the joint and stores a fresh table
// under its name in objects.joints. Two record lists, joints and destroyLinks, run parallel to
// that Lua table, so the removal methods drop the table entry, the physics joint and the record
// together. Work that touches the physics world goes through deferWhileLocked first and may run
// later.
constexpr float PI = 3.1415927f;

// These are the numbers scripts put in a definition's "type" field. The range check in
// createJointFrom relies on them being contiguous, with DISTANCE lowest and DESTROY_LINK highest.
enum Kind { DISTANCE = 1, WELD = 2, REVOLUTE = 3, PRISMATIC = 4, DESTROY_LINK = 5 };

// Lenient reads: a missing, mistyped or non-finite value gives the default.
float number(const lua::LuaTable& t, const char* key, float fallback) {
    if (!t.isNumber(key)) return fallback;
    const float v = t.get<float>(key);
    return std::isfinite(v) ? v : fallback;
}
bool flag(const lua::LuaTable& t, const char* key, bool fallback) {
    return t.isBoolean(key) ? t.get<bool>(key) : fallback;
}

// A lenient read of a point's coordinate: beyond limit (MAX_EXTENT for a point in
// a body's frame, MAX_COORDINATE in the world's) it gives 0, as a non-finite one.
float coordinate(const lua::LuaTable& t, const char* key, float limit) {
    const float v = number(t, key, 0);
    // The limit itself is still accepted, on both sides of zero. A value past it becomes 0 rather
    // than being clamped, so with a limit of 100, 100 stays 100 and 101 gives 0.
    return std::fabs(v) <= limit ? v : 0;
}

// Drops the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2. Converting a float that does
// not fit an int is undefined in C++, so NaN, infinities and magnitudes from 1e9 up give 0
// instead, which as a joint type matches no kind.
int truncated(float v) { return std::isfinite(v) && std::fabs(v) < 1e9f ? static_cast<int>(v) : 0; }

bool isFuseDefinition(const lua::LuaTable& t) {
    const std::string d = t.get<std::string>("definition");
    return d == "BLOCK_FUSE_STRING" || d == "BLOCK_FUSE_STRING_STATIC" || d == "BLOCK_STATIC_1X1_TRANSPARENT";
}

void writeAnchors(lua::LuaTable& jt, float x1, float y1, float x2, float y2) {
    jt.set("x1", x1);
    jt.set("y1", y1);
    jt.set("x2", x2);
    jt.set("y2", y2);
}

}  // namespace

// The definition is the last argument on the Lua stack. World points are read here and not in
// createJointFrom, because a deferred creation runs after this call's arguments have left the
// stack.
int GameLua::createJoint(lua::LuaState* state) {
    const lua::LuaTable def = state->toTable(state->getTop());
    // coordType 1 takes its world points from arguments 6 to 9 of this call.
    std::array<float, 4> points = {0, 0, 0, 0};
    const float rawCoord = def.isNumber("coordType") ? def.get<float>("coordType") : 0;
    // The type is truncated but coordType is rounded to the nearest whole number: a type of 1.9 is
    // still DISTANCE, and a coordType of 0.6 becomes floor(1.1) = 1, while 1.5 becomes 2.
    // createJointFrom repeats the same conversions, and the two must agree or the points would be
    // read for the wrong case.
    if (truncated(def.get<float>("type")) == DISTANCE && truncated(std::floor(rawCoord + 0.5f)) == 1) {
        // A non-finite point, or one beyond the world, reads as 0, like the table's own numbers.
        for (int i = 0; i < 4; ++i) {
            const float v = state->toNumber(6 + i);
            points[i] = std::isfinite(v) && std::fabs(v) <= gamelua::box2dport::MAX_COORDINATE ? v : 0;
        }
    }
    // The closure holds its own def and points, so it does not depend on this call's locals. When
    // deferWhileLocked returns true it has taken the job, and creating the joint here as well
    // would make it twice.
    if (!deferWhileLocked([this, def, points] { createJointFrom(def, points); })) createJointFrom(def, points);
    return 0;
}

// Builds the record and the Lua table side by side, then branches on the kind. The table is put
// into objects.joints as the last step, so an exception on the way leaves no entry for a joint
// that was not made.
void GameLua::createJointFrom(const lua::LuaTable& def, const std::array<float, 4>& points) {
    const int kind = truncated(def.get<float>("type"));
    if (kind < DISTANCE || kind > DESTROY_LINK) return;  // no such joint: nothing is made
    const std::string name = def.get<std::string>("name");
    const std::string end1 = def.get<std::string>("end1"), end2 = def.get<std::string>("end2");
    const float rawCoord = def.isNumber("coordType") ? def.get<float>("coordType") : 0;
    const int coordType = truncated(std::floor(rawCoord + 0.5f));
    // Anchors in the ends' frames (every joint kind and coordType but a distance
    // joint's world points, which come from the call).
    const float x1 = coordinate(def, "x1", gamelua::box2dport::MAX_EXTENT);
    const float x2 = coordinate(def, "x2", gamelua::box2dport::MAX_EXTENT);
    const float y1 = coordinate(def, "y1", gamelua::box2dport::MAX_EXTENT);
    const float y2 = coordinate(def, "y2", gamelua::box2dport::MAX_EXTENT);

    // A new table is filled instead of storing def, so objects.joints holds the values after
    // defaults and limits were applied, not the raw input.
    lua::LuaTable jt(getState());
    jt.set("name", name);
    jt.set("end1", end1);
    jt.set("end2", end2);
    jt.set("type", kind);
    jt.set("coordType", coordType);
    JointRecord record;
    record.name = name;
    record.objectA = end1;
    record.objectB = end2;
    record.coordType = coordType;

    const lua::LuaTable objectTables = worldTable();
    const lua::LuaTable table1 = objectTables.get<lua::LuaTable>(end1);
    const lua::LuaTable table2 = objectTables.get<lua::LuaTable>(end2);
    // One end made of this material is enough to mark the joint. destroyAllJoints reads the mark
    // back from the Lua table, not from the record.
    if (table1.get<std::string>("material") == "lanternLight" || table2.get<std::string>("material") == "lanternLight") {
        jt.set("lanternLight", true);
    }

    if (kind == DESTROY_LINK) {
        // No physics here: the anchors are kept as given.
        writeAnchors(jt, number(def, "x1", 0), number(def, "y1", 0), number(def, "x2", 0), number(def, "y2", 0));
        jt.set("destroyTimer", number(def, "destroyTimer", 0));
        jt.set("recreate", flag(def, "recreate", false));
        // Written just when the definition has a boolean here; activateAndRemoveDestroyJoints
        // treats a missing value as false.
        if (def.isBoolean("oneWayDestroy")) jt.set("oneWayDestroy", def.get<bool>("oneWayDestroy"));
        if (isFuseDefinition(table1) || isFuseDefinition(table2)) jt.set("fuseJoint", true);
        destroyLinks.push_back(record);
        objectsTable.get<lua::LuaTable>("joints").set(name, jt);
        // Destroy links leave before the object lookup below, so they are recorded even when an
        // end is not a known object. The code that starts timers therefore looks the ends up again
        // and skips those it cannot find.
        return;
    }

    GameObject* a = findObject(end1);
    GameObject* b = findObject(end2);
    // Box2D needs two different bodies for a joint, so a joint from an object to itself is refused
    // too. Nothing has been added to the lists or to objects.joints at this point.
    if (!a || !b || a == b) {
        throw lua::LuaException(lang::Format("Joint {0} needs two objects, {1} and {2}", name, end1, end2));
    }
    b2Body* bodyA = a->body;
    b2Body* bodyB = b->body;
    const bool collideConnected = flag(def, "collideConnected", false);
    b2Joint* joint = nullptr;
    if (kind == DISTANCE) {
        b2DistanceJointDef jd;
        jd.bodyA = bodyA;
        jd.bodyB = bodyB;
        jd.collideConnected = collideConnected;
        const b2Vec2 pa = bodyA->GetPosition(), pb = bodyB->GetPosition();
        b2Vec2 w1(x1, y1), w2(x2, y2);
        if (coordType == 0) {
            // The local anchors keep their Box2D default of (0, 0), so the joint runs between the
            // body origins and its rest length is their present distance: bodies at (0, 0) and (3,
            // 4) give 5. The anchors in the definition are ignored, and the table gets the two
            // positions instead.
            jd.length = (pb - pa).Length();
            w1 = pa;
            w2 = pb;
        } else if (coordType == 1) {
            w1.Set(points[0], points[1]);
            w2.Set(points[2], points[3]);
            jd.localAnchorA = w1 - pa;
            jd.localAnchorB = w2 - pb;
            jd.length = (w2 - w1).Length();
        } else if (coordType == 2) {
            jd.localAnchorA.Set(x1, y1);
            jd.localAnchorB.Set(x2, y2);
            // The anchors are in the bodies' frames, so both are taken to world space with the
            // current position and angle before measuring. The bodies must already stand where the
            // rest length should be taken.
            jd.length = (bodyB->GetWorldPoint(jd.localAnchorB) - bodyA->GetWorldPoint(jd.localAnchorA)).Length();
        } else {
            // With any other coordType the joint still forms, between the body origins with a
            // fixed length of 1, while the table records the x1 to y2 that were given.
            jd.length = 1.0f;
        }
        record.frequency = number(def, "frequency", 4.0f);
        // A frequency above the limit falls back to the default of 4 and is not clamped to the
        // limit. The corrected value goes into the record, the joint and the Lua table alike.
        if (record.frequency > gamelua::box2dport::MAX_SPRING_FREQUENCY) record.frequency = 4.0f;
        record.dampingRatio = number(def, "dampingRatio", 0.5f);
        gamelua::box2dport::setDistanceSpring(jd, record.frequency, record.dampingRatio);
        joint = world->CreateJoint(&jd);
        writeAnchors(jt, w1.x, w1.y, w2.x, w2.y);
        jt.set("frequency", record.frequency);
        jt.set("dampingRatio", record.dampingRatio);
        jt.set("collideConnected", collideConnected ? 1 : 0);
    } else if (kind == WELD) {
        b2WeldJointDef jd;
        // A weld has a single anchor, so the midpoint of the two ends' anchors in world space is
        // used: (0, 0) and (2, 0) give (1, 0). Initialize takes the relative pose from where the
        // bodies are now, and that pose is what the weld holds.
        const b2Vec2 anchor = 0.5f * (bodyA->GetWorldPoint(b2Vec2(x1, y1)) + bodyB->GetWorldPoint(b2Vec2(x2, y2)));
        jd.Initialize(bodyA, bodyB, anchor);
        jd.collideConnected = collideConnected;
        joint = world->CreateJoint(&jd);
        writeAnchors(jt, x1, y1, x2, y2);
        jt.set("collideConnected", collideConnected);
    } else if (kind == REVOLUTE) {
        b2RevoluteJointDef jd;
        // The pivot comes from the first end's anchor alone; x2 and y2 are just written to the
        // table.
        jd.Initialize(bodyA, bodyB, bodyA->GetWorldPoint(b2Vec2(x1, y1)));
        jd.enableMotor = flag(def, "motor", false);
        jd.motorSpeed = number(def, "motorSpeed", 0);
        jd.maxMotorTorque = number(def, "maxTorque", 10000);
        jd.enableLimit = flag(def, "limit", false);
        jd.lowerAngle = number(def, "lowerLimit", 0);
        // Keeps the range from being inverted. With a lower limit of 4 and no upper one, the
        // default PI is smaller, so the upper limit becomes 4 and the joint is held at that angle.
        jd.upperAngle = std::fmax(number(def, "upperLimit", PI), jd.lowerAngle);
        jd.collideConnected = collideConnected;
        joint = world->CreateJoint(&jd);
        jt.set("motor", jd.enableMotor);
        jt.set("motorSpeed", jd.motorSpeed);
        jt.set("maxTorque", jd.maxMotorTorque);
        jt.set("limit", jd.enableLimit);
        jt.set("lowerLimit", jd.lowerAngle);
        jt.set("upperLimit", jd.upperAngle);
        jt.set("backAndForth", flag(def, "backAndForth", false));
        writeAnchors(jt, x1, y1, x2, y2);
        jt.set("collideConnected", collideConnected);
    } else {
        const float axisX = number(def, "worldAxisX", 0), axisY = number(def, "worldAxisY", 0);
        b2Vec2 axis(axisX, axisY);
        const float length = axis.Length();
        // Scales the axis to unit length, so (3, 4) with length 5 becomes (0.6, 0.8). An axis of
        // nearly no length is left as it is, which avoids dividing by zero. The Lua table keeps
        // the unscaled axisX and axisY.
        if (length >= 1.1920929e-7f) axis *= 1.0f / length;
        b2PrismaticJointDef jd;
        jd.Initialize(bodyA, bodyB, bodyA->GetWorldPoint(b2Vec2(x1, y1)), axis);
        // Limit, motor and backAndForth default to true here but to false for a revolute joint, so
        // a definition that omits them behaves differently between the two kinds.
        jd.enableLimit = flag(def, "limit", true);
        jd.lowerTranslation = number(def, "lowerLimit", 0);
        jd.upperTranslation = std::fmax(number(def, "upperLimit", 5.0f), jd.lowerTranslation);
        jd.enableMotor = flag(def, "motor", true);
        jd.motorSpeed = number(def, "motorSpeed", 0);
        jd.maxMotorForce = number(def, "maxTorque", 10000);
        jd.collideConnected = collideConnected;
        joint = world->CreateJoint(&jd);
        jt.set("limit", jd.enableLimit);
        jt.set("lowerLimit", jd.lowerTranslation);
        jt.set("upperLimit", jd.upperTranslation);
        jt.set("motor", jd.enableMotor);
        jt.set("motorSpeed", jd.motorSpeed);
        jt.set("maxTorque", jd.maxMotorForce);
        writeAnchors(jt, x1, y1, x2, y2);
        jt.set("worldAxisX", axisX);
        jt.set("worldAxisY", axisY);
        jt.set("collideConnected", collideConnected);
        jt.set("backAndForth", flag(def, "backAndForth", true));
    }
    record.joint = joint;
    joints.push_back(record);
    // One controllable end is enough to leave both objects' flags untouched; otherwise both ends
    // are flagged. Removing the joint in the methods below does not reset the flag.
    if (!a->controllable && !b->controllable) a->ignoredForMoving = b->ignoredForMoving = true;
    objectsTable.get<lua::LuaTable>("joints").set(name, jt);
}

// Makes a joint from each value of the list in turn. An exception from one entry ends the loop,
// and joints made from earlier entries stay.
int GameLua::createJoints(lua::LuaState* state) {
    const lua::LuaTable list = state->toTable(state->getTop());
    lua_State* L = state->getLuaState();
    // Every value in traversal order, tables or not; the joints are made after
    // the walk, since making them may change the list (objects.joints).
    std::vector<lua::LuaTable> values;
    list.push();
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        values.emplace_back(state, -1);
        // Pops the value but leaves the key, which lua_next needs to find the next pair. The pop
        // after the loop removes the list itself.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    for (const lua::LuaTable& value : values) {
        // A value that is no table is the binding's type error, as createJoint gives.
        value.push();
        const lua::LuaTable def = state->toTable(state->getTop());
        lua_pop(L, 1);
        const float rawCoord = def.isNumber("coordType") ? def.get<float>("coordType") : 0;
        if (truncated(def.get<float>("type")) == DISTANCE && truncated(std::floor(rawCoord + 0.5f)) == 1) {
            state->toNumber(6);  // no world points in a list: the binding's type error
        }
        const std::array<float, 4> none = {0, 0, 0, 0};
        if (!deferWhileLocked([this, def, none] { createJointFrom(def, none); })) createJointFrom(def, none);
    }
    return 0;
}

// Looks among the physics joints first and then among the destroy links, and removes the first
// match; an unknown name does nothing. The deferred closure copies the name, since the caller's
// string may be gone when it runs.
void GameLua::destroyJoint(const std::string& name) {
    if (deferWhileLocked([=] { destroyJoint(name); })) return;
    lua::LuaTable jointTables = objectsTable.get<lua::LuaTable>("joints");
    for (auto j = joints.begin(); j != joints.end(); ++j) {
        if (j->name != name) continue;
        jointTables.setNil(name);
        if (j->joint) world->DestroyJoint(j->joint);
        joints.erase(j);
        return;
    }
    for (auto j = destroyLinks.begin(); j != destroyLinks.end(); ++j) {
        if (j->name != name) continue;
        jointTables.setNil(name);
        destroyLinks.erase(j);
        return;
    }
}

// With keepLanternLights set, marked joints and links survive, and removed links may start the
// timers of their ends. Without it everything goes and no timer starts, whatever
// startDestroyTimers says.
void GameLua::destroyAllJoints(bool keepLanternLights, bool startDestroyTimers) {
    if (deferWhileLocked([=] { destroyAllJoints(keepLanternLights, startDestroyTimers); })) return;
    lua::LuaTable jointTables = objectsTable.get<lua::LuaTable>("joints");
    for (auto j = joints.begin(); j != joints.end();) {
        if (keepLanternLights && flag(jointTables.get<lua::LuaTable>(j->name), "lanternLight", false)) {
            ++j;
            continue;
        }
        jointTables.setNil(j->name);
        if (j->joint) world->DestroyJoint(j->joint);
        j = joints.erase(j);
    }
    for (auto j = destroyLinks.begin(); j != destroyLinks.end();) {
        if (keepLanternLights) {
            const lua::LuaTable jt = jointTables.get<lua::LuaTable>(j->name);
            if (flag(jt, "lanternLight", false)) {
                ++j;
                continue;
            }
            // A link marked as a fuse starts its timers even when startDestroyTimers is false; for
            // other links that argument decides.
            const bool start = jt.isBoolean("fuseJoint") ? (jt.get<bool>("fuseJoint") || startDestroyTimers)
                                                         : startDestroyTimers;
            if (start) {
                const float timer = jt.get<float>("destroyTimer");
                for (const std::string* end : {&j->objectA, &j->objectB}) {
                    if (GameObject* o = findObject(*end)) {
                        o->destroyTimerActive = true;
                        o->destroyTimer = timer;
                    }
                }
            }
        }
        jointTables.setNil(j->name);
        j = destroyLinks.erase(j);
    }
}

// Removes the destroy links of the named object and starts the timer of the object at the other
// end. The object must still be findable when this is called, or its links stay untouched.
void GameLua::activateAndRemoveDestroyJoints(const std::string& name) {
    if (!findObject(name)) return;
    lua::LuaTable jointTables = objectsTable.get<lua::LuaTable>("joints");
    for (auto j = destroyLinks.begin(); j != destroyLinks.end();) {
        const lua::LuaTable jt = jointTables.get<lua::LuaTable>(j->name);
        if (j->objectA != name && j->objectB != name) {
            ++j;
            continue;
        }
        const bool throughEnd2 = j->objectA != name;
        // A one-way link passes destruction from end1 to end2 only. If A is end1 and B is end2,
        // naming A starts B's timer, while naming B starts nothing; the link is removed in both
        // cases.
        if (!(throughEnd2 && flag(jt, "oneWayDestroy", false))) {
            if (GameObject* other = findObject(throughEnd2 ? j->objectA : j->objectB)) {
                other->destroyTimerActive = true;
                other->destroyTimer = jt.get<float>("destroyTimer");
            }
        }
        jointTables.setNil(j->name);
        j = destroyLinks.erase(j);
    }
}

// Drops what is attached to the object at either end without starting timers. With
// keepDestroyLinks the links remain, so activateAndRemoveDestroyJoints can still use them.
void GameLua::removeJointsFromObject(const std::string& name, bool keepDestroyLinks) {
    if (deferWhileLocked([=] { removeJointsFromObject(name, keepDestroyLinks); })) return;
    lua::LuaTable jointTables = objectsTable.get<lua::LuaTable>("joints");
    if (!keepDestroyLinks) {
        for (auto j = destroyLinks.begin(); j != destroyLinks.end();) {
            if (j->objectA != name && j->objectB != name) {
                ++j;
                continue;
            }
            jointTables.setNil(j->name);
            j = destroyLinks.erase(j);
        }
    }
    for (auto j = joints.begin(); j != joints.end();) {
        if (j->objectA != name && j->objectB != name) {
            ++j;
            continue;
        }
        jointTables.setNil(j->name);
        // This has to happen while both bodies exist: Box2D frees a body's joints along with the
        // body, and the pointer in the record would then be dangling.
        if (j->joint) world->DestroyJoint(j->joint);
        j = joints.erase(j);
    }
}
