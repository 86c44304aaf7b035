// The level's objects: creation of the four kinds (body, record, Lua table,
// layer), the setters and parameters, removal, polygon checks, and the queue of
// world changes asked for inside a step.
#include "GameLuaFixture.h"

#include <cmath>
#include <functional>

#include <GameLua/detail/Box2DPort.h>

namespace gameluatest {
namespace {

// Gives each test a game with an empty level. The tests create objects through the Lua natives and
// then compare the places an object lives in: the Box2D body, the C++ record, the scripts' table
// and the drawing layers.
struct Objects : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        makeGame();
        // Creation puts each object's table into objects.world, and removal clears entries of
        // objects.joints, so both must exist before the first native is called.
        run("objects.world = {} objects.joints = {}");
    }
    // For objects that must exist. Tests that expect a name to be absent call findObject
    // themselves.
    GameObject& object(const std::string& name) {
        GameObject* o = game->findObject(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    // Reads the scripts' side of an object. It is kept apart from the record because several
    // setters change one and leave the other alone.
    lua::LuaTable tableOf(const std::string& name) {
        return game->objectsTable.get<lua::LuaTable>("world").get<lua::LuaTable>(name);
    }
    // Searches by name through the whole layer map, so an entry left in the wrong layer is found
    // too.
    bool inAnyLayer(const std::string& name) {
        for (const auto& layer : game->zOrderLayers) {
            for (const std::string& n : layer.second) {
                if (n == name) return true;
            }
        }
        return false;
    }
    // Counts static and dynamic bodies alike, which shows a body left behind by a failed creation
    // or a replacement.
    int bodyCount() { return game->world->GetBodyCount(); }
};

// A 4 x 2 block of one square shape whose corner (0.5, 0.5) lands at (2, -1).
const char BLOCK[] =
    "local square = {{x = -0.5, y = -0.5}, {x = 0.5, y = -0.5}, {x = 0.5, y = 0.5}, {x = -0.5, y = 0.5}}\n"
    "block = {materials = {stone = {density = 2, friction = 0.3, restitution = 0.1}},\n"
    "         shapes = {sq = square}, fixtures = {{shape = 'sq', material = 'stone'}}}\n";

TEST_F(Objects, CreationGivesBodyRecordTableAndLayer) {
    run(BLOCK);
    // One level serves all the cases below. It has density 100 as a box, a circle and a polygon,
    // density 0 for the ground, and one controllable object, the ball.
    run("createBox('heavy', 's', 1, 2, 1, 1, 100, 0.5, 0.2, true, false, 1.5)\n"
        "createBox('ground', '', 0, 10, 50, 1, 0, 0.5, 0, true, false, 0)\n"
        "createBox('crate', '', 3, 0, 1, 1, 2, 0.5, 0, false, false, 2)\n"
        "createCircle('c100', '', 0, 0, 0.5, 100, 0.5, 0, true, false, 1)\n"
        "createCircle('ball', '', 5, 0, 2, 3, 0.5, 0, true, true, 3)\n"
        "clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(0, 1)\n"
        "createPolygon('tri', '', 7, 0, 1, 1, 100, 0.5, 0, true, false, 1)\n"
        "createBlock({name = 'blk', sprite = 'b', block = block, x = 2, y = -1, w = 4, h = 2,\n"
        "             collision = true, z_order = 4})");
    const float PI = 3.14159265f;
    struct Case {
        const char* what;
        std::function<void()> check;
    };
    // The checks look at the finished level without stepping it or adding to it, so their order
    // does not matter.
    const Case cases[] = {
        {"density exactly 100 is static for boxes only",
         [&] {
             // A density of exactly 100 is the edge of the rule: the box becomes static, while the
             // circle and the polygon with the same density stay dynamic. The ground is static
             // because its density is 0.
             EXPECT_EQ(object("heavy").body->GetType(), b2_staticBody);
             EXPECT_EQ(object("c100").body->GetType(), b2_dynamicBody);
             EXPECT_EQ(object("tri").body->GetType(), b2_dynamicBody);
             EXPECT_EQ(object("ground").body->GetType(), b2_staticBody);
         }},
        {"ground is in the world but in no layer",
         [&] {
             EXPECT_FALSE(inAnyLayer("ground"));
             EXPECT_TRUE(game->objectsTable.get<lua::LuaTable>("world").isTable("ground"));
             // The layer is the whole part of the z order, so 1.5 and 1 share layer 1. Inside a
             // layer the names stand in the order of creation.
             EXPECT_EQ(game->zOrderLayers[1], (std::vector<std::string>{"heavy", "c100", "tri"}));
         }},
        {"blocks: type box, no material keys, dynamic",
         [&] {
             lua::LuaTable t = tableOf("blk");
             EXPECT_EQ(t.get<std::string>("type"), "box");
             EXPECT_TRUE(t.isNil("density") && t.isNil("friction") && t.isNil("restitution"));
             EXPECT_EQ(object("blk").body->GetType(), b2_dynamicBody);
             // The unit square scaled to 4 x 2: mass = 8 * density 2.
             EXPECT_NEAR(t.get<float>("mass"), 16, 1e-3);
         }},
        {"block point (0.5, 0.5) of a 4 x 2 block is (2, -1)",
         [&] {
             // The cast holds because a block's outline is made into a polygon shape.
             const auto* shape = static_cast<const b2PolygonShape*>(object("blk").body->GetFixtureList()->GetShape());
             bool found = false;
             for (int i = 0; i < shape->m_count; ++i) {
                 // The corner is searched for because its index is not part of the rule. Its place
                 // follows from 0.5 * 4 = 2 and 0.5 * 2 = 1 with y turned over. The limit on the
                 // squared distance allows an error of 0.0001 units.
                 if (b2DistanceSquared(shape->m_vertices[i], b2Vec2(2, -1)) < 1e-8f) found = true;
             }
             EXPECT_TRUE(found);
         }},
        {"collisionEnabled is the number 0 or 1",
         [&] {
             // Scripts see a number where the record holds a bool, so the type is checked as well
             // as the value.
             EXPECT_TRUE(tableOf("crate").isNumber("collisionEnabled"));
             EXPECT_EQ(tableOf("crate").get<float>("collisionEnabled"), 0);
             EXPECT_EQ(tableOf("heavy").get<float>("collisionEnabled"), 1);
             EXPECT_FALSE(object("crate").collisionEnabled);
         }},
        {"masses: 1 x 1 box of density 2, circle pi r^2 rho",
         [&] {
             EXPECT_NEAR(tableOf("crate").get<float>("mass"), 2, 1e-4);
             // With radius 2 and density 3 the mass is pi * 4 * 3, about 37.7. The table and the
             // body must both report it.
             EXPECT_NEAR(tableOf("ball").get<float>("mass"), PI * 4 * 3, 1e-3);
             EXPECT_NEAR(object("ball").body->GetMass(), PI * 4 * 3, 1e-3);
         }},
        {"controllable circle: angular damping 2, listed",
         [&] {
             // The crate gives the values for an object that is not controllable and not a circle:
             // damping 1 and a radius of -1.
             EXPECT_EQ(object("ball").body->GetAngularDamping(), 2.0f);
             EXPECT_EQ(object("crate").body->GetAngularDamping(), 1.0f);
             EXPECT_EQ(game->controllableObjects.count("ball"), 1u);
             EXPECT_EQ(object("ball").radius, 2);
             EXPECT_EQ(object("crate").radius, -1);
         }},
        {"fixtures carry their record",
         [&] {
             GameObject& o = object("blk");
             // The way back from a fixture leads to the same record that the name lookup finds,
             // not to a copy.
             EXPECT_EQ(gamelua::box2dport::objectOf(o.body->GetFixtureList()), &o);
             EXPECT_TRUE(o.table.get<std::string>("name") == "blk");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check();
    }
}

TEST_F(Objects, SettersChangeBodyRecordAndTable) {
    run("createBox('a', '', 1, 2, 1, 1, 1, 0.5, 0, true, false, 1.2)\n"
        "createBox('b', '', 4, 2, 1, 1, 1, 0.5, 0, true, false, 1.4)");
    GameObject& a = object("a");

    run("setRotation('a', -1)");
    // A negative angle is stored one full turn higher: -1 becomes 2 * pi - 1, about 5.283.
    const float expected = 3.1415927f + 3.1415927f - 1;
    EXPECT_NEAR(a.body->GetAngle(), expected, 1e-5);
    // The new angle must be in the body, the record, the snapshots and the table at once, with no
    // step in between.
    EXPECT_NEAR(a.renderAngle, expected, 1e-5);
    EXPECT_NEAR(a.snapshots[0].angle, expected, 1e-5);
    EXPECT_NEAR(tableOf("a").get<float>("angle"), expected, 1e-5);

    run("setPosition('a', 5, 6)");
    EXPECT_EQ(a.body->GetPosition(), b2Vec2(5, 6));
    EXPECT_EQ(tableOf("a").get<float>("x"), 5);
    // The rotation was checked on the first snapshot and the position on the second, so between
    // them both are seen to be written.
    EXPECT_EQ(a.snapshots[1].y, 6);
    EXPECT_NEAR(a.body->GetAngle(), expected, 1e-5) << "the angle is kept";

    // Within one layer the place is kept; across layers the name moves to the end.
    run("setZOrder('a', 1.7)");
    // Going from 1.2 to 1.7 stays in layer 1, so "a" keeps its place before "b" although its z
    // order is now the larger one. The record still keeps the fraction.
    EXPECT_EQ(game->zOrderLayers[1], (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(a.zOrder, 1.7f);
    // "a" moves first and "b" follows with 2.5, which is also layer 2, so they end up in that
    // order and layer 1 is empty.
    run("setZOrder('a', 2.0) setZOrder('b', 2.5)");
    EXPECT_EQ(game->zOrderLayers[1], std::vector<std::string>{});
    EXPECT_EQ(game->zOrderLayers[2], (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(tableOf("a").get<float>("z_order"), 1.2f) << "the Lua key is left alone";

    run("setVelocity('a', 3, 4) v = getVelocity('a') vx, vy = getLinearVelocity('a')"
        " nv = getVelocity('nobody') nx, ny = getLinearVelocity('nobody')");
    // getVelocity gives the length of the vector, 5 for (3, 4), while getLinearVelocity returns
    // the two parts. A name without an object answers 0 and raises no error.
    EXPECT_NEAR(number("v"), 5, 1e-5);
    EXPECT_EQ(number("vx"), 3);
    EXPECT_EQ(number("vy"), 4);
    EXPECT_EQ(number("nv"), 0);
    EXPECT_EQ(number("nx"), 0);

    // Box2D clears the velocity of a body put to sleep, so the impulse below starts from rest.
    run("setSleeping('a', true)");
    EXPECT_FALSE(a.body->IsAwake());
    EXPECT_EQ(a.body->GetLinearVelocity(), b2Vec2(0, 0));

    // An impulse at the centre changes the velocity by impulse / mass (mass 1).
    run("applyImpulse('a', 2, 0, 5, 6)");
    EXPECT_TRUE(a.body->IsAwake());
    EXPECT_NEAR(a.body->GetLinearVelocity().x, 2, 1e-5);

    // Box2D ignores velocities and impulses on a static body, so the two later calls leave it at
    // rest.
    run("setStatic('a', true) setVelocity('a', 9, 9) applyImpulse('a', 9, 9, 0, 0)");
    EXPECT_EQ(a.body->GetType(), b2_staticBody);
    EXPECT_EQ(a.body->GetLinearVelocity(), b2Vec2(0, 0));

    run("setLinearDamping('a', 0.25) d = getLinearDamping('a') setCollisionEnabled('a', false)");
    EXPECT_EQ(number("d"), 0.25f);
    EXPECT_FALSE(a.collisionEnabled);
    EXPECT_EQ(tableOf("a").get<float>("collisionEnabled"), 1) << "the Lua key is not updated";
}

TEST_F(Objects, MaterialsAndParameters) {
    run("createBox('a', '', 1, 2, 1, 1, 1, 0.5, 0, true, false, 1)\n"
        "createBox('wall', '', 1, 2, 1, 1, 0, 0.5, 0, true, false, 1)\n"
        "objects.world.wall.defence = 1500");
    GameObject& a = object("a");
    run("setMaterial('a', 'rock')");
    EXPECT_EQ(a.materialId, 2);
    run("setMaterial('a', 'glass')");
    EXPECT_EQ(a.materialId, 2) << "an unknown name keeps the code";
    run("setMaterial('wall', 'wood')");
    EXPECT_EQ(object("wall").materialId, 5);

    // Parameter 5 sets both scales and their base values. Parameter 34 sets the x pair alone, so y
    // is still 2 afterwards.
    run("setObjectParameter('a', 5, 2)");
    EXPECT_EQ(a.scaleX, 2);
    EXPECT_EQ(a.scaleY, 2);
    EXPECT_EQ(a.baseScaleY, 2);
    run("setObjectParameter('a', 34, 3)");
    EXPECT_EQ(a.scaleX, 3);
    EXPECT_EQ(a.baseScaleX, 3);
    EXPECT_EQ(a.scaleY, 2);
    // These two ids must leave the scales as they are.
    run("setObjectParameter('a', 0, 7) setObjectParameter('a', 35, 7)");
    EXPECT_EQ(a.scaleX, 3);
    EXPECT_EQ(a.scaleY, 2);

    // Pairs a parameter id with the member it switches, so that one loop can test the flags
    // through a pointer to member.
    struct Flag {
        int id;
        bool GameObject::*field;
    };
    const Flag flags[] = {{8, &GameObject::mirrored},           {9, &GameObject::turnsWithMovement},
                          {10, &GameObject::drawUpright},       {11, &GameObject::noCollisionShake},
                          {12, &GameObject::ignoredForMoving},  {13, &GameObject::animationCallback},
                          {14, &GameObject::canGetUp},          {15, &GameObject::noImmovableCollision},
                          {16, &GameObject::noControllableCollision}};
    for (const Flag& f : flags) {
        // The value is cut to a whole number and compared with 1: 1.9 counts as 1 and sets the
        // flag, while 2 clears it. Setting it first makes sure that the second call really changes
        // something.
        run("setObjectParameter('a', " + std::to_string(f.id) + ", 1.9)");
        EXPECT_TRUE(a.*f.field) << f.id;
        run("setObjectParameter('a', " + std::to_string(f.id) + ", 2)");
        EXPECT_FALSE(a.*f.field) << f.id;
    }
    run("setObjectParameter('a', 33, 0)");
    EXPECT_FALSE(a.visible);
    // Parameter 17 sets the density, and a 1 x 1 box of density 3 weighs 3. This comes before
    // parameter 2 because Box2D reports no mass for a static body.
    run("setObjectParameter('a', 17, 3)");
    EXPECT_NEAR(a.body->GetMass(), 3, 1e-5);
    run("setObjectParameter('a', 2, 0)");
    EXPECT_EQ(a.body->GetType(), b2_staticBody);
    // A character is marked in the record and also listed by name in the game, and the two must
    // agree.
    run("setObjectParameter('a', 1, 1)");
    EXPECT_TRUE(a.isCharacter);
    EXPECT_EQ(game->characterObjects.count("a"), 1u);
}

// A dynamic body whose fixtures have no density weighs 1 and falls like any
// other, however it became dynamic.
TEST_F(Objects, MasslessDynamicBodiesFallLikeTheOthers) {
    run(BLOCK);
    // The four bodies become massless dynamic ones by different ways: a material of density 0,
    // setStatic(false), parameter 2 and parameter 17. "stone" has a normal mass and serves as the
    // measure. They stand 3 units apart and do not touch.
    run("light = {materials = {air = {density = 0, friction = 0.3, restitution = 0}},\n"
        "         shapes = block.shapes, fixtures = {{shape = 'sq', material = 'air'}}}\n"
        "createBlock({name = 'stone', block = block, x = 0, y = 0, w = 1, h = 1})\n"
        "createBlock({name = 'air', block = light, x = 3, y = 0, w = 1, h = 1})\n"
        "createBox('unfixed', '', 6, 0, 1, 1, 0, 0.5, 0, true, false, 1) setStatic('unfixed', false)\n"
        "createBox('typed', '', 9, 0, 1, 1, 0, 0.5, 0, true, false, 1) setObjectParameter('typed', 2, 1)\n"
        "createBox('emptied', '', 12, 0, 1, 1, 1, 0.5, 0, true, false, 1) setObjectParameter('emptied', 17, 0)");
    EXPECT_EQ(tableOf("air").get<float>("mass"), 1) << "the mass the table reports";
    for (int i = 0; i < 10; ++i) game->stepWorld(1.0f / 30);
    // The fall of "stone" is measured instead of computed, so the test does not depend on the
    // strength of gravity.
    const float fallen = object("stone").body->GetPosition().y;
    // Without this check the comparison below would also pass if nothing moved at all.
    EXPECT_GT(fallen, 0.5f);
    for (const char* name : {"air", "unfixed", "typed", "emptied"}) {
        SCOPED_TRACE(name);
        const b2Body& body = *object(name).body;
        EXPECT_EQ(body.GetType(), b2_dynamicBody);
        EXPECT_FLOAT_EQ(body.GetMass(), 1);
        EXPECT_EQ(body.GetInertia(), 0) << "no inertia: it does not turn";
        EXPECT_NEAR(body.GetPosition().y, fallen, 1e-4);
    }
}

TEST_F(Objects, RemovalAndReplacement) {
    run("createBox('a', '', 1, 2, 1, 1, 1, 0.5, 0, true, false, 1)\n"
        "createBox('b', '', 3, 2, 1, 1, 1, 0.5, 0, true, false, 1)\n"
        "createCircle('ball', '', 0, 0, 1, 1, 0.5, 0, true, true, 1)");
    EXPECT_EQ(bodyCount(), 3);
    // A record naming an object that never existed still goes.
    game->joints.push_back(JointRecord{"j", "ghost", "b", nullptr});
    run("objects.joints.j = {}");
    run("removeObject('ghost')");
    EXPECT_TRUE(game->joints.empty());
    EXPECT_TRUE(game->objectsTable.get<lua::LuaTable>("joints").isNil("j"));

    run("removeObject('a') removeObject('ball')");
    EXPECT_EQ(game->findObject("a"), nullptr);
    EXPECT_EQ(bodyCount(), 1);
    EXPECT_EQ(game->zOrderLayers[1], std::vector<std::string>{"b"});
    EXPECT_EQ(game->controllableObjects.count("ball"), 0u);
    EXPECT_TRUE(game->objectsTable.get<lua::LuaTable>("world").isTable("a")) << "the table is the scripts'";

    // A name in use: the old object goes cleanly, body and layer entry included.
    run("createBox('b', '', 9, 9, 2, 2, 1, 0.5, 0, true, false, 3)");
    // The count stays at 1: the old "b" has left the world and the new one has taken its place.
    // Its name moves from layer 1 to layer 3 without leaving a second entry.
    EXPECT_EQ(bodyCount(), 1);
    EXPECT_EQ(game->zOrderLayers[1], std::vector<std::string>{});
    EXPECT_EQ(game->zOrderLayers[3], std::vector<std::string>{"b"});
    EXPECT_EQ(object("b").body->GetPosition(), b2Vec2(9, 9));
}

TEST_F(Objects, BadPolygonsAreLuaErrorsAndLeaveNoBody) {
    run(BLOCK);
    struct Case {
        const char* what;
        const char* points;
    };
    // Two points are below the three a polygon needs, and nine are above Box2D's usual limit of
    // eight. In the "repeated" case two corners are just 0.01 apart, which counts as the same
    // point.
    const Case cases[] = {
        {"two points", "{0, 0}, {1, 0}"},
        {"nine points", "{0,0},{1,0},{2,0.1},{3,0.3},{4,0.6},{4,2},{3,3},{1,3},{0,2}"},
        {"collinear", "{0, 0}, {1, 0}, {2, 0}"},
        {"repeated", "{0, 0}, {1, 0}, {1, 0.01}, {0, 1}"},
        {"concave", "{0, 0}, {2, 0}, {1, 0.5}, {2, 2}, {0, 2}"},
        {"self-crossing", "{0, 0}, {1, 1}, {1, 0}, {0, 1}"},
        {"not a number", "{0, 0}, {1, 0}, {0, 0/0}"},
    };
    // Each outline goes in by both routes: as the vertex list of createPolygon and as a shape in a
    // block definition.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(std::string("clearVertices() for _, p in _G.ipairs({") + c.points + "}) do addVertex(p[1], p[2]) end");
        EXPECT_EQ(errorOf("createPolygon('p', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 1)"),
                  "Invalid polygon of object p");
        // The bad shape is the second fixture, behind a good one. A block that fails halfway must
        // therefore not leave a body carrying the first fixture.
        run(std::string("local pts = {} for i, p in _G.ipairs({") + c.points +
            "}) do pts[i] = {x = p[1], y = p[2]} end block.shapes.bad = pts"
            " block.fixtures[2] = {shape = 'bad', material = 'stone'}");
        // The message names the shape as well as the block, since a block can have several shapes.
        EXPECT_EQ(errorOf("createBlock({name = 'k', block = block, w = 1, h = 1})"), "Invalid polygon bad of block k");
        EXPECT_EQ(bodyCount(), 0);
        EXPECT_EQ(game->findObject("p"), nullptr);
    }
    // Either winding is taken (the block's y-flip reverses it).
    run("clearVertices() addVertex(0, 0) addVertex(0, 1) addVertex(1, 0)"
        " createPolygon('cw', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 1)");
    // The points run the other way round than in the first test's triangle, and the polygon is
    // still accepted.
    EXPECT_EQ(bodyCount(), 1);
    // A missing part of the block definition is the binding's table error.
    EXPECT_EQ(errorOf("createBlock({name = 'k', block = {materials = {}, shapes = {}}})"),
              "Tried to get a Lua table from index 'fixtures', but type was nil");
}

// Sizes, densities and outlines whose mass data the physics cannot compute are
// refused like bad polygons; setters ignore what would make a body NaN.
TEST_F(Objects, ObjectsThePhysicsCannotWeighAreRefused) {
    run(BLOCK);
    struct Case {
        const char* code;
        const char* error;
    };
    // A radius of 1e20 squares to 1e40, beyond the largest float of about 3.4e38, and is refused
    // even with density 0. A radius of 1e-30 squares to something that rounds to zero. The square
    // at 3000 has an inertia about the origin near 1.8e7, where neighbouring floats are 2 apart,
    // so its own 1/6 is lost.
    const Case cases[] = {
        {"createCircle('x', '', 0, 0, 1e20, 1, 0.5, 0, true, false, 1)", "Invalid polygon of object x"},
        {"createCircle('x', '', 0, 0, 1e20, 0, 0.5, 0, true, false, 1)", "Invalid polygon of object x"},
        {"createCircle('x', '', 0, 0, -1, 1, 0.5, 0, true, false, 1)", "Invalid polygon of object x"},
        {"createCircle('x', '', 0, 0, 1, 0/0, 0.5, 0, true, false, 1)", "Invalid polygon of object x"},
        {"createCircle('x', '', 0, 0, 1e-30, 1, 0.5, 0, true, false, 1)", "Invalid polygon of object x"},
        {"createBox('x', '', 0, 0, 1e20, 1, 1, 0.5, 0, true, false, 1)", "Invalid polygon of object x"},
        {"createBox('x', '', 0, 0, 1, 1, -1, 0.5, 0, true, false, 1)", "Invalid polygon of object x"},
        {"createBox('x', '', 0, 0, 1, 1, 1e38, 0.5, 0, true, false, 1)", "Invalid polygon of object x"},
        {"clearVertices() addVertex(3000, 3000) addVertex(3001, 3000) addVertex(3001, 3001) addVertex(3000, 3001)"
         " createPolygon('x', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 1)",
         "Invalid polygon of object x"},
        {"block.materials.stone.density = 0/0 createBlock({name = 'x', block = block, w = 1, h = 1})",
         "Invalid polygon sq of block x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The last case writes NaN into the block's material. Defining the block anew for each
        // case keeps such a change from reaching another one.
        run(BLOCK);
        EXPECT_EQ(errorOf(c.code), c.error);
        EXPECT_EQ(bodyCount(), 0);
    }

    // 100 units out, the inertia about the centre is still the unit square's 1/6.
    run("clearVertices() addVertex(100, 0) addVertex(101, 0) addVertex(101, 1) addVertex(100, 1)"
        " createPolygon('far', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 1)");
    const b2Body& far = *object("far").body;
    const b2Vec2 c = far.GetLocalCenter();
    // GetInertia is taken about the body's origin, so mass times the squared distance of the
    // centre is subtracted. With mass 1 and a centre 100.5 across and 0.5 up or down, that is
    // 10100.5, which leaves about 1/6.
    EXPECT_NEAR(far.GetInertia() - far.GetMass() * b2Dot(c, c), 1.0f / 6, 0.01f / 6);

    // The good values are set first, so that the checks can tell an ignored call from one that
    // fell back to a default. NaN, infinite and negative damping must leave 0.5 and 0.25 in place,
    // and the density of 1e38 must leave the mass at 1.
    run("createBox('a', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 1)\n"
        "setLinearDamping('a', 0.5) setAngularDamping('a', 0.25)\n"
        "setLinearDamping('a', 0/0) setLinearDamping('a', -40) setAngularDamping('a', 1/0)\n"
        "setAngularDamping('a', -1) setObjectParameter('a', 17, 1e38)");
    const b2Body& a = *object("a").body;
    EXPECT_EQ(a.GetLinearDamping(), 0.5f);
    EXPECT_EQ(a.GetAngularDamping(), 0.25f);
    EXPECT_NEAR(a.GetMass(), 1, 1e-5);
    // One second of steps lets a bad value show: a NaN in the velocity would have spread to the
    // position by then.
    for (int i = 0; i < 30; ++i) game->stepWorld(1.0f / 30);
    EXPECT_TRUE(std::isfinite(a.GetPosition().y));
}

TEST_F(Objects, ChangesAskedForInsideAStepRunAfterIt) {
    // The ground's top edge is at 4.5 and the underside of "a" at 4.4, so "a" lands after a fall
    // of 0.1. "gone" starts much higher and is not part of that first contact.
    run("createBox('ground', '', 0, 5, 50, 1, 0, 0.5, 0, true, false, 0)\n"
        "createBox('a', '', 0, 3.9, 1, 1, 1, 0.5, 0, true, false, 1)\n"
        "createBox('gone', '', 10, 0, 1, 1, 1, 0.5, 0, true, false, 1)");
    // A listener standing in for the Lua collision callbacks: natives called
    // while the world is locked.
    struct Calls : b2ContactListener {
        Objects* test;
        bool done = false;
        // Box2D calls this in the middle of a step, when bodies must not be made or destroyed. The
        // flag lets the script run once, so later contacts add nothing to the queue.
        void BeginContact(b2Contact*) override {
            if (done) return;
            done = true;
            test->run("removeObject('gone') createBox('new', '', 20, 0, 1, 1, 1, 0.5, 0, true, false, 1)"
                      " setPosition('a', 30, 0)");
        }
    } calls;
    calls.test = this;
    // This takes the place of the game, which is the world's usual listener.
    game->world->SetContactListener(&calls);
    // The limit of 60 steps, two seconds, ends the loop if the contact does not come; the
    // assertion after it then fails.
    for (int i = 0; i < 60 && !calls.done; ++i) {
        // The world is stepped directly so that the queue can be looked at between the step and
        // its run.
        game->world->Step(1.0f / 30, 10, 10);
        if (calls.done) {
            // One entry each for the removal, the creation and the new position.
            EXPECT_EQ(game->postStepQueue.size(), 3u);
            EXPECT_NE(game->findObject("gone"), nullptr) << "nothing ran inside the step";
        }
        // Runs the waiting changes now that the world is unlocked. They keep the order in which
        // the script asked for them.
        game->runPostStepQueue();
    }
    // The local listener dies with this test while the world still holds its address, so the game
    // is put back first.
    game->world->SetContactListener(game.ptr());
    ASSERT_TRUE(calls.done);
    EXPECT_EQ(game->findObject("gone"), nullptr);
    ASSERT_NE(game->findObject("new"), nullptr);
    EXPECT_EQ(object("a").body->GetPosition(), b2Vec2(30, 0));
    // The ground, "a" and "new" remain; "gone" has left.
    EXPECT_EQ(bodyCount(), 3);
}

TEST_F(Objects, WorldSwitchesAndCamera) {
    run("setPhysicsEnabled(true) setEditing(true) p = isPhysicsEnabled() e = isEditing()"
        " setWorldScale(0.5) setMaxWorldScale(3) setMinWorldScale(0.2) setTopLeft(10, 20)"
        " setPhysicsSimulationScale(0.75)");
    EXPECT_TRUE(game->get<bool>("p"));
    EXPECT_TRUE(game->get<bool>("e"));
    // Setting the scale writes the previous zoom as well as the current one, so the two do not
    // differ after the call.
    EXPECT_EQ(app->zoom, 0.5f);
    EXPECT_EQ(app->previousZoom, 0.5f);
    EXPECT_EQ(app->maxWorldScale, 3);
    EXPECT_EQ(app->minWorldScale, 0.2f);
    // Index 1 is the second argument of setTopLeft, the y coordinate.
    EXPECT_EQ(game->topLeft[1], 20);
    EXPECT_EQ(game->physicsSimulationScale, 0.75f);
}

}  // namespace
}  // namespace gameluatest
