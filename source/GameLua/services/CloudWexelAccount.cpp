/*
 * Logs the game in and out of its cloud account and reports the outcome through the owner's
 * events. takeIdentity finds the game's identity, the account behind it and the login it may
 * share. loginWexelId starts a login on one of the last two, and the outcome travels through the
 * event processor to loginFinished. loginInProgress_ spans that whole path and keeps a second
 * login from starting meanwhile.
 */
#include <GameLua/services/CloudWexelAccount.h>

#include <GameLua/GameLua.h>
#include <GameLua/services/CloudSession.h>
#include <GameLua/services/SessionLogin.h>
#include <identity/Identity.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

namespace services {

CloudWexelAccount::CloudWexelAccount(CloudConfiguration* cloud, lua::LuaState* state, GameLua* owner)
    : lua::LuaObject(state), cloud_(cloud), owner_(owner) {
    takeIdentity();
    setMethod("loginWexelId", this, &CloudWexelAccount::loginWexelId);
    setMethod("isAccountAvailable", this, &CloudWexelAccount::isAccountAvailable);
    setMethod("logoutWexelId", this, &CloudWexelAccount::logoutWexelId);
    setMethod("isLoggedIn", this, &CloudWexelAccount::isLoggedIn);
    setMethod("isLoginInProgress", this, &CloudWexelAccount::isLoginInProgress);
    setMethod("setAccountParameter", this, &CloudWexelAccount::setAccountParameter);
    setMethod("getProfileParameter", this, &CloudWexelAccount::luaGetProfileParameter);
    state->getGlobals()->set("native_WexelAccount", static_cast<const lua::LuaObject*>(this));
}

CloudWexelAccount::~CloudWexelAccount() { *alive_ = false; }

void CloudWexelAccount::takeIdentity() {
    identity_ = cloud_ ? cloud_->getIdentity() : nullptr;
    login_ = sessionLoginOf(identity_);
    // A shared login supplies the account itself. Otherwise the session serves only if it is a
    // qvs::Identity; another kind of session, or none, leaves account_ null and the account
    // unavailable.
    account_ = login_ ? login_->identity() : std::dynamic_pointer_cast<qvs::Identity>(cloudSessionOf(identity_));
    accountAvailable_ = account_ != nullptr;
}

void CloudWexelAccount::initializeIdentity() {
    // Looks again only while there is no account, so one that was found is not swapped for another
    // here.
    if (!account_) takeIdentity();
}

void CloudWexelAccount::loginWexelId() {
    if (loginInProgress_ || !account_) return;
    loginInProgress_ = true;
    std::weak_ptr<bool> alive = alive_;
    // The identity may complete on its own threads: the outcome goes through RUN.
    auto finish = [this, alive](bool success, int code, const std::string& message) {
        // The job carries its own copies of the outcome and tests the weak pointer when it runs,
        // not when it is queued, so the object may go in between.
        std::function<void()> job = [this, alive, success, code, message] {
            if (alive.lock()) loginFinished(success, code, message);
        };
        lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, lang::event::RUN, std::move(job));
    };
    try {
        if (login_) {
            // The shared login gets the same callback as the direct one, so both routes end in
            // loginFinished.
            login_->login(finish);
            return;
        }
        account_->login(
            qvs::Identity::LOGIN_DEVICE, [finish] { finish(true, 0, ""); },
            [finish](int code, const std::string& message) { finish(false, code, message); });
    } catch (...) {
        // A login that never started never completes: the next call may try again.
        loginInProgress_ = false;
        throw;
    }
}

void CloudWexelAccount::loginFinished(bool success, int code, const std::string& message) {
    if (success) {
        const std::string accountId = account_->getUserProfile().getAccountId();
        // A login that succeeds without an account id sends no event, yet still ends the wait
        // below.
        if (!accountId.empty()) {
            // The ad parameters and onLoginAccepted come before the event, so a script that
            // handles it finds both done.
            owner_->updateAdCustomParameters();
            lua::LuaTable params(getState());
            params.set("promptLogin", false);
            params.set("profileId", accountId);
            owner_->onLoginAccepted();
            owner_->sendEvent("EID_WEXEL_ID_LOGIN_ACCEPTED", params);
        }
    } else {
        lang::log::log("WexelAccount", __FILE__, "loginFinished", __LINE__, lang::log::ERROR,
                       "Login failed: %d => %s", code, message.c_str());
    }
    // Cleared last, so a loginWexelId call made during the steps above is ignored instead of
    // starting a new login inside this one.
    loginInProgress_ = false;
}

std::shared_ptr<Identity> CloudWexelAccount::getIdentity() { return identity_; }

// Without an account the answer is false. With one, state 2 counts as logged out and any other
// value as logged in.
bool CloudWexelAccount::isLoggedIn() { return account_ && account_->getAccountState() != 2; }

std::string CloudWexelAccount::getProfileParameter(const std::string& key) {
    return account_ ? account_->getUserProfile().getPersonalInfo(key) : std::string();
}

bool CloudWexelAccount::isAccountAvailable() { return accountAvailable_; }

void CloudWexelAccount::logoutWexelId() {
    if (account_ && account_->getAccountState() != 2) account_->logout();
    // Sent whether or not there was an account to log out, so a script can receive it without an
    // earlier login.
    owner_->sendEvent("EID_WEXEL_ID_LOGOUT_SUCCESS", lua::LuaTable(getState()));
}

bool CloudWexelAccount::isLoginInProgress() { return loginInProgress_; }

void CloudWexelAccount::setAccountParameter(std::string, std::string) {}

std::string CloudWexelAccount::luaGetProfileParameter(std::string key) { return getProfileParameter(key); }

}  // namespace services
