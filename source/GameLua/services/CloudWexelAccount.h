// The real "native_WexelAccount" Lua object: logs the game's one qvs::Identity
// in (method 0) and out and reads its profile. A finished login is handled on
// the main thread; a successful one updates the game's analytics and ad
// attributes and payment set-up and sends "EID_WEXEL_ID_LOGIN_ACCEPTED". Where
// the cloud configuration shares its login (services/SessionLogin.h), the
// account's login joins one that runs instead of sending a second request.
#pragma once

#include <memory>
#include <string>

#include <GameLua/services/CloudConfiguration.h>
#include <GameLua/services/WexelAccount.h>
#include <lua/LuaObject.h>

class GameLua;
namespace qvs {
class Identity;
}

namespace services {

class SessionLogin;

class CloudWexelAccount : public WexelAccount, public lua::LuaObject {
public:
    // cloud and owner: not owned; they outlive the account.
    CloudWexelAccount(CloudConfiguration* cloud, lua::LuaState* state, GameLua* owner);
    ~CloudWexelAccount() override;

    void initializeIdentity() override;
    void loginWexelId() override;
    std::shared_ptr<Identity> getIdentity() override;
    bool isLoggedIn() override;
    std::string getProfileParameter(const std::string& key) override;
    // The completion of a login, on the main thread.
    void loginFinished(bool success, int code, const std::string& message);

    // Lua methods.
    bool isAccountAvailable();
    void logoutWexelId();
    bool isLoginInProgress();
    void setAccountParameter(std::string key, std::string value);
    std::string luaGetProfileParameter(std::string key);

private:
    void takeIdentity();

    bool accountAvailable_ = false;
    bool loginInProgress_ = false;
    CloudConfiguration* cloud_;
    std::shared_ptr<Identity> identity_;      // the game's
    std::shared_ptr<qvs::Identity> account_;  // the cloud identity behind it
    std::shared_ptr<SessionLogin> login_;     // the configuration's shared login, or null
    GameLua* owner_;
    // Dropped with the object: a completion still queued then finds nobody.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace services
