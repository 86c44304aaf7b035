// The world's contact filter and listener: which objects may touch, the damage
// model of beginning contacts (strength, break-through, score, shakes, the Lua
// collision callbacks) and the awning bounce; and the world step that raises a
// callback's Lua error only after Box2D has finished the step.
#include <GameLua/GameLua.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include <GameLua/detail/Box2DPort.h>
#include <lang/Log.h>

namespace {

// Impacts of 5 and more reach the cap: 5 x 0.02 = 0.1, while an impact of 3 shakes with 0.06.
constexpr float SHAKE_PER_IMPACT = 0.02f;
constexpr float MAX_SHAKE = 0.1f;
constexpr float AWNING_BOUNCE = 1.2f;
// Negative because it multiplies a broken block's remaining strength, which is zero or below, and
// the product must come out as zero or above.
constexpr float LEGACY_BREAK_FACTOR = -1.75f;
constexpr int POINTS_PER_DAMAGE = 10;

bool isPlayer(const GameObject* o) { return o->controllable; }

bool isAwning(const lua::LuaTable& t) {
    if (!t.isString("definition")) return false;
    const std::string d = t.get<std::string>("definition");
    return d == "BLOCK_AWNING_HORIZONTAL" || d == "BLOCK_AWNING_SMALL" || d == "BLOCK_AWNING_MEDIUM" ||
           d == "BLOCK_AWNING_LARGE";
}

std::string stringField(const lua::LuaTable& t, const char* key) {
    return t.isString(key) ? t.get<std::string>(key) : std::string();
}

// The multiplier of table[material] when it is a number, else 1.
float multiplier(const lua::LuaTable& table, const std::string& material) {
    return table.isNumber(material) ? table.get<float>(material) : 1.0f;
}

void shake(GameObject& o, float strength) {
    // A hit no stronger than the present amplitude changes nothing, so a light touch does not
    // replace a stronger shake.
    if (strength > o.shakeAmplitude) {
        o.shakeActive = true;
        o.shakeStrength = strength;
    }
}

// |mA vA - mB vB| / divisor, with A's momentum scaled.
float impactOf(const b2Body& a, float scaleA, const b2Body& b, float divisor) {
    // The momenta are subtracted as vectors, so bodies with like momentum hit softly and head-on
    // ones hard. With scale 1, mass 2 at speed 6 against mass 1 at speed 3 from the opposite side
    // and a divisor of 5 gives (12 + 3) / 5 = 3.
    const b2Vec2 p = scaleA * a.GetMass() * a.GetLinearVelocity() - b.GetMass() * b.GetLinearVelocity();
    return p.Length() / divisor;
}

}  // namespace

// Tests the pair in both directions, so the answer does not depend on which fixture Box2D passes
// first. A fixture without a game object collides without further tests.
bool GameLua::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) {
    const GameObject* a = gamelua::box2dport::objectOf(fixtureA);
    const GameObject* b = gamelua::box2dport::objectOf(fixtureB);
    if (!a || !b) return true;
    if (!a->collisionEnabled || !b->collisionEnabled) return false;
    if (a->noImmovableCollision) {
        if (b->materialId == 5 || b->materialId == 6 || b->noImmovableCollision) return false;
    } else if (b->noImmovableCollision) {
        if (a->materialId == 5 || a->materialId == 6) return false;
    }
    if (a->noControllableCollision && isPlayer(b)) return false;
    if (b->noControllableCollision && isPlayer(a)) return false;
    if (a->materialId == 7) {
        if (b->materialId == 7 || b->materialId == 8) return false;
    } else if (b->materialId == 7 && a->materialId == 8) {
        return false;
    }
    if (a->materialId == 10) return b->materialId != 10 && !isPlayer(b);
    if (b->materialId == 10) return !isPlayer(a);
    return true;
}

void GameLua::BeginContact(b2Contact* contact) {
    // Once an error is pending, the remaining contacts of the step are ignored, so the first error
    // is the one reported.
    if (levelLoading || editing || pendingContactError) return;
    GameObject* a = gamelua::box2dport::objectOf(contact->GetFixtureA());
    GameObject* b = gamelua::box2dport::objectOf(contact->GetFixtureB());
    if (!a || !b) return;
    // A Lua error must not unwind through the step: it is raised after it.
    try {
        if (isPlayer(a) && isPlayer(b)) {
            playerPlayerContact(*a, *b);
        } else if (isPlayer(a) || isPlayer(b)) {
            playerBlockContact(contact, isPlayer(a) ? *a : *b, isPlayer(a) ? *b : *a);
        } else {
            blockBlockContact(*a, *b);
        }
    } catch (...) {
        pendingContactError = std::current_exception();
    }
}

// Two players do each other no damage: the hit is the momentum of the faster one alone, with b
// chosen on equal speeds, and it feeds the shakes and the callback.
void GameLua::playerPlayerContact(GameObject& a, GameObject& b) {
    worldTable();
    const b2Body* faster = a.body->GetLinearVelocity().LengthSquared() > b.body->GetLinearVelocity().LengthSquared()
                               ? a.body
                               : b.body;
    const float value = faster->GetMass() * faster->GetLinearVelocity().Length() / impactDivisor;
    const float strength = std::min(value * SHAKE_PER_IMPACT, MAX_SHAKE);
    if (!a.noCollisionShake) shake(a, strength);
    if (!b.noCollisionShake) shake(b, strength);
    call("vornCollision", a.name, b.name, value, 0.0f);
}

// Measures the hit, takes what exceeds the block's defence from its strength, and lets the player
// break through with part of its speed when the strength runs out. The shakes and the Lua callback
// follow in either case, also for a block without a strength.
void GameLua::playerBlockContact(b2Contact* contact, GameObject& p, GameObject& t) {
    lua::LuaTable world = worldTable();
    const std::string matT = stringField(t.table, "material");
    const lua::LuaTable factors =
        blockTable.get<lua::LuaTable>("damageFactors").get<lua::LuaTable>(p.table.get<std::string>("damageFactors"));
    const float dm = multiplier(factors.get<lua::LuaTable>("damageMultiplier"), matT);
    const float vm = multiplier(factors.get<lua::LuaTable>("velocityMultiplier"), matT);
    const bool legacy = p.table.isBoolean("useLegacyCollisionPath") && p.table.get<bool>("useLegacyCollisionPath");

    b2Body& bodyP = *p.body;
    // A player of material 10 gets its recorded velocity back first, so the impact below is
    // computed from that and not from the body's present motion.
    if (p.materialId == 10 && p.table.isNumber("prevVelX") && p.table.isNumber("prevVelY") &&
        bodyP.GetType() != b2_staticBody) {
        bodyP.SetLinearVelocity(b2Vec2(p.table.get<float>("prevVelX"), p.table.get<float>("prevVelY")));
    }
    const float impact = impactOf(bodyP, dm, *t.body, impactDivisor);
    const b2Vec2 vP = bodyP.GetLinearVelocity();

    float damage = 0;
    if (world.isTable(t.name)) {
        lua::LuaTable tt = world.get<lua::LuaTable>(t.name);
        if (tt.isNumber("strength")) {
            const float defence = tt.isNumber("defence") ? tt.get<float>("defence") : 0;
            damage = impact - defence;
            if (damage > 0) {
                const float old = tt.get<float>("strength");
                const float now = old - damage;
                tt.set("strength", now);
                if (now <= 0) {
                    if (deadBlocks.isEmpty()) deadBlocks = lua::LuaTable(getState());
                    deadBlocks.set(t.name, tt);
                    if (legacy) {
                        GameObject* found = findObject(p.name);
                        if (found && found->body->GetType() != b2_staticBody) {
                            // The factor grows with the excess damage: a remaining strength of -4,
                            // divisor 1, impact 10 and mass 1 give 1.75 x 4 / 10 = 0.7. The cap of
                            // 1 keeps the player from leaving faster than it came.
                            const float k =
                                std::min(LEGACY_BREAK_FACTOR * impactDivisor * now / (impact * bodyP.GetMass()), 1.0f);
                            found->body->SetLinearVelocity(k * vP);
                        }
                    } else {
                        // Impact 10 against an old strength of 4 with multiplier 1 leaves (10 - 4)
                        // / 10 = 0.6 of the speed. It is recorded on the player as pending, not
                        // set on the body here as the legacy branch does.
                        const float k = std::min((impact - old) / impact * vm, 1.0f);
                        p.pendingVelocityX = vP.x * k;
                        p.pendingVelocityY = vP.y * k;
                        p.pendingVelocity = true;
                    }
                    // Without this the solver would still stop the player against the broken
                    // block. Box2D enables a contact again at its next update, so it holds for
                    // this step.
                    contact->SetEnabled(false);
                    // No more than the strength that was left is reported: 7 damage to a block
                    // with 4 counts as 4.
                    damage = old;
                }
            }
        }
    }
    const float strength = std::min(impact * SHAKE_PER_IMPACT, MAX_SHAKE);
    shake(p, strength);
    if (t.shakeFactor > 0) shake(t, strength);
    call("vornCollision", p.name, t.name, impact, std::floor(damage));
}

// The damage one block takes from the other's hit; false when it resisted.
bool GameLua::hitBlock(GameObject& o, float impact, float mult, float& damage) {
    damage = 0;
    lua::LuaTable& t = o.table;
    // A block without a strength counts as hit but takes no damage and is not changed.
    if (!t.isNumber("strength")) return true;
    const bool hasDefence = t.isNumber("defence");
    const float defence = hasDefence ? t.get<float>("defence") : 0;
    if (hasDefence && impact * mult < defence) return false;
    const float old = t.get<float>("strength");
    // Strength 10, impact 6, multiplier 2 and defence 2 give 10 - (12 - 2) = 0, which already
    // breaks the block.
    const float now = old - (impact * mult - defence);
    t.set("strength", now);
    if (now > 0) {
        damage = impact - defence;
    } else {
        if (deadBlocks.isEmpty()) deadBlocks = lua::LuaTable(getState());
        deadBlocks.set(o.name, t);
        damage = old;
    }
    return true;
}

void GameLua::blockBlockContact(GameObject& a, GameObject& b) {
    worldTable();
    const std::string matA = stringField(a.table, "material"), matB = stringField(b.table, "material");
    float multA = 1, multB = 1;
    if (a.table.isString("damageFactors")) {
        const lua::LuaTable f = blockTable.get<lua::LuaTable>("damageFactors").get<lua::LuaTable>(
            a.table.get<std::string>("damageFactors"));
        const lua::LuaTable dm = f.get<lua::LuaTable>("damageMultiplier");
        if (dm.isNumber(matB)) multA = dm.get<float>(matB);
    }
    if (b.table.isString("damageFactors")) {
        const lua::LuaTable f = blockTable.get<lua::LuaTable>("damageFactors").get<lua::LuaTable>(
            b.table.get<std::string>("damageFactors"));
        const lua::LuaTable dm = f.get<lua::LuaTable>("damageMultiplier");
        if (dm.isNumber(matA)) multB = dm.get<float>(matA);
    }
    const float impact = impactOf(*a.body, 1, *b.body, impactDivisor);
    lua::LuaTable blocks = get<lua::LuaTable>("scoreTable").get<lua::LuaTable>("blocks");
    const float base = blocks.get<float>("score");
    float damageA = 0, damageB = 0;
    // The multipliers cross over: multB comes from b's factors for a's material and so scales what
    // b does to a, and the other way round.
    const bool hitA = hitBlock(a, impact, multB, damageA);
    const bool hitB = hitBlock(b, impact, multA, damageB);
    const float strength = std::min(impact * SHAKE_PER_IMPACT, MAX_SHAKE);
    if (b.shakeFactor > 0) shake(b, strength);
    if (a.shakeFactor > 0) shake(a, strength);
    call("blockCollision", a.name, b.name, impact, hitA || hitB, false);
    const float sum = damageA + damageB;
    // The sum is floored, not the two parts: 2.6 + 1.7 = 4.3 gives 4, so 40 points, where flooring
    // each would give 30.
    if (sum > 0) blocks.set("score", base + std::floor(sum) * POINTS_PER_DAMAGE);
}

void GameLua::PreSolve(b2Contact* contact, const b2Manifold*) {
    if (pendingContactError) return;
    GameObject* a = gamelua::box2dport::objectOf(contact->GetFixtureA());
    GameObject* b = gamelua::box2dport::objectOf(contact->GetFixtureB());
    // Equal flags mean two players or two blocks; the bounce needs one of each.
    if (!a || !b || isPlayer(a) == isPlayer(b)) return;
    GameObject& p = isPlayer(a) ? *a : *b;
    GameObject& o = isPlayer(a) ? *b : *a;
    try {
        if (!isAwning(o.table) || p.body->GetType() == b2_staticBody) return;
        // The world normal: the manifold's own lies in one body's frame.
        b2WorldManifold manifold;
        contact->GetWorldManifold(&manifold);
        const b2Vec2 n = manifold.normal;
        const b2Vec2 v = p.body->GetLinearVelocity();
        // Mirrors the velocity at the contact and speeds it up: (3, -4) with normal (0, 1) becomes
        // (3, 4), then (3.6, 4.8). The normal enters twice, so its sign does not matter.
        p.body->SetLinearVelocity(AWNING_BOUNCE * (v - 2 * b2Dot(v, n) * n));
    } catch (...) {
        pendingContactError = std::current_exception();
    }
}

void GameLua::EndContact(b2Contact*) {}
void GameLua::PostSolve(b2Contact*, const b2ContactImpulse*) {}

void GameLua::stepWorld(float dt) {
    for (const JointRecord& j : joints) {
        if (j.joint && j.joint->GetType() == e_distanceJoint) {
            gamelua::box2dport::updateDistanceSpring(*static_cast<b2DistanceJoint*>(j.joint), j.frequency,
                                                     j.dampingRatio);
        }
    }
    runaways.before(*world);
    world->Step(dt, 10, 10);
    for (b2Body* b : runaways.after()) {
        const GameObject* o = gamelua::box2dport::objectOf(b->GetFixtureList());
        lang::log::log("GameLua", "source/GameLua", "stepWorld", __LINE__, lang::log::WARNING,
                       "The body of %s was thrown beyond the world's range and is taken out of the simulation",
                       o ? o->name.c_str() : "(no object)");
    }
    // Runs before the rethrow, so queued work is still done when a callback failed during the
    // step.
    runPostStepQueue();
    if (pendingContactError) {
        std::exception_ptr error = pendingContactError;
        // Cleared before the throw; a value left here would make BeginContact and PreSolve return
        // at once in later steps.
        pendingContactError = nullptr;
        std::rethrow_exception(error);
    }
}
