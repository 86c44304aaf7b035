// The real "AnalyticsManager" Lua object: every game event, stamped with the
// session number under "Session_ID", goes to the engine's analytics dispatch
// (the cloud pipeline among its listeners), then to the analytics SDK wrapper.
// Main thread.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <GameLua/services/AnalyticsManager.h>
#include <lang/Ptr.h>
#include <lua/LuaObject.h>

namespace flurry {
class Flurry;
}
namespace qvs {
class IdentitySessionBase;
namespace analytics {
class SessionManager;
}
}  // namespace qvs

namespace services {

class CloudAnalyticsManager : public AnalyticsManager, public lua::LuaObject {
public:
    // The setting that holds the SDK's application key (20 upper-case letters and
    // digits); the built-in key when it is unset or empty. Never logged.
    static constexpr const char* API_KEY_SETTING = "PLUMORA_ANALYTICS_API_KEY";
    static std::string apiKey();

    // identity: the session the cloud pipeline uploads with; null makes no
    // pipeline (the SDK wrapper still gets every event).
    CloudAnalyticsManager(std::shared_ptr<qvs::IdentitySessionBase> identity, lua::LuaState* state, int sessionCount);
    ~CloudAnalyticsManager() override;

    void start() override;
    using AnalyticsManager::logEvent;
    void logEvent(const std::string& name, const std::map<std::string, std::string>& parameters) override;
    int incrementSessionCount() override;

    // Lua "logEvent": (name), (name, key), (name, table of string pairs), (name, key, value).
    int luaLogEvent(lua::LuaState* state);

private:
    int sessionCount_;
    std::unique_ptr<qvs::analytics::SessionManager> sessionManager_;
    lang::Ptr<flurry::Flurry> flurry_;
};

}  // namespace services
