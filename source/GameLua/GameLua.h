// The game's native core: the object whose Lua table is the environment of the
// game logic. It owns the physics world and the level's objects, the save-data
// tables and the keys of the encrypted files, the notification facades and the
// game's cloud objects, and offers the scripts 171 natives (natives/). Main
// thread only; held through lang::Ptr by the application.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>

#include <GameLua/GameObject.h>
#include <GameLua/detail/Box2DPort.h>
#include <GameLua/JointRecord.h>
#include <GameLua/detail/ObjectRegistry.h>
#include <GameLua/services/PaymentService.h>
#include <GameLua/services/PushService.h>
#include <GameLua/services/ServiceFactory.h>
#include <GameLua/services/StickerAssets.h>
#include <lang/Link.h>
#include <lua/LuaObject.h>
#include <pf/AppSettings.h>
#include <pf/LocalNotifications.h>
#include <pf/LocalNotificationsListener.h>
#include <pf/RemoteNotifications.h>
#include <pf/RemoteNotificationsListener.h>
#include <pf/lua/WebViewLuaInterface.h>

class GameApp;
class DynamicHandler;
class MaskedImage;
class Particles;
struct ThemeLayer;
namespace gamelua {
namespace detail {
class FieldKeys;
}
}  // namespace gamelua
namespace audio {
class AudioOutput;
}
namespace game {
class Resources;
class SpriteSheet;
}  // namespace game
namespace gr {
class Context;
}
namespace io {
class InputStream;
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

    // Back to the play state construction leaves (GameLuaReset.cpp): no level,
    // objects, joints, theme, particles, trajectories or dynamic handler, a new
    // world, the natives' flags and scales and the application's zoom fields at
    // their first values. The Lua tables, save files and services are left alone.
    void resetPlayState();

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

    // --- game objects (GameLuaObjects.cpp, natives/ObjectNatives.cpp)
    void createBox(const std::string& name, const std::string& sprite, float x, float y, float width, float height,
                   float density, float friction, float restitution, bool collisionEnabled, bool controllable,
                   float zOrder);
    int createBlock(lua::LuaState* state);
    void createCircle(const std::string& name, const std::string& sprite, float x, float y, float radius,
                      float density, float friction, float restitution, bool collisionEnabled, bool controllable,
                      float zOrder);
    void createPolygon(const std::string& name, const std::string& sprite, float x, float y, float width,
                       float height, float density, float friction, float restitution, bool collisionEnabled,
                       bool controllable, float zOrder);
    void clearVertices();
    void addVertex(float x, float y);
    void removeObject(const std::string& name);
    void setPosition(const std::string& name, float x, float y);
    void setRotation(const std::string& name, float angle);
    void setZOrder(const std::string& name, float zOrder);
    void setVelocity(const std::string& name, float vx, float vy);
    void setAngularVelocity(const std::string& name, float w);
    float getAngularVelocity(const std::string& name);
    float getVelocity(const std::string& name);
    int getLinearVelocity(lua::LuaState* state);
    void setLinearDamping(const std::string& name, float damping);
    void setAngularDamping(const std::string& name, float damping);
    float getLinearDamping(const std::string& name);
    void applyImpulse(const std::string& name, float x, float y, float pointX, float pointY);
    void applyForce(const std::string& name, float x, float y, float pointX, float pointY);
    void setStatic(const std::string& name, bool isStatic);
    void setSleeping(const std::string& name, bool sleeping);
    void setBulletEnabled(const std::string& name, bool enabled);
    void setCollisionEnabled(const std::string& name, bool enabled);
    void setMaterial(const std::string& name, const std::string& material);
    void setObjectParameter(const std::string& name, float id, float value);
    void setPhysicsEnabled(bool enabled);
    bool isPhysicsEnabled();
    void setEditing(bool nowEditing);
    bool isEditing();
    void setTopLeft(float x, float y);
    void setWorldScale(float scale);
    void setMaxWorldScale(float scale);
    void setMinWorldScale(float scale);
    void setPhysicsSimulationScale(float factor);
    // The record of a live object, or null.
    GameObject* findObject(const std::string& name) const;
    // Runs fn now, or, while the world is inside its step (a contact callback),
    // after the step in call order; true when it was queued.
    bool deferWhileLocked(std::function<void()> fn);
    // Runs the calls queued during the last step (the frame, after each step).
    void runPostStepQueue();
    // One world step of dt seconds, then the queued calls; a Lua error of a
    // contact callback of this step is raised here, after the step.
    void stepWorld(float dt);

    // --- joints (GameLuaJoints.cpp, natives/JointNatives.cpp)
    int createJoint(lua::LuaState* state);
    int createJoints(lua::LuaState* state);
    void destroyJoint(const std::string& name);
    void destroyAllJoints(bool keepLanternLights, bool startDestroyTimers);
    int setJointParameters(lua::LuaState* state);
    float getJointReactionForce(const std::string& name);
    void checkJointLimits(const std::string& name);
    void setTransformWithJoint(const std::string& nameA, const std::string& nameB, float x, float y, float angle,
                               float offsetX, float offsetY, float relativeAngle);
    void removeJointsFromObject(const std::string& name, bool keepDestroyLinks);
    void activateAndRemoveDestroyJoints(const std::string& name);

    // --- world queries and coordinates (natives/QueryNatives.cpp)
    float getAngle(const std::string& name);
    int getIntersectingObjects(lua::LuaState* state);
    int getRayCastedObjects(lua::LuaState* state);
    int getWorldPoint(lua::LuaState* state);
    int getLocalPoint(lua::LuaState* state);
    int setGameParameters(lua::LuaState* state);
    void printGlobals();

    // --- levels (GameLuaLevels.cpp)
    void loadLevel(const std::string& levelName);
    void saveLevel(const std::string& levelName);
    bool checkForLuaFile(const std::string& fileName);
    // Destroys every object, joint and link of the level (bodies included).
    void clearLevel();

    // --- theme (GameLuaTheme.cpp, natives/ThemeNatives.cpp)
    // Theme layer indices count the background layers first, then the foreground ones.
    void setTheme(const std::string& themeName);
    void updateBackgroundAndForegroundScrollingNative(float dt, bool force);
    void drawBackgroundNative();
    void drawLayer(float index);
    void drawForegroundNative();
    void createThemeSprite(const std::string& name, const std::string& spriteId, float x, float y, float scaleX,
                           float scaleY, float angle, float layer, float rotationSpeed, bool mirrored);
    void removeThemeSprite(const std::string& name, float layer);
    void modifyThemeSprite(const std::string& name, float x, float y, float scaleX, float scaleY, float angle,
                           float layer);
    void setThemeSprite(const std::string& name, const std::string& spriteId, float layer);
    void rotateThemeSprites(float dt);
    // The layer at a theme layer index (truncated toward zero), or null when the
    // index is negative, not finite or past the layers.
    ThemeLayer* themeLayerAt(float index);

    // --- drawing (GameLuaDrawing.cpp, natives/DrawNatives.cpp)
    void drawGameNative();
    // One object's sprite or composite sprite; drawGameNative has set its pivot.
    void drawObjectSprite(GameObject& object, bool ignoreScale);
    void drawTrails();
    void drawSlingScopeNative(float vx, float vy);
    void setSprite(const std::string& objectName, const std::string& spriteName);
    void setTexture(const std::string& objectName, const std::string& sheetName);
    void drawLine2D(float x1, float y1, float x2, float y2, float width, float r, float g, float b, float a);
    void drawCompoSprite(const std::string& name, float x, float y, float scaleX, float scaleY);
    void throwException(const std::string& text);
    void setChannelCountLimit(int track, int maxSounds);
    void toggleZoomSteps(float minZoom, float maxZoom, int steps);
    void createDirectory(const std::string& path);
    bool checkDirectory(const std::string& path);
    void restoreSpriteReferences();
    void startNewTrajectory();
    // index 1..3 of the current group; a slot outside 0..5 is ignored.
    void addToTrajectory(float index, float x, float y);
    void addPuffToTrajectory(float index, float x, float y);
    void drawRect(float r, float g, float b, float a, float x1, float y1, float x2, float y2, bool keepDrawState);
    void drawTexturedRect(const std::string& spriteId, float x1, float y1, float x2, float y2, bool flag);
    void drawMaskedSprite(float x, float y, const std::string& maskSheet, const std::string& spriteId, float scaleX,
                          float scaleY);
    int setRenderState(lua::LuaState* state);
    // The batch of masked sprites of sheet and texture sheet name, made when
    // missing; null when the sheet is gone.
    MaskedImage* maskedImageFor(const game::SpriteSheet* sheet, const std::string& textureName);
    // drawObjectSprite with the script global g_ingame_assets_are_sd read once per
    // frame by the caller.
    void drawObjectSprite(GameObject& object, bool ignoreScale, bool assetsAreSD);
    bool assetsAreStandardDefinition();

    // --- data files, calendar, sprite-sheet handler (GameLuaDataFile.cpp, natives/DataNatives.cpp,
    // natives/TimeNatives.cpp)
    void loadDATFileToTable(const std::string& fileName, const std::string& key);
    void createDynamicHandler(const std::string& name);
    lua::LuaTable getCurrentTime();
    int getTimeDifference(lua::LuaState* state);
    int getTimeDifferenceInSeconds(lua::LuaState* state);
    int getTimeDifferenceInCalendarDays(const lua::LuaTable& a, const lua::LuaTable& b);
    void resetTimer();
    int getGameTimer(lua::LuaState* state);
    int getGameTimerMillis(lua::LuaState* state);

    // --- particles and text (Particles.cpp, GameLuaText.cpp)
    // The menu list's drawing and motion; dt in seconds.
    void drawMenuParticlesNative();
    void updateMenuParticlesNative(float dt);
    void setMenuParticlesScale(float scale);
    void enableInGameParticlesNative(bool enabled);
    // levelLimits = (left, right, top) truncated; the particle limits take left
    // and right as given. The fourth number is not used.
    void setLevelLimits(float left, float top, float right, float fourth);
    void setParticleSystemLimits(float minX, float maxX);
    // Breaks the text of key into lines narrower than maxWidth pixels (after
    // g_ui_scale) and publishes them in clippedText.
    void clipText(const std::string& textGroupSetName, const std::string& key, float maxWidth);

    // --- notifications bridge (GameLuaNotifications.cpp, natives/NotificationNatives.cpp)
    bool addLocalNotificationAfter(const std::string& eventName, float seconds, const std::string& text);
    // Cancels the notification scheduled for eventName; always true.
    bool removeLocalNotification(const std::string& eventName);
    void removeAllLocalNotifications();
    void setLocalNotificationCallback(const std::string& name);
    void setNotificationsEnabled(bool enabled);
    void onLocalNotification(const std::string& eventName) override;
    void onRemoteNotification(const std::string& payload) override;
    void onDeviceTokenReceived(const std::string& token) override;
    // The platform registration, then the cloud registration queued for the one
    // registration thread, which sends them in the order they were asked for.
    void setRemoteNotificationsEnabled(bool enabled);
    // One registration on the registration thread: it has only its copies of the
    // push service (made over the identity) and the token, so the game may go
    // while it runs.
    static void registerForNotificationService(bool enabled, const std::shared_ptr<services::PushService>& push,
                                               const std::string& token);

    // --- Game Center bridge (GameLuaGameCenter.cpp, natives/GameCenterNatives.cpp)
    void initGameCenter();
    void getLeaderboardScoresForPlayers();
    void getLeaderboardScoresForRange(const std::string& category, float location, float length);
    void showLeaderboards();
    void showAchievements();
    void postHighscore(const std::string& category, float score);
    void unlockAchievement(const std::string& identifier, const std::string& ignored);
    void onGameCenterEnabled(GameCenter* bridge, const std::string& playerID, const std::string& alias);
    void onGameCenterDisabled();
    void onGameCenterUnavailable();
    void onGameCenterInitFinished();
    void onLeaderboardCategoriesLoaded(const std::map<std::string, std::string>& categories);
    void onLeaderboardScoresLoaded(const std::vector<GameCenter::Score>& scores, const std::string& category,
                                   int range, int localRank, int localScore);
    void onAchievementDescriptionsLoaded(const std::vector<GameCenter::AchievementInfo>& descriptions);
    void onAchievementsLoaded(const std::vector<GameCenter::AchievementInfo>& achievements);
    void setAchievementsLoading(bool flag);
    void onHighscorePosted(const std::string& category);
    void onAchievementUnlocked(const std::string& identifier);
    void onGameCenterViewClosed(const std::string& type);
    void requestLeaderboards();
    void requestAchievements();
    bool isGameCenterEnabled() const;

    // --- payment bridge (GameLuaPayment.cpp, GameLuaPaymentTables.cpp, natives/PaymentNatives.cpp)
    enum PaymentState {
        PAYMENT_NOT_INITIALIZED = 0,
        PAYMENT_INITIALIZING = 1,
        PAYMENT_INIT_RETRY_PENDING = 2,
        PAYMENT_READY = 3,
        PAYMENT_CATALOG_RETRYING = 4,
        PAYMENT_CATALOG_RETRY_PENDING = 5,
    };
    struct PendingPurchase {
        std::string productId;
        int status = 0;
    };
    struct RestoredPurchase {
        std::string receiptId, transactionId;
        int status = 0;
    };
    // Failures in a row after which the script hears of them; the wait between tries.
    static constexpr uint32_t PAYMENT_MAX_TRIES = 4;
    static constexpr uint64_t PAYMENT_RETRY_WAIT_MS = 15001;
    void payment_providerInitialize();
    void payment_catalogFetch();
    void payment_walletFetch();
    void payment_consumeVoucher(const std::string& voucherId);
    std::string paymentRequestPurchase(const std::string& productId);
    void paymentRequestRestore();
    void payment_redeemCode(const std::string& code);
    bool payment_isPaymentEnabled();
    bool payment_providerInitialized();
    bool payment_isProviderInitialisationInProgress();
    bool payment_walletFetched();
    bool payment_isPaymentPurchaseLimitReached();
    bool payment_isRestoreAutomatic();
    bool payment_isPurchasePending(const std::string& productId);
    lua::LuaTable payment_getCatalog();
    void paymentVerifyReward(const std::string& ruleId);
    void paymentReportReward(const std::string& ruleId);
    lua::LuaTable payment_getVerifiedRewards();
    // The second step of onLoginAccepted and the frame's retry step.
    void setUpPayment();
    void paymentRetryStep();
    void onPaymentProviderInitialized(const std::string& text);
    void onPaymentProviderInitializationFailed(int code, const std::string& text);
    void onPurchaseResponse(const qvs::Payment::Info& info);
    void onCatalogFetched(const std::string& text);
    void onCatalogFetchFailed(int code, const std::string& text);
    void onRestoredPurchase(const qvs::Payment::Info& info);
    void onRestoreFinished(bool success);
    void onWalletFetched(const std::string& text);
    void onWalletFetchFailed(int code, const std::string& text);
    // Calls the scripts' Payment[function](answer); without that table, logs and drops it.
    void answerPaymentScripts(const char* function, const lua::LuaTable& answer);
    void onCodeRedeemed(const std::string& code, const std::string& voucherId);
    void onCodeRedeemFailed(int code, const std::string& text);
    lua::LuaTable makeCatalogTable();
    // The client data's "amount" as {quantity = n}; false (table untouched) when
    // the text is not a JSON object with a Number "amount".
    static bool readClientData(const std::string& json, lua::LuaTable& table);
    lua::LuaTable makeWalletList(const std::vector<qvs::Payment::Voucher>& vouchers);
    static const char* voucherSourceTypeName(int sourceType);

    // --- cross-promotion stickers (GameLuaStickers.cpp, natives/StickerNatives.cpp)
    std::string xpromo_getStickerSpriteName(const std::string& name);
    bool xpromo_isStickerLoaded(const std::string& name);
    bool xpromo_isStickerBeingLoaded();
    void xpromoLoadSticker(const std::string& name);
    // One sheet of one sprite from the image in stream, registered as spriteName.
    bool xpromoCreateSpriteFromImage(const lang::Ptr<io::InputStream>& stream, const std::string& spriteName);
    static const std::string& stickerSpritePrefix();
    static const std::string& stickerFileExtension();

    // --- contact filter, damage model and awning bounce (GameLuaContacts.cpp)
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
    std::unique_ptr<Particles> particles;  // made at the end of construction
    bool inGameParticlesEnabled = true;
    lua::LuaTable multitouchSweepTable, multitouchZoomTable;
    uint32_t backgroundColor = 0xFFFFFFFFu;
    int32_t moverBufferIndex = 0;
    float skyColor[3] = {0, 0, 0};     // theme sky colour r, g, b
    float groundColor[3] = {0, 0, 0};  // theme ground colour r, g, b
    std::vector<ThemeLayer> backgroundLayers;
    // drawGameNative's records of one layer, kept so that a frame allocates none.
    std::vector<GameObject*> drawnRecords;
    std::vector<ThemeLayer> foregroundLayers;
    std::vector<b2Vec2> vertexBuffer;
    std::unique_ptr<b2World> world;
    gamelua::detail::ObjectRegistry objectsByName;  // owns the records
    // While the object pass runs (it calls the scripts), records that leave the
    // level wait here, marked dropped, and are freed when the pass ends.
    int objectPassDepth = 0;
    // The field names the object pass writes, made on its first run.
    std::unique_ptr<gamelua::detail::FieldKeys> passKeys;
    std::vector<const void*> passTables;  // the pass's tables, for cache hints only
    std::unique_ptr<gamelua::detail::FieldKeys> jointKeys;  // the anchors' field names
    std::unique_ptr<gamelua::detail::FieldKeys> frameKeys;  // the names publishFrameValues writes
    std::vector<GameObject*> retiredObjects;
    std::map<int, std::vector<std::string>> zOrderLayers;
    std::map<std::string, GameObject*> controllableObjects;
    std::map<std::string, GameObject*> characterObjects;
    std::vector<JointRecord> joints;
    std::vector<JointRecord> destroyLinks;
    std::vector<std::function<void()>> postStepQueue;  // world changes asked for inside a step
    std::exception_ptr pendingContactError;            // the first Lua error of the running step
    gamelua::box2dport::RunawayGuard runaways;         // the pose of every body across a step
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
    // Trail points and puffs in world pixels; slots 0..2 and 3..5 are the two groups.
    std::array<std::vector<std::array<float, 2>>, 6> trajectoryPoints;
    std::array<std::vector<std::array<float, 2>>, 6> trajectoryPuffs;
    int trajectoryGroup = 0;  // first slot of the current group (0 or 3)
    // Masked images by sprite sheet (its key in the resources, so that the draw
    // order of the batches is the same in every run) and texture sheet name.
    std::map<std::string, std::map<std::string, lang::Ptr<MaskedImage>>> maskedImages;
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
    lang::Ptr<DynamicHandler> dynamicHandler;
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
    // --- Game Center bridge (GameLuaGameCenter.cpp)
    GameCenter* gameCenterBridge = nullptr;       // the bridge of the last authenticated player; not owned
    GameCenter* applicationGameCenter = nullptr;  // the start-up's bridge (services::ServiceFactory::makeGameCenter)
    // --- payment bridge (GameLuaPayment.cpp)
    std::unique_ptr<services::PaymentService> payment;
    int paymentState = PAYMENT_NOT_INITIALIZED;
    uint32_t paymentRetryCount = 0;
    uint64_t paymentRetryTime = 0;  // lang::currentTimeMillis of the last failure
    std::vector<qvs::Payment::Product> products;
    std::map<std::string, PendingPurchase> pendingPurchases;    // by transaction id
    std::map<std::string, RestoredPurchase> restoredPurchases;  // by product id
    bool walletFetched = false;
    std::vector<std::string> verifiedRewards;
    // --- cross-promotion stickers (GameLuaStickers.cpp)
    std::unique_ptr<services::StickerAssets> stickerAssets;
    int stickerState = 0;  // 1 while a download runs

private:
    void publishSetup(const GameLuaSetup& setup);
    void registerNatives();
    // The natives' common reading of the object's table field key as a table.
    lua::LuaTable tableField(const char* key) const;
    // Runs the step's object pass (fixed steps, interpolation, object pass, joints).
    void updatePhysics(float dt, float factor, float scaledDt);
    void objectPass(float scaledDt);
    // Cache hints for the records and bodies the frame's walks read next.
    void warmRecords() const;
    // The frame's values for the scripts: screen size, texture memory, zoom,
    // the audio tracks' debug tables (outside release builds) and the touches.
    void publishFrameValues(bool releaseBuild, audio::AudioOutput* output);
    // Writes each joint's anchors into its table, objects.joints[name].
    void writeJointAnchors();
    void applyCloudConfiguration();
    // Saves of construction and destruction: failures are logged, never thrown.
    void saveQuietly(const char* fileName, const char* tableName);
    // Object creation: the record under name (an older object of that name is
    // removed first), its Lua table, its layer.
    GameObject& registerObject(const std::string& name, b2Body* body, lua::LuaTable& table, float x, float y,
                               float zOrder, bool collisionEnabled, bool controllable);
    void dropObject(const std::string& name, bool runDestroyLinks);
    // Frees a record already out of objectsByName (body destroyed), or keeps it
    // marked dropped until the running object pass ends.
    void retireObject(GameObject* o);
    void createBlockFrom(const lua::LuaTable& spec);
    void playerPlayerContact(GameObject& a, GameObject& b);
    void playerBlockContact(b2Contact* contact, GameObject& player, GameObject& target);
    void blockBlockContact(GameObject& a, GameObject& b);
    bool hitBlock(GameObject& o, float impact, float mult, float& damage);
    // points: the world anchors of a distance joint of coordType 1.
    void createJointFrom(const lua::LuaTable& def, const std::array<float, 4>& points);
    lua::LuaTable worldTable();
};
