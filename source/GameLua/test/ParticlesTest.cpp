// The particle systems: throttle, emission areas, motion, animation, culling,
// drawing on the recording context, the natives, and the unusable definitions.
#include <cmath>
#include <string>

#include <GameLua/Particles.h>
#include <GameLua/test/GameLuaFixture.h>
#include <game/SpriteSheet.h>
#include <io/test/TempDir.h>
#include <lang/Log.h>
#include <lua/LuaException.h>
#include <math/Random.h>

namespace gameluatest {
namespace {

// Definitions give emitter and start angles in degrees while particles hold radians, so expected
// values are multiplied by this: 30 degrees is about 0.5236.
constexpr float RAD = 0.017453292f;

// Gives each test a game with an empty particleTable, one sheet of four sprites, very wide limits
// and a fixed random seed. A test writes definitions as Lua text with define, emits with add, then
// reads the front, back or menu list, or the draw calls recorded by the context. Emission and
// drawing are separate steps, so a test must call draw itself before looking at draws().
struct ParticlesTest : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        makeGame();
        addSheet("sheet");
        run("particleTable = {particles = {}}");
        // Wide enough that x limits cull nothing by accident; the culling test narrows them
        // itself.
        particles().setLimits(-1e6f, 1e6f);
        math::seedRandom(99);
    }
    void TearDown() override {
        // The generator is global and outlives the fixture, so the default seed goes back in to
        // keep later tests independent of this one.
        math::seedRandom(math::Random::DEFAULT_SEED);
        GameLuaTest::TearDown();
    }
    Particles& particles() { return *game->particles; }
    // Four 10 x 20 sprites with pivot (2, 4), or width + 1 after a reload.
    void addSheet(const std::string& key, int width = 10) {
        lang::Ptr<game::SpriteSheet> sheet(new game::SpriteSheet(context.createImage(64, 64, 0, {}, 0)));
        // All four sprites share one rectangle and differ by name alone, so tests tell frames
        // apart by name. The pivot (2, 4) is the point the drawing test looks up on screen.
        for (const char* name : {"p1", "p2", "p3", "p4"}) sheet->addSprite(name, 0, 0, width, 20, 2, 4, 0);
        resources->addSpriteSheet(key, sheet.ptr());
    }
    void define(const std::string& name, const std::string& fields) {
        // The caller's fields come after the defaults, and tests count on the later value winning:
        // "lifeTime = 10" replaces the 1. An empty string leaves a trailing comma, which Lua
        // accepts. Scales stay at 0 unless given, so a definition meant to be drawn must set them.
        run("particleTable.particles['" + name + "'] = {sprites = {'p1'}, lifeTime = 1, " + fields + "}");
    }
    // By default emits from a single point at y = -10, which is above the ground line, because
    // in-game particles with positive y are removed on update. Kind 1 selects the front list. The
    // count is a float since the throttle also has to handle fractions.
    void add(const std::string& name, float count, float x = 0, float y = -10, float w = 0, float h = 0,
             float angle = 0, int kind = 1, bool force = false) {
        particles().addParticles(name, count, x, y, w, h, angle, kind, force);
    }
    std::vector<gametest::DrawCall>& draws() { return *context.draws; }
    // Screen position of the drawn image's point (px, py) from its top-left corner.
    static math::float2 screenOf(const gametest::DrawCall& d, float px, float py) {
        const math::float2 p = d.state.transform(math::float2(d.x, d.y), math::float2(px, py));
        return math::float2(p.x * d.state.scale.x, p.y * d.state.scale.y);
    }
    // One off-diagonal matrix element is enough to show that no rotation is left behind. The alpha
    // factor is not part of the answer and is checked separately by the drawing test.
    static bool isDefault(const gr::Context::DrawState& s) {
        const gr::Context::DrawState d;
        return s.translation.x == d.translation.x && s.translation.y == d.translation.y && s.scale.x == 1 &&
               s.scale.y == 1 && s.pivot.x == 0 && s.pivot.y == 0 && s.rotation == 0 && s.matrix[1] == 0;
    }
};

TEST_F(ParticlesTest, TheThrottleHalvesAboveFortyAndCapsAt125) {
    define("fill", "ignoreLimits = true");
    define("burst", "");
    // The request is halved when the list would pass 40, then cut to the room left below 125. 20 +
    // 30 is 50, so 15 are added; 100 + 200 halves to 100, but only 25 fit; 2.5 stays under the
    // threshold and rounds to 3.
    struct Case {
        int before;
        float count;
        size_t added;
    } cases[] = {{0, 2.5f, 3}, {20, 30, 15}, {30, 100, 50}, {100, 200, 25}, {125, 10, 0}};
    for (const Case& c : cases) {
        particles().clearGameParticles();
        // "fill" ignores the limits, so the list starts at exactly the wanted size; "burst" would
        // itself be throttled.
        add("fill", static_cast<float>(c.before));
        ASSERT_EQ(particles().getFrontParticles().size(), static_cast<size_t>(c.before));
        add("burst", c.count);
        EXPECT_EQ(particles().getFrontParticles().size() - c.before, c.added) << c.before << " + " << c.count;
    }
    particles().clearGameParticles();
    add("fill", 100);
    add("fill", 200);
    EXPECT_EQ(particles().getFrontParticles().size(), 300u) << "ignoreLimits takes the count as given";
    // A count this large fits no integer type, so it has to be bounded before conversion. The hard
    // limit holds even for definitions that ignore the throttle.
    add("fill", 1e30f);
    EXPECT_EQ(particles().getFrontParticles().size(), Particles::HARD_LIST_LIMIT);
    add("fill", std::nanf(""));
    EXPECT_EQ(particles().getFrontParticles().size(), Particles::HARD_LIST_LIMIT);
}

TEST_F(ParticlesTest, KindsChooseTheListAndTheLayerThatDrawsIt) {
    define("k", "minScaleBegin = 1, maxScaleBegin = 1");
    // 0 goes to the menu list and 2 to the back list; 1 and the unknown kinds 5 and -3 go to the
    // front list, where they are stored as kind 1.
    for (int kind : {0, 1, 2, 5, -3}) add("k", 1, 0, -10, 0, 0, 0, kind);
    EXPECT_EQ(particles().getMenuParticles().size(), 1u);
    EXPECT_EQ(particles().getBackParticles().size(), 1u);
    ASSERT_EQ(particles().getFrontParticles().size(), 3u);
    for (const Particle& p : particles().getFrontParticles()) EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(particles().getBackParticles()[0].kind, 2);
    // Unlike an unknown kind, an unknown layer does not fall back to the front list: 3 and -1 draw
    // nothing.
    for (int layer : {0, 1, 2, 3, -1}) {
        draws().clear();
        particles().draw(&context, layer);
        const size_t expected = layer == 1 ? 3 : layer == 0 || layer == 2 ? 1 : 0;
        EXPECT_EQ(draws().size(), expected) << layer;
    }
    // The Lua method is the same operation.
    run("_G.particles.addParticles('k', 1, 0, -10, 0, 0, 0, 5, false)");
    EXPECT_EQ(particles().getFrontParticles().size(), 4u);
}

TEST_F(ParticlesTest, AFilledAreaEmissionFollowsTheFormulasOverTheSameDraws) {
    define("area", "emitAreaHoleW = 0, emitAreaScaleX = 0.5, emitAreaScaleY = 2, offsetX = 1, offsetY = -1, "
                   "minVel = 10, maxVel = 30, minAngleEmitter = 0, maxAngleEmitter = 90, minAngle = 10, "
                   "maxAngle = 20, minAngleVel = 1, maxAngleVel = 3, minScaleBegin = 0.5, maxScaleBegin = 1, "
                   "minScaleEnd = 2, maxScaleEnd = 4, sprites = {'p1', 'p2', 'p3'}");
    // Seeding directly before the emission makes it consume the same sequence as the local
    // generator below, which has the same seed.
    math::seedRandom(7);
    const float angle = 0.3f, x = 100, y = -50, w = 40, h = 20;
    add("area", 1, x, y, w, h, angle);
    ASSERT_EQ(particles().getFrontParticles().size(), 1u);
    const Particle& p = particles().getFrontParticles()[0];

    math::Random r(7);
    // Each call consumes one number, so the checks below must stay in the emitter's order:
    // position, direction, speed, angle, angular velocity, both scales, sprite. Adding, dropping
    // or swapping a draw on either side shifts all later values.
    auto next = [&] { return static_cast<float>(r.nextDouble()); };
    const float u = next() - 0.5f, v = next() - 0.5f;
    // The area scales apply to the emission rectangle: 40 * 0.5 makes it 20 wide and 20 * 2 makes
    // it 40 high, centred on the emitter.
    const float ox = u * w * 0.5f, oy = v * h * 2;
    // An offset counts in halves of the unscaled area, so offsetX = 1 adds 20 and offsetY = -1
    // subtracts 10. The emitter angle turns the point within the area but not the offset.
    EXPECT_FLOAT_EQ(p.x, x + 1 * w * 0.5f + std::cos(angle) * ox - std::sin(angle) * oy);
    EXPECT_FLOAT_EQ(p.y, y + std::sin(angle) * ox + std::cos(angle) * oy - 1 * h * 0.5f);
    // The direction comes from the definition's emitter angles alone; the angle of 0.3 passed to
    // add does not turn it.
    const float phi = 90 * RAD * next(), speed = 10 + 20 * next();
    EXPECT_FLOAT_EQ(p.velocityX, std::cos(phi) * speed);
    EXPECT_FLOAT_EQ(p.velocityY, std::sin(phi) * speed);
    EXPECT_FLOAT_EQ(p.angle, 10 * RAD + next() * 10 * RAD);
    // Angular velocity is taken as given, with no conversion from degrees, unlike the start angle
    // above.
    EXPECT_FLOAT_EQ(p.angularVelocity, 1 + next() * 2);
    EXPECT_FLOAT_EQ(p.scaleBegin, 0.5f + next() * 0.5f);
    EXPECT_FLOAT_EQ(p.scaleEnd, 2 + next() * 2);
    EXPECT_EQ(p.scale, p.scaleBegin);
    // The last draw picks the sprite by truncation: 0.5 * 3 is 1.5, which becomes index 1 and so
    // "p2".
    EXPECT_EQ(p.spriteName, std::string("p") + std::to_string(1 + static_cast<int>(next() * 3)));
    EXPECT_EQ(p.sprite.ptr(), resources->getSprite(p.spriteName));
    EXPECT_EQ(p.frame, 1);
    EXPECT_EQ(p.age, 0);
}

TEST_F(ParticlesTest, FramesLieBetweenTheHoleAndTheOuterRectangle) {
    // Without hole fields the hole is as large as the area, so particles appear on the outline
    // only.
    define("border", "ignoreLimits = true");
    define("frame", "ignoreLimits = true, emitAreaHoleW = 0.5, emitAreaHoleH = 0.5");
    // A zero hole in one direction is enough to fill the whole area.
    define("filled", "ignoreLimits = true, emitAreaHoleH = 0");
    const float w = 40, h = 20;
    // Each definition goes to its own list so that the three shapes can be checked separately.
    add("border", 200, 0, 0, w, h);
    add("frame", 200, 0, 0, w, h, 0, 2);
    add("filled", 200, 0, 0, w, h, 0, 0);
    for (const Particle& p : particles().getFrontParticles()) {
        // Signed distance outward from the nearest vertical and horizontal edge: 0 on the edge,
        // negative inside. The point (-20, 3) gives dx = 0 and dy = -7.
        const float dx = std::fabs(p.x) - w / 2, dy = std::fabs(p.y) - h / 2;
        EXPECT_TRUE(std::fabs(dx) < 1e-3f || std::fabs(dy) < 1e-3f) << p.x << ", " << p.y;
        // Being level with one edge is not enough, since a point could lie on that edge's
        // extension; both distances must also not be positive.
        EXPECT_LE(dx, 1e-3f);
        EXPECT_LE(dy, 1e-3f);
    }
    for (const Particle& p : particles().getBackParticles()) {
        EXPECT_LE(std::fabs(p.x), w / 2 + 1e-3f);
        EXPECT_LE(std::fabs(p.y), h / 2 + 1e-3f);
        // The hole is half the area's size, so its edges are at a quarter of w and h from the
        // centre, here 10 and 5. A point is outside it if it clears either one.
        EXPECT_TRUE(std::fabs(p.x) >= w / 4 - 1e-3f || std::fabs(p.y) >= h / 4 - 1e-3f) << p.x << ", " << p.y;
    }
    float nearCentre = 1e9f;
    for (const Particle& p : particles().getMenuParticles()) {
        EXPECT_LE(std::fabs(p.x), w / 2);
        EXPECT_LE(std::fabs(p.y), h / 2);
        nearCentre = std::min(nearCentre, std::hypot(p.x, p.y));
    }
    EXPECT_LT(nearCentre, 5.0f) << "a filled area reaches its middle";
}

TEST_F(ParticlesTest, ScaleAndAnimationFollowTheAge) {
    // The scale follows half a sine wave over the life: 1 + 2 * sin(pi * age), which peaks at 3 at
    // age 0.5 and is back at 1 at age 1.
    define("pulse", "scaleBackAndForth = true, minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 3, "
                    "maxScaleEnd = 3");
    // Four sprites share a life of 1, so each lasts 0.25. A boundary still belongs to the earlier
    // frame: age 0.25 shows frame 1 and age 1.0 shows frame 4.
    define("frames", "animation = 'lifeTime', sprites = {'p1', 'p2', 'p3', 'p4'}");
    add("pulse", 1);
    add("frames", 1, 0, -10, 0, 0, 0, 0);
    struct Step {
        float age, scale;
        int frame;
    } steps[] = {{0.25f, 1 + 2 * std::sin(0.25f * 3.1415927f), 1}, {0.5f, 3, 2}, {0.75f, 1 + 2 * std::sin(0.75f * 3.1415927f), 3},
                 {1.0f, 1, 4}};
    for (const Step& s : steps) {
        // Steps of 0.25 are exact in binary, so the ages land precisely on the frame boundaries
        // and on the life time.
        particles().updateGameParticles(&context, 0.25f);
        particles().updateMenuParticles(&context, 0.25f);
        const Particle& pulse = particles().getFrontParticles().at(0);
        const Particle& frames = particles().getMenuParticles().at(0);
        EXPECT_NEAR(pulse.scale, s.scale, 1e-5f) << s.age;
        EXPECT_EQ(frames.frame, s.frame) << s.age;
        EXPECT_EQ(frames.spriteName, "p" + std::to_string(s.frame));
        EXPECT_EQ(frames.sprite.ptr(), resources->getSprite(frames.spriteName));
    }
    // At age 1.0 the particle was still alive, so removal needs an age greater than the life time,
    // not equal to it.
    particles().updateGameParticles(&context, 0.01f);
    EXPECT_TRUE(particles().getFrontParticles().empty()) << "past its life time";
}

TEST_F(ParticlesTest, InGameParticlesAreCulledMenuParticlesAreNot) {
    define("still", "lifeTime = 10");
    particles().setLimits(-100, 100);
    add("still", 1, 0, 5);      // below the ground line
    add("still", 1, 50, -5);    // stays
    add("still", 1, 150, -5);   // outside the limits: not even created
    add("still", 1, 150, -5, 0, 0, 0, 1, true);  // forced: created, culled on update
    add("still", 1, 0, 5, 0, 0, 0, 0);
    add("still", 1, 150, 5, 0, 0, 0, 0);  // the menu also tests the limits
    // The unforced particle at x = 150 was refused, leaving those at (0, 5), (50, -5) and the
    // forced one. The ground line is not tested on creation, only on update.
    EXPECT_EQ(particles().getFrontParticles().size(), 3u);
    EXPECT_EQ(particles().getMenuParticles().size(), 1u);
    particles().updateGameParticles(&context, 0.1f);
    particles().updateMenuParticles(&context, 0.1f);
    ASSERT_EQ(particles().getFrontParticles().size(), 1u);
    EXPECT_EQ(particles().getFrontParticles()[0].x, 50);
    EXPECT_EQ(particles().getMenuParticles().size(), 1u);
}

TEST_F(ParticlesTest, MotionUsesGravityAndMenuParticlesFollowTheScreenHeight) {
    define("fly", "minVel = 100, maxVel = 100, gravityY = 10, minAngleVel = 2, maxAngleVel = 2");
    add("fly", 1);
    add("fly", 1, 0, -10, 0, 0, 0, 0);
    // Menu motion scales with the screen height relative to 768, so this height doubles it.
    context.screenHeight = 1536;
    particles().updateGameParticles(&context, 0.5f);
    particles().updateMenuParticles(&context, 0.5f);
    const Particle& game = particles().getFrontParticles().at(0);
    const Particle& menu = particles().getMenuParticles().at(0);
    EXPECT_FLOAT_EQ(game.x, 50);
    EXPECT_FLOAT_EQ(game.velocityY, 5);
    // Velocity is advanced before position: gravity first makes it 5, then y moves by 5 * 0.5 to
    // -7.5. With the old velocity of 0 the particle would not have moved vertically.
    EXPECT_FLOAT_EQ(game.y, -10 + 5 * 0.5f);
    EXPECT_FLOAT_EQ(game.angle, 1);
    EXPECT_NEAR(menu.x, 100, 1e-4f) << "twice as far on a 1536-pixel screen";
    EXPECT_NEAR(menu.y, -10 + 5, 1e-4f);
}

TEST_F(ParticlesTest, InGameParticlesDrawAtTheirScreenPointMenuParticlesInScreenPixels) {
    define("one", "minScaleBegin = 2, maxScaleBegin = 2, minAngle = 30, maxAngle = 30");
    // The front particle at (100, -60) therefore belongs at ((100 - 40) * 0.5, (-60 + 100) * 0.5),
    // which is (30, 20) on screen.
    game->topLeft[0] = 40, game->topLeft[1] = -100;
    game->worldScale = 0.5f;
    add("one", 1, 100, -60);
    add("one", 1, 30, 70, 0, 0, 0, 0);
    // Enlarges the menu sprites without moving them: the scale becomes 2 * 1.5 = 3 while the pivot
    // stays at (30, 70).
    particles().setMenuScale(1.5f);
    for (int layer : {1, 0}) {
        // A value other than the default makes the reset after drawing visible.
        context.getDrawState().alphaFactor = 0.5f;
        draws().clear();
        particles().draw(&context, layer);
        ASSERT_EQ(draws().size(), 1u);
        const gametest::DrawCall& d = draws()[0];
        // The sprite's pivot, not its corner, must land on the particle's position whatever the
        // rotation and scale.
        const math::float2 pivot = screenOf(d, 2, 4);
        if (layer == 1) {
            EXPECT_NEAR(pivot.x, (100 - 40) * 0.5f, 1e-4f);
            EXPECT_NEAR(pivot.y, (-60 + 100) * 0.5f, 1e-4f);
            EXPECT_FLOAT_EQ(d.state.scale.x, 2 * 0.5f);
        } else {
            EXPECT_NEAR(pivot.x, 30, 1e-4f);
            EXPECT_NEAR(pivot.y, 70, 1e-4f);
            EXPECT_FLOAT_EQ(d.state.scale.x, 2 * 1.5f);
            EXPECT_EQ(d.state.translation.x, 0);
        }
        EXPECT_FLOAT_EQ(d.state.rotation, 30 * RAD);
        EXPECT_FLOAT_EQ(d.state.matrix[1], std::sin(30 * RAD));
        EXPECT_FLOAT_EQ(d.state.matrix[2], -std::sin(30 * RAD));
        EXPECT_TRUE(isDefault(context.getDrawState()));
        EXPECT_EQ(context.getDrawState().alphaFactor, 1) << "reset to the defaults";
    }
    particles().clearGameParticles();
    context.getDrawState().scale = math::float2(3, 3);
    particles().draw(&context, 2);
    EXPECT_TRUE(isDefault(context.getDrawState())) << "reset after an empty list too";
}

TEST_F(ParticlesTest, NativesSetTheLimitsTheScaleAndTheSwitch) {
    run("setLevelLimits(-10.7, 0, 50.2, 0)");
    // The game's own limits are integers cut toward zero, so -10.7 becomes -10 and not -11, while
    // the particle limits keep the fractions.
    EXPECT_EQ(game->levelLimits[0], -10);
    EXPECT_EQ(game->levelLimits[1], 50);
    EXPECT_EQ(game->levelLimits[2], 0);
    EXPECT_FLOAT_EQ(particles().getLimitMinX(), -10.7f);
    EXPECT_FLOAT_EQ(particles().getLimitMaxX(), 50.2f);
    // NaN turns into 0 and values out of range stop at the int limits. The stored order is first,
    // third, second argument, which is why -1e30 shows up at index 1 and 1e30 at index 2.
    run("setLevelLimits(0/0, 1e30, -1e30, 0)");
    EXPECT_EQ(game->levelLimits[0], 0);
    EXPECT_EQ(game->levelLimits[1], -2147483647 - 1);
    EXPECT_EQ(game->levelLimits[2], 2147483647);
    run("setParticleSystemLimits(-3, 4)");
    EXPECT_EQ(particles().getLimitMinX(), -3);
    EXPECT_EQ(particles().getLimitMaxX(), 4);
    run("setMenuParticlesScale(2.5) enableInGameParticlesNative(false)");
    EXPECT_EQ(particles().getMenuScale(), 2.5f);
    EXPECT_FALSE(game->inGameParticlesEnabled);

    define("m", "minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 1, maxScaleEnd = 1, minVel = 10, maxVel = 10");
    add("m", 1, 0, 0, 0, 0, 0, 0);
    // At this height the menu motion factor is 1, so speed 10 for one second moves the particle by
    // exactly 10.
    context.screenHeight = 768;
    run("updateMenuParticlesNative(1) drawMenuParticlesNative()");
    EXPECT_FLOAT_EQ(particles().getMenuParticles().at(0).x, 10);
    EXPECT_EQ(draws().size(), 1u);

    context.screenWidth = 640;
    run("deviceModel = 'iphone' setRetinaResolution(true)");
    EXPECT_EQ(particles().getMenuScale(), 2.0f);
    // Turning retina off sets the scale to 1 and does not bring back the 2.5 set earlier.
    run("setRetinaResolution(false)");
    EXPECT_EQ(particles().getMenuScale(), 1.0f);
}

TEST_F(ParticlesTest, TheFrameAndTheLevelLoaderDriveTheLists) {
    define("f", "lifeTime = 10, minVel = 10, maxVel = 10");
    add("f", 1);
    add("f", 1, 0, -10, 0, 0, 0, 0);
    loadRecordingLogic();
    game->update(0.05f);
    EXPECT_EQ(particles().getFrontParticles().at(0).age, 0) << "still while physics is off";
    game->physicsEnabled = true;
    game->update(0.05f);
    EXPECT_GT(particles().getFrontParticles().at(0).age, 0);
    // The frame update leaves the menu list alone even with physics on; here nothing has called
    // its own update.
    EXPECT_EQ(particles().getMenuParticles().at(0).age, 0);
    run("scriptPath = 'scripts' deadBlocks = {}");
    // The level does not exist, so the lists must be emptied whether or not loading succeeds.
    game->loadLevel("no_such_level");
    EXPECT_TRUE(particles().getFrontParticles().empty());
    EXPECT_TRUE(particles().getMenuParticles().empty());
}

TEST_F(ParticlesTest, TheCacheKeepsADefinitionUntilCleared) {
    define("c", "lifeTime = 2");
    add("c", 1);
    // The first emission has already cached the definition, so this change in Lua has no effect
    // until the cache is cleared.
    define("c", "lifeTime = 5");
    add("c", 1);
    EXPECT_EQ(particles().getFrontParticles().back().lifeTime, 2);
    run("_G.particles.clearParticleCache()");
    // Clearing the cache also removes the live particles.
    EXPECT_TRUE(particles().getFrontParticles().empty());
    add("c", 1);
    EXPECT_EQ(particles().getFrontParticles().back().lifeTime, 5);
    run("_G.particles.clearGameParticlesNative() _G.particles.clearMenuParticlesNative()");
    EXPECT_TRUE(particles().getFrontParticles().empty());
}

// Each level of particleTable.particles[name] that is no table: the binding's
// LuaException naming that level's key and the type found, to a native caller
// and (as the native error of the call) to a script; nothing is cached.
TEST_F(ParticlesTest, MissingTablesAreLuaErrorsAndCacheNothing) {
    struct Case {
        const char* setUp;
        const char* name;
        const char* message;
    };
    // Lookup runs from the outside in and the error names the first level that is no table: with
    // particles = 7 it reports 'particles', although 'nope' is missing as well.
    const Case cases[] = {
        {"", "nope", "Tried to get a Lua table from index 'nope', but type was nil"},
        {"particleTable.particles.bad = 'x'", "bad", "Tried to get a Lua table from index 'bad', but type was string"},
        {"particleTable = {particles = 7}", "nope", "Tried to get a Lua table from index 'particles', but type was number"},
        {"particleTable = {}", "nope", "Tried to get a Lua table from index 'particles', but type was nil"},
        {"particleTable = 3", "nope", "Tried to get a Lua table from index 'particleTable', but type was number"},
        {"particleTable = nil", "nope", "Tried to get a Lua table from index 'particleTable', but type was nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setUp);
        // Earlier cases overwrite particleTable itself, so each one starts from a fresh table.
        run("particleTable = {particles = {}}");
        run(c.setUp);
        EXPECT_EQ(iotest::errorOf<lua::LuaException>([&] { add(c.name, 1); }), c.message);
        EXPECT_EQ(errorOf("_G.particles.addParticles('" + std::string(c.name) + "', 1, 0, 0, 0, 0, 0, 1, false)"),
                  c.message);
        // Under pcall the same text reaches the script as a value, with the binding's prefix in
        // front.
        run("ok, message = _G.pcall(_G.particles.addParticles, '" + std::string(c.name) + "', 1, 0, 0, 0, 0, 0, 1, false)");
        EXPECT_EQ(game->get<std::string>("message"), std::string("C++ exception: ") + c.message);
        EXPECT_TRUE(particles().getDefinitions().empty());
    }
}

TEST_F(ParticlesTest, UnusableDefinitionsEmitNothingAndWarnOncePerName) {
    // Written without define, which would have supplied sprites.
    run("particleTable.particles.bare = {lifeTime = 1}");
    define("dead", "lifeTime = 0");
    // In Lua 0/0 is NaN, which fails every ordered comparison, so a plain "lifeTime <= 0" check
    // would let it through.
    define("nan", "lifeTime = 0/0");
    define("ok", "");
    iotest::LogCapture log;
    // Six calls over three names must leave three warnings, one for each name.
    for (int round = 0; round < 2; ++round)
        for (const char* name : {"bare", "dead", "nan"}) add(name, 5);
    EXPECT_TRUE(particles().getFrontParticles().empty());
    ASSERT_EQ(log.records.size(), 3u);
    for (const lang::log::Record& r : log.records) EXPECT_EQ(r.level, lang::log::WARNING);
    EXPECT_TRUE(log.has(lang::log::WARNING, "dead"));

    const float nan = std::nanf(""), inf = INFINITY;
    // "ok" is a usable definition, so only the arguments can be the reason nothing is emitted, and
    // they are dropped without a further warning.
    add("ok", 1, nan, 0);
    add("ok", 1, 0, inf);
    add("ok", 1, 0, 0, inf, 1);
    add("ok", 1, 0, 0, 0, 0, nan);
    EXPECT_TRUE(particles().getFrontParticles().empty()) << "non-finite input emits nothing";
    EXPECT_EQ(log.records.size(), 3u);
}

TEST_F(ParticlesTest, NoNaNReachesTheDrawsEvenFromADegenerateDefinition) {
    define("zero", "");  // scale 0
    // Scale 1 ensures that a zero scale, as in "zero", is not what keeps this one from being
    // drawn.
    define("wild", "gravityY = 1e38, minVel = 1e38, maxVel = 1e38, minScaleBegin = 1, maxScaleBegin = 1");
    add("zero", 1, 0, -10);
    add("wild", 1, 0, -10, 0, 0, 0, 0);
    particles().draw(&context, 1);
    for (int i = 0; i < 3; ++i) particles().updateMenuParticles(&context, 1e6f);
    particles().draw(&context, 0);
    // The particle's own position is finite here; it is the camera that makes its screen point
    // NaN.
    game->topLeft[0] = NAN;
    add("wild", 1, 0, -10, 0, 0, 0, 2);
    particles().draw(&context, 2);
    // The record is not cleared between the draws, so this covers all three layers at once.
    EXPECT_TRUE(draws().empty());
}

TEST_F(ParticlesTest, AReleasedSheetDrawsNothingUntilTheSpritesAreRestored) {
    define("s", "minScaleBegin = 1, maxScaleBegin = 1, lifeTime = 10");
    add("s", 1);
    resources->releaseSpriteSheet("sheet", false);
    draws().clear();
    particles().draw(&context, 1);
    // The particle must live on and keep updating without a usable sprite, so that it can be drawn
    // again later.
    particles().updateGameParticles(&context, 0.1f);
    EXPECT_TRUE(draws().empty());
    // The new sprites have the same names but width 11, which shows below which one was drawn.
    addSheet("sheet", 11);
    particles().draw(&context, 1);
    EXPECT_TRUE(draws().empty()) << "the old sprite is kept until restored";
    particles().restoreSprites();
    particles().draw(&context, 1);
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].width, 11);
}

}  // namespace
}  // namespace gameluatest
