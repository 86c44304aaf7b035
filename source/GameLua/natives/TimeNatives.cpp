// Time natives: the local date and time as a calendar table, differences between
// two calendar tables (through mktime in the process's time zone), and the game's
// seconds and milliseconds timers (boot-clock milliseconds through the clock seam).
#include <GameLua/natives/NativeBindings.h>

#include <cmath>
#include <cstdint>
#include <ctime>

#include <GameLua/Calendar.h>
#include <GameLua/GameLua.h>
#include <lang/Clock.h>
#include <lua/LuaState.h>
#include <lua/detail/TruncateToInt.h>

namespace gamelua {

void addTimeNatives(NativeBindings& rows) {
    rows["getCurrentTime"] = typed(&GameLua::getCurrentTime);
    rows["getTimeDifference"] = raw(&GameLua::getTimeDifference);
    rows["getTimeDifferenceInSeconds"] = raw(&GameLua::getTimeDifferenceInSeconds);
    rows["getTimeDifferenceInCalendarDays"] = typed(&GameLua::getTimeDifferenceInCalendarDays);
    rows["resetTimer"] = typed(&GameLua::resetTimer);
    rows["getGameTimer"] = raw(&GameLua::getGameTimer);
    rows["getGameTimerMillis"] = raw(&GameLua::getGameTimerMillis);
}

}  // namespace gamelua

namespace {

// The calendar table as a local standard time (isdst never read, so always 0).
std::time_t localTimeOf(const lua::LuaTable& table, bool midnight) {
    std::tm tm;
    gamelua::calendarTableToTm(table, tm, false);
    if (midnight) tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    return std::mktime(&tm);
}

// Seconds from b (the table at position 2) to a (position 1); both must be tables.
double differenceOnStack(lua::LuaState* state) {
    state->checkType(1, LUA_TTABLE);
    state->checkType(2, LUA_TTABLE);
    const lua::LuaTable a(state, 1), b(state, 2);
    return std::difftime(localTimeOf(a, false), localTimeOf(b, false));
}

}  // namespace

lua::LuaTable GameLua::getCurrentTime() {
    const std::time_t now = static_cast<std::time_t>(std::floor(lang::clock::wallSeconds()));
    std::tm tm{};
    localtime_r(&now, &tm);
    tm.tm_isdst = -1;  // the table of the current time carries no isdst
    lua::LuaTable table(getState());
    gamelua::calendarTmToTable(tm, table);
    return table;
}

int GameLua::getTimeDifference(lua::LuaState* state) {
    const double d = differenceOnStack(state);
    const double magnitude = std::fabs(d);
    const uint32_t total = magnitude >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(magnitude);
    lua::LuaTable result(state);
    result.set("days", static_cast<float>(total / 86400));
    result.set("hours", static_cast<float>(total / 3600 % 24));
    result.set("minutes", static_cast<float>(total / 60 % 60));
    result.set("seconds", static_cast<float>(total % 60));
    result.set("direction", d > 0 ? 1 : d < 0 ? -1 : 0);
    result.push();
    return 1;
}

int GameLua::getTimeDifferenceInSeconds(lua::LuaState* state) {
    state->pushNumber(static_cast<float>(differenceOnStack(state)));
    return 1;
}

int GameLua::getTimeDifferenceInCalendarDays(const lua::LuaTable& a, const lua::LuaTable& b) {
    const double seconds = std::difftime(localTimeOf(a, true), localTimeOf(b, true));
    return lua::detail::truncateToInt(seconds * (1.0 / 86400));
}

void GameLua::resetTimer() { gameTimerStart = static_cast<uint64_t>(lang::currentTimeMillis()); }

int GameLua::getGameTimer(lua::LuaState* state) {
    const int64_t elapsed = lang::currentTimeMillis() - static_cast<int64_t>(gameTimerStart);
    // Whole seconds, half a second rounding up.
    state->pushNumber(static_cast<float>((elapsed + 500) / 1000));
    return 1;
}

int GameLua::getGameTimerMillis(lua::LuaState* state) {
    const int64_t now = lang::currentTimeMillis();
    if (gameTimerMillisStart == -1) gameTimerMillisStart = now;
    state->pushNumber(static_cast<float>(now - gameTimerMillisStart));
    return 1;
}
