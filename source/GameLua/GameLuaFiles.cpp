// The game object's save files and Lua data files.
#include <GameLua/GameLua.h>

#include <GameLua/DecryptInputStream.h>
#include <GameLua/EncryptedFiles.h>
#include <GameLua/GameApp.h>
#include <GameLua/detail/ChunkRunner.h>
#include <GameLua/detail/SaveFiles.h>
#include <GameLua/detail/ScriptPaths.h>
#include <io/InputStream.h>
#include <lang/Exception.h>
#include <lang/Log.h>

using gamelua::detail::ChunkSource;
using gamelua::detail::runChunk;

namespace {

// Resolves the name through resourceFileOf and opens the file with the bundle key. The three
// loaders below call it inside their try blocks, so a lang::Exception raised here ends in their
// handlers.
lang::Ptr<io::InputStream> openBundle(GameLua& game, const std::string& fileName) {
    const std::string path = gamelua::detail::resourceFileOf(*game.app, fileName);
    return lang::Ptr<io::InputStream>(openEncryptedBundleFile(path, game.bundleKey));
}

}  // namespace

// The reason for a failed load comes back in a string, and a table is returned to the caller
// either way. An empty string means success.
lua::LuaTable GameLua::loadPersistentFile(const std::string& fileName) {
    std::string failure;
    lua::LuaTable table = gamelua::detail::loadSaveFile(getState(), fileName, saveFileKey, failure);
    if (!failure.empty()) {
        if (analyticsManager) {
            analyticsManager->logEvent("Load failed", {{"Filename", fileName}, {"Reason", failure}});
        } else {
            lang::log::log("Gamelua::loadPersistentFile", "source/GameLua", "loadPersistentFile", __LINE__,
                           lang::log::WARNING, "called before AnalyticsManager is initialized, message not logged!");
        }
    }
    return table;
}

void GameLua::saveLuaFile(const std::string& fileName, const std::string& tableName, bool encrypted) {
    // A name that holds no table is saved as a default-constructed LuaTable, so tableField is not
    // asked for a missing field.
    const lua::LuaTable table = isTable(tableName) ? tableField(tableName.c_str()) : lua::LuaTable();
    // Only an unencrypted save needs a resource path; for an encrypted one the path stays empty.
    const std::string plainPath = encrypted ? std::string() : gamelua::detail::resourceFileOf(*app, fileName);
    gamelua::detail::saveTable(table, fileName, saveFileKey, encrypted, plainPath);
}

void GameLua::loadDataFile(const std::string& fileName, const std::string& key, bool intoBlockTable,
                           bool mergeBlocks) {
    try {
        lang::Ptr<io::InputStream> stream = openBundle(*this, fileName);
        // With no key the chunk runs on the game object itself, so nothing is left to store
        // afterwards.
        if (key.empty()) {
            runChunk(getState(), stream.ptr(), stream->name(), this, ChunkSource::BUNDLE);
            return;
        }
        lua::LuaTable t(getState());
        runChunk(getState(), stream.ptr(), stream->name(), &t, ChunkSource::BUNDLE);
        // The chunk has finished by now, so an exception from it skips the store. With key "k" the
        // table becomes the game's field k, or blockTable.k when intoBlockTable is set; a merge
        // does not use the key's text.
        if (!intoBlockTable) {
            set(key, t);
        } else if (mergeBlocks) {
            mergeBlockFile(t);
        } else {
            blockTable.set(key, t);
        }
    } catch (const lang::Exception&) {
        // A missing or damaged data file leaves its target unchanged.
    }
}

void GameLua::mergeBlockFile(const lua::LuaTable& table) {
    lua::LuaState* state = getState();
    lua_State* L = state->getLuaState();
    lua::LuaStackGuard guard(state);
    lua_checkstack(L, 6);
    table.push();
    const int groups = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, groups)) {
        // The key's type is tested before lua_tostring, which would turn a number key into a
        // string in place and confuse lua_next.
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            const std::string group = lua_tostring(L, -2);
            const int entries = lua_gettop(L);
            lua_pushnil(L);
            while (lua_next(L, entries)) {
                if (lua_type(L, -2) == LUA_TNUMBER && lua_istable(L, -1)) {
                    lua::LuaTable definition(state, -1);
                    definition.set("index", static_cast<float>(lua_tonumber(L, -2)));
                    definition.set("group", group);
                    lua::LuaTable blocks = blockTable.get<lua::LuaTable>("blocks");
                    blocks.set(definition.get<std::string>("definition"), definition);
                }
                // Drops the value but keeps the key, from which lua_next continues.
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
}

// Differs from loadDataFile in naming the chunk by its resource path and in logging a failure.
void GameLua::loadLuaFile(const std::string& fileName, const std::string& key) {
    try {
        lang::Ptr<io::InputStream> stream = openBundle(*this, fileName);
        const std::string chunkName = app->getResourcePath(fileName);
        if (key.empty()) {
            runChunk(getState(), stream.ptr(), chunkName, this, ChunkSource::BUNDLE);
            return;
        }
        lua::LuaTable t(getState());
        runChunk(getState(), stream.ptr(), chunkName, &t, ChunkSource::BUNDLE);
        set(key, t);
    } catch (const lang::Exception& e) {
        // The scripts go on without the file; the log keeps why.
        lang::log::log("GameLua", "source/GameLua", "loadLuaFile", __LINE__, lang::log::WARNING,
                       "Loading Lua file %s failed: %s", fileName.c_str(), e.what());
    }
}

int GameLua::loadLuaFileToObject(lua::LuaState* state) {
    const std::string fileName = state->toString(1);
    lua::LuaTable target = state->toTable(2);
    const std::string key = state->toString(3);
    // The save file is chosen only with exactly four arguments, the last one true; a call with
    // three reads the bundle.
    const bool fromSaveFile = state->getTop() == 4 && state->toBoolean(4);
    try {
        lang::Ptr<io::InputStream> stream;
        ChunkSource source = ChunkSource::BUNDLE;
        if (fromSaveFile) {
            stream = openEncryptedAppDataFile(fileName, saveFileKey);
            source = ChunkSource::APP_DATA;
        } else {
            stream = openBundle(*this, fileName);
        }
        lua::LuaTable t;
        // Declared outside the branch so that a newly made object is still held while the chunk
        // runs.
        lang::Ptr<lua::LuaObject> objectTable;
        if (target.isTable(key)) {
            t = target.get<lua::LuaTable>(key);
        } else {
            // A table that reaches the globals (_G) and itself (this).
            objectTable = new lua::LuaObject(state);
            t = *objectTable;
        }
        // Set before the run, so the chunk can already reach the game object through this field.
        t.set("gamelua", static_cast<const lua::LuaObject*>(this));
        runChunk(state, stream.ptr(), stream->name(), &t, source);
        // Reached only if the chunk succeeded, so a newly made table is not attached to the target
        // after a failure.
        target.set(key, t);
    } catch (const lang::Exception&) {
    }
    return 0;
}
