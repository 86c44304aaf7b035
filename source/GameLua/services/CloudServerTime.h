// The real "ServerTime" Lua object over the game's cloud session: a clock that
// follows the server. Main thread.
#pragma once

#include <memory>

#include <GameLua/services/ServerTime.h>
#include <GameLua/services/ServerTimeImpl.h>
#include <lang/Ptr.h>
#include <lua/LuaObject.h>

namespace services {

class CloudServerTime : public ServerTime, public lua::LuaObject {
public:
    // Starts a synchronisation and publishes the global "ServerTime". login: the
    // login shared by the objects over identity (its waiting session), or null.
    CloudServerTime(lua::LuaState* state, std::shared_ptr<qvs::IdentitySessionBase> identity,
                    std::shared_ptr<SessionLogin> login = nullptr);
    ~CloudServerTime() override;

    void synchronize() override;

    // Lua methods.
    bool isSynchronized();
    void tryToSynchronize();
    // A new calendar table of the server's current time, in the device's zone.
    lua::LuaTable getTime();
    // Seconds from the given calendar time to the server's current time.
    double getTimeDifferenceInSeconds(lua::LuaTable table);

    ServerTimeImpl& impl() { return *impl_; }

private:
    lang::Ptr<ServerTimeImpl> impl_;
};

}  // namespace services
