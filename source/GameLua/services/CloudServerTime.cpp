/*
 * Gives Lua scripts a clock that follows the server. The constructor starts a synchronisation and
 * then publishes the Lua methods; these ask the one ServerTimeImpl for its state or its seconds,
 * and the calendar helpers turn seconds into tables and tables back into seconds.
 */
#include <GameLua/services/CloudServerTime.h>

#include <ctime>

#include <GameLua/Calendar.h>

namespace services {

CloudServerTime::CloudServerTime(lua::LuaState* state, std::shared_ptr<qvs::IdentitySessionBase> identity,
                                 std::shared_ptr<SessionLogin> login)
    : lua::LuaObject(state), impl_(new ServerTimeImpl(std::move(identity), std::move(login))) {
    impl_->synchronizeServerTime();
    setMethod("isSynchronized", this, &CloudServerTime::isSynchronized);
    setMethod("tryToSynchronize", this, &CloudServerTime::tryToSynchronize);
    setMethod("getTime", this, &CloudServerTime::getTime);
    setMethod("getTimeDifferenceInSeconds", this, &CloudServerTime::getTimeDifferenceInSeconds);
    state->getGlobals()->set("ServerTime", static_cast<const lua::LuaObject*>(this));
}

CloudServerTime::~CloudServerTime() = default;

void CloudServerTime::synchronize() { impl_->synchronizeServerTime(); }

bool CloudServerTime::isSynchronized() { return impl_->isSynchronized(); }

void CloudServerTime::tryToSynchronize() { impl_->synchronizeServerTime(); }

lua::LuaTable CloudServerTime::getTime() {
    const std::time_t now = static_cast<std::time_t>(impl_->serverSeconds());
    std::tm local{};
    // localtime_r writes into the caller's own tm, so no later call can overwrite the result.
    localtime_r(&now, &local);
    lua::LuaTable table(getState());
    gamelua::calendarTmToTable(local, table);
    return table;
}

double CloudServerTime::getTimeDifferenceInSeconds(lua::LuaTable table) {
    std::tm given{};
    gamelua::calendarTableToTm(table, given);
    std::tm server{};
    // The server's time takes the same route through a calendar table as the given time, so both
    // are read alike. A given 12:00:00 against a server time of 12:01:30 on the same day gives 90;
    // a given time ahead of the server gives a negative result.
    gamelua::calendarTableToTm(getTime(), server);
    return static_cast<double>(gamelua::calendarTmToSeconds(server) - gamelua::calendarTmToSeconds(given));
}

}  // namespace services
