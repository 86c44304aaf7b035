// The level's named objects: creation of boxes, blocks, circles and polygons
// (body, record, Lua table, draw layer), their removal, and the queue of world
// changes asked for while the world is inside its step.
#include <GameLua/GameLua.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <GameLua/detail/Box2DPort.h>
#include <game/CompoSpriteSet.h>
#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <lang/Format.h>
#include <lua/LuaException.h>

namespace {

// Tells resolveSprite where to look: PROVIDER tries the compo sprites and then the resources as a
// whole, SHEET tries the compo sprites and then the sheet that holds the name, NO_COMPO goes
// straight to the resources.
enum class SpriteLookup { PROVIDER, SHEET, NO_COMPO };

// Fills either compoSprite or sprite, with isCompoSprite telling which one counts. A compo sprite
// wins over a plain sprite of the same name. Without resources, or with an empty name that no
// compo set knows, both pointers keep the values the object already had.
void resolveSprite(GameObject& o, game::Resources* resources, SpriteLookup lookup) {
    o.isCompoSprite = false;
    if (!resources) return;
    if (lookup != SpriteLookup::NO_COMPO) {
        if (game::CompoSpriteSet* set = resources->getCompoSpriteSetOfCompoSprite(o.spriteName)) {
            o.isCompoSprite = true;
            o.compoSprite = set->getCompoSprite(o.spriteName);
            return;
        }
    }
    if (o.spriteName.empty()) return;
    if (lookup == SpriteLookup::SHEET) {
        game::SpriteSheet* sheet = resources->getSpriteSheetOfSprite(o.spriteName);
        o.sprite = sheet ? sheet->getSprite(o.spriteName) : nullptr;
    } else {
        o.sprite = resources->getSprite(o.spriteName);
    }
}


// Throws and never returns, so a creator can end a failed check with it and needs no return of its
// own. The creators call it before they touch the world, which leaves an existing object of that
// name as it was.
[[noreturn]] void invalidObject(const std::string& name) {
    throw lua::LuaException(lang::Format("Invalid polygon of object {0}", name));
}

// Gives the body an angular damping of 1, where Box2D's default is 0, so a spinning body slows
// down by itself. Circles and polygons raise it to 2 when they are controllable.
b2BodyDef bodyDef(b2BodyType type, float x, float y) {
    b2BodyDef def;
    def.type = type;
    def.position.Set(x, y);
    def.angularDamping = 1.0f;
    return def;
}

// One fixture of the given material on the body.
void addFixture(b2Body& body, const b2Shape& shape, float density, float friction, float restitution) {
    b2FixtureDef fixture;
    // Box2D clones the shape inside CreateFixture, so the definition may point at a shape that
    // lives on the caller's stack.
    fixture.shape = &shape;
    fixture.density = density;
    fixture.friction = friction;
    fixture.restitution = restitution;
    body.CreateFixture(&fixture);
    // Done after each fixture, so a block of several parts ends with a mass that counts them all
    // and fillCommonKeys can read it straight afterwards.
    gamelua::box2dport::resetMassData(body);
}

// The keys every kind shares; "mass" once the fixtures exist.
void fillCommonKeys(lua::LuaTable& t, const std::string& name, const std::string& sprite, const char* type, float x,
                    float y, float zOrder, bool collisionEnabled, const b2Body& body) {
    t.set("name", name);
    t.set("sprite", sprite);
    t.set("type", type);
    t.set("x", x);
    t.set("y", y);
    t.set("angle", 0);
    t.set("mass", body.GetMass());
    t.set("xVel", 0);
    t.set("yVel", 0);
    t.set("z_order", zOrder);
    t.set("animTimer", 0);
    t.set("animFrame", 1);
    t.set("animThresholdTimer", 0);
    // Stored as the number 1 or 0, not as a Lua boolean. In Lua the number 0 counts as true, so
    // scripts have to compare the value.
    t.set("collisionEnabled", collisionEnabled ? 1 : 0);
}

// Kept apart from the common keys because a block has one material per fixture and so no single
// value to report.
void setMaterialKeys(lua::LuaTable& t, float density, float friction, float restitution) {
    t.set("density", density);
    t.set("friction", friction);
    t.set("restitution", restitution);
}

}  // namespace

lua::LuaTable GameLua::worldTable() { return objectsTable.get<lua::LuaTable>("world"); }

GameObject* GameLua::findObject(const std::string& name) const {
    return objectsByName.lookupInRun(name.data(), name.size());
}

// True means the call has been queued and the caller must return at once; false means the caller
// has to do the work now, also when there is no world yet. Box2D does not allow bodies to be
// created or destroyed during its step, so the creators and removeObject ask here first. When the
// queue repeats the call, the world is unlocked, the answer is false and the same function runs on
// to its end.
bool GameLua::deferWhileLocked(std::function<void()> fn) {
    if (!world || !world->IsLocked()) return false;
    postStepQueue.push_back(std::move(fn));
    return true;
}

void GameLua::runPostStepQueue() {
    // A queued call may queue nothing more (the world is unlocked now), but it
    // may raise: the calls after it then stay for the next step.
    while (!postStepQueue.empty()) {
        // The call leaves the queue before it runs, so one that throws is not tried again after
        // the next step. The local also keeps it alive while it runs, whatever happens to the
        // vector.
        std::function<void()> fn = std::move(postStepQueue.front());
        postStepQueue.erase(postStepQueue.begin());
        fn();
    }
}

// The common last part of the creators. The fixtures must already be on the body, since the back
// pointers are set by walking its fixture list; a fixture added later would have none. The name
// must be free in objectsByName, which the creators' earlier dropObject call sees to. The object
// is a plain allocation that ends in retireObject.
GameObject& GameLua::registerObject(const std::string& name, b2Body* body, lua::LuaTable& table, float x, float y,
                                    float zOrder, bool collisionEnabled, bool controllable) {
    auto* o = new GameObject;
    o->name = name;
    o->body = body;
    o->table = table;
    // Both snapshots begin at the same place, so any blend of the two gives the starting point.
    o->snapshots[0] = o->snapshots[1] = {x, y, 0};
    o->renderX = x;
    o->renderY = y;
    o->zOrder = zOrder;
    o->collisionEnabled = collisionEnabled;
    o->controllable = controllable;
    o->shakeFactor = 0;
    // put receives no separate key, so the name has to be on the object before this line.
    objectsByName.put(o);
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) gamelua::box2dport::setObject(f, o);
    return *o;
}

void GameLua::createBox(const std::string& name, const std::string& sprite, float x, float y, float width,
                        float height, float density, float friction, float restitution, bool collisionEnabled,
                        bool controllable, float zOrder) {
    // The lambda copies the strings although the parameters are references, so the caller's
    // strings may be gone when the queue runs. A check that fails then throws out of
    // runPostStepQueue, not out of the first call.
    if (deferWhileLocked([=] {
            createBox(name, sprite, x, y, width, height, density, friction, restitution, collisionEnabled,
                      controllable, zOrder);
        }))
        return;
    // The corners lie around the body's position: width 4 and height 2 give (-2, -1), (2, -1), (2,
    // 1) and (-2, 1), so x and y name the middle of the box.
    const float hx = width / 2, hy = height / 2;
    const b2Vec2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    b2PolygonShape shape;
    if (!gamelua::box2dport::isWorldPoint(x, y) || !gamelua::box2dport::setPolygon(shape, corners, 4) ||
        !gamelua::box2dport::isSafeFixture(shape, density) ||
        !gamelua::box2dport::isSafeMaterial(friction, restitution)) {
        invalidObject(name);
    }
    // Fetched before the drop, so if this throws the old object is still there. The local hides
    // the member of the same name, hence this->world further down.
    lua::LuaTable world = worldTable();
    dropObject(name, false);

    // Both 0 and 100 make a static box, so density 100 does not give a heavy moving one; circles
    // and polygons treat only 0 that way.
    const b2BodyDef def = bodyDef(density == 0 || density == 100 ? b2_staticBody : b2_dynamicBody, x, y);
    b2Body* body = this->world->CreateBody(&def);
    addFixture(*body, shape, density, friction, restitution);

    lua::LuaTable t(getState());
    fillCommonKeys(t, name, sprite, "box", x, y, zOrder, collisionEnabled, *body);
    t.set("width", width);
    t.set("height", height);
    setMaterialKeys(t, density, friction, restitution);
    world.set(name, t);

    GameObject& o = registerObject(name, body, t, x, y, zOrder, collisionEnabled, controllable);
    o.spriteName = sprite;
    o.width = width;
    o.height = height;
    resolveSprite(o, resources, SpriteLookup::PROVIDER);
    // The box named "ground" gets no place in the layers. dropObject copes with that, as it skips
    // a name it does not find there.
    if (name != "ground") zOrderLayers[GameObject::layerOf(zOrder)].push_back(name);
}

void GameLua::createCircle(const std::string& name, const std::string& sprite, float x, float y, float radius,
                           float density, float friction, float restitution, bool collisionEnabled,
                           bool controllable, float zOrder) {
    if (deferWhileLocked([=] {
            createCircle(name, sprite, x, y, radius, density, friction, restitution, collisionEnabled, controllable,
                         zOrder);
        }))
        return;
    b2CircleShape shape;
    // Only the radius is set; the shape's centre stays at its default of (0, 0), so the circle
    // sits right on the body's position.
    shape.m_radius = radius;
    if (!gamelua::box2dport::isWorldPoint(x, y) || !gamelua::box2dport::isSafeFixture(shape, density) ||
        !gamelua::box2dport::isSafeMaterial(friction, restitution)) {
        invalidObject(name);
    }
    lua::LuaTable world = worldTable();
    dropObject(name, false);

    b2BodyDef def = bodyDef(density == 0 ? b2_staticBody : b2_dynamicBody, x, y);
    if (controllable) def.angularDamping = 2.0f;
    b2Body* body = this->world->CreateBody(&def);
    addFixture(*body, shape, density, friction, restitution);

    lua::LuaTable t(getState());
    fillCommonKeys(t, name, sprite, "circle", x, y, zOrder, collisionEnabled, *body);
    t.set("radius", radius);
    setMaterialKeys(t, density, friction, restitution);
    world.set(name, t);

    GameObject& o = registerObject(name, body, t, x, y, zOrder, collisionEnabled, controllable);
    o.spriteName = sprite;
    o.radius = radius;
    o.isCircle = true;
    resolveSprite(o, resources, SpriteLookup::PROVIDER);
    // This is a plain pointer, so the entry must go before the object does; dropObject erases it
    // by name.
    if (controllable) controllableObjects[name] = &o;
    zOrderLayers[GameObject::layerOf(zOrder)].push_back(name);
}

void GameLua::createPolygon(const std::string& name, const std::string& sprite, float x, float y, float width,
                            float height, float density, float friction, float restitution, bool collisionEnabled,
                            bool controllable, float zOrder) {
    if (deferWhileLocked([=] {
            createPolygon(name, sprite, x, y, width, height, density, friction, restitution, collisionEnabled,
                          controllable, zOrder);
        }))
        return;
    b2PolygonShape shape;
    // The corners come from vertexBuffer and are relative to the body's position. Creation does
    // not empty the buffer, so the next polygon needs clearVertices and a new set of addVertex
    // calls first. Width and height play no part in the shape; they are only recorded.
    if (!gamelua::box2dport::isWorldPoint(x, y) ||
        !gamelua::box2dport::setPolygon(shape, vertexBuffer.data(), static_cast<int>(vertexBuffer.size())) ||
        !gamelua::box2dport::isSafeFixture(shape, density) ||
        !gamelua::box2dport::isSafeMaterial(friction, restitution)) {
        invalidObject(name);
    }
    lua::LuaTable world = worldTable();
    dropObject(name, false);

    b2BodyDef def = bodyDef(density == 0 ? b2_staticBody : b2_dynamicBody, x, y);
    if (controllable) def.angularDamping = 2.0f;
    b2Body* body = this->world->CreateBody(&def);
    addFixture(*body, shape, density, friction, restitution);

    lua::LuaTable t(getState());
    fillCommonKeys(t, name, sprite, "polygon", x, y, zOrder, collisionEnabled, *body);
    t.set("width", width);
    t.set("height", height);
    setMaterialKeys(t, density, friction, restitution);
    world.set(name, t);

    GameObject& o = registerObject(name, body, t, x, y, zOrder, collisionEnabled, controllable);
    o.spriteName = sprite;
    o.width = width;
    o.height = height;
    resolveSprite(o, resources, SpriteLookup::SHEET);
    zOrderLayers[GameObject::layerOf(zOrder)].push_back(name);
}

int GameLua::createBlock(lua::LuaState* state) {
    // The block arrives as one table on top of the Lua stack. It is taken before any deferral,
    // because the stack will have moved on when the queue runs.
    const lua::LuaTable spec = state->toTable(state->getTop());
    if (!deferWhileLocked([this, spec] { createBlockFrom(spec); })) createBlockFrom(spec);
    return 0;
}

// Builds one body out of a list of fixtures. Each entry names a shape and a material, which are
// looked up in the block's own tables, so several fixtures can share either. The body is dynamic
// whatever the densities are.
void GameLua::createBlockFrom(const lua::LuaTable& spec) {
    const std::string name = spec.get<std::string>("name");
    const std::string sprite = spec.get<std::string>("sprite");
    const float x = spec.get<float>("x"), y = spec.get<float>("y");
    const float w = spec.get<float>("w"), h = spec.get<float>("h");
    const bool collision = spec.get<bool>("collision"), controllable = spec.get<bool>("controllable");
    const float zOrder = spec.get<float>("z_order");
    const lua::LuaTable block = spec.get<lua::LuaTable>("block");
    const lua::LuaTable materials = block.get<lua::LuaTable>("materials");
    const lua::LuaTable shapes = block.get<lua::LuaTable>("shapes");
    const lua::LuaTable fixtures = block.get<lua::LuaTable>("fixtures");

    // Every fixture is read and checked before the body exists.
    struct Part {
        b2PolygonShape shape;
        float density, friction, restitution;
    };
    std::vector<Part> parts;
    // Lua lists count from 1, so both loops run up to and including the size.
    for (int i = 1, n = fixtures.size(); i <= n; ++i) {
        const lua::LuaTable entry = fixtures.get<lua::LuaTable>(i);
        const std::string shapeName = entry.get<std::string>("shape");
        const lua::LuaTable points = shapes.get<lua::LuaTable>(shapeName);
        const lua::LuaTable material = materials.get<lua::LuaTable>(entry.get<std::string>("material"));
        std::vector<b2Vec2> vertices;
        for (int j = 1, m = points.size(); j <= m; ++j) {
            const lua::LuaTable p = points.get<lua::LuaTable>(j);
            // Points are scaled by the block's size and their y axis is turned over: with w 40 and
            // h 20, the point (0.5, 0.5) becomes (20, -10).
            vertices.emplace_back(p.get<float>("x") * w, -(p.get<float>("y") * h));
        }
        Part part;
        part.density = material.get<float>("density");
        part.friction = material.get<float>("friction");
        part.restitution = material.get<float>("restitution");
        if (!gamelua::box2dport::setPolygon(part.shape, vertices.data(), static_cast<int>(vertices.size())) ||
            !gamelua::box2dport::isSafeFixture(part.shape, part.density) ||
            !gamelua::box2dport::isSafeMaterial(part.friction, part.restitution)) {
            throw lua::LuaException(lang::Format("Invalid polygon {0} of block {1}", shapeName, name));
        }
        parts.push_back(part);
    }
    if (!gamelua::box2dport::isWorldPoint(x, y)) invalidObject(name);
    lua::LuaTable world = worldTable();
    dropObject(name, false);

    const b2BodyDef def = bodyDef(b2_dynamicBody, x, y);
    b2Body* body = this->world->CreateBody(&def);
    for (const Part& part : parts) addFixture(*body, part.shape, part.density, part.friction, part.restitution);

    lua::LuaTable t(getState());
    // Scripts see a block as a "box", whatever polygons it is made of.
    fillCommonKeys(t, name, sprite, "box", x, y, zOrder, collision, *body);
    t.set("width", w);
    t.set("height", h);
    world.set(name, t);

    GameObject& o = registerObject(name, body, t, x, y, zOrder, collision, controllable);
    o.spriteName = sprite;
    o.width = w;
    o.height = h;
    resolveSprite(o, resources, SpriteLookup::NO_COMPO);
    zOrderLayers[GameObject::layerOf(zOrder)].push_back(name);
}

void GameLua::clearVertices() { vertexBuffer.clear(); }
void GameLua::addVertex(float x, float y) { vertexBuffer.emplace_back(x, y); }

// Takes a name out of the collections that refer to it, then gives up the object. The world must
// be unlocked, as the body is destroyed here without asking deferWhileLocked. An unknown name is
// no error: only the joint records are then searched. The creators pass false, so replacing an
// object does not set off its destroy links, while removeObject does.
void GameLua::dropObject(const std::string& name, bool runDestroyLinks) {
    auto it = objectsByName.find(name);
    if (it != objectsByName.end()) {
        GameObject* o = it->second;
        const int layer = GameObject::layerOf(o->zOrder);
        if (o->isCharacter) {
            characterObjects.erase(name);
        } else if (o->controllable) {
            controllableObjects.erase(name);
        }
        if (o->body) world->DestroyBody(o->body);
        // Cleared at once, so the destroy links below meet an object without a body rather than a
        // pointer to a freed one.
        o->body = nullptr;
        auto names = zOrderLayers.find(layer);
        if (names != zOrderLayers.end()) {
            auto at = std::find(names->second.begin(), names->second.end(), name);
            if (at != names->second.end()) names->second.erase(at);
        }
        // The links see the object still registered (they act only then).
        if (runDestroyLinks) activateAndRemoveDestroyJoints(name);
        // The map lets go of the object before it may be deleted, so it is not left with a freed
        // pointer.
        objectsByName.erase(name);
        retireObject(o);
    }
    // Box2D destroyed the body's joints with it; their records go too.
    lua::LuaTable jointTables = objectsTable.isTable("joints") ? objectsTable.get<lua::LuaTable>("joints")
                                                               : lua::LuaTable();
    // Matches the name at either end, so a joint between A and B loses its record when either one
    // is dropped. erase returns the next element, which is why the iterator is advanced only for
    // records that stay.
    for (auto j = joints.begin(); j != joints.end();) {
        if (j->objectA != name && j->objectB != name) {
            ++j;
            continue;
        }
        if (!jointTables.isEmpty()) jointTables.setNil(j->name);
        j = joints.erase(j);
    }
}

// Deletes at once only while no pass over the objects is running, that is at depth 0. Otherwise
// the object moves to retiredObjects, marked as dropped, so a pass further up the call stack can
// still follow its pointer and tell that the object is gone.
void GameLua::retireObject(GameObject* o) {
    o->body = nullptr;
    if (objectPassDepth == 0) {
        delete o;
        return;
    }
    o->dropped = true;
    retiredObjects.push_back(o);
}

void GameLua::removeObject(const std::string& name) {
    if (deferWhileLocked([=] { removeObject(name); })) return;
    dropObject(name, true);
}
