// The sample game's shared block files and levels, run through its own logic:
// every level loads and builds, and level 1 played with deterministic physics
// gives the same positions and angles every time it is loaded afresh.
#include "GameLuaFixture.h"

#include <cstdint>
#include <cstring>

#include <GameLua/detail/Box2DPort.h>
#include <io/test/TempDir.h>
#include <lang/Log.h>

namespace gameluatest {
namespace {

const std::string SAMPLE = std::string(PLUMORA_SOURCE_DIR) + "/samples/demo/data/";
const char* const SAMPLE_FILES[] = {
    "scripts/gamelogic.lua",    "scripts/materials.lua",    "scripts/damagefactors.lua", "scripts/vorns.lua",
    "scripts/blocks_wood.lua",  "scripts/blocks_stone.lua", "scripts/themes.lua",        "scripts/groups.lua",
    "levels/level1.lua",        "levels/level2.lua",        "levels/level3.lua",
};
// One frame of the game is one physics step at this length.
constexpr float STEP = 1.0f / 30;

struct SampleLevels : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        mkdir((dir / "bundle/data/levels").c_str(), 0777);
        for (const char* file : SAMPLE_FILES) packScript(file, iotest::readFile(SAMPLE + file));
        makeGame();
        game->loadGameLogic("scripts/gamelogic.lua");
        ASSERT_TRUE(game->gameLogicLoaded);
    }
    void TearDown() override {
        gamelua::box2dport::setMaxTranslation(2.0f);
        GameLuaTest::TearDown();
    }
    bool startLevel(int number) {
        run("started = startLevel(" + std::to_string(number) + ")");
        return game->get<bool>("started");
    }
    // Adds to an FNV-1a hash the bit patterns of every body's position and
    // angle, in name order.
    void mixWorld(uint64_t& hash) {
        auto mix = [&hash](float value) {
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            for (int i = 0; i < 4; ++i) {
                hash ^= (bits >> (8 * i)) & 0xff;
                hash *= 1099511628211ull;
            }
        };
        for (const auto& entry : game->objectsByName) {
            const b2Body* body = entry.second->body;
            mix(body->GetPosition().x);
            mix(body->GetPosition().y);
            mix(body->GetAngle());
        }
    }
    // Level 1 from a fresh load, the ball launched after launchAfter steps; the
    // hash of the world after each of 300 steps.
    uint64_t playLevel1(int launchAfter = 0) {
        EXPECT_TRUE(startLevel(1));
        uint64_t hash = 14695981039346656037ull;
        for (int i = 0; i < 300; ++i) {
            if (i == launchAfter) run("launchBall()");
            game->update(STEP);
            mixWorld(hash);
        }
        return hash;
    }
};

TEST_F(SampleLevels, EveryLevelLoadsAndBuildsAllItsObjects) {
    for (int number : {1, 2, 3}) {
        SCOPED_TRACE(number);
        iotest::LogCapture log;
        ASSERT_TRUE(startLevel(number));
        EXPECT_FALSE(log.has(lang::log::ERROR, "")) << "a missing block definition or a failed load";
        run("n = 0 for _ in _G.pairs(loadedObjects.world) do n = n + 1 end");
        EXPECT_EQ(static_cast<int>(game->objectsByName.size()), game->get<int>("n"));
        ASSERT_NE(game->findObject("ground"), nullptr);
        EXPECT_EQ(game->findObject("ground")->body->GetType(), b2_staticBody);
        ASSERT_NE(game->findObject("ball"), nullptr);
        EXPECT_TRUE(game->findObject("ball")->controllable);
        EXPECT_TRUE(game->physicsEnabled);
    }
}

TEST_F(SampleLevels, AFailedSaveOrLevelIsToldAndTheGamePlaysOn) {
    // The win's save on a data folder that cannot be written (here: gone).
    ASSERT_TRUE(startLevel(1));
    io::setAppDataPath(dir.path + "/gone/");
    EXPECT_EQ(errorOf("deadBlocks.crate1 = true deadBlocks.crate2 = true removeBlocks()"), "no exception");
    run("won = levelResult.won notSaved = levelResult.notSaved");
    EXPECT_TRUE(game->get<bool>("won"));
    EXPECT_TRUE(game->get<bool>("notSaved"));
    for (int i = 0; i < 30; ++i) game->update(STEP);
    io::setAppDataPath(dir.path + "/");

    // A level that cannot be built (an object without a name): back in the
    // menu, which says so.
    packScript("levels/level4.lua", "world = {a = {definition = 'WOOD_POST', x = 1, y = 1}}");
    EXPECT_EQ(errorOf("started = startLevel(4)"), "no exception");
    EXPECT_FALSE(game->get<bool>("started"));
    EXPECT_EQ(text("levelNotice"), "MENU_LEVEL_FAILED");
    EXPECT_FALSE(game->physicsEnabled);
    ASSERT_TRUE(startLevel(1));
    run("cleared = levelNotice == nil");
    EXPECT_TRUE(game->get<bool>("cleared"));
}

TEST_F(SampleLevels, LevelOnePlaysTheSameAfterEveryDeterministicLoad) {
    game->deterministicPhysics = true;
    ASSERT_TRUE(startLevel(1));
    const b2Vec2 start = game->findObject("ball")->body->GetPosition();
    const size_t objects = game->objectsByName.size();

    const uint64_t first = playLevel1();
    // The run did something: the ball flew and blocks broke and scored.
    EXPECT_GT((game->findObject("ball")->body->GetPosition() - start).Length(), 10.0f);
    EXPECT_LT(game->objectsByName.size(), objects);
    run("destroyed = levelResult.destroyed score = levelResult.score");
    EXPECT_GT(game->get<int>("destroyed"), 0);
    EXPECT_GT(game->get<float>("score"), 0);

    EXPECT_EQ(playLevel1(), first) << "a second load in the same process";
    // Another level in between leaves nothing behind in the fresh world.
    ASSERT_TRUE(startLevel(2));
    for (int i = 0; i < 30; ++i) game->update(STEP);
    EXPECT_EQ(playLevel1(), first) << "a load after another level";
    EXPECT_NE(playLevel1(1), first) << "a launch one step later moves the bodies otherwise";
}

}  // namespace
}  // namespace gameluatest
