/*
 * Fans each event out to two receivers after stamping it with the current session number. Scripts
 * enter through luaLogEvent, which turns the Lua arguments into a string map and calls the same
 * logEvent that C++ callers use. The session manager exists only when an identity was given,
 * whereas the SDK wrapper is created in every case.
 */
#include <GameLua/services/CloudAnalyticsManager.h>

#include <cstdlib>

#include <analytics/SessionManager.h>
#include <core/Application.h>
#include <flurry/Flurry.h>
#include <lang/Analytics.h>
#include <lang/Format.h>
#include <lua/LuaState.h>

namespace services {

namespace {

// The value at index must be a string, which callers check first, since lua_tolstring returns null
// for a table or nil. Using the length keeps zero bytes inside the text.
std::string text(lua_State* L, int index) {
    size_t length = 0;
    const char* s = lua_tolstring(L, index, &length);
    return std::string(s, length);
}

// The built-in default of the setting.
const char* const BUILT_IN_API_KEY = "PLUMORAANALYTICS2026";

}  // namespace

std::string CloudAnalyticsManager::apiKey() {
    const char* setting = std::getenv(API_KEY_SETTING);
    return setting && *setting ? std::string(setting) : std::string(BUILT_IN_API_KEY);
}

CloudAnalyticsManager::CloudAnalyticsManager(std::shared_ptr<qvs::IdentitySessionBase> identity,
                                             lua::LuaState* state, int sessionCount)
    : lua::LuaObject(state), sessionCount_(sessionCount) {
    if (identity) sessionManager_.reset(new qvs::analytics::SessionManager(identity));
    const std::string key = apiKey();
    flurry_ = new flurry::Flurry(key);
    qvs::Application::startFlurrySession(key);
    // The method is set before the object becomes a global, so scripts never find it without
    // logEvent.
    setMethod("logEvent", this, &CloudAnalyticsManager::luaLogEvent);
    state->getGlobals()->set("AnalyticsManager", static_cast<const lua::LuaObject*>(this));
}

CloudAnalyticsManager::~CloudAnalyticsManager() {
    // Explicit resets release the session manager before the wrapper; the implicit member order
    // would do the reverse.
    sessionManager_.reset();
    flurry_ = nullptr;
}

void CloudAnalyticsManager::start() {
    if (sessionManager_) sessionManager_->start();
    flurry_->startSession();
}

void CloudAnalyticsManager::logEvent(const std::string& name, const std::map<std::string, std::string>& parameters) {
    // Works on a copy because the parameters are const. A "Session_ID" from the caller is
    // overwritten.
    std::map<std::string, std::string> stamped = parameters;
    stamped["Session_ID"] = lang::Format("{0,d}", sessionCount_).toString();
    lang::analytics::analyticsEvent(name, stamped);
    flurry_->logEvent(name, stamped);
}

// Events logged afterwards carry the new number; earlier ones keep theirs.
int CloudAnalyticsManager::incrementSessionCount() { return ++sessionCount_; }

int CloudAnalyticsManager::luaLogEvent(lua::LuaState* state) {
    lua_State* L = state->getLuaState();
    const int count = state->getTop();
    state->checkType(1, LUA_TSTRING);
    const std::string name = text(L, 1);
    std::map<std::string, std::string> parameters;
    if (count == 2 && lua_type(L, 2) == LUA_TSTRING) {
        // A lone key is sent with an empty value.
        parameters[text(L, 2)] = "";
    } else if (count == 2 && lua_type(L, 2) == LUA_TTABLE) {
        lua_pushnil(L);
        while (lua_next(L, 2) != 0) {
            // Only pairs typed string on both sides: converting a number key in
            // place would break the walk.
            if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TSTRING)
                parameters[text(L, -2)] = text(L, -1);
            // Drops the value but leaves the key, which lua_next needs to find the next pair.
            lua_pop(L, 1);
        }
    } else if (count == 3) {
        state->checkType(2, LUA_TSTRING);
        state->checkType(3, LUA_TSTRING);
        parameters[text(L, 2)] = text(L, 3);
    }
    // Argument shapes not matched above, such as a number in second place, still log the name
    // without parameters.
    logEvent(name, parameters);
    return 0;
}

}  // namespace services
