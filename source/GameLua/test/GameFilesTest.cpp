// The game object's save files (construction, destruction, the natives) and Lua
// data files, through the real encrypted files in temporary folders.
#include "GameLuaFixture.h"

#include <sys/stat.h>

#include <lang/Log.h>

namespace gameluatest {
namespace {

using GameFiles = GameLuaTest;

std::string failureReason(const services::StandInServices& s, const std::string& file) {
    for (const auto& e : s.record.analyticsEvents) {
        if (e.first == "Load failed" && e.second.at("Filename") == file) return e.second.at("Reason");
    }
    return "no event";
}

TEST_F(GameFiles, FirstAndLaterStartsCountSessions) {
    makeGame();
    for (const char* table : {"highscores", "settings"}) EXPECT_EQ(game->get<lua::LuaTable>(table).size(), 0);
    EXPECT_EQ(game->get<lua::LuaTable>("bi_data").get<float>("sessionCount"), 1);
    EXPECT_TRUE(iotest::fileExists(dir / "bi_data.lua")) << "written at once";
    game = nullptr;
    for (int start = 2; start <= 3; ++start) {
        makeGame();
        EXPECT_EQ(game->get<lua::LuaTable>("bi_data").get<float>("sessionCount"), start);
        EXPECT_EQ(services.record.analyticsSessionCount, static_cast<unsigned>(start));
        game = nullptr;
    }
}

TEST_F(GameFiles, SavesRoundTripAndDestructionWritesSettings) {
    makeGame();
    run("settings = { volume = 0.5, musicEnabled = true, name = 'a\\nb', nested = { x = 1, list = { 3, 4 } } }"
        "highscores = { level1 = 1200 }"
        "saveLuaFile('highscores.lua', 'highscores', true)");
    run("settings.volume = 0.25");
    game = nullptr;  // the destructor saves settings and bi_data
    makeGame();
    run("G = _G ok = settings.volume == 0.25 and settings.musicEnabled == true and settings.name == 'a\\nb'"
        " and settings.nested.x == 1 and settings.nested.list[2] == 4 and highscores.level1 == 1200");
    EXPECT_TRUE(game->get<bool>("ok"));
}

TEST_F(GameFiles, BrokenSaveFilesGiveEmptyOrPartialTables) {
    makeGame();
    std::vector<uint8_t> otherKey(32, 7);
    const std::vector<uint8_t> foreign = bundlepack::packSave("x = 1", otherKey);
    iotest::writeFile(dir / "foreign.lua", std::string(foreign.begin(), foreign.end()));
    writeSave("truncated.lua", "x = 1 y = 2 z = 3 w = 4 v = 5");
    const std::string whole = iotest::readFile(dir / "truncated.lua");
    iotest::writeFile(dir / "truncated.lua", whole.substr(0, whole.size() - 5));
    writeSave("halfway.lua", "a = 1\nb = 'two'\nerror('stop')\nc = 3\n");
    writeSave("compiled.lua", "\x1bLua rest");
    writeSave("empty.lua", "");

    struct Case {
        const char* file;
        int fields;
        const char* reasonStart;  // nullptr: no failure
    };
    const Case cases[] = {
        {"foreign.lua", 0, "Stream decryption failed"}, {"truncated.lua", 0, "Stream decryption failed"},
        {"halfway.lua", 2, "stop"},                     {"compiled.lua", 0, "Precompiled Lua file"},
        {"missing.lua", 0, "Failed to open "},          {"empty.lua", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const lua::LuaTable t = game->loadPersistentFile(c.file);
        EXPECT_EQ(t.size(), c.fields);
        const std::string reason = failureReason(services, c.file);
        if (c.reasonStart) {
            EXPECT_NE(reason.find(c.reasonStart), std::string::npos) << reason;
        } else {
            EXPECT_EQ(reason, "no event");
        }
    }
    EXPECT_EQ(iotest::readFile(dir / "empty.lua").size(), 16u) << "an empty text is one block";
}

TEST_F(GameFiles, LoadFailuresBeforeTheAnalyticsManagerAreLogged) {
    iotest::writeFile(dir / "settings.lua", "not encrypted");
    iotest::LogCapture log;
    makeGame();
    EXPECT_TRUE(log.has(lang::log::WARNING, "called before AnalyticsManager is initialized, message not logged!"));
    EXPECT_EQ(game->get<lua::LuaTable>("settings").size(), 0);
}

TEST_F(GameFiles, ARunawaySaveFileIsStopped) {
    makeGame();
    writeSave("loop.lua", "a = 1 while true do end");
    writeSave("hog.lua", "t = {} for i = 1, 1e8 do t[i] = i end");
    for (const char* file : {"loop.lua", "hog.lua"}) {
        const lua::LuaTable t = game->loadPersistentFile(file);
        EXPECT_NE(failureReason(services, file).find("limit reached"), std::string::npos) << file;
    }
    run("after = 1 + 1");  // the game's Lua still runs
    EXPECT_EQ(number("after"), 2);
}

TEST_F(GameFiles, SaveLuaFileKeepsTheOldFileWhenItCannotSave) {
    makeGame();
    run("settings = { volume = 1 } saveLuaFile('keep.lua', 'settings', true)");
    const std::string good = iotest::readFile(dir / "keep.lua");
    // A table that cannot be serialised, a field that is no table, a plain save
    // of no table: the file stays as it was.
    run("cyclic = {} cyclic.self = cyclic");
    EXPECT_NE(errorOf("saveLuaFile('keep.lua', 'cyclic', true)"), "no exception");
    EXPECT_EQ(errorOf("saveLuaFile('keep.lua', 'missing', true)"), "no exception");
    EXPECT_EQ(iotest::readFile(dir / "keep.lua"), good);
    EXPECT_TRUE(iotest::namesStartingWith(dir.path, "keep.lua.").empty());

    run("saveLuaFile('plain.lua', 'settings', false)");
    EXPECT_EQ(iotest::readFile(dir / "bundle/data/plain.lua"), "volume = 1\n");
    run("saveLuaFile('plain.lua', 'missing', false)");
    EXPECT_EQ(iotest::readFile(dir / "bundle/data/plain.lua"), "volume = 1\n");
}

TEST_F(GameFiles, AnUnwritableDataFolderDoesNotStopTheGame) {
    // A data folder that cannot be written (here: gone), as for any user.
    io::setAppDataPath(dir.path + "/gone/");
    iotest::LogCapture log;
    makeGame();
    EXPECT_TRUE(log.has(lang::log::ERROR, "Saving bi_data.lua failed"));
    EXPECT_EQ(errorOf("settings = {} saveLuaFile('x.lua', 'settings', true)").rfind("Failed to open ", 0), 0u)
        << "the scripts hear of it";
    game = nullptr;  // the destructor's saves fail quietly too
    EXPECT_TRUE(log.has(lang::log::ERROR, "Saving settings.lua failed"));
}

TEST_F(GameFiles, RemoteNotificationsFollowTheSetting) {
    struct Case {
        const char* settings;
        bool registered;
    };
    for (const Case& c : {Case{"remoteNotificationsDisabled = true", false},
                          Case{"remoteNotificationsDisabled = false", true},
                          Case{"remoteNotificationsDisabled = 'true'", true}, Case{"", true}}) {
        SCOPED_TRACE(c.settings);
        platform::RemoteNotificationCenter& center = platform::RemoteNotificationCenter::shared();
        center.reset();
        center.registerForRemoteNotifications();  // registered by an earlier run
        pump();
        ASSERT_TRUE(center.isRegistered());
        writeSave("settings.lua", c.settings);
        makeGame();
        run("function sendEvent() end");  // the server time's answer comes with the pump
        pump();
        EXPECT_EQ(center.isRegistered(), c.registered);
        EXPECT_EQ(center.registrations(), c.registered ? 2 : 1);
        game = nullptr;
    }
}

TEST_F(GameFiles, DataFilesLoadIntoTheirTarget) {
    makeGame();
    run("visible = 'global'");
    packScript("scripts/data.lua", "value = 42 seen = visible");
    game->loadDataFile("scripts/data.lua", "byKey", false, false);
    run("ok1 = byKey.value == 42 and byKey.seen == nil");
    game->loadDataFile("scripts/data.lua", "", false, false);
    run("ok2 = value == 42 and seen == 'global'");
    game->loadDataFile("scripts/data.lua", "inBlocks", true, false);
    EXPECT_EQ(game->blockTable.get<lua::LuaTable>("inBlocks").get<float>("value"), 42);
    for (const char* ok : {"ok1", "ok2"}) EXPECT_TRUE(game->get<bool>(ok)) << ok;

    run("byKey = 'kept'");
    game->loadDataFile("scripts/missing.lua", "byKey", false, false);
    packScript("scripts/bad.lua", "value = 1 error('bad')");
    game->loadDataFile("scripts/bad.lua", "byKey", false, false);
    EXPECT_EQ(text("byKey"), "kept");
    packScript("scripts/compiled.lua", "\x1bLua");
    game->loadDataFile("scripts/compiled.lua", "byKey", false, false);
    EXPECT_EQ(text("byKey"), "kept");
}

TEST_F(GameFiles, BlockFilesMergeByDefinitionName) {
    makeGame();
    game->blockTable.set("blocks", lua::LuaTable(state.ptr()));
    packScript("scripts/blocks.lua",
               "wood = { { definition = 'plank', hp = 1 }, { definition = 'plank', hp = 2 }, { definition = 7 } }\n"
               "named = { first = { definition = 'ignored' } }\n"
               "notATable = 5\n");
    game->loadDataFile("scripts/blocks.lua", "any", true, true);
    lua::LuaTable blocks = game->blockTable.get<lua::LuaTable>("blocks");
    EXPECT_EQ(blocks.size(), 2);  // "plank" and "7"
    lua::LuaTable plank = blocks.get<lua::LuaTable>("plank");
    EXPECT_EQ(plank.get<float>("hp"), 2) << "the later in table order wins";
    EXPECT_EQ(plank.get<float>("index"), 2);
    EXPECT_EQ(plank.get<std::string>("group"), "wood");
    EXPECT_TRUE(blocks.isTable("7"));
    EXPECT_TRUE(blocks.isNil("ignored"));
}

TEST_F(GameFiles, LoadLuaFileToObjectArgumentRules) {
    makeGame();
    packScript("scripts/obj.lua", "a = 1 b = 2");
    mkdir((dir / "scripts").c_str(), 0777);
    writeSave("scripts/obj.lua", "a = 'saved'");
    run("target = { existing = { a = 0, keep = true } }\n"
        "loadLuaFileToObject('scripts/obj.lua', target, 'existing')\n"
        "loadLuaFileToObject('scripts/obj.lua', target, 'fresh', false)\n"
        "loadLuaFileToObject('scripts/obj.lua', target, 'saved', true)\n"
        "loadLuaFileToObject('scripts/obj.lua', target, 'extra', true, 'ignored')\n");
    run("G = _G e = target.existing f = target.fresh\n"
        "ok1 = e.a == 1 and e.b == 2 and e.keep == true and e.gamelua == this\n"
        "ok2 = f.a == 1 and f._G == G and f.this == f and f.gamelua == this\n"
        "ok3 = target.saved.a == 'saved' and target.extra.a == 1\n");
    for (const char* ok : {"ok1", "ok2", "ok3"}) EXPECT_TRUE(game->get<bool>(ok)) << ok;

    EXPECT_EQ(errorOf("loadLuaFileToObject('scripts/obj.lua', target, 'x', 1)")
                  .rfind("Excepted type BOOLEAN at stack position 4 but found NUMBER", 0),
              0u);
    EXPECT_EQ(errorOf("loadLuaFileToObject('scripts/obj.lua', 'target', 'x')")
                  .rfind("Excepted type TABLE at stack position 2 but found STRING", 0),
              0u);
    run("loadLuaFileToObject('scripts/none.lua', target, 'none')");
    run("ok4 = target.none == nil");
    EXPECT_TRUE(game->get<bool>("ok4"));
}

TEST_F(GameFiles, LoadLuaFileIntoAKeyOrTheGame) {
    makeGame();
    packScript("scripts/plain.lua", "x = 5");
    run("loadLuaFile('scripts/plain.lua', 'loaded') loadLuaFile('scripts/plain.lua', '')"
        "ok = loaded.x == 5 and x == 5 loadLuaFile('scripts/absent.lua', 'loaded') still = loaded.x");
    EXPECT_TRUE(game->get<bool>("ok"));
    EXPECT_EQ(number("still"), 5);
}

}  // namespace
}  // namespace gameluatest
