// The game's physics beside bare Box2D and Lua doing the same work, in one run:
// - the collapse of 300 blocks hit by a ball, per world step, with the game's
//   contact filter, damage model and Lua collision callbacks beside the same
//   world with Box2D's empty listener and filter;
// - the frame's object pass over 300 awake bodies beside a C loop making the
//   same raw Lua table writes;
// - getIntersectingObjects with ~100 hits in a 1,000-object level beside a bare
//   QueryAABB collecting bodies.
#include "BenchReport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <GameLua/GameLua.h>
#include <GameLua/test/BareGameApp.h>
#include <RecordingContext.h>
#include <game/Resources.h>
#include <io/AppFolders.h>
#include <io/ByteArrayInputStream.h>
#include <lua/LuaState.h>

namespace {

// Runs three physics workloads, each on a GameLua and again as a leaner equivalent. Game is the
// shared fixture: it builds a game in a temporary folder, runs these script definitions and
// removes the folder afterwards. Level scripts then create the bodies through run(), and the timed
// loops step the world, update the objects or query an area. The collapse peer builds a Box2D
// world of its own, while the other two peers start from a Game and work directly on its Lua
// tables or its world.
const char LOGIC[] =
    "function update(scaledDt, dt) end function draw() end function updateLevelEffects() end\n"
    "function removeBlocks() end function sendEvent() end releaseBuild = true\n"
    "objects.world = {} objects.joints = {} deadBlocks = {} scoreTable = {blocks = {score = 0}}\n"
    "blockTable.damageFactors = {vorn = {damageMultiplier = {}, velocityMultiplier = {}}}\n"
    "hits = 0 function vornCollision() hits = hits + 1 end function blockCollision() hits = hits + 1 end\n";

// 20 columns of 15 blocks on a ground, and a ball thrown at them.
const char COLLAPSE[] =
    "createBox('ground', '', 0, 20, 200, 1, 0, 0.8, 0, true, false, 0)\n"
    "for c = 1, 20 do for r = 1, 15 do\n"
    "  local n = 'b' .. c .. '_' .. r\n"
    "  createBox(n, '', c * 1.2, 19.5 - r * 1.01, 1, 1, 1, 0.6, 0.1, true, false, 1)\n"
    "  objects.world[n].strength = 30\n"
    "end end\n"
    "createCircle('ball', '', -10, 10, 0.8, 3, 0.5, 0.2, true, true, 2)\n"
    "objects.world.ball.damageFactors = 'vorn'\n"
    "setVelocity('ball', 40, -2)\n";

// At 1/30 s a step this simulates 3 seconds. Both collapse benchmarks use the same count.
constexpr int COLLAPSE_STEPS = 90;

// Members are built in declaration order, so the context exists before the resources and the state
// before the game. The game itself is created in the constructor body, once the data path has been
// set.
struct Game {
    Game() {
        char pattern[] = "/tmp/physics-bench-XXXXXX";
        folder = mkdtemp(pattern);
        io::setAppDataPath(folder + "/");
        game = new GameLua(&app, GameLuaSetup(), &resources, state.ptr(), context.ptr());
        // Must come before LOGIC runs, because that script indexes blockTable.damageFactors.
        game->set("blockTable", game->blockTable);
        run(LOGIC);
        // LOGIC creates this table, so it can only be fetched after the script has run.
        game->deadBlocks = game->get<lua::LuaTable>("deadBlocks");
    }
    ~Game() {
        // The game is released before the Lua state it was given, and both before the folder is
        // cleared. The folder must be empty for its own removal to succeed.
        game = nullptr;
        state = nullptr;
        for (const char* f : {"/bi_data.lua", "/settings.lua"}) std::remove((folder + f).c_str());
        std::remove(folder.c_str());
    }
    void run(const std::string& code) {
        io::ByteArrayInputStream in(code.data(), code.size());
        // Passing the game lets scripts call its methods by bare name, and names they assign can
        // be read back from it, as Query_ours does with count.
        state->execute(&in, "=bench", game.ptr());
    }
    std::string folder;
    gametest::NullOS os;
    gametest::BareGameApp app{&os};
    lang::Ptr<gametest::RecordingContext> context{new gametest::RecordingContext()};
    game::Resources resources{context.ptr()};
    lang::Ptr<lua::LuaState> state{new lua::LuaState()};
    lang::Ptr<GameLua> game;
};

void Collapse_ours(benchmark::State& bs) {
    Game g;
    for (auto _ : bs) {
        bs.PauseTiming();
        // Clearing and rebuilding happen with the timer paused, so every iteration steps a freshly
        // built stack and the build is not measured.
        g.game->clearLevel();
        g.run(COLLAPSE);
        bs.ResumeTiming();
        for (int i = 0; i < COLLAPSE_STEPS; ++i) g.game->stepWorld(1.0f / 30);
    }
    bs.counters["ms_per_step"] =
        benchmark::Counter(1e3 / COLLAPSE_STEPS, benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

// hx and hy are half sizes: 100 and 0.5 make a ground 200 wide and 1 high. A density of 0 selects
// a static body. The shape may live on the stack because CreateFixture clones it.
void addBox(b2World& world, float x, float y, float hx, float hy, float density) {
    b2BodyDef def;
    def.type = density == 0 ? b2_staticBody : b2_dynamicBody;
    def.position.Set(x, y);
    def.angularDamping = 1;
    b2PolygonShape box;
    box.SetAsBox(hx, hy);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = density;
    fixture.friction = 0.6f;
    fixture.restitution = 0.1f;
    world.CreateBody(&def)->CreateFixture(&fixture);
}

void Collapse_peer(benchmark::State& bs) {
    // Both objects are declared outside the loop because a world keeps only pointers to them; they
    // outlive each world made below.
    b2ContactListener listener;
    b2ContactFilter filter;
    for (auto _ : bs) {
        bs.PauseTiming();
        auto world = std::make_unique<b2World>(b2Vec2(0, 20));
        world->SetAutoClearForces(false);
        world->SetContactListener(&listener);
        world->SetContactFilter(&filter);
        addBox(*world, 0, 20, 100, 0.5f, 0);
        for (int c = 1; c <= 20; ++c) {
            // Gravity is positive, so y grows downwards and higher rows have smaller y. Row 1 is
            // centred at 18.49 and row 15 at 4.35; blocks 1 high at a spacing of 1.01 start 0.01
            // apart.
            for (int r = 1; r <= 15; ++r) addBox(*world, c * 1.2f, 19.5f - r * 1.01f, 0.5f, 0.5f, 1);
        }
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(-10, 10);
        def.angularDamping = 2;
        b2Body* ball = world->CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.8f;
        ball->CreateFixture(&circle, 3);
        ball->SetLinearVelocity(b2Vec2(40, -2));
        bs.ResumeTiming();
        for (int i = 0; i < COLLAPSE_STEPS; ++i) world->Step(1.0f / 30, 10, 10);
        bs.PauseTiming();
        // Destroying the world frees its bodies too, the ball included, and is kept out of the
        // timing.
        world.reset();
        bs.ResumeTiming();
    }
    bs.counters["ms_per_step"] =
        benchmark::Counter(1e3 / COLLAPSE_STEPS, benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

// --- the object pass: a frame without a physics step (dt far below one step)

const char AWAKE_BODIES[] =
    "for i = 1, 300 do createBox('o' .. i, '', i * 2, 0, 1, 1, 1, 0.5, 0, true, false, 1) end\n";

void ObjectPass_ours(benchmark::State& bs) {
    Game g;
    g.run(AWAKE_BODIES);
    g.game->world->SetGravity(b2Vec2(0, 0));
    // A non-zero velocity wakes a Box2D body. The boxes are created 2 apart and all get the same
    // velocity.
    for (auto& entry : g.game->objectsByName) entry.second->body->SetLinearVelocity(b2Vec2(1, 0));
    g.game->physicsEnabled = true;
    for (auto _ : bs) {
        // Reset on each pass so that the 0.0001 s updates cannot add up to a physics step.
        g.game->physicsTimeAccumulator = 0;
        g.game->update(1e-4f);
    }
}

void ObjectPass_peer(benchmark::State& bs) {
    Game g;
    g.run(AWAKE_BODIES);
    lua_State* L = g.state->getLuaState();
    std::vector<int> refs;
    for (auto& entry : g.game->objectsByName) {
        entry.second->table.push();
        // luaL_ref pops the pushed table and returns an integer key. The registry entry keeps the
        // table alive and lets the loop fetch it without a name lookup.
        refs.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
    }
    float x = 0;
    for (auto _ : bs) {
        for (int ref : refs) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            const char* const numbers[] = {"x", "y", "angle"};
            for (const char* key : numbers) {
                lua_pushstring(L, key);
                // x grows with each write, so the numbers stored change from key to key and from
                // frame to frame. With the boolean below, 300 objects make 1,200 writes a frame.
                lua_pushnumber(L, x += 0.001f);
                lua_rawset(L, -3);
            }
            lua_pushstring(L, "sleeping");
            lua_pushboolean(L, 0);
            lua_rawset(L, -3);
            lua_pop(L, 1);
        }
        lua_getfield(L, LUA_GLOBALSINDEX, "type");  // the frame's two script calls, as bare calls
        lua_pop(L, 1);
    }
    for (int ref : refs) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

// --- a box query with ~100 hits among 1,000 objects

const char THOUSAND[] =
    "for i = 0, 999 do createBox('q' .. i, '', (i % 40) * 2, _G.math.floor(i / 40) * 2, 1, 1, 0, 0.5, 0, true,"
    " false, 1) end\n"
    "area = {x = 10, y = 10, left = -10, right = 10, down = -10, up = 10}\n";

void Query_ours(benchmark::State& bs) {
    Game g;
    // The boxes form a grid of 40 columns and 25 rows, 2 apart. The area is centred on 10, 10 and
    // reaches 10 each way, so it spans 0 to 20 and takes in 11 by 11 box centres, or 121.
    g.run(THOUSAND);
    g.run("found = getIntersectingObjects(area) count = #found");
    bs.counters["hits"] = g.game->get<float>("count");
    lua_State* L = g.state->getLuaState();
    g.game->push();
    lua_getfield(L, -1, "getIntersectingObjects");
    // luaL_ref pops the function, which leaves the game's table on top again for the area lookup.
    // The pop after that removes the table.
    const int function = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getfield(L, -1, "area");
    const int area = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    for (auto _ : bs) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, function);
        lua_rawgeti(L, LUA_REGISTRYINDEX, area);
        lua_call(L, 1, 1);
        lua_pop(L, 1);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, function);
    luaL_unref(L, LUA_REGISTRYINDEX, area);
}

// Returning true asks Box2D to go on with the query; false would end it at the first hit. A body
// is added once per reported fixture.
struct Collect : b2QueryCallback {
    std::vector<b2Body*> bodies;
    bool ReportFixture(b2Fixture* fixture) override {
        bodies.push_back(fixture->GetBody());
        return true;
    }
};

void Query_peer(benchmark::State& bs) {
    Game g;
    g.run(THOUSAND);
    b2AABB box;
    // The same square as the script's area: 10 - 10 = 0 to 10 + 10 = 20 on both axes.
    box.lowerBound.Set(0, 0);
    box.upperBound.Set(20, 20);
    Collect collect;
    for (auto _ : bs) {
        // clear() keeps the vector's capacity, so later queries with the same hits need no new
        // allocation.
        collect.bodies.clear();
        g.game->world->QueryAABB(&collect, box);
        benchmark::DoNotOptimize(collect.bodies.data());
    }
    bs.counters["hits"] = static_cast<double>(collect.bodies.size());
}

}  // namespace

BENCHMARK(Collapse_ours)->Name("Collapse300/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Collapse_peer)->Name("Collapse300/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(ObjectPass_ours)->Name("ObjectPass300/ours");
BENCHMARK(ObjectPass_peer)->Name("ObjectPass300/peer");
BENCHMARK(Query_ours)->Name("Query1000/ours");
BENCHMARK(Query_peer)->Name("Query1000/peer");

PLUMORA_BENCH_MAIN();
