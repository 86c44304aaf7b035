// The particle systems: the definition cache, the throttled emission over an
// area or a frame, the per-frame motion and the drawing of the three lists.
#include <GameLua/Particles.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <GameLua/GameLua.h>
#include <game/Anchor.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <lang/Log.h>
#include <lua/LuaException.h>
#include <lua/LuaStackGuard.h>
#include <lua/LuaState.h>
#include <math/Intersect.h>
#include <math/Random.h>

namespace {

const char* const SOURCE = "source/GameLua";
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
constexpr float PI = 3.1415927f;
constexpr float INVERSE_REFERENCE_HEIGHT = 0.0013020834f;  // 1 / 768 screen pixels
const game::Anchor PIVOT(game::Anchor::VPIVOT, game::Anchor::HPIVOT);

float roll() { return static_cast<float>(math::randomDouble()); }

// Works with the bounds in either order: 5 and 3 with a roll of 0.5 give 4.
float between(float low, float high) { return low + roll() * (high - low); }

// A definition's optional number and boolean fields, read as isNumber/get<float>
// and isBoolean/get<bool> would read them, with the table kept on the stack:
// one raw lookup a key.
class FieldReader {
public:
    // The guard is constructed before the table is pushed, so the table lies above the level it
    // records. L is declared ahead of guard because members are initialised in that order. Two
    // slots are enough: the table, and a key that rawget replaces with its value.
    explicit FieldReader(const lua::LuaTable& t) : L(t.getState()->getLuaState()), guard(L) {
        if (!lua_checkstack(L, 2)) throw lua::LuaException("Lua stack cannot grow by 2 values");
        t.push();
    }
    // A missing or non-numeric key leaves the field untouched, so a default has to be in place
    // before the call. Numeric strings are accepted, and the raw lookup ignores metatables.
    void number(const char* key, float& field) {
        lua_pushstring(L, key);
        lua_rawget(L, -2);
        if (lua_isnumber(L, -1)) field = lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    // Stricter than number: only a real boolean is taken, so 1 or "true" leaves the field as it
    // was.
    void boolean(const char* key, bool& field) {
        lua_pushstring(L, key);
        lua_rawget(L, -2);
        if (lua_isboolean(L, -1)) field = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
    }

private:
    lua_State* const L;
    lua::LuaStackGuard guard;
};

// The smallest hit parameter of the ray from the origin along direction with the
// four sides of the rectangle of half extents (halfW, halfH) around the origin;
// 0 when no side is hit (a rectangle of no extent).
float rayExit(const math::float3& direction, float halfW, float halfH) {
    const math::float4 sides[4] = {math::float4(0, 1, 0, halfH), math::float4(0, -1, 0, halfH),
                                   math::float4(-1, 0, 0, halfW), math::float4(1, 0, 0, halfW)};
    // FLT_MAX marks that no side was hit. The result is a multiple of the direction vector, so a
    // caller gets the distance by multiplying it with that vector's length.
    float best = FLT_MAX;
    for (const math::float4& side : sides) {
        float t;
        if (math::intersectRayPlane(math::float3(0, 0, 0), direction, side, &t)) best = std::min(best, t);
    }
    return best == FLT_MAX ? 0.f : best;
}

void turn(gr::Context::DrawState& s, float angle) {
    const float c = std::cos(angle), n = std::sin(angle);
    s.rotation = angle;
    s.matrix[0] = c, s.matrix[1] = n, s.matrix[2] = -n, s.matrix[3] = c;
}

bool finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

// True when a sprite drawn at a distance (dx, dy) from the origin at scale
// stays in finite numbers, rotation included.
bool withinReach(const game::Sprite& sprite, float dx, float dy, float scale) {
    const float size = static_cast<float>(sprite.getWidth() + sprite.getHeight());
    // The sum overflows to infinity when position, size and scale together are too large for a
    // float; the factor 4 leaves room for the sums that rotation and placement add. Callers pass
    // dx and dy as magnitudes.
    return std::isfinite((dx + dy + size) * std::fabs(scale) * 4);
}

math::float2 pivotOf(const game::Sprite& sprite) {
    return math::float2(static_cast<float>(sprite.getPivotX()), static_cast<float>(sprite.getPivotY()));
}

}  // namespace

Particles::Particles(lua::LuaState* state, GameLua* owner, game::Resources* res)
    : lua::LuaObject(state), game(owner), resources(res) {
    setMethod("addParticles", this, &Particles::addParticles);
    setMethod("clearGameParticlesNative", this, &Particles::clearGameParticlesNative);
    setMethod("clearMenuParticlesNative", this, &Particles::clearMenuParticlesNative);
    setMethod("clearParticleCache", this, &Particles::clearParticleCache);
    // Published after the methods are set, so scripts find the object complete under the global
    // name.
    state->getGlobals()->set("particles", static_cast<const lua::LuaObject*>(this));
}

Particles::~Particles() = default;

// Goes further than clearParticleCache: the record of warned names, the menu scale and the limits
// are reset too. With both limits at 0, unforced particles off x = 0 are refused until setLimits
// is called.
void Particles::reset() {
    clearGameParticles();
    clearMenuParticles();
    definitions.clear();
    warnedDefinitions.clear();
    menuScale = 1.0f;
    limitMinX = limitMaxX = 0;
}

const ParticleDefinition& Particles::definitionOf(const std::string& name) {
    // lower_bound finds either the entry or the place where it belongs, and that position serves
    // as the insertion hint at the end, saving a second search.
    const auto found = definitions.lower_bound(name);
    if (found != definitions.end() && found->first == name) return found->second;

    // Read whole before caching, so a failure caches nothing.
    const lua::LuaTable t = game->getTable({"particleTable", "particles", name});
    ParticleDefinition d;
    d.name = name;
    if (t.isTable("sprites")) {
        const lua::LuaTable sprites = t.get<lua::LuaTable>("sprites");
        for (int i = 1, n = sprites.size(); i <= n; ++i) d.sprites.push_back(sprites.get<std::string>(i));
    }
    d.animated = t.isString("animation") && t.get<std::string>("animation") == "lifeTime";
    FieldReader fields(t);
    fields.number("minVel", d.minVelocity);
    fields.number("maxVel", d.maxVelocity);
    fields.number("minAngleVel", d.minAngularVelocity);
    fields.number("maxAngleVel", d.maxAngularVelocity);
    fields.boolean("scaleBackAndForth", d.scaleBackAndForth);
    fields.number("minScaleBegin", d.minScaleBegin);
    fields.number("maxScaleBegin", d.maxScaleBegin);
    fields.number("minScaleEnd", d.minScaleEnd);
    fields.number("maxScaleEnd", d.maxScaleEnd);
    fields.number("lifeTime", d.lifeTime);
    fields.number("gravityX", d.gravityX);
    fields.number("gravityY", d.gravityY);
    fields.number("minAngleEmitter", d.minEmitterAngle);
    fields.number("maxAngleEmitter", d.maxEmitterAngle);
    fields.number("minAngle", d.minAngle);
    fields.number("maxAngle", d.maxAngle);
    // Scripts give these angles in degrees; they are converted once here, so emit works in
    // radians: 90 becomes about 1.5708.
    d.minEmitterAngle *= DEGREES_TO_RADIANS;
    d.maxEmitterAngle *= DEGREES_TO_RADIANS;
    d.minAngle *= DEGREES_TO_RADIANS;
    d.maxAngle *= DEGREES_TO_RADIANS;
    fields.boolean("ignoreLimits", d.ignoreLimits);
    // Set before the reads, so a definition without these keys uses the full emission area.
    d.emitAreaScaleX = d.emitAreaScaleY = 1.0f;
    fields.number("emitAreaScaleX", d.emitAreaScaleX);
    fields.number("emitAreaScaleY", d.emitAreaScaleY);
    fields.number("offsetX", d.offsetX);
    fields.number("offsetY", d.offsetY);
    // A hole of 1 is as large as the area itself, so by default particles start on the outline of
    // the rectangle; a hole of 0 on either axis makes emit fill the area instead.
    d.emitAreaHoleW = d.emitAreaHoleH = 1.0f;
    fields.number("emitAreaHoleW", d.emitAreaHoleW);
    fields.number("emitAreaHoleH", d.emitAreaHoleH);
    return definitions.emplace_hint(found, name, std::move(d))->second;
}

void Particles::addParticles(const std::string& name, float count, float x, float y, float width, float height,
                             float angle, int kind, bool force) {
    // Any kind other than 0 and 2 goes to the front list and is stored as 1, since drawList skips
    // particles whose kind differs from the layer it draws.
    std::vector<Particle>& list = kind == 0 ? menuParticles : kind == 2 ? backParticles : frontParticles;
    const int storedKind = kind == 0 ? 0 : kind == 2 ? 2 : 1;
    const ParticleDefinition& def = definitionOf(name);
    // Frames and scales divide by the life time, and every particle needs a
    // sprite name: such a definition is unusable, said once per name.
    if (def.sprites.empty() || !(def.lifeTime > 0)) {
        if (warnedDefinitions.insert(name).second)
            lang::log::log("", SOURCE, "addParticles", __LINE__, lang::log::WARNING,
                           "Particle definition %s needs sprites and a positive lifeTime; nothing is emitted",
                           name.c_str());
        return;
    }
    emit(def, list, storedKind, count, x, y, width, height, angle, force);
}

void Particles::emit(const ParticleDefinition& def, std::vector<Particle>& list, int kind, float count, float x,
                     float y, float width, float height, float angle, bool force) {
    const float n = static_cast<float>(list.size());
    float amount = count;
    // Crowded lists thin out new bursts before they cap them. With 30 alive, a burst of 20 is
    // halved to 10; with 120 alive, a burst of 30 is halved to 15 and then cut to 5 to stay at
    // 125.
    if (n + amount > 40 && !def.ignoreLimits) amount *= 0.5f;
    if (n + amount > 125 && !def.ignoreLimits) amount = 125 - n;
    const float hardLimit = static_cast<float>(HARD_LIST_LIMIT);
    // This limit also binds definitions with ignoreLimits. When the list is already past a limit
    // the amount turns negative, and the next test ends the call.
    if (n + amount > hardLimit) amount = hardLimit - n;
    if (!(amount > 0)) return;

    const float cosAngle = std::cos(angle), sinAngle = std::sin(angle);
    const bool filled = def.emitAreaHoleW == 0 || def.emitAreaHoleH == 0;
    // A fractional amount rounds up: 2.5 emits for i = 0, 1 and 2.
    for (int i = 0; static_cast<float>(i) < amount; ++i) {
        const float u = roll() - 0.5f;
        const float v = roll() - 0.5f;
        float ox, oy;
        if (filled) {
            ox = u * width * def.emitAreaScaleX;
            oy = v * height * def.emitAreaScaleY;
        } else {
            // A frame between the hole and the outer rectangle, along the
            // direction of (u, v).
            const float a = std::atan2(u, v);
            const float s = std::sin(a), c = std::cos(a);
            const float hw = def.emitAreaHoleW * width, hh = def.emitAreaHoleH * height;
            // The diagonals serve as ray lengths, so a hit parameter times the diagonal is a
            // distance. For an area of 6 by 8 with holes of 0.5 and a ray along x, the outer
            // distance is 0.3 * 10 = 3 and the inner 0.3 * 5 = 1.5, so the particle starts between
            // 1.5 and 3 from the centre. An area of no size gives 0 for both and emits at its
            // centre.
            const float outer = std::sqrt(width * width + height * height);
            const float inner = std::sqrt(hw * hw + hh * hh);
            const float tOut = rayExit(math::float3(c * outer, s * outer, 0), width / 2, height / 2);
            const float tIn = rayExit(math::float3(c * inner, s * inner, 0), hw / 2, hh / 2);
            const float base = tIn * inner;
            const float span = tOut * outer - base;
            ox = (base + roll() * span) * c;
            oy = (base + roll() * span) * s;
        }
        // The area is rotated about its centre by angle, but the offset is not. The offset counts
        // in half extents, so offsetX = 1 moves the centre to the unrotated right edge.
        const float px = x + def.offsetX * width * 0.5f + cosAngle * ox - sinAngle * oy;
        const float py = y + sinAngle * ox + cosAngle * oy + def.offsetY * height * 0.5f;
        // A refused particle is not rolled again, so a burst near the limits can come out smaller.
        // With force it is created anyway, but a game particle outside the limits is removed at
        // the next updateList.
        if (!force && (px > limitMaxX || px < limitMinX)) continue;
        // Non-finite input from the scripts would only ever draw NaN vertices.
        if (!finite(px, py)) continue;

        Particle p;
        // The direction of flight comes from the definition alone; the angle argument turns the
        // emission area, not the velocity.
        const float direction = between(def.minEmitterAngle, def.maxEmitterAngle);
        const float speed = between(def.minVelocity, def.maxVelocity);
        p.velocityX = std::cos(direction) * speed;
        p.velocityY = std::sin(direction) * speed;
        p.angle = between(def.minAngle, def.maxAngle);
        p.angularVelocity = between(def.minAngularVelocity, def.maxAngularVelocity);
        p.scaleBegin = between(def.minScaleBegin, def.maxScaleBegin);
        p.scaleEnd = between(def.minScaleEnd, def.maxScaleEnd);
        p.scale = p.scaleBegin;
        p.typeName = def.name;
        p.x = px;
        p.y = py;
        p.lifeTime = def.lifeTime;
        p.kind = kind;
        p.animated = def.animated;
        // An animated particle starts on the first sprite and is advanced by updateList; any other
        // keeps one random sprite for life.
        if (def.animated) {
            p.spriteName = def.sprites.front();
        } else {
            const size_t count = def.sprites.size();
            const size_t pick = static_cast<size_t>(roll() * static_cast<float>(count));
            // The clamp covers a product that reaches count, from a roll of 1 or from rounding,
            // which would index past the end.
            p.spriteName = def.sprites[std::min(pick, count - 1)];
        }
        p.sprite = resources->getSprite(p.spriteName);
        list.push_back(std::move(p));
    }
}

void Particles::updateGameParticles(gr::Context*, float dt) {
    updateList(frontParticles, dt, 1.0f, true);
    updateList(backParticles, dt, 1.0f, true);
}

void Particles::updateMenuParticles(gr::Context* context, float dt) {
    // Menu motion scales with the screen height: at 1536 pixels particles move twice as far per
    // second as at 768.
    updateList(menuParticles, dt, static_cast<float>(context->getHeight()) * INVERSE_REFERENCE_HEIGHT, false);
}

void Particles::updateList(std::vector<Particle>& list, float dt, float factor, bool inGame) {
    // Ageing and removal come before the motion, so the division by lifeTime below sees ages no
    // greater than the life time.
    for (Particle& p : list) p.age += dt;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Particle& p) {
                                  if (p.age > p.lifeTime || !finite(p.x, p.y)) return true;
                                  // Game particles also die once their y is positive or they leave
                                  // the limits; menu particles end by age or by a non-finite
                                  // position alone.
                                  return inGame && (p.y > 0 || p.x < limitMinX || p.x > limitMaxX);
                              }),
               list.end());

    // Stands in for a definition that is not in the cache; it has no sprites, so such a particle
    // keeps its present frame.
    static const ParticleDefinition NONE;
    const std::string* lastName = nullptr;
    const ParticleDefinition* def = &NONE;
    for (Particle& p : list) {
        // Bursts are runs of one definition: look the name up when it changes.
        if (!lastName || *lastName != p.typeName) {
            auto found = definitions.find(p.typeName);
            def = found != definitions.end() ? &found->second : &NONE;
            // Points into the list itself, which holds because the loop neither adds nor removes
            // elements.
            lastName = &p.typeName;
        }
        // Velocity is updated before position, so gravity already acts in the same step. The
        // factor scales the distance moved but not the stored velocity, so it does not build up
        // over frames.
        p.velocityX += def->gravityX * dt;
        p.velocityY += def->gravityY * dt;
        p.x += p.velocityX * factor * dt;
        p.y += p.velocityY * factor * dt;
        p.angle += dt * p.angularVelocity;
        // The sine rises from 0 to 1 at half life and falls back, so the scale goes to scaleEnd
        // and returns. With scales 1 and 3, life 2 and age 1, it gives 3 where the linear form
        // gives 2.
        const float t = def->scaleBackAndForth ? std::sin(p.age * PI / p.lifeTime) : p.age / p.lifeTime;
        p.scale = p.scaleBegin + (p.scaleEnd - p.scaleBegin) * t;
        const size_t frames = def->sprites.size();
        if (p.animated && frames > 0) {
            const float progress = static_cast<float>(frames) * p.age / p.lifeTime;
            // Frames count from 1, and the first covers progress up to 2. With 4 sprites and a
            // life of 1, frame 2 starts at age 0.5, frame 3 at 0.75, and frame 4 shows at age 1.
            // Testing the upper end first keeps a large progress away from the cast.
            size_t f = progress >= static_cast<float>(frames) ? frames
                       : progress >= 2 ? static_cast<size_t>(progress)
                                       : 1;
            f = std::min(f, frames);
            // The sprite lookup by name happens only when the frame changes, not on each update.
            if (static_cast<int>(f) != p.frame) {
                p.spriteName = def->sprites[f - 1];
                p.sprite = resources->getSprite(p.spriteName);
                p.frame = static_cast<int>(f);
            }
        }
    }
}

void Particles::draw(gr::Context* context, int layer) {
    if (layer == 0) drawMenuList(context);
    else if (layer == 1) drawList(context, frontParticles, 1);
    else if (layer == 2) drawList(context, backParticles, 2);
}

void Particles::drawList(gr::Context* context, const std::vector<Particle>& list, int layer) {
    gr::Context::DrawState& state = context->getDrawState();
    const float worldScale = game->worldScale;
    const float left = game->topLeft[0], top = game->topLeft[1];
    for (const Particle& p : list) {
        if (p.kind != layer || !p.sprite) continue;
        const float s = p.scale;
        // The draw state scales translation and position, so both are divided by the particle's
        // scale beforehand. With p.x = 300, left = 100, s = 2 and world scale 0.5, (150 - 50) * 1
        // = 100, which equals (300 - 100) * 0.5.
        const float tx = -left / s, ty = -top / s, at = s * worldScale, x = p.x / s, y = p.y / s;
        // A scale of 0, a non-finite camera or a huge reach would put NaN or
        // infinities into the vertices.
        if (!finite(tx, ty) || !finite(x, y) || !finite(at, p.angle)) continue;
        if (!withinReach(*p.sprite, std::fabs(x) + std::fabs(tx), std::fabs(y) + std::fabs(ty), at)) continue;
        state.translation = math::float2(tx, ty);
        state.scale = math::float2(at, at);
        turn(state, p.angle);
        state.pivot = pivotOf(*p.sprite);
        p.sprite->draw(context, PIVOT, x, y);
    }
    // Leaves a default state behind, so the last particle's rotation, pivot and scale do not reach
    // what is drawn next.
    state = gr::Context::DrawState();
}

void Particles::drawMenuList(gr::Context* context) {
    gr::Context::DrawState& state = context->getDrawState();
    for (const Particle& p : menuParticles) {
        if (!p.sprite) continue;
        // menuScale changes the size but not the position, because x and y are divided by the same
        // s. No translation is set here, so the one already in the draw state applies.
        const float s = menuScale * p.scale;
        const float x = p.x / s, y = p.y / s;
        if (!finite(x, y) || !finite(s, p.angle) || !withinReach(*p.sprite, std::fabs(x), std::fabs(y), s)) continue;
        state.scale = math::float2(s, s);
        turn(state, p.angle);
        state.pivot = pivotOf(*p.sprite);
        p.sprite->draw(context, PIVOT, x, y);
    }
    state = gr::Context::DrawState();
}

void Particles::clearGameParticles() {
    frontParticles.clear();
    backParticles.clear();
}

void Particles::clearMenuParticles() { menuParticles.clear(); }

// The particles go together with the definitions because updateList looks each one up by name. The
// next addParticles reads the Lua table afresh, but names already warned about stay silent until
// reset.
void Particles::clearParticleCache() {
    clearGameParticles();
    clearMenuParticles();
    definitions.clear();
}

// Both ends are inclusive world x values, used for new particles and for those in flight; a
// minimum above the maximum removes game particles wherever they are.
void Particles::setLimits(float minX, float maxX) {
    limitMinX = minX;
    limitMaxX = maxX;
}

// Looks the sprites up again by their stored names, with no change to age, frame or motion; a
// particle whose sprite is null is skipped by the drawing but keeps moving.
void Particles::restoreSprites() {
    for (std::vector<Particle>* list : {&frontParticles, &backParticles, &menuParticles})
        for (Particle& p : *list) p.sprite = resources->getSprite(p.spriteName);
}
