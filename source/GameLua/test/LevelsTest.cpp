// Level loading (shared block files, clearing, the fresh world of deterministic
// mode, the filename check) and saving (the editor's format, written below the
// data folder), and checkForLuaFile.
#include "GameLuaFixture.h"

#include <GameLua/detail/Box2DPort.h>
#include <lang/Log.h>

namespace gameluatest {
namespace {

// Loads and saves levels in a test folder and checks the Lua tables, the physics world and the
// files that result. SetUp creates the bundle's folders, makes the game, sets the globals that
// loading reads and packs small shared scripts and one level. loadLevel clears the old scene,
// rebuilds blockTable from the shared files and publishes the level as loadedObjects. saveLevel
// writes the objects table as a Lua file, which the tests run again to read it back. The
// translation limit lives outside the game object, so TearDown sets it to 2 again for the next
// test.
struct Levels : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        mkdir((dir / "bundle/data/levels").c_str(), 0777);
        mkdir((dir / "bundle/data/episode1").c_str(), 0777);
        makeGame();
        run("scriptPath = 'scripts' deadBlocks = {} objects.world = {} objects.joints = {}");
        packScript("scripts/materials.lua", "wood = {density = 2}");
        packScript("scripts/themes.lua", "forest = {sky = 'blue'}");
        packScript("scripts/pigs.lua", "pigs = {{definition = 'pig', hp = 1}, {definition = 'plank', hp = 1}}");
        packScript("scripts/blocks_wood.lua", "wood = {{definition = 'plank', hp = 2}}");
        packScript("levels/level1.lua", "filename = 'level1.lua' counts = {n = 3}");
    }
    void TearDown() override {
        gamelua::box2dport::setMaxTranslation(2.0f);
        GameLuaTest::TearDown();
    }
    // Evaluates the expression in the game's environment and returns it as text. A missing last
    // field reads as "nil", but indexing through a missing table is a Lua error.
    std::string luaValue(const std::string& expression) {
        run("probe = _G.tostring(" + expression + ")");
        return text("probe");
    }
};

TEST_F(Levels, LoadingRebuildsBlockTableAndClearsTheOldLevel) {
    // Puts something in each collection that the load must empty: a body, a controllable object, a
    // physics joint and a destroy link.
    run("createBox('old', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 1)"
        " createCircle('ball', '', 3, 0, 1, 1, 0.5, 0, true, true, 1)"
        " createJoint({type = 1, name = 'j', end1 = 'old', end2 = 'ball'})"
        " createJoint({type = 5, name = 'link', end1 = 'old', end2 = 'ball'})");
    // Keeping the first result in a variable lets the end of the test show that a second load
    // publishes a new table and does not refill this one.
    run("loadLevel('levels/level1') first = loadedObjects");
    EXPECT_EQ(game->world->GetBodyCount(), 0);
    EXPECT_EQ(game->world->GetJointCount(), 0);
    EXPECT_TRUE(game->objectsByName.empty() && game->joints.empty() && game->destroyLinks.empty());
    EXPECT_TRUE(game->zOrderLayers.empty() && game->controllableObjects.empty());
    EXPECT_FALSE(game->levelLoading);

    struct Case {
        const char* expression;
        const char* value;
    };
    // Both pigs.lua and blocks_wood.lua define plank, and the second replaces the whole entry, so
    // hp and group change together. The group is the name of the list in the file, and the index
    // counts from 1 within it. Ground stands in none of the packed files; loading adds it.
    const Case cases[] = {
        {"loadedObjects.counts.n", "3"},
        {"loadedObjects.filename", "level1.lua"},
        {"blockTable.blocks.Ground.material", "immovable"},
        {"blockTable.blocks.Ground.type", "box"},
        {"blockTable.blocks.pig.group", "pigs"},
        {"blockTable.blocks.pig.index", "1"},
        {"blockTable.blocks.plank.hp", "2"},  // the later file wins
        {"blockTable.blocks.plank.group", "wood"},
        {"blockTable.materials.wood.density", "2"},
        {"blockTable.themes.forest.sky", "blue"},
        {"blockTable.groups", "nil"},  // a missing shared file is skipped
    };
    run("loadLevel('levels/level1')");
    for (const Case& c : cases) EXPECT_EQ(luaValue(c.expression), c.value) << c.expression;
    run("same = first ~= loadedObjects and first.counts.n == loadedObjects.counts.n");
    EXPECT_TRUE(game->get<bool>("same")) << "a fresh table with the same fields";
}

TEST_F(Levels, FilenameCheckAndFailedLoads) {
    packScript("levels/nofield.lua", "counts = {}");
    packScript("levels/table.lua", "filename = {}");
    packScript("levels/other.lua", "filename = 'level1.lua'");
    packScript("levels/broken.lua", "filename = 'broken.lua' error('boom')");
    packScript("episode1/level3.lua", "filename = 'level3.lua'");
    struct Case {
        const char* level;
        bool published;
    };
    // A level is published only if its filename field equals the last part of its path plus .lua:
    // 'level1.lua' does not fit levels/other, while episode1/level3 needs just 'level3.lua'. The
    // broken level has the right name but raises an error afterwards, so it is not published
    // either.
    const Case cases[] = {
        {"levels/nofield", false}, {"levels/table", false},  {"levels/other", false},
        {"levels/broken", false},  {"levels/missing", false}, {"episode1/level3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // The stale value and the object o tell a failed load from one that did nothing: the first
        // must turn to nil and the second must vanish.
        run("loadedObjects = 'stale' createBox('o', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 1)");
        // A new capture for each row keeps the errors of earlier rows out of this row's check.
        iotest::LogCapture log;
        run(std::string("loadLevel('") + c.level + "')");
        EXPECT_EQ(game->findObject("o"), nullptr) << "the old level is cleared either way";
        EXPECT_FALSE(game->levelLoading);
        if (c.published) {
            EXPECT_EQ(luaValue("loadedObjects.filename"), "level3.lua");
            EXPECT_FALSE(log.has(lang::log::ERROR, "Loading level"));
        } else {
            EXPECT_EQ(luaValue("loadedObjects"), "nil");
            EXPECT_TRUE(log.has(lang::log::ERROR, "Loading level " + std::string(c.level) + ".lua failed"));
        }
    }
    // deadBlocks must be a table: the binding's error, and loading ends at once.
    run("deadBlocks = nil");
    EXPECT_EQ(errorOf("loadLevel('levels/level1')"),
              "Tried to get a Lua table from index 'deadBlocks', but type was nil");
    // The flag must also drop when the load ends in an exception, or the game would go on as if a
    // level were still loading.
    EXPECT_FALSE(game->levelLoading);
}

TEST_F(Levels, WorldAfterALoad) {
    b2World* before = game->world.get();
    run("setMaxTranslation(0.5) loadLevel('levels/level1')");
    EXPECT_EQ(game->world.get(), before) << "the same world without deterministic physics";
    EXPECT_EQ(gamelua::box2dport::maxTranslation(), 2.0f);
    // The square is read through its own function, so it has to follow the limit: 2 x 2 = 4.
    EXPECT_EQ(gamelua::box2dport::maxTranslationSquared(), 4.0f);

    // These unusual settings mark the old world. A load that merely emptied it would still show
    // gravity (1, 1) and automatic clearing of forces.
    game->world->SetGravity(b2Vec2(1, 1));
    game->world->SetAutoClearForces(true);
    run("createBox('o', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 1)");
    game->deterministicPhysics = true;
    run("loadLevel('levels/level1')");
    // A fresh world: the old one's body, gravity and force setting are gone (its
    // address may be reused by the new one, so the pointer proves nothing).
    EXPECT_EQ(game->world->GetBodyCount(), 0);
    EXPECT_EQ(game->world->GetJointCount(), 0);
    EXPECT_EQ(game->world->GetGravity(), b2Vec2(0, 20));
    EXPECT_FALSE(game->world->GetAutoClearForces());
    EXPECT_TRUE(game->world->GetAllowSleeping());
}

TEST_F(Levels, SaveWritesTheEditorFormatBelowTheDataFolder) {
    run("objects.theme = 7 objects.physicsToWorld = 20 objects.counts = {blocks = 2} objects.doNotWaitForMovingObjects = 1\n"
        "objects.world = {a = {x = 1, y = '2', angle = 0.5, z_order = 3, name = 'a', definition = 'plank',\n"
        "                      strength = 9, respawn = true, startNumber = 'x'},\n"
        "                 b = {name = 4}, junk = 5}");
    run("saveLevel('saved')");
    const std::string written = iotest::readFile(dir / "saved.lua");
    // Only the fields of the level format are written, so strength is left out, and so is junk, a
    // world entry that is not a table.
    EXPECT_EQ(written.find("strength"), std::string::npos);
    EXPECT_EQ(written.find("junk"), std::string::npos);
    // Runs the saved text with copy as its environment, so its global assignments land there and
    // leave the game's own tables alone. The [==[ brackets keep quotes and a plain ]] in the text
    // from ending the string early.
    run("copy = {} local f = _G.loadstring([==[" + written + "]==]) _G.setfenv(f, copy) f()");
    struct Case {
        const char* expression;
        const char* value;
    };
    // Values are brought to the type of their field: the text '2' is saved for y, and the number 4
    // serves as a name. A startNumber that is not numeric is dropped, while an absent x is written
    // as 0.
    const Case cases[] = {
        {"copy.theme", "7"},          {"copy.physicsToWorld", "20"},     {"copy.counts.blocks", "2"},
        {"copy.world.a.y", "2"},      {"copy.world.a.definition", "plank"}, {"copy.world.a.respawn", "true"},
        {"copy.world.a.startNumber", "nil"}, {"copy.world.b.name", "4"},  {"copy.world.b.x", "0"},
        {"copy.world.b.definition", ""},  {"copy.doNotWaitForMovingObjects", "nil"},
    };
    for (const Case& c : cases) EXPECT_EQ(luaValue(c.expression), c.value) << c.expression;

    run("objects = {} this.objects = objects");
    // The game holds its own reference to the objects table, so replacing the global in Lua is not
    // enough. Without this line the save would still write the old table.
    game->objectsTable = game->get<lua::LuaTable>("objects");
    run("saveLevel('empty')");
    run("copy = {} local f = _G.loadstring([==[" + iotest::readFile(dir / "empty.lua") + "]==]) _G.setfenv(f, copy) f()");
    // The file still contains a world table, only with nothing in it. A theme that was not set is
    // not written at all.
    EXPECT_EQ(luaValue("_G.next(copy.world)"), "nil");
    EXPECT_EQ(luaValue("copy.theme"), "nil");

    for (const char* bad : {"../outside", "/abs", "a//b", ""}) {
        EXPECT_EQ(errorOf(std::string("saveLevel('") + bad + "')"), std::string("Invalid level name ") + bad);
    }
    // This is where '../outside' would have landed if it had simply been appended to the folder.
    EXPECT_FALSE(iotest::fileExists(dir.path + "/../outside.lua"));
}

TEST_F(Levels, SaveCreatesTheLevelFolderAndAFailedSaveKeepsTheOldFile) {
    // The form loadLevel takes, on a data folder without a levels folder yet.
    run("objects.theme = 'forest' objects.world = {a = {x = 1, y = 2, name = 'a', definition = 'plank'}}");
    // The second name lacks two folders, episode2 and levels inside it, so missing parents must be
    // created too.
    EXPECT_EQ(errorOf("saveLevel('levels/level1') saveLevel('episode2/levels/level3')"), "no exception");
    // This text is the yardstick for the failed saves below, which must leave the file exactly as
    // it is.
    const std::string good = iotest::readFile(dir / "levels/level1.lua");
    EXPECT_NE(good.find("forest"), std::string::npos);
    EXPECT_TRUE(iotest::fileExists(dir / "episode2/levels/level3.lua"));

    // Tables that cannot be serialised: the old file stays whole, no temporary
    // file is left, and the script hears of it.
    const char* unsaveable[] = {
        "objects.joints = {} objects.joints.self = objects.joints",
        "local t = {} objects.joints = t for i = 1, 300 do t.next = {} t = t.next end",
    };
    // The first table contains itself, the second is a plain chain of 300 tables. Both run into
    // the same depth limit, so a cycle ends in an error and not in endless recursion.
    for (const char* setUp : unsaveable) {
        SCOPED_TRACE(setUp);
        run(setUp);
        EXPECT_NE(errorOf("saveLevel('levels/level1')").find("nested too deeply"), std::string::npos);
        EXPECT_EQ(iotest::readFile(dir / "levels/level1.lua"), good);
        // The trailing dot in the prefix keeps level1.lua itself from matching, so only leftovers
        // named after it would be found.
        EXPECT_TRUE(iotest::namesStartingWith(dir / "levels", "level1.lua.").empty());
    }
}

TEST_F(Levels, CheckForLuaFile) {
    iotest::LogCapture log;
    // A missing file is answered with false, and its error goes to the log without reaching the
    // script.
    run("yes = checkForLuaFile('levels/level1.lua') no = checkForLuaFile('levels/none.lua')");
    EXPECT_TRUE(game->get<bool>("yes"));
    EXPECT_FALSE(game->get<bool>("no"));
    int errors = 0;
    for (const auto& r : log.records) errors += r.level == lang::log::ERROR;
    // Two lookups but one error: the file that was found must not log any.
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(log.has(lang::log::ERROR, "checkForLuaFile exception"));
}

}  // namespace
}  // namespace gameluatest
