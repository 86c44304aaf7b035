// Construction and destruction of the game object, and its small members.
#include <GameLua/GameLua.h>

#include <exception>

#include <GameLua/DynamicHandler.h>
#include <GameLua/GameApp.h>
#include <GameLua/MaskedImage.h>
#include <GameLua/Particles.h>
#include <GameLua/ThemeLayer.h>
#include <GameLua/detail/Box2DPort.h>
#include <GameLua/detail/FieldKeys.h>
#include <GameLua/detail/Keys.h>
#include <gr/Context.h>
#include <lang/Clock.h>
#include <lang/Log.h>
#include <pf/DeviceID.h>

namespace {

const char* const SOURCE = "source/GameLua";

// The push-notification facade keeps its listeners for the life of the process;
// it is given this forwarder, which outlives every game object and passes calls
// to the one alive now (or drops them).
class RemoteForwarder : public pf::RemoteNotificationsListener {
public:
    static RemoteForwarder& instance() {
        static RemoteForwarder* forwarder = new RemoteForwarder;  // never destroyed: the facade keeps it
        return *forwarder;
    }
    void attach(GameLua* game) {
        // The facade gets the forwarder once, at the first attach. Later game objects only replace
        // target_, so a notification is not delivered twice.
        if (!registered_) pf::RemoteNotifications::addListener(this);
        registered_ = true;
        target_ = game;
    }
    void detach(GameLua* game) {
        // When a new game object has attached before the old one is destroyed, the old one's
        // detach must not cut off the new one.
        if (target_ == game) target_ = nullptr;
    }
    void onRemoteNotification(const std::string& payload) override {
        if (target_) target_->onRemoteNotification(payload);
    }
    void onDeviceTokenReceived(const std::string& token) override {
        if (target_) target_->onDeviceTokenReceived(token);
    }

private:
    GameLua* target_ = nullptr;
    bool registered_ = false;
};

}  // namespace

const char* const GameLua::APP_STORE_ID = "1000000001";

GameLua::GameLua(GameApp* gameApp, const GameLuaSetup& setup, game::Resources* res, lua::LuaState* state,
                 gr::Context* ctx)
    : lua::LuaObject(state),
      context(ctx),
      app(gameApp),
      resources(res),
      keyPressedTable(state),
      keyReleasedTable(state),
      keyHoldTable(state),
      cursorTable(state),
      multitouchSweepTable(state),
      multitouchZoomTable(state),
      objectsTable(state),
      clippedTextTable(state),
      blockTable(state),
      webViewLuaInterface(state) {
    publishSetup(setup);
    // The comparison is exact and case-sensitive: every model string other than these two leaves
    // the cloud services enabled.
    cloudServicesEnabled = setup.deviceModel != "windows" && setup.deviceModel != "osx";
    // Both keys have to be filled in before makeVariantConfig is handed them further down.
    gamelua::detail::writeBundleKey(bundleKey);
    gamelua::detail::writeSaveFileKey(saveFileKey);
    registerNatives();

    set("uniqueDeviceId", pf::DeviceID().getHashedDeviceID());
    set("screenWidth", static_cast<float>(context->getWidth()));
    set("screenHeight", static_cast<float>(context->getHeight()));

    set("keyPressed", keyPressedTable);
    set("keyReleased", keyReleasedTable);
    set("keyHold", keyHoldTable);
    set("cursor", cursorTable);
    set("multitouchSweep", multitouchSweepTable);
    set("multitouchZoom", multitouchZoomTable);
    multitouchZoomTable.set("zoomCoolingTime", -1);
    set("clippedText", clippedTextTable);
    set("objects", objectsTable);

    world = gamelua::box2dport::createWorld(b2Vec2(0, 20), this, this);

    set("highscores", loadPersistentFile("highscores.lua"));
    set("settings", loadPersistentFile("settings.lua"));
    set("bi_data", loadPersistentFile("bi_data.lua"));

    lua::LuaTable biData = tableField("bi_data");
    // A first run has no count yet, so it starts from 0 before the increment. An existing value is
    // kept.
    if (biData.isNil("sessionCount")) biData.set("sessionCount", 0);
    increment_session_count();
    // Saved here as well as in the destructor, so a session that ends without running the
    // destructor has still had its table written once.
    saveQuietly("bi_data.lua", "bi_data");

    variantConfig =
        services::current().makeVariantConfig(state, "variant", "variantconfig.json", bundleKey, saveFileKey);

    // Converting a negative float to unsigned is undefined, so the test below turns negative
    // values, 0 and NaN into 0; 12.0 gives 12.
    const float sessions = biData.get<float>("sessionCount");
    initCloudServices(state, context, sessions > 0 ? static_cast<unsigned>(sessions) : 0u);

    appSettings = new pf::AppSettings();
    localNotifications = new pf::LocalNotifications();
    pf::LocalNotifications::addListener(this);
    remoteNotifications = new pf::RemoteNotifications();
    RemoteForwarder::instance().attach(this);

    // When the field is not a table, an empty one takes its place, and the isEmpty test below then
    // keeps isBoolean and get from being called on it.
    lua::LuaTable settings = isTable("settings") ? tableField("settings") : lua::LuaTable();
    const bool disabled = !settings.isEmpty() && settings.isBoolean("remoteNotificationsDisabled") &&
                          settings.get<bool>("remoteNotificationsDisabled");
    // Notifications are on unless the setting is the boolean true: a missing key, false or a value
    // of another type all leave them on.
    pf::RemoteNotifications::registerForNotifications(!disabled);

    gameTimerStart = static_cast<uint64_t>(lang::currentTimeMillis());
    particles = std::make_unique<Particles>(state, this, resources);
}

GameLua::~GameLua() {
    // Both notification sources are cut off first, so that they cannot call into an object that is
    // being taken apart.
    pf::LocalNotifications::removeListener(this);
    RemoteForwarder::instance().detach(this);
    // The payment and asset services call back into this object: they go first.
    payment.reset();
    stickerAssets.reset();
    // The tables can still be read here, because the Lua base object is destroyed only after this
    // body has ended. A failed save is logged and the teardown goes on.
    saveQuietly("bi_data.lua", "bi_data");
    saveQuietly("settings.lua", "settings");
    maskedImages.clear();
    // The map holds owning raw pointers, so each object is deleted by hand. This happens while the
    // physics world still exists, and the clear then drops the dangling pointers before the world
    // goes.
    for (auto& entry : objectsByName) delete entry.second;
    objectsByName.clear();
    world.reset();
    analyticsManager.reset();
    cloudConfiguration.reset();
}

void GameLua::publishSetup(const GameLuaSetup& setup) {
    set("res", setup.res);
    set("imagePath", setup.imagePath);
    set("fontPath", setup.fontPath);
    set("audioPath", setup.audioPath);
    set("localizationPath", setup.localizationPath);
    set("levelPath", setup.levelPath);
    set("scriptPath", setup.scriptPath);
    set("deviceModel", setup.deviceModel);
    set("isHDVersion", setup.isHDVersion);
    set("showCursor", setup.showCursor);
}

lua::LuaTable GameLua::tableField(const char* key) const { return get<lua::LuaTable>(key); }

// Writes one of the handler's tables to its file and turns a std::exception into a log entry. The
// destructor depends on this, since an exception leaving it would end the program; in the
// constructor, a failed save does not stop the game object from being built.
void GameLua::saveQuietly(const char* fileName, const char* tableName) {
    try {
        saveLuaFile(fileName, tableName, true);
    } catch (const std::exception& e) {
        lang::log::log("", SOURCE, "saveLuaFile", __LINE__, lang::log::ERROR, "Saving %s failed: %s", fileName,
                       e.what());
    }
}

// Goes through the joint list and compares the name with both ends of each joint, so the cost
// grows with the number of joints. The match is exact, and an empty list gives false.
bool GameLua::isObjectInJoint(const std::string& name) const {
    for (const JointRecord& j : joints) {
        if (j.objectA == name || j.objectB == name) return true;
    }
    return false;
}
