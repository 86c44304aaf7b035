// World queries (objects in a box, objects along a segment), conversions
// between an object's frame and the world, and the game parameters.
#include <GameLua/natives/NativeBindings.h>

#include <vector>

#include <GameLua/GameLua.h>
#include <GameLua/detail/Box2DPort.h>
#include <lua/detail/RegistryArray.h>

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

// The objects (null for a fixture of no object) of every fixture whose
// broad-phase box overlaps the query box, once per fixture.
struct QueryCallback : b2QueryCallback {
    std::vector<const GameObject*>* objects = nullptr;
    bool includeStatic = true;
    bool ReportFixture(b2Fixture* fixture) override {
        if (!includeStatic && fixture->GetBody()->GetType() == b2_staticBody) return true;
        objects->push_back(gamelua::box2dport::objectOf(fixture));
        return true;
    }
};

// The objects of every non-sensor fixture of a non-static body that the segment
// crosses, in the order the library reports them; 1 keeps the ray at its full
// length.
struct RayCastCallback : b2RayCastCallback {
    std::vector<const GameObject*>* objects = nullptr;
    float ReportFixture(b2Fixture* fixture, const b2Vec2&, const b2Vec2&, float) override {
        if (fixture->GetBody()->GetType() != b2_staticBody && !fixture->IsSensor())
            objects->push_back(gamelua::box2dport::objectOf(fixture));
        return 1;
    }
};

// A query's found objects and their names' registry references.
struct Found {
    std::vector<const GameObject*> objects;
    std::vector<int> refs;

    void swap(Found& o) noexcept {
        objects.swap(o.objects);
        refs.swap(o.refs);
    }
};

// Arrays whose capacity outlives the query that used them. Main-thread code in
// practice; one set per thread keeps states of other threads apart all the same.
Found& spareFound() {
    thread_local Found spare;
    return spare;
}

// The arrays of one query: it takes the spare ones and gives them back at its
// end. A query made meanwhile (a finaliser run by the collector while names
// are made) finds none spare and uses fresh ones.
class FoundObjects : public Found {
public:
    FoundObjects() { swap(spareFound()); }
    ~FoundObjects() {
        objects.clear();
        refs.clear();
        Found& spare = spareFound();
        if (spare.objects.capacity() < objects.capacity()) swap(spare);
    }
    FoundObjects(const FoundObjects&) = delete;
    FoundObjects& operator=(const FoundObjects&) = delete;
};

// The names of the found objects ("" for none) as a new array table, pushed.
int pushNames(lua::LuaState* state, Found& found) {
    lua_State* L = state->getLuaState();
    lua_checkstack(L, 3);
    // Names missing from the registry are made first; the registry is shared by
    // every thread of the state, so any of them may have made a name before.
    bool anyNone = false;
    found.refs.resize(found.objects.size());
    for (size_t i = 0; i < found.objects.size(); ++i) {
        const GameObject* o = found.objects[i];
        if (!o) {
            found.refs[i] = LUA_REFNIL;
            anyNone = true;
            continue;
        }
        if (o->nameString.isEmpty()) {
            lua_pushlstring(L, o->name.data(), o->name.size());
            o->nameString = lua::detail::RefBase(state, -1);
            lua_pop(L, 1);
        }
        found.refs[i] = o->nameString.getRef();
    }
    lua::detail::pushRegistryArray(L, found.refs.data(), static_cast<int>(found.refs.size()));
    if (anyNone)
        for (size_t i = 0; i < found.objects.size(); ++i)
            if (!found.objects[i]) {
                lua_pushliteral(L, "");
                lua_rawseti(L, -2, static_cast<int>(i + 1));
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
    FoundObjects found;
    // Box2D asserts on an inverted or non-finite box: it finds nothing.
    if (box.IsValid()) {
        QueryCallback query;
        query.objects = &found.objects;
        world->QueryAABB(&query, box);
    }
    return pushNames(state, found);
}

int GameLua::getRayCastedObjects(lua::LuaState* state) {
    const b2Vec2 from(field(state, "x1"), field(state, "y1")), to(field(state, "x2"), field(state, "y2"));
    FoundObjects found;
    // Box2D asserts on a segment of no length.
    if (from.IsValid() && to.IsValid() && (to - from).LengthSquared() > 0) {
        RayCastCallback ray;
        ray.objects = &found.objects;
        world->RayCast(&ray, from, to);
    }
    return pushNames(state, found);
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
