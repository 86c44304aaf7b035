// The game object's save files (construction, destruction, the natives) and Lua
// data files, through the real encrypted files in temporary folders.
#include "GameLuaFixture.h"

#include <sys/stat.h>

#include <lang/Log.h>

namespace gameluatest {
namespace {

using GameFiles = GameLuaTest;

// Returns the reason of the first matching event, so use a file name once per test. "no event" is
// a marker that callers compare against, not a reason the game reports.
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
    // Dropping the game runs its destructor, so the next makeGame is a true restart on the same
    // folder.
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
    // The highscores are saved by hand because the destructor writes settings and bi_data but not
    // them. The doubled backslash gives Lua the escape for a line break, so the round trip covers
    // a string that needs escaping.
    run("settings = { volume = 0.5, musicEnabled = true, name = 'a\\nb', nested = { x = 1, list = { 3, 4 } } }"
        "highscores = { level1 = 1200 }"
        "saveLuaFile('highscores.lua', 'highscores', true)");
    // Changed after the explicit save and never saved by the script, so 0.25 can come back only
    // through the destructor.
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
    // Correctly packed, but under another key: the damage lies in the key and not in the format.
    const std::vector<uint8_t> foreign = bundlepack::packSave("x = 1", otherKey);
    iotest::writeFile(dir / "foreign.lua", std::string(foreign.begin(), foreign.end()));
    writeSave("truncated.lua", "x = 1 y = 2 z = 3 w = 4 v = 5");
    const std::string whole = iotest::readFile(dir / "truncated.lua");
    // The text has 29 characters and fills two 16-byte blocks, 32 bytes. Cutting 5 leaves 27,
    // which is no whole number of blocks.
    iotest::writeFile(dir / "truncated.lua", whole.substr(0, whole.size() - 5));
    // A script that fails midway keeps what it had set: a and b give the 2 fields expected below,
    // and c is never reached.
    writeSave("halfway.lua", "a = 1\nb = 'two'\nerror('stop')\nc = 3\n");
    // The escape byte followed by "Lua" marks precompiled code, which is refused before it runs.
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
        // None of these cases throws. The caller gets a table whatever happens, and the failure is
        // reported through analytics alone.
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
    // Has to be on disk before makeGame, since the settings are read while the game is being
    // built. At that point there is no analytics manager yet, so the failure can go only to the
    // log.
    iotest::writeFile(dir / "settings.lua", "not encrypted");
    iotest::LogCapture log;
    makeGame();
    EXPECT_TRUE(log.has(lang::log::WARNING, "called before AnalyticsManager is initialized, message not logged!"));
    EXPECT_EQ(game->get<lua::LuaTable>("settings").size(), 0);
}

TEST_F(GameFiles, ARunawaySaveFileIsStopped) {
    makeGame();
    // One script never ends, the other keeps growing a table. Both must be cut off with a "limit
    // reached" reason instead of hanging the start or eating the memory.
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
    // The two failures differ for the script: a table that contains itself raises an error, while
    // a missing one is passed over in silence. Neither may touch the file.
    EXPECT_NE(errorOf("saveLuaFile('keep.lua', 'cyclic', true)"), "no exception");
    EXPECT_EQ(errorOf("saveLuaFile('keep.lua', 'missing', true)"), "no exception");
    EXPECT_EQ(iotest::readFile(dir / "keep.lua"), good);
    // No helper file with the save's name and a further suffix may stay behind after a failed
    // save.
    EXPECT_TRUE(iotest::namesStartingWith(dir.path, "keep.lua.").empty());

    // The last argument picks the place and the form: true writes an encrypted save to the data
    // folder, false writes plain text to the resource folder bundle/data.
    run("saveLuaFile('plain.lua', 'settings', false)");
    EXPECT_EQ(iotest::readFile(dir / "bundle/data/plain.lua"), "volume = 1\n");
    run("saveLuaFile('plain.lua', 'missing', false)");
    EXPECT_EQ(iotest::readFile(dir / "bundle/data/plain.lua"), "volume = 1\n");
}

TEST_F(GameFiles, APlainSaveThatCannotBeWrittenKeepsTheOldFile) {
    makeGame();
    run("settings = { volume = 1 } saveLuaFile('plain.lua', 'settings', false)");
    // 100000 characters are far beyond the 4096 bytes allowed below, while the old file has just
    // 11.
    run("settings.name = _G.string.rep('x', 100000)");
    std::string error;
    {
        // As on a full disk: the new text does not fit.
        iotest::FileSizeLimit limit(4096);
        error = errorOf("saveLuaFile('plain.lua', 'settings', false)");
    }
    EXPECT_NE(error, "no exception");
    // The old text survives only if the new one is not written straight over it; a file opened for
    // writing in place would already have lost its content.
    EXPECT_EQ(iotest::readFile(dir / "bundle/data/plain.lua"), "volume = 1\n");
    EXPECT_TRUE(iotest::namesStartingWith(dir / "bundle/data", "plain.lua.").empty());
}

TEST_F(GameFiles, ScriptNamedFilesStayInTheResourceFolder) {
    makeGame();
    // A packed script and a level outside the resource folder (bundle/data/).
    const std::vector<uint8_t> outside = bundlepack::packBundle({{"escape.lua", "escaped = 1"}}, bundlepack::bundleKey());
    iotest::writeFile(dir / "bundle/escape.lua", std::string(outside.begin(), outside.end()));
    run("settings = { volume = 1 } target = {}");
    struct Case {
        const char* code;
        const char* check;  // Lua expression that is true when nothing left the folder
    };
    // The save cases carry "true" because their proof is the error text and the missing file
    // checked after the loop. The name with ".." in the middle goes up twice from scripts/ and so
    // ends in bundle/, one level above the resource folder.
    const Case cases[] = {
        {"saveLuaFile('../written.lua', 'settings', false)", "true"},
        {"saveLuaFile('/../written.lua', 'settings', false)", "true"},
        {"loadLuaFile('../escape.lua', 'loaded')", "loaded == nil"},
        {"loadLuaFile('scripts/../../escape.lua', '')", "escaped == nil"},
        {"loadLuaFileToObject('../escape.lua', target, 'k')", "target.k == nil"},
        {"found = checkForLuaFile('../escape.lua')", "found == false"},
        {"loadLevel('../escape') level = loadedObjects", "level == nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string error = errorOf(c.code);
        // A refused save must raise an error. A refused load need not, so for loads only the
        // result is checked.
        if (std::string(c.code).rfind("saveLuaFile", 0) == 0) {
            EXPECT_EQ(error.rfind("Invalid file name ", 0), 0u) << error;
        }
        run(std::string("ok = ") + c.check);
        EXPECT_TRUE(game->get<bool>("ok"));
    }
    EXPECT_FALSE(iotest::fileExists(dir / "bundle/written.lua"));
    // Names inside the folder still work, one leading "/" included.
    packScript("scripts/inside.lua", "inside = 1");
    // A leading "/" is taken as the resource folder itself and not as the root of the disk.
    run("loadLuaFile('/scripts/inside.lua', '') saveLuaFile('sub.lua', 'settings', false)");
    EXPECT_EQ(number("inside"), 1);
    EXPECT_TRUE(iotest::fileExists(dir / "bundle/data/sub.lua"));
}

TEST_F(GameFiles, AnUnreadableSaveIsMovedAsideBeforeAnythingReplacesIt) {
    std::vector<uint8_t> key;
    // The game's own save key, so that the undamaged bytes would load and each case fails only
    // through the damage done to it.
    gamelua::detail::writeSaveFileKey(key);
    const std::vector<uint8_t> good = bundlepack::packSave("sessionCount = 41 best = 9000", key);
    std::string flipped(good.begin(), good.end());
    flipped[flipped.size() / 2] ^= 0x01;
    const std::vector<uint8_t> foreign = bundlepack::packSave("sessionCount = 41", std::vector<uint8_t>(32, 7));
    // Decrypts without trouble and fails at the compiler, which shows that a readable file with a
    // broken script is moved aside as well.
    const std::vector<uint8_t> unparsable = bundlepack::packSave("sessionCount = = 41", key);
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const Case damages[] = {
        {"flipped bit", flipped, "Stream decryption failed"},
        {"truncated", std::string(good.begin(), good.begin() + 20), "Stream decryption failed"},
        {"other key", std::string(foreign.begin(), foreign.end()), "Stream decryption failed"},
        {"syntax error", std::string(unparsable.begin(), unparsable.end()), "Error while compiling Lua"},
    };
    for (const char* file : {"bi_data.lua", "settings.lua", "highscores.lua"}) {
        for (const Case& c : damages) {
            SCOPED_TRACE(std::string(file) + ", " + c.what);
            // A leftover from the previous case would occupy the plain ".corrupt" name, and the
            // check below expects the damaged bytes under exactly that name.
            iotest::removeTree(dir / (std::string(file) + ".corrupt"));
            iotest::writeFile(dir / file, c.bytes);
            iotest::LogCapture log;
            makeGame();
            // For bi_data and settings this writes a new file under the old name, so the damaged
            // one must have been moved before. The highscores are not saved here, but their
            // damaged file has to be moved all the same.
            game = nullptr;  // saves bi_data and settings
            EXPECT_EQ(iotest::readFile(dir / (std::string(file) + ".corrupt")), c.bytes);
            bool logged = false;
            for (const auto& r : log.records) {
                // One record must name both the full path and the reason. The comparison accepts
                // WARNING and the levels with lower values.
                logged = logged || (r.level <= lang::log::WARNING && r.message.find(dir / file) != std::string::npos &&
                                    r.message.find(c.reason) != std::string::npos);
            }
            EXPECT_TRUE(logged);
            // Leaves no save of this name behind, so the next file is tested with the others
            // absent or freshly written.
            iotest::removeTree(dir / file);
        }
    }
}

TEST_F(GameFiles, AMissingSaveIsAFirstStartAndAnUnmovableOneIsKept) {
    {
        // With no file there is nothing to move aside and nothing to warn about: a first start
        // must stay quiet.
        iotest::LogCapture log;
        makeGame();
        game = nullptr;
        EXPECT_TRUE(iotest::namesStartingWith(dir.path, "bi_data.lua.corrupt").empty());
        EXPECT_FALSE(log.has(lang::log::WARNING, "cannot be read"));
        EXPECT_FALSE(log.has(lang::log::ERROR, "cannot be read"));
    }
    // Every aside name taken, the last by a folder that cannot be replaced: the
    // damaged file stays where it is and is not overwritten.
    const std::string damaged = "not a save";
    iotest::writeFile(dir / "bi_data.lua", damaged);
    // n = 0 gives the bare ".corrupt" name and 1 to 8 give ".corrupt.1" to ".corrupt.8", so nine
    // names are taken by files and the folder below takes the tenth.
    for (int n = 0; n <= 8; ++n) {
        iotest::writeFile(dir / ("bi_data.lua.corrupt" + (n ? "." + std::to_string(n) : std::string())), "older");
    }
    mkdir((dir / "bi_data.lua.corrupt.9").c_str(), 0777);
    // A file inside keeps the folder from being empty, so a rename cannot put anything in its
    // place.
    iotest::writeFile(dir / "bi_data.lua.corrupt.9/keep", "k");
    iotest::LogCapture log;
    makeGame();
    // The refusal also covers saves asked for by scripts, and the script is told. The destructor's
    // save on the next line must respect it too.
    EXPECT_NE(errorOf("saveLuaFile('bi_data.lua', 'bi_data', true)"), "no exception");
    game = nullptr;
    EXPECT_EQ(iotest::readFile(dir / "bi_data.lua"), damaged);
    EXPECT_TRUE(log.has(lang::log::ERROR, "it is kept and will not be overwritten"));
}

TEST_F(GameFiles, AnUnwritableDataFolderDoesNotStopTheGame) {
    // A data folder that cannot be written (here: gone), as for any user.
    io::setAppDataPath(dir.path + "/gone/");
    iotest::LogCapture log;
    makeGame();
    EXPECT_TRUE(log.has(lang::log::ERROR, "Saving bi_data.lua failed"));
    // Here the failure is raised as an error, unlike the saves the game makes on its own, which
    // are just logged.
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
    // Only the boolean true switches notifications off. The string 'true' and a missing field
    // leave them on.
    for (const Case& c : {Case{"remoteNotificationsDisabled = true", false},
                          Case{"remoteNotificationsDisabled = false", true},
                          Case{"remoteNotificationsDisabled = 'true'", true}, Case{"", true}}) {
        SCOPED_TRACE(c.settings);
        platform::RemoteNotificationCenter& center = platform::RemoteNotificationCenter::shared();
        center.reset();
        // Starts from a registered device, so the switched-off case must actively unregister and
        // not merely skip registering.
        center.registerForRemoteNotifications();  // registered by an earlier run
        pump();
        ASSERT_TRUE(center.isRegistered());
        writeSave("settings.lua", c.settings);
        makeGame();
        run("function sendEvent() end");  // the server time's answer comes with the pump
        pump();
        EXPECT_EQ(center.isRegistered(), c.registered);
        // The first registration is the one made above. The game adds a second when notifications
        // are on; when they are off the count stays at 1.
        EXPECT_EQ(center.registrations(), c.registered ? 2 : 1);
        game = nullptr;
    }
}

TEST_F(GameFiles, DataFilesLoadIntoTheirTarget) {
    makeGame();
    run("visible = 'global'");
    // Copying the global into "seen" shows where the script runs: under a key it cannot see the
    // game's globals, so seen stays nil, while in the game's own table it finds 'global'.
    packScript("scripts/data.lua", "value = 42 seen = visible");
    game->loadDataFile("scripts/data.lua", "byKey", false, false);
    run("ok1 = byKey.value == 42 and byKey.seen == nil");
    game->loadDataFile("scripts/data.lua", "", false, false);
    run("ok2 = value == 42 and seen == 'global'");
    // The third argument sends the result to the block table instead of the game's table.
    game->loadDataFile("scripts/data.lua", "inBlocks", true, false);
    EXPECT_EQ(game->blockTable.get<lua::LuaTable>("inBlocks").get<float>("value"), 42);
    for (const char* ok : {"ok1", "ok2"}) EXPECT_TRUE(game->get<bool>(ok)) << ok;

    // The string marks the old value. A missing, a failing and a precompiled file must each leave
    // it alone, so no half-filled table replaces a good one, unlike loadPersistentFile, which
    // hands back partial results.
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
    // The merge target is set up first; the definitions are added to this table and the key passed
    // to loadDataFile plays no part in the result.
    game->blockTable.set("blocks", lua::LuaTable(state.ptr()));
    // Covers the merge rules at once: a repeated name, a number as name (stored as the string
    // "7"), an entry under a named key, which is skipped, and a global that is no table, which is
    // skipped too.
    packScript("scripts/blocks.lua",
               "wood = { { definition = 'plank', hp = 1 }, { definition = 'plank', hp = 2 }, { definition = 7 } }\n"
               "named = { first = { definition = 'ignored' } }\n"
               "notATable = 5\n");
    game->loadDataFile("scripts/blocks.lua", "any", true, true);
    lua::LuaTable blocks = game->blockTable.get<lua::LuaTable>("blocks");
    EXPECT_EQ(blocks.size(), 2);  // "plank" and "7"
    lua::LuaTable plank = blocks.get<lua::LuaTable>("plank");
    EXPECT_EQ(plank.get<float>("hp"), 2) << "the later in table order wins";
    // The index is the place in the group's list. The second plank replaced the first, so it
    // carries index 2 along with hp 2.
    EXPECT_EQ(plank.get<float>("index"), 2);
    EXPECT_EQ(plank.get<std::string>("group"), "wood");
    EXPECT_TRUE(blocks.isTable("7"));
    EXPECT_TRUE(blocks.isNil("ignored"));
}

TEST_F(GameFiles, LoadLuaFileToObjectArgumentRules) {
    makeGame();
    packScript("scripts/obj.lua", "a = 1 b = 2");
    // The folder must exist before the save is written into it. The same name then exists in the
    // bundle with a = 1 and among the saves with a = 'saved', so the value tells which one was
    // read.
    mkdir((dir / "scripts").c_str(), 0777);
    writeSave("scripts/obj.lua", "a = 'saved'");
    // The fourth argument chooses the saves when it is true. The last call passes a fifth argument
    // as well, and then the flag has no effect: the bundled file is read.
    run("target = { existing = { a = 0, keep = true } }\n"
        "loadLuaFileToObject('scripts/obj.lua', target, 'existing')\n"
        "loadLuaFileToObject('scripts/obj.lua', target, 'fresh', false)\n"
        "loadLuaFileToObject('scripts/obj.lua', target, 'saved', true)\n"
        "loadLuaFileToObject('scripts/obj.lua', target, 'extra', true, 'ignored')\n");
    // An existing table is filled in place, so keep survives while a is overwritten. A fresh one
    // also gets _G and this; both kinds get gamelua, which points back to the game.
    run("G = _G e = target.existing f = target.fresh\n"
        "ok1 = e.a == 1 and e.b == 2 and e.keep == true and e.gamelua == this\n"
        "ok2 = f.a == 1 and f._G == G and f.this == f and f.gamelua == this\n"
        "ok3 = target.saved.a == 'saved' and target.extra.a == 1\n");
    for (const char* ok : {"ok1", "ok2", "ok3"}) EXPECT_TRUE(game->get<bool>(ok)) << ok;

    // The flag must be a real boolean, so the number 1 is rejected instead of counting as true.
    // The wording, spelling included, is compared as the code gives it.
    EXPECT_EQ(errorOf("loadLuaFileToObject('scripts/obj.lua', target, 'x', 1)")
                  .rfind("Excepted type BOOLEAN at stack position 4 but found NUMBER", 0),
              0u);
    EXPECT_EQ(errorOf("loadLuaFileToObject('scripts/obj.lua', 'target', 'x')")
                  .rfind("Excepted type TABLE at stack position 2 but found STRING", 0),
              0u);
    // A missing file leaves the key unset, so scripts can test for nil and never meet an empty
    // table.
    run("loadLuaFileToObject('scripts/none.lua', target, 'none')");
    run("ok4 = target.none == nil");
    EXPECT_TRUE(game->get<bool>("ok4"));
}

TEST_F(GameFiles, LoadLuaFileIntoAKeyOrTheGame) {
    makeGame();
    packScript("scripts/plain.lua", "x = 5");
    // The absent file comes last, onto a key that already holds data: the failed load must leave
    // the earlier table, so loaded.x is still 5.
    run("loadLuaFile('scripts/plain.lua', 'loaded') loadLuaFile('scripts/plain.lua', '')"
        "ok = loaded.x == 5 and x == 5 loadLuaFile('scripts/absent.lua', 'loaded') still = loaded.x");
    EXPECT_TRUE(game->get<bool>("ok"));
    EXPECT_EQ(number("still"), 5);
}

}  // namespace
}  // namespace gameluatest
