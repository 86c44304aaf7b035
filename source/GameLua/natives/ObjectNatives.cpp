// Natives that read and change the level's objects (pose, velocities, forces,
// body type, material, parameters, draw order), the world switches and the
// camera settings. Unknown names change nothing and read as 0.
#include <GameLua/natives/NativeBindings.h>

#include <algorithm>
#include <cmath>

#include <GameLua/GameApp.h>
#include <GameLua/GameLua.h>
#include <GameLua/detail/Box2DPort.h>

namespace gamelua {

// createBlock and getLinearVelocity are raw because they take the Lua state themselves;
// getLinearVelocity needs it to return two values.
void addObjectNatives(NativeBindings& rows) {
    rows["createBox"] = typed(&GameLua::createBox);
    rows["createBlock"] = raw(&GameLua::createBlock);
    rows["createCircle"] = typed(&GameLua::createCircle);
    rows["createPolygon"] = typed(&GameLua::createPolygon);
    rows["clearVertices"] = typed(&GameLua::clearVertices);
    rows["addVertex"] = typed(&GameLua::addVertex);
    rows["removeObject"] = typed(&GameLua::removeObject);
    rows["setPosition"] = typed(&GameLua::setPosition);
    rows["setRotation"] = typed(&GameLua::setRotation);
    rows["setZOrder"] = typed(&GameLua::setZOrder);
    rows["setVelocity"] = typed(&GameLua::setVelocity);
    rows["setAngularVelocity"] = typed(&GameLua::setAngularVelocity);
    rows["getAngularVelocity"] = typed(&GameLua::getAngularVelocity);
    rows["getVelocity"] = typed(&GameLua::getVelocity);
    rows["getLinearVelocity"] = raw(&GameLua::getLinearVelocity);
    rows["setLinearDamping"] = typed(&GameLua::setLinearDamping);
    rows["setAngularDamping"] = typed(&GameLua::setAngularDamping);
    rows["getLinearDamping"] = typed(&GameLua::getLinearDamping);
    rows["applyImpulse"] = typed(&GameLua::applyImpulse);
    rows["applyForce"] = typed(&GameLua::applyForce);
    rows["setStatic"] = typed(&GameLua::setStatic);
    rows["setSleeping"] = typed(&GameLua::setSleeping);
    rows["setBulletEnabled"] = typed(&GameLua::setBulletEnabled);
    rows["setCollisionEnabled"] = typed(&GameLua::setCollisionEnabled);
    rows["setMaterial"] = typed(&GameLua::setMaterial);
    rows["setObjectParameter"] = typed(&GameLua::setObjectParameter);
    rows["setPhysicsEnabled"] = typed(&GameLua::setPhysicsEnabled);
    rows["isPhysicsEnabled"] = typed(&GameLua::isPhysicsEnabled);
    rows["setEditing"] = typed(&GameLua::setEditing);
    rows["isEditing"] = typed(&GameLua::isEditing);
    rows["setTopLeft"] = typed(&GameLua::setTopLeft);
    rows["setWorldScale"] = typed(&GameLua::setWorldScale);
    rows["setMaxWorldScale"] = typed(&GameLua::setMaxWorldScale);
    rows["setMinWorldScale"] = typed(&GameLua::setMinWorldScale);
    rows["setPhysicsSimulationScale"] = typed(&GameLua::setPhysicsSimulationScale);
}

}  // namespace gamelua

namespace {

constexpr float TWO_PI = 3.1415927f + 3.1415927f;

// Content id of the one player character whose material is its own (code 6):
// no contact with objects that avoid immovable ones.
const char* const SPECIAL_CHARACTER_ID = "vorn_special";

// Non-finite values would reach the solver and its asserts; they change nothing.
bool finite(float a, float b = 0) { return std::isfinite(a) && std::isfinite(b); }

// Damping divides the velocity by 1 + dt * damping every step: a negative or
// non-finite one makes it infinite or NaN, and is ignored.
bool validDamping(float damping) { return std::isfinite(damping) && damping >= 0; }

// The code of a material name; -1 for a name the game does not know.
int materialCode(const std::string& material) {
    // The index is the code. Slot 0 is unused and slot 6 is left empty because that code belongs
    // to the character id tested after the loop.
    static const char* const NAMES[] = {"",      "wood",  "rock",        "light",
                                        "propeller", "immovable", "",  "spark",
                                        "rocketstick", "firework_rocketvorn", "superpowerupvorn"};
    for (int code = 1; code <= 10; ++code) {
        // Without the test for an empty entry, an empty material name would match slot 6. As it
        // is, "rock" gives 2 and "" falls through to -1.
        if (*NAMES[code] && material == NAMES[code]) return code;
    }
    if (material == SPECIAL_CHARACTER_ID) return 6;
    return -1;
}

}  // namespace

// Box2D does not allow a transform to change while the world is locked, so the call is then put
// off. The lambda holds its own copy of the name and looks the object up again when it runs, so an
// object removed meanwhile is simply not found.
void GameLua::setPosition(const std::string& name, float x, float y) {
    if (deferWhileLocked([=] { setPosition(name, x, y); })) return;
    GameObject* o = findObject(name);
    if (!o || !gamelua::box2dport::isWorldPoint(x, y)) return;
    o->body->SetTransform(b2Vec2(x, y), o->body->GetAngle());
    o->table.set("x", x);
    o->table.set("y", y);
    // The position is kept in several places: the body, the Lua table, the snapshots and the
    // render pose. All of them change together, so no copy still holds the old place.
    for (GameObject::Snapshot& s : o->snapshots) {
        s.x = x;
        s.y = y;
    }
    o->renderX = x;
    o->renderY = y;
}

void GameLua::setRotation(const std::string& name, float angle) {
    if (deferWhileLocked([=] { setRotation(name, angle); })) return;
    GameObject* o = findObject(name);
    if (!o || !finite(angle)) return;
    float a = std::fmod(angle, TWO_PI);
    // fmod keeps the sign of the angle, so a negative rest is lifted by one turn: -1 becomes about
    // 5.283, and 7 becomes about 0.717. A tiny negative angle can round up to 2 pi itself.
    if (a < 0) a += TWO_PI;
    o->body->SetTransform(o->body->GetPosition(), a);
    o->table.set("angle", a);
    o->snapshots[0].angle = o->snapshots[1].angle = a;
    o->renderAngle = a;
}

// The name is listed under the layer its z-order falls in, so the list and the object's zOrder
// must change together. A change within one layer only stores the number.
void GameLua::setZOrder(const std::string& name, float zOrder) {
    GameObject* o = findObject(name);
    if (!o || zOrder == o->zOrder) return;
    const int from = GameObject::layerOf(o->zOrder), to = GameObject::layerOf(zOrder);
    if (from != to) {
        // The object goes to the end of its new layer's list, behind the names already there. The
        // erase below removes every entry of the name from the old list, not just the first.
        zOrderLayers[to].push_back(name);
        std::vector<std::string>& old = zOrderLayers[from];
        old.erase(std::remove(old.begin(), old.end(), name), old.end());
    }
    o->zOrder = zOrder;
}

// Needs no deferral, as Box2D lets velocities change during a step. It ignores the call for a
// static body, and a velocity other than zero wakes a sleeping one.
void GameLua::setVelocity(const std::string& name, float vx, float vy) {
    GameObject* o = findObject(name);
    if (!o || !finite(vx, vy)) return;
    o->body->SetLinearVelocity(b2Vec2(vx, vy));
}

void GameLua::setAngularVelocity(const std::string& name, float w) {
    GameObject* o = findObject(name);
    if (!o || !finite(w)) return;
    o->body->SetAngularVelocity(w);
}

float GameLua::getAngularVelocity(const std::string& name) {
    GameObject* o = findObject(name);
    return o ? o->body->GetAngularVelocity() : 0;
}

// The speed without its direction: a velocity of (3, 4) reads as 5. getLinearVelocity gives the
// two components.
float GameLua::getVelocity(const std::string& name) {
    GameObject* o = findObject(name);
    return o ? o->body->GetLinearVelocity().Length() : 0;
}

// Looks the name up by pointer and length, so no std::string is built per call. Two numbers are
// pushed in every case, so a script can always unpack both; a null or unknown name gives 0, 0.
int GameLua::getLinearVelocity(lua::LuaState* state) {
    size_t length = 0;
    const char* name = state->toString(1, &length);
    GameObject* o = name ? objectsByName.lookupInRun(name, length) : nullptr;
    const b2Vec2 v = o ? o->body->GetLinearVelocity() : b2Vec2(0, 0);
    state->pushNumber(v.x);
    state->pushNumber(v.y);
    return 2;
}

// With a step of 1/60 second, a damping of -60 would make the divisor zero. A refused value leaves
// the old damping in place.
void GameLua::setLinearDamping(const std::string& name, float damping) {
    GameObject* o = findObject(name);
    if (o && validDamping(damping)) o->body->SetLinearDamping(damping);
}

void GameLua::setAngularDamping(const std::string& name, float damping) {
    GameObject* o = findObject(name);
    if (o && validDamping(damping)) o->body->SetAngularDamping(damping);
}

float GameLua::getLinearDamping(const std::string& name) {
    GameObject* o = findObject(name);
    return o ? o->body->GetLinearDamping() : 0;
}

// The first pair is the impulse and the second the world point where it acts; a point off the
// centre of mass also makes the body spin. Bodies that are not dynamic are left alone.
void GameLua::applyImpulse(const std::string& name, float x, float y, float pointX, float pointY) {
    GameObject* o = findObject(name);
    if (!o || !finite(x, y) || !gamelua::box2dport::isWorldPoint(pointX, pointY)) return;
    if (o->body->GetType() != b2_dynamicBody) return;
    gamelua::box2dport::applyLinearImpulse(*o->body, b2Vec2(x, y), b2Vec2(pointX, pointY));
}

// Same checks as applyImpulse, but a force acts over the time of the next step, where an impulse
// changes the velocity at once. A lasting push must be applied again for each step.
void GameLua::applyForce(const std::string& name, float x, float y, float pointX, float pointY) {
    GameObject* o = findObject(name);
    if (!o || !finite(x, y) || !gamelua::box2dport::isWorldPoint(pointX, pointY)) return;
    if (o->body->GetType() != b2_dynamicBody) return;
    gamelua::box2dport::applyForce(*o->body, b2Vec2(x, y), b2Vec2(pointX, pointY));
}

// Box2D refuses a change of type during a step, hence the deferral. Passing false makes the body
// dynamic whatever its type was before.
void GameLua::setStatic(const std::string& name, bool isStatic) {
    if (deferWhileLocked([=] { setStatic(name, isStatic); })) return;
    if (GameObject* o = findObject(name)) {
        gamelua::box2dport::setType(*o->body, isStatic ? b2_staticBody : b2_dynamicBody);
    }
}

void GameLua::setSleeping(const std::string& name, bool sleeping) {
    GameObject* o = findObject(name);
    if (!o) return;
    // Waking an awake body is skipped, since SetAwake(true) would restart its sleep timer, and a
    // script calling this every frame would keep it from ever falling asleep. Sending a body to
    // sleep also zeroes its velocities and forces.
    if (sleeping || !o->body->IsAwake()) o->body->SetAwake(!sleeping);
}

// Box2D checks a bullet for continuous collision against other dynamic bodies too, so a fast one
// does not pass through them, at a higher cost per step.
void GameLua::setBulletEnabled(const std::string& name, bool enabled) {
    if (GameObject* o = findObject(name)) o->body->SetBullet(enabled);
}

void GameLua::setCollisionEnabled(const std::string& name, bool enabled) {
    if (deferWhileLocked([=] { setCollisionEnabled(name, enabled); })) return;
    GameObject* o = findObject(name);
    if (!o) return;
    // Off and on again drops the body's contacts, so the filter sees every pair
    // anew; a body out of the simulation (stopped by the step) stays out.
    if (o->body->IsEnabled()) {
        gamelua::box2dport::setEnabled(*o->body, false);
        gamelua::box2dport::setEnabled(*o->body, true);
    }
    // Setting the flag after the switch is early enough, because Box2D makes the new contacts in
    // the next step.
    o->collisionEnabled = enabled;
}

void GameLua::setMaterial(const std::string& name, const std::string& material) {
    GameObject* o = findObject(name);
    if (!o) return;
    float defence = 0;
    // A missing world table, entry or number leaves defence at 0, and then the material name alone
    // decides.
    if (objectsTable.isTable("world")) {
        const lua::LuaTable world = objectsTable.get<lua::LuaTable>("world");
        if (world.isTable(name)) {
            const lua::LuaTable t = world.get<lua::LuaTable>(name);
            if (t.isNumber("defence")) defence = t.get<float>("defence");
        }
    }
    // A static body with defence above 1000 becomes "immovable" (5) whatever name was passed:
    // "wood" with 2000 gives 5, but with exactly 1000, or on a dynamic body, it gives 1. The type
    // is read at this moment, and setStatic does not work the code out again.
    if (defence > 1000 && o->body->GetType() == b2_staticBody) {
        o->materialId = 5;
        return;
    }
    const int code = materialCode(material);
    // An unknown name keeps the material the object already had.
    if (code >= 0) o->materialId = code;
}

// One entry point for many settings, chosen by number. The switches take flag, while the others
// use value as it came. An id with no case changes nothing.
void GameLua::setObjectParameter(const std::string& name, float idValue, float value) {
    GameObject* o = findObject(name);
    if (!o || !std::isfinite(idValue)) return;
    // Casting a float outside the range of int is undefined, so large ids become 0, which has no
    // case. Fractions are cut: 5.9 selects 5.
    const int id = idValue > -1e9f && idValue < 1e9f ? static_cast<int>(idValue) : 0;
    // Only values from 1 up to but not including 2 count as on: 1.7 is true, while 0.9, 2, -1 and
    // NaN are false.
    const bool flag = std::isfinite(value) && std::trunc(value) == 1;
    switch (id) {
        case 1:
            o->isCharacter = flag;
            if (flag) {
                // Keyed by name, so setting the flag twice keeps a single entry. Any shake in
                // progress is stopped as well.
                characterObjects[name] = o;
                o->shakeTime = o->shakeAmplitude = o->shakeStrength = 0;
            }
            break;
        case 2:
            // Deferred only in this case, since it changes the body's type. The repeated call gets
            // the original arguments and comes back through this switch.
            if (deferWhileLocked([=] { setObjectParameter(name, idValue, value); })) return;
            // Here anything but 0 means dynamic, so 2 counts, unlike for the flags.
            gamelua::box2dport::setType(*o->body, value == 0 ? b2_staticBody : b2_dynamicBody);
            break;
        case 5: o->scaleX = o->scaleY = o->baseScaleX = o->baseScaleY = value; break;
        case 6: o->shakeFactor = value; break;
        case 7: o->shakeFrequency = value; break;
        case 8: o->mirrored = flag; break;
        case 9: o->turnsWithMovement = flag; break;
        case 10: o->drawUpright = flag; break;
        case 11: o->noCollisionShake = flag; break;
        case 12: o->ignoredForMoving = flag; break;
        case 13: o->animationCallback = flag; break;
        case 14: o->canGetUp = flag; break;
        case 15: o->noImmovableCollision = flag; break;
        case 16: o->noControllableCollision = flag; break;
        case 17:
            // Every fixture is checked before the first is changed, so a refused density leaves
            // the body as it was instead of half converted.
            for (b2Fixture* f = o->body->GetFixtureList(); f; f = f->GetNext()) {
                if (!gamelua::box2dport::isSafeFixture(*f->GetShape(), value)) return;
            }
            for (b2Fixture* f = o->body->GetFixtureList(); f; f = f->GetNext()) f->SetDensity(value);
            // SetDensity does not touch the body's mass; without this call the old mass and
            // inertia would stay in use.
            gamelua::box2dport::resetMassData(*o->body);
            break;
        case 33: o->visible = flag; break;
        // Sets the x axis alone: id 5 with 2 and then id 34 with 3 gives a scale of 3 by 2.
        // Sending id 5 again makes both axes equal.
        case 34: o->scaleX = o->baseScaleX = value; break;
        default: break;
    }
}

void GameLua::setPhysicsEnabled(bool enabled) { physicsEnabled = enabled; }
bool GameLua::isPhysicsEnabled() { return physicsEnabled; }
void GameLua::setEditing(bool nowEditing) { editing = nowEditing; }
bool GameLua::isEditing() { return editing; }

void GameLua::setTopLeft(float x, float y) {
    topLeft[0] = x;
    topLeft[1] = y;
}

// Both zoom values are set, so no difference between the previous and the current zoom is left
// over from before the call.
void GameLua::setWorldScale(float scale) {
    worldScale = scale;
    app->zoom = app->previousZoom = scale;
}

void GameLua::setMaxWorldScale(float scale) { app->maxWorldScale = scale; }
void GameLua::setMinWorldScale(float scale) { app->minWorldScale = scale; }
void GameLua::setPhysicsSimulationScale(float factor) { physicsSimulationScale = factor; }
