// Shared fixture of the game core's tests: temporary bundle and data folders, the
// stand-in services, a recording context without GL, an application with a
// recording operating-system interface, and helpers that pack Lua files into the
// bundle, make objects in the world and run Lua in the game's table.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <BundleWriter.h>
#include <GameLua/GameApp.h>
#include <GameLua/GameLua.h>
#include <GameLua/test/BareGameApp.h>
#include <GameLua/detail/Keys.h>
#include <GameLua/services/StandIns.h>
#include <RecordingContext.h>
#include <defaults/UserDefaults.h>
#include <framework/OSInterface.h>
#include <game/Resources.h>
#include <io/AppFolders.h>
#include <io/ByteArrayInputStream.h>
#include <io/test/TempDir.h>
#include <lang/EventProcessor.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>
#include <notifications/LocalNotificationCenter.h>
#include <notifications/RemoteNotificationCenter.h>
#include <pf/RemoteNotifications.h>

namespace gameluatest {

// Script functions that record their calls into the global "calls" (a list of
// "name(arg,...)" strings) for the frame tests.
// Script functions that record their calls into "calls" (a list of
// "name(arg,...)" strings) for the frame tests. The game's table is the
// script's environment: the standard library is reached through _G.
const char RECORDING_LOGIC[] =
    "local G = _G\n"
    "calls = {}\n"
    "local function record(name, ...)\n"
    "  local parts = {}\n"
    "  for i = 1, G.select('#', ...) do parts[i] = G.tostring((G.select(i, ...))) end\n"
    "  calls[#calls + 1] = name .. '(' .. G.table.concat(parts, ',') .. ')'\n"
    "end\n"
    "for _, name in G.ipairs({'updateValues', 'createStartUpAssets', 'updateLevelEffects', 'removeBlocks',\n"
    "    'setAnimationByName', 'update', 'draw', 'gamePaused', 'gameResumed', 'button', 'motion',\n"
    "    'onActivateAnalyticsEvents'}) do\n"
    "  this[name] = function(...) record(name, ...) end\n"
    "end\n"
    "function selectObjectAnimation() end\n"
    "function sendEvent(id, params)\n"
    "  local text = 'nil'\n"
    "  if G.type(params) == 'table' then\n"
    "    local keys = {}\n"
    "    for k, v in G.pairs(params) do keys[#keys + 1] = G.tostring(k) .. '=' .. G.tostring(v) end\n"
    "    G.table.sort(keys)\n"
    "    text = '{' .. G.table.concat(keys, ',') .. '}'\n"
    "  end\n"
    "  record('sendEvent', id, text)\n"
    "end\n";

// Records the resolutions the game asks for.
class RecordingOS : public gametest::NullOS {
public:
    std::vector<std::pair<int, int>> resolutions;
    void setResolution(int width, int height) override { resolutions.emplace_back(width, height); }
};

using TestApp = gametest::BareGameApp;

struct GameLuaTest : ::testing::Test {
    void SetUp() override {
        io::setAppDataPath(dir.path + "/");
        io::setBundlePath(dir.path + "/bundle/");
        for (const char* folder : {"bundle", "bundle/data", "bundle/data/scripts"}) mkdir((dir / folder).c_str(), 0777);
        resetPlatform();
        os.basePath = dir.path + "/bundle/";
        app = std::make_unique<TestApp>(&os);
        resources = std::make_unique<game::Resources>(&context);
        state = new lua::LuaState();
    }
    void TearDown() override {
        game = nullptr;
        pump();
        state = nullptr;
        resources.reset();
        app.reset();
        resetPlatform();
    }
    static void resetPlatform() {
        platform::UserDefaults::standard().reset();
        platform::LocalNotificationCenter::shared().reset();
        platform::RemoteNotificationCenter::shared().reset();
        pf::RemoteNotifications::resetRelayForTesting();
    }
    static void pump() {
        lang::event::EventProcessor::getDefault().process(0);
        lang::event::EventProcessor::getDefault().process(0);
    }

    GameLua& makeGame(const std::string& deviceModel = "ipad") {
        GameLuaSetup setup;
        setup.imagePath = "images";
        setup.fontPath = "fonts";
        setup.audioPath = "audio";
        setup.localizationPath = "localization";
        setup.levelPath = "levels";
        setup.scriptPath = "scripts";
        setup.deviceModel = deviceModel;
        game = new GameLua(app.get(), setup, resources.get(), state.ptr(), &context);
        return *game;
    }

    // Writes text as the bundle archive data/<path> (entry name: the base name).
    void packScript(const std::string& path, const std::string& text) {
        const std::vector<uint8_t> bytes = bundlepack::packBundle({{baseName(path), text}}, bundlepack::bundleKey());
        iotest::writeFile(dir / ("bundle/data/" + path), std::string(bytes.begin(), bytes.end()));
    }
    // Writes text as the encrypted save file name of the data folder.
    void writeSave(const std::string& name, const std::string& text) {
        std::vector<uint8_t> key;
        gamelua::detail::writeSaveFileKey(key);
        const std::vector<uint8_t> bytes = bundlepack::packSave(text, key);
        iotest::writeFile(dir / name, std::string(bytes.begin(), bytes.end()));
    }

    // Runs code with the game's table as its environment.
    void run(const std::string& code) {
        io::ByteArrayInputStream in(code.data(), code.size());
        state->execute(&in, "=test", game.ptr());
    }
    // The message of the engine exception that code raises (a Lua error, or a
    // native's own exception passed through); "no exception" otherwise.
    std::string errorOf(const std::string& code) {
        try {
            run(code);
        } catch (const lang::Exception& e) {
            return e.what();
        }
        return "no exception";
    }
    // The recorded calls of RECORDING_LOGIC, then cleared.
    std::vector<std::string> takeCalls() {
        std::vector<std::string> out;
        lua::LuaTable calls = game->get<lua::LuaTable>("calls");
        for (int i = 1, n = calls.size(); i <= n; ++i) out.push_back(calls.get<std::string>(i));
        run("calls = {}");
        return out;
    }
    void loadRecordingLogic() {
        packScript("scripts/gamelogic.lua", RECORDING_LOGIC);
        game->loadGameLogic("scripts/gamelogic.lua");
        ASSERT_TRUE(game->gameLogicLoaded);
        takeCalls();
    }
    std::string text(const char* key) { return game->get<std::string>(key); }
    float number(const char* key) { return game->get<float>(key); }

    // A dynamic 1x1 box at (x, y) registered as a named object with its Lua table
    // in objects.world.
    GameObject& addObject(const std::string& name, float x, float y, b2BodyType type = b2_dynamicBody) {
        if (!game->objectsTable.isTable("world")) game->objectsTable.set("world", lua::LuaTable(state.ptr()));
        b2BodyDef def;
        def.type = type;
        def.position.Set(x, y);
        auto* o = new GameObject;
        o->name = name;
        o->body = game->world->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        o->body->CreateFixture(&box, 1.0f);
        o->table = lua::LuaTable(state.ptr());
        game->objectsTable.get<lua::LuaTable>("world").set(name, o->table);
        game->objectsByName.put(o);
        return *o;
    }

    static std::string baseName(const std::string& path) {
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    iotest::FolderGuard folders;
    iotest::TempDir dir;
    services::StandInServices services;
    services::ScopedServices scoped{services};
    RecordingOS os;
    std::unique_ptr<TestApp> app;
    // Held by reference: a scene scope takes and releases one.
    lang::Ptr<gametest::RecordingContext> contextHolder{new gametest::RecordingContext()};
    gametest::RecordingContext& context = *contextHolder;
    std::unique_ptr<game::Resources> resources;
    lang::Ptr<lua::LuaState> state;
    lang::Ptr<GameLua> game;
};

}  // namespace gameluatest
