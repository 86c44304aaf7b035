// The player's account object ("native_WexelAccount"): identity, login, profile.
// Its login results arrive on the main thread.
#pragma once

#include <memory>
#include <string>

#include <GameLua/services/Identity.h>
#include <lang/Object.h>

class WexelAccount : public lang::Object {
public:
    virtual void initializeIdentity() = 0;
    virtual void loginWexelId() = 0;
    virtual std::shared_ptr<services::Identity> getIdentity() = 0;
    virtual bool isLoggedIn() = 0;
    // "" when the profile has no such parameter.
    virtual std::string getProfileParameter(const std::string& name) = 0;
};
