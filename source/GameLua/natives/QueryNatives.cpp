// World queries (objects in a box, objects along a segment), conversions
// between an object's frame and the world, and the game parameters.
#include <GameLua/natives/NativeBindings.h>

#include <vector>

#include <GameLua/GameLua.h>
#include <GameLua/detail/Box2DPort.h>

namespace gamelua {

void addQueryNatives(NativeBindings& rows) {
    rows["getAngle"] = typed(&GameLua::getAngle);
    rows["getIntersectingObjects"] = raw(&GameLua::getIntersectingObjects);
    rows["getRayCastedObjects"] = raw(&GameLua::getRayCastedObjects);
    rows["getWorldPoint"] = raw(&GameLua::getWorldPoint);
    rows["getLocalPoint"] = raw(&GameLua::getLocalPoint);
    rows["setGameParameters"] = raw(&GameLua::setGameParameters);
    rows["printGlobals"] = typed(&GameLua::printGlobals);
}

}  // namespace gamelua

namespace {

// Every fixture whose broad-phase box overlaps the query box, once per fixture.
struct QueryCallback : b2QueryCallback {
    b2Vec2 point;
    std::vector<b2Fixture*>* fixtures = nullptr;
    bool includeStatic = true;
    bool ReportFixture(b2Fixture* fixture) override {
        if (fixture->GetBody()->GetType() == b2_staticBody && !includeStatic) return true;
        fixtures->push_back(fixture);
        return true;
    }
};

// Every non-sensor fixture of a non-static body that the segment crosses, in
// the order Box2D reports them; 1 keeps the ray at its full length.
struct RayCastCallback : b2RayCastCallback {
    std::vector<b2Fixture*>* fixtures = nullptr;
    float ReportFixture(b2Fixture* fixture, const b2Vec2&, const b2Vec2&, float) override {
        if (fixture->GetBody()->GetType() != b2_staticBody && !fixture->IsSensor()) fixtures->push_back(fixture);
        return 1;
    }
};

// The names of the fixtures' objects ("" for a fixture of no object) as a new
// array table, pushed.
int pushNames(lua::LuaState* state, const std::vector<b2Fixture*>& fixtures) {
    lua_State* L = state->getLuaState();
    lua_checkstack(L, 3);
    lua_createtable(L, static_cast<int>(fixtures.size()), 0);
    int i = 1;
    for (b2Fixture* f : fixtures) {
        const GameObject* o = gamelua::box2dport::objectOf(f);
        if (o) {
            if (o->nameString.isEmpty()) {
                lua_pushlstring(L, o->name.data(), o->name.size());
                o->nameString = lua::detail::RefBase(state, -1);
            } else {
                o->nameString.push();
            }
        } else {
            lua_pushliteral(L, "");
        }
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

// The number t[key] of the query table, the first argument; 0 when it is
// missing or no number. Read by position: a call may pass more arguments, or none.
float field(lua::LuaState* state, const char* key) {
    lua_State* L = state->getLuaState();
    if (!lua_istable(L, 1)) return 0;
    lua_getfield(L, 1, key);
    const float v = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    return v;
}

}  // namespace

float GameLua::getAngle(const std::string& name) {
    GameObject* o = findObject(name);
    return o ? o->renderAngle : 0;
}

int GameLua::getIntersectingObjects(lua::LuaState* state) {
    const float x = field(state, "x"), y = field(state, "y");
    b2AABB box;
    box.lowerBound.Set(x + field(state, "left"), y + field(state, "down"));
    box.upperBound.Set(x + field(state, "right"), y + field(state, "up"));
    std::vector<b2Fixture*> fixtures;
    fixtures.reserve(128);
    // Box2D asserts on an inverted or non-finite box: it finds nothing.
    if (box.IsValid()) {
        QueryCallback query;
        query.point.Set(x, y);
        query.fixtures = &fixtures;
        world->QueryAABB(&query, box);
    }
    return pushNames(state, fixtures);
}

int GameLua::getRayCastedObjects(lua::LuaState* state) {
    const b2Vec2 from(field(state, "x1"), field(state, "y1")), to(field(state, "x2"), field(state, "y2"));
    std::vector<b2Fixture*> fixtures;
    // Box2D asserts on a segment of no length.
    if (from.IsValid() && to.IsValid() && (to - from).LengthSquared() > 0) {
        RayCastCallback ray;
        ray.fixtures = &fixtures;
        world->RayCast(&ray, from, to);
    }
    return pushNames(state, fixtures);
}

int GameLua::getWorldPoint(lua::LuaState* state) {
    GameObject* o = findObject(state->toString(1));
    const b2Vec2 local(state->toNumber(2), state->toNumber(3));
    const b2Vec2 w = o ? b2Mul(o->body->GetTransform(), local) : b2Vec2(0, 0);
    state->pushNumber(w.x);
    state->pushNumber(w.y);
    return 2;
}

int GameLua::getLocalPoint(lua::LuaState* state) {
    GameObject* o = findObject(state->toString(1));
    const b2Vec2 world(state->toNumber(2), state->toNumber(3));
    const b2Vec2 l = o ? b2MulT(o->body->GetTransform(), world) : b2Vec2(0, 0);
    state->pushNumber(l.x);
    state->pushNumber(l.y);
    return 2;
}

int GameLua::setGameParameters(lua::LuaState* state) {
    if (!state->isTable(state->getTop())) return 0;
    const lua::LuaTable t = state->toTable(state->getTop());
    if (t.isBoolean("deterministicPhysics")) deterministicPhysics = t.get<bool>("deterministicPhysics");
    return 0;
}

void GameLua::printGlobals() {}
