// The game's native core: the object whose Lua table is the environment of the
// game logic. It owns the physics world and the level's objects, the save-data
// tables and the keys of the encrypted files, the notification facades and the
// game's cloud objects, and offers the scripts 171 natives (natives/). Main
// thread only; held through lang::Ptr by the application.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>

#include <GameLua/GameObject.h>
#include <GameLua/JointRecord.h>
#include <GameLua/services/ServiceFactory.h>
#include <lang/Link.h>
#include <lua/LuaObject.h>
#include <pf/AppSettings.h>
#include <pf/LocalNotifications.h>
#include <pf/LocalNotificationsListener.h>
#include <pf/RemoteNotifications.h>
#include <pf/RemoteNotificationsListener.h>
#include <pf/lua/WebViewLuaInterface.h>

class GameApp;
namespace game {
class Resources;
}
namespace gr {
class Context;
}

// What the start-up hands to the constructor.
struct GameLuaSetup {
    lua::LuaObject* res = nullptr;  // the resource object, published as "res"
    std::string imagePath, fontPath, audioPath, localizationPath, levelPath, scriptPath;
    std::string deviceModel;
    bool isHDVersion = false;
    bool showCursor = false;
};

class GameLua : public lua::LuaObject,
                public pf::LocalNotificationsListener,
                public pf::RemoteNotificationsListener,
                public b2ContactListener,
                public b2ContactFilter {
public:
    // app, resources and context are not owned and must outlive the object.
    GameLua(GameApp* app, const GameLuaSetup& setup, game::Resources* resources, lua::LuaState* state,
            gr::Context* context);
    ~GameLua() override;

    // --- the frame (GameLuaFrame.cpp)
    void update(float dt);
    void render();
    uint32_t getBackgroundColor() const { return backgroundColor; }
    void loadGameLogic(const std::string& path);
    void createStartUpAssets();
    void activate(bool active, int elapsedMs);
    void sendEvent(const std::string& eventId, const lua::LuaTable& params);
    void openURL(const std::string& url);

    // --- files (GameLuaFiles.cpp)
    void loadDataFile(const std::string& fileName, const std::string& key, bool intoBlockTable, bool mergeBlocks);
    void mergeBlockFile(const lua::LuaTable& table);
    lua::LuaTable loadPersistentFile(const std::string& fileName);
    void saveLuaFile(const std::string& fileName, const std::string& tableName, bool encrypted);
    void loadLuaFile(const std::string& fileName, const std::string& key);
    int loadLuaFileToObject(lua::LuaState* state);

    // --- cloud start-up, server time, privacy, motion (GameLuaCloud.cpp)
    void initCloudServices(lua::LuaState* state, gr::Context* context, unsigned sessionCount);
    void updateAdCustomParameters();
    void onLoginAccepted();
    void startServerTime();
    void onServerTimeError(ServerTime::EServerTimeError error);
    void onServerTimeSynchronized();
    void enableMotion(bool enabled);
    bool isMotionEnabled();
    void toggleNFC(bool enabled);
    void showGdprStartupDialogs();
    void showPrivacyInfo();

    // --- window, device and diagnostics natives (natives/WindowNatives.cpp)
    int drawSpriteWithShader(lua::LuaState* state);
    void requestExit();
    void print(const std::string& text);
    void printInfo(const std::string& text);
    void printError(const std::string& text);
    void setBGColor(float red, float green, float blue);
    void increment_session_count();
    void captureMouse(bool capture);
    bool isMouseCaptured();
    void setFullScreenMode(bool fullscreen);
    void setResolution(float width, float height);
    void setRetinaResolution(bool retina);
    bool isInFullScreenMode();
    std::string getClipboardText();
    void setIsMultitouchMouseWheelSimulationEnabled(bool enabled);
    bool doesMouseClickSetsTouchCount();
    void enableSmoothZooming(bool enabled);
    std::string getDeviceID();
    int checkApprater(lua::LuaState* state);
    void answerApprater(const std::string& answer);
    int isSystemRatingPromptSupported(lua::LuaState* state);
    void showSystemRatingPrompt();
    void setMaxTranslation(float limit);
    std::string getOSName();
    std::string getOSVersion();
    std::string getModel();
    std::string getManufacturer();
    void stopAppUpdates();
    void startAppUpdates();

    // --- members of bridges not built yet; they do nothing
    void removeAllLocalNotifications();
    void onLocalNotification(const std::string& eventName) override;
    void onRemoteNotification(const std::string& payload) override;
    void onDeviceTokenReceived(const std::string& token) override;

    // --- contact callbacks (the damage model is not built yet)
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;

    // True when name is one of the two objects of a joint record.
    bool isObjectInJoint(const std::string& name) const;

    // The native registration of natives/NativeTable.cpp: typed and raw forms.
    void bindMemberFunction(const char* name, int (GameLua::*method)(lua::LuaState*));

    // Store identifier of the product, handed to the rate-this-app service.
    static const char* const APP_STORE_ID;

    // --- fields, in the order of the game object's description
    bool appUpdatesStopped = false;
    gr::Context* context;
    GameApp* app;
    game::Resources* resources;
    lua::LuaTable keyPressedTable, keyReleasedTable, keyHoldTable, cursorTable;
    bool deterministicPhysics = false;
    bool inGameParticlesEnabled = true;
    lua::LuaTable multitouchSweepTable, multitouchZoomTable;
    uint32_t backgroundColor = 0xFFFFFFFFu;
    int32_t moverBufferIndex = 0;
    std::vector<b2Vec2> vertexBuffer;
    std::unique_ptr<b2World> world;
    std::map<std::string, GameObject*> objectsByName;  // owns the records
    std::map<int, std::vector<std::string>> zOrderLayers;
    std::map<std::string, GameObject*> controllableObjects;
    std::map<std::string, GameObject*> characterObjects;
    std::vector<JointRecord> joints;
    std::vector<JointRecord> destroyLinks;
    lua::LuaTable objectsTable, clippedTextTable, blockTable;
    lua::LuaTable deadBlocks;
    float physicsSimulationScale = 1.0f;
    bool physicsEnabled = false;
    bool levelLoading = false;
    bool editing = false;
    bool gameLogicLoaded = false;
    float topLeft[2] = {0, 0};
    float physicsTimeAccumulator = 0;
    float worldScale = 1.0f;
    float impactDivisor = 10.0f;
    int32_t levelLimits[3] = {0, 0, 0};  // left, right, top
    std::vector<uint8_t> saveFileKey;
    std::vector<uint8_t> bundleKey;
    std::unique_ptr<AnalyticsManager> analyticsManager;
    lang::Ptr<pf::AppSettings> appSettings;
    lang::Ptr<pf::LocalNotifications> localNotifications;
    std::string localNotificationCallback;
    lang::Ptr<pf::RemoteNotifications> remoteNotifications;
    std::string deviceToken;
    pf::WebViewLuaInterface webViewLuaInterface;  // the scripts' "WebView"
    bool active = true;
    std::unique_ptr<CloudConfiguration> cloudConfiguration;
    char clientSecret[33] = {};
    bool cloudConfigurationApplied = false;
    lang::Ptr<WexelAccount> wexelAccount;
    WexelAds* wexelAds = nullptr;  // kept by the service factory, never deleted here
    lang::Ptr<VariantConfig> variantConfig;
    uint64_t gameTimerStart = 0;
    int64_t gameTimerMillisStart = -1;
    lang::Ptr<ServerTime> serverTime;
    lang::Ptr<lang::event::Link> serverTimeErrorLink, serverTimeSynchronizedLink;
    bool cloudServicesEnabled = true;

private:
    void publishSetup(const GameLuaSetup& setup);
    void registerNatives();
    // The natives' common reading of the object's table field key as a table.
    lua::LuaTable tableField(const char* key) const;
    // Runs the step's object pass (fixed steps, interpolation, object pass, joints).
    void updatePhysics(float dt, float factor, float scaledDt);
    void objectPass(float scaledDt);
    void applyCloudConfiguration();
    // Saves of construction and destruction: failures are logged, never thrown.
    void saveQuietly(const char* fileName, const char* tableName);
};
