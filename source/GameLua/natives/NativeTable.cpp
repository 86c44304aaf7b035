/*
 * Fills the Lua table of GameLua with its native functions. The per-area add functions first put
 * binders into a map local to registerNatives, keyed by the Lua name. registerNatives then walks
 * the fixed name list: a name with a row has its binder run on this object, and a name without one
 * gets a closure that throws when called. The list therefore decides what scripts can see, and a
 * row whose name is not in it is never bound.
 */
#include <GameLua/natives/NativeBindings.h>

#include <GameLua/GameLua.h>
#include <lua/LuaException.h>
#include <lua/LuaStackGuard.h>

namespace gamelua {

// The size is written out, so one name too many does not compile, while one too few leaves a null
// pointer at the end that registerNatives would look up as a name.
const char* const NATIVE_NAMES[171] = {
    "drawSpriteWithShader", "requestExit", "print", "printInfo", "printError", "getGameTimer",
    "getGameTimerMillis", "setBGColor", "increment_session_count", "captureMouse", "isMouseCaptured",
    "setFullScreenMode", "setResolution", "setRetinaResolution", "isInFullScreenMode", "getClipboardText",
    "setIsMultitouchMouseWheelSimulationEnabled", "doesMouseClickSetsTouchCount", "enableSmoothZooming",
    "getDeviceID", "checkApprater", "answerApprater", "isSystemRatingPromptSupported", "showSystemRatingPrompt",
    "createDynamicHandler", "createBox", "createBlock", "createCircle", "createPolygon", "createJoint",
    "createJoints", "createThemeSprite", "removeThemeSprite", "modifyThemeSprite", "rotateThemeSprites",
    "setThemeSprite", "destroyJoint", "destroyAllJoints", "setJointParameters", "getJointReactionForce",
    "clearVertices", "addVertex", "applyImpulse", "applyForce", "setPosition", "setZOrder", "setRotation",
    "setTransformWithJoint", "setVelocity", "setAngularVelocity", "getAngularVelocity", "getVelocity",
    "getLinearVelocity", "setLinearDamping", "getLinearDamping", "setAngularDamping", "setPhysicsSimulationScale",
    "setPhysicsEnabled", "isPhysicsEnabled", "setTopLeft", "setMaxWorldScale", "setMinWorldScale", "removeObject",
    "activateAndRemoveDestroyJoints", "setEditing", "isEditing", "setWorldScale", "drawRect", "drawTexturedRect",
    "removeJointsFromObject", "drawMaskedSprite", "setRenderState", "loadLevel", "saveLevel", "saveLuaFile",
    "createDirectory", "checkDirectory", "drawGameNative", "drawBackgroundNative",
    "updateBackgroundAndForegroundScrollingNative", "drawLayer", "drawSlingScopeNative", "drawMenuParticlesNative",
    "updateMenuParticlesNative", "setMenuParticlesScale", "enableInGameParticlesNative", "setSprite", "setMaterial",
    "setTexture", "setTheme", "setSleeping", "drawLine2D", "drawCompoSprite", "throwException",
    "setChannelCountLimit", "drawForegroundNative", "setObjectParameter", "setStatic", "setCollisionEnabled",
    "setBulletEnabled", "toggleZoomSteps", "clipText", "startNewTrajectory", "addToTrajectory",
    "addPuffToTrajectory", "setLevelLimits", "setParticleSystemLimits", "checkForLuaFile", "initGameCenter",
    "getLeaderboardScoresForPlayers", "getLeaderboardScoresForRange", "showLeaderboards", "showAchievements",
    "postHighscore", "unlockAchievement", "addLocalNotificationAfter", "removeLocalNotification",
    "removeAllLocalNotifications", "setLocalNotificationCallback", "enableMotion", "isMotionEnabled", "toggleNFC",
    "getAngle", "getIntersectingObjects", "getRayCastedObjects", "checkJointLimits", "getWorldPoint",
    "getLocalPoint", "printGlobals", "setGameParameters", "loadLuaFileToObject", "loadLuaFile",
    "loadDATFileToTable", "setMaxTranslation", "getOSName", "getOSVersion", "getModel", "getManufacturer",
    "getCurrentTime", "getTimeDifference", "getTimeDifferenceInSeconds", "getTimeDifferenceInCalendarDays",
    "resetTimer", "stopAppUpdates", "startAppUpdates", "restoreSpriteReferences", "payment_providerInitialize",
    "payment_catalogFetch", "payment_walletFetch", "payment_consumeVoucher", "payment_paymentRequestPurchase",
    "payment_paymentRequestRestore", "payment_redeemCode", "payment_isPaymentEnabled",
    "payment_providerInitialized", "payment_isProviderInitialisationInProgress", "payment_walletFetched",
    "payment_isPaymentPurchaseLimitReached", "payment_isRestoreAutomatic", "payment_isPurchasePending",
    "payment_getCatalog", "payment_verifyReward", "payment_reportReward", "payment_getVerifiedRewards",
    "xpromo_getStickerSpriteName", "xpromo_isStickerLoaded", "xpromo_isStickerBeingLoaded", "xpromo_loadSticker",
    "setNotificationsEnabled", "showGdprStartupDialogs", "showPrivacyInfo",
};

// For methods that work on the Lua stack themselves and return how many results they pushed. The
// binder holds only the member pointer; the object and the name arrive when registerNatives runs
// it.
NativeBinder raw(int (GameLua::*method)(lua::LuaState*)) {
    return [method](GameLua& game, const char* name) { game.bindMemberFunction(name, method); };
}

namespace {

// The closure of a native that is not built yet; its one upvalue is the name.
int notBuiltYet(lua_State* L) {
    // Thrown when a script calls the native, not while registering, so a script that merely tests
    // the field for nil still finds a function.
    throw lua::LuaException(lang::Format("Native {0} is not built yet", lua_tostring(L, lua_upvalueindex(1))));
}

}  // namespace

}  // namespace gamelua

// Binds to this very object: the entry holds its address, so the Lua function must not be called
// once the object is gone.
void GameLua::bindMemberFunction(const char* name, int (GameLua::*method)(lua::LuaState*)) {
    setMethod(name, this, method);
}

// Each group assigns by key, so if two groups used one name, the later call would win.
void GameLua::registerNatives() {
    gamelua::NativeBindings rows;
    gamelua::addWindowNatives(rows);
    gamelua::addFileNatives(rows);
    gamelua::addServiceNatives(rows);
    gamelua::addObjectNatives(rows);
    gamelua::addJointNatives(rows);
    gamelua::addQueryNatives(rows);
    gamelua::addDataNatives(rows);
    gamelua::addTimeNatives(rows);
    gamelua::addDrawNatives(rows);
    gamelua::addThemeNatives(rows);
    gamelua::addParticleNatives(rows);
    gamelua::addTextNatives(rows);
    gamelua::addNotificationNatives(rows);
    gamelua::addGameCenterNatives(rows);
    gamelua::addPaymentNatives(rows);
    gamelua::addStickerNatives(rows);
    lua::LuaState* state = getState();
    lua_State* L = state->getLuaState();
    for (const char* name : gamelua::NATIVE_NAMES) {
        // The key is the Lua name, which can differ from the method's: "payment_verifyReward"
        // finds the row of paymentVerifyReward.
        auto row = rows.find(name);
        if (row != rows.end()) {
            row->second(*this, name);
            continue;
        }
        // lua_rawset takes the key and the closure but leaves the pushed table on the stack, so
        // the guard has to span the whole iteration.
        lua::LuaStackGuard guard(state);
        // Three slots are the peak: the table, the key and the second copy of the name, which the
        // closure then replaces.
        lua_checkstack(L, 3);
        push();
        lua_pushstring(L, name);
        // The first copy is the key; this one becomes the upvalue that notBuiltYet reads for its
        // message.
        lua_pushstring(L, name);
        lua_pushcclosure(L, &gamelua::notBuiltYet, 1);
        // The stack is now table, name, closure, so the table is at -3. The raw write passes over
        // a __newindex metamethod.
        lua_rawset(L, -3);
    }
}
