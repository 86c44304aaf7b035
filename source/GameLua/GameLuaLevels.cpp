// Level changes: loadLevel empties the old level and reloads the shared block
// definitions, then runs the level file into a fresh table (loadedObjects);
// saveLevel writes the editor's view of the level below the user's data folder.
#include <GameLua/GameLua.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <GameLua/EncryptedFiles.h>
#include <GameLua/GameApp.h>
#include <GameLua/MaskedImage.h>
#include <GameLua/Particles.h>
#include <GameLua/detail/Box2DPort.h>
#include <GameLua/detail/LevelFile.h>
#include <GameLua/detail/ScriptPaths.h>
#include <io/AppDataOutputStream.h>
#include <io/AppFolders.h>
#include <io/ByteArrayOutputStream.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <io/InputStream.h>
#include <io/PathName.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Log.h>
#include <lua/LuaException.h>

namespace {

// Replaces the running level with another and writes the current one out as Lua text. loadLevel
// resets the block table, loads the shared definitions in order, clears objects, images, particles
// and trajectories, and leaves the new level's data in loadedObjects for the scripts. saveLevel
// goes the other way: it picks known keys of the expected types from the objects table, builds a
// reduced copy of the world and serialises that. A level file that fails to load is logged and
// shows as a nil loadedObjects, whereas a failed save throws.
const char* const SOURCE = "source/GameLua";

// One row of the shared definitions; loadLevel passes key and merge straight on to loadDataFile.
struct SharedFile {
    const char* name;
    const char* key;
    // True for the files that share blockTable, where one file must add to what earlier ones
    // brought in; the tables with a file of their own have false.
    bool merge;
};

// In load order: a later block definition of the same name replaces an earlier.
const SharedFile SHARED_FILES[20] = {
    {"materials.lua", "materials", false},
    {"damagefactors.lua", "damageFactors", false},
    {"pigs.lua", "blockTable", true},
    {"levelgoals.lua", "blockTable", true},
    {"scoreobjects.lua", "blockTable", true},
    {"vorns.lua", "blockTable", true},
    {"blocks_hazard.lua", "blockTable", true},
    {"blocks_wood.lua", "blockTable", true},
    {"blocks_stone.lua", "blockTable", true},
    {"blocks_glass.lua", "blockTable", true},
    {"blocks_misc.lua", "blockTable", true},
    {"blocks_misc2.lua", "blockTable", true},
    {"blocks_misc3.lua", "blockTable", true},
    {"blocks_rocks.lua", "blockTable", true},
    {"blocks_static.lua", "blockTable", true},
    {"blocks_staticfragile.lua", "blockTable", true},
    {"blocks_decorations.lua", "blockTable", true},
    {"blocks_pyrotechnics.lua", "blockTable", true},
    {"themes.lua", "themes", false},
    {"groups.lua", "groups", false},
};

// Clears a flag on every way out of a scope.
struct FlagGuard {
    // A reference, so the flag has to outlive the guard.
    bool& flag;
    ~FlagGuard() { flag = false; }
};

// Creates the folders of the plain relative path name below the data folder
// ("levels/level1" makes "levels"); folders that exist are kept.
void createFoldersOf(const std::string& name) {
    std::string folder = io::getAppDataPath();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // Walks the slashes from left to right because mkdir makes one level at a time: "a/b/c" makes
    // "a", then "a/b". The part after the last slash is the file's own name and gets no folder,
    // and a name without a slash makes none.
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
        const std::string path = folder + name.substr(0, slash);
        if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
            // Saved at once, since the calls that build the message may change errno.
            const int err = errno;
            throw io::IOException(
                lang::Format("Failed to create folder {0} with errno {1} ({2})", path, err, std::strerror(err)));
        }
    }
}

// Copies one field if it has the wanted Lua type and otherwise leaves the key out, so a missing or
// mistyped field does not turn into a default in the saved file. Where a string is wanted a number
// is accepted too, as Lua converts between them.
void copyIf(lua::LuaTable& out, const lua::LuaTable& from, const char* key, int luaType) {
    lua::LuaState* state = from.getState();
    lua_State* L = state->getLuaState();
    from.push();
    lua_getfield(L, -1, key);
    // lua_type gives the actual type, while lua_isnumber would also accept a string such as "12".
    // The pop after it removes both the value and the table pushed above.
    const int type = lua_type(L, -1);
    const bool take = type == luaType || (luaType == LUA_TSTRING && type == LUA_TNUMBER);
    lua_pop(L, 2);
    if (!take) return;
    switch (luaType) {
        case LUA_TTABLE: out.set(key, from.get<lua::LuaTable>(key)); break;
        case LUA_TSTRING: out.set(key, from.get<std::string>(key)); break;
        case LUA_TNUMBER: out.set(key, from.get<float>(key)); break;
        case LUA_TBOOLEAN: out.set(key, from.get<bool>(key)); break;
        default: break;
    }
}

}  // namespace

void GameLua::clearLevel() {
    for (auto& entry : objectsByName) {
        // Destroying a body also frees the Box2D joints attached to it, which is why the joint
        // records are simply cleared further down. Calling DestroyJoint on them after this loop
        // would use freed memory.
        if (entry.second->body) world->DestroyBody(entry.second->body);
        retireObject(entry.second);
    }
    controllableObjects.clear();
    characterObjects.clear();
    joints.clear();
    destroyLinks.clear();
    objectsByName.clear();
    zOrderLayers.clear();
}

void GameLua::loadLevel(const std::string& levelName) {
    // Comes before any change, so a deferred load leaves the present level whole until it really
    // runs.
    if (deferWhileLocked([=] { loadLevel(levelName); })) return;
    physicsTimeAccumulator = 0;
    levelLoading = true;
    // Resets levelLoading when the function is left, also when a shared file throws out of the
    // loop below.
    FlagGuard loading{levelLoading};

    lua::LuaTable ground(getState());
    ground.set("type", "box");
    ground.set("sprite", "");
    ground.set("texture", "");
    ground.set("theme", "");
    ground.set("material", "immovable");
    lua::LuaTable blocks(getState());
    blocks.set("Ground", ground);
    set("blockTable", blockTable);
    // Starts the blocks over with nothing but Ground. This must precede the shared files, which
    // merge into blockTable; afterwards it would wipe out the definitions they loaded.
    blockTable.set("blocks", blocks);
    deadBlocks = tableField("deadBlocks");

    for (const SharedFile& file : SHARED_FILES) {
        // Read again for each file, so a scriptPath changed while one file loads applies to the
        // next.
        const std::string folder = isString("scriptPath") ? get<std::string>("scriptPath") : std::string();
        loadDataFile(folder + "/" + file.name, file.key, true, file.merge);
    }

    gamelua::box2dport::setMaxTranslation(2.0f);
    // Needs the old world, since it destroys the bodies through it, and so has to stay ahead of
    // the world.reset() below.
    clearLevel();
    maskedImages.clear();
    if (particles) {
        particles->clearGameParticles();
        particles->clearMenuParticles();
    }
    // Empties the inner lists and keeps the outer containers at their size.
    for (auto& points : trajectoryPoints) points.clear();
    for (auto& puffs : trajectoryPuffs) puffs.clear();
    if (deterministicPhysics) {
        // The old world is torn down before its successor is created, so the two do not exist side
        // by side.
        world.reset();
        world = gamelua::box2dport::createWorld(b2Vec2(0, 20), this, this);
    }

    const std::string fileName = levelName + ".lua";
    try {
        // Finding, opening and reading the file share one try block, so a lang::Exception from any
        // of these steps ends in the same handler. loadLevel then returns normally, and callers
        // can tell the failure by loadedObjects being nil.
        const io::PathName path(gamelua::detail::resourceFileOf(*app, fileName));
        lang::Ptr<io::InputStream> stream(openEncryptedBundleFile(path.path, bundleKey));
        set("loadedObjects", gamelua::detail::readLevelFile(getState(), stream.ptr(), path.getFileName(),
                                                            gamelua::detail::ChunkSource::BUNDLE));
    } catch (const lang::Exception& e) {
        // The old level is gone: the scripts must not rebuild it from a stale table.
        setNil("loadedObjects");
        lang::log::log("GameLua", SOURCE, "loadLevel", __LINE__, lang::log::ERROR, "Loading level %s failed: %s",
                       fileName.c_str(), e.what());
    }
}

void GameLua::saveLevel(const std::string& levelName) {
    // Checked before anything is created, because the name becomes part of the folder and file
    // paths below.
    if (!gamelua::detail::isPlainRelativePath(levelName)) {
        throw lua::LuaException(lang::Format("Invalid level name {0}", levelName));
    }
    const lua::LuaTable objects = objectsTable;
    lua::LuaTable out(getState());
    copyIf(out, objects, "trainCarts", LUA_TTABLE);
    copyIf(out, objects, "theme", LUA_TSTRING);
    copyIf(out, objects, "vornCameraData", LUA_TTABLE);
    copyIf(out, objects, "castleCameraData", LUA_TTABLE);
    copyIf(out, objects, "levelTNTCrateSpawnBox", LUA_TTABLE);
    copyIf(out, objects, "physicsToWorld", LUA_TNUMBER);
    copyIf(out, objects, "joints", LUA_TTABLE);
    copyIf(out, objects, "counts", LUA_TTABLE);
    copyIf(out, objects, "doNotWaitForMovingObjects", LUA_TBOOLEAN);
    copyIf(out, objects, "themeSprites", LUA_TTABLE);
    copyIf(out, objects, "particlesBG", LUA_TTABLE);

    lua::LuaTable worldOut(getState());
    if (objects.isTable("world")) {
        const lua::LuaTable worldIn = objects.get<lua::LuaTable>("world");
        lua::LuaState* state = getState();
        lua_State* L = state->getLuaState();
        std::vector<std::pair<std::string, lua::LuaTable>> entries;
        worldIn.push();
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            // Entries with other kinds of key or value are skipped. The key test also protects the
            // walk: lua_tostring changes a number key into a string in place, which would confuse
            // the next lua_next.
            if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
                entries.emplace_back(lua_tostring(L, -2), lua::LuaTable(state, -1));
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        for (const auto& entry : entries) {
            const lua::LuaTable& o = entry.second;
            lua::LuaTable e(state);
            // A missing or mistyped number is written as 0, so these four fields are present in
            // each saved object, unlike the optional ones copied with copyIf.
            for (const char* key : {"angle", "x", "y", "z_order"}) e.set(key, o.isNumber(key) ? o.get<float>(key) : 0);
            for (const char* key : {"name", "definition"}) e.set(key, o.get<std::string>(key));
            copyIf(e, o, "startNumber", LUA_TNUMBER);
            copyIf(e, o, "respawn", LUA_TBOOLEAN);
            copyIf(e, o, "overrideScale", LUA_TNUMBER);
            worldOut.set(entry.first, e);
        }
    }
    // Set even when objects has no world table; the saved level then carries an empty one.
    out.set("world", worldOut);

    // The whole text first: a table that cannot be serialised leaves the old file.
    io::ByteArrayOutputStream text;
    out.serialize(&text, 0, false);
    // Opening the output file does not come first, as a name such as "levels/level1" needs its
    // folder to exist.
    createFoldersOf(levelName);
    io::AppDataOutputStream stream(levelName + ".lua");
    stream.write(text.buffer().data(), text.buffer().size());
    // Write problems can surface as late as the end of the stream, so the save counts as done only
    // once finish returns true.
    if (!stream.finish()) {
        throw io::IOException(lang::Format("Saving level {0} failed", levelName));
    }
}

bool GameLua::checkForLuaFile(const std::string& fileName) {
    try {
        // Opening the file is the whole test; the stream closes again when it goes out of scope. A
        // lang::Exception from resolving the path or from opening is logged and answered with
        // false.
        io::FileInputStream in(gamelua::detail::resourceFileOf(*app, fileName));
        return true;
    } catch (const lang::Exception& e) {
        lang::log::log("GameLua", SOURCE, "checkForLuaFile", __LINE__, lang::log::ERROR,
                       "checkForLuaFile exception %s", e.what());
        return false;
    }
}
