// The engine's reduced "os" library: it only reads clocks and converts dates
// (no exit, getenv, remove, rename, tmpname, execute or setlocale). Times are
// the core's floats, so present-day times step by 128 seconds.
#include <lua/detail/Libraries.h>

#include <cstring>
#include <ctime>

#include <lauxlib.h>
#include <lualib.h>

namespace lua {
namespace detail {

namespace {

// A Lua number as whole seconds (truncated; saturated outside time_t's range).
std::time_t toTime(lua_Number n) {
    // Converting a double that time_t cannot hold is undefined, so such values are caught first.
    // NaN is the one value unequal to itself and becomes 0. The limit 9.2e18 lies just below 2^63,
    // about 9.223e18. Otherwise the fraction is dropped: 3.9 gives 3 and -3.9 gives -3.
    const double value = n;
    if (!(value == value)) return 0;
    if (value >= 9.2e18) return static_cast<std::time_t>(9.2e18);
    if (value <= -9.2e18) return static_cast<std::time_t>(-9.2e18);
    return static_cast<std::time_t>(value);
}

int osClock(lua_State* L) {
    // Both operands are converted before the division, which keeps the fraction of a second.
    lua_pushnumber(L, static_cast<lua_Number>(std::clock()) / static_cast<lua_Number>(CLOCKS_PER_SEC));
    return 1;
}

// Expects the table on top; once the value is pushed, the table is at -2.
void setField(lua_State* L, const char* key, int value) {
    lua_pushinteger(L, value);
    lua_setfield(L, -2, key);
}

void setBoolField(lua_State* L, const char* key, int value) {
    if (value < 0) return;  // not known
    lua_pushboolean(L, value);
    lua_setfield(L, -2, key);
}

// Returns -1 for a missing field, which in tm_isdst lets mktime work out whether daylight saving
// time applies.
int getBoolField(lua_State* L, const char* key) {
    lua_getfield(L, -1, key);
    int result = lua_isnil(L, -1) ? -1 : lua_toboolean(L, -1);
    lua_pop(L, 1);
    return result;
}

// A negative fallback marks the field as required, and luaL_error then does not return. Numeric
// strings are accepted; a value of another type counts as missing.
int getField(lua_State* L, const char* key, int fallback) {
    lua_getfield(L, -1, key);
    int result;
    if (lua_isnumber(L, -1)) {
        result = static_cast<int>(lua_tointeger(L, -1));
    } else {
        if (fallback < 0) return luaL_error(L, "field '%s' missing in date table", key);
        result = fallback;
    }
    lua_pop(L, 1);
    return result;
}

int osDate(lua_State* L) {
    const char* format = luaL_optstring(L, 1, "%c");
    std::time_t t = lua_isnoneornil(L, 2) ? std::time(nullptr) : toTime(luaL_checknumber(L, 2));
    std::tm parts;
    std::tm* stm;
    // A leading '!' selects UTC and is skipped, so "!*t" still reaches the table branch.
    if (*format == '!') {
        stm = gmtime_r(&t, &parts);
        ++format;
    } else {
        stm = localtime_r(&t, &parts);
    }
    if (!stm) {
        lua_pushnil(L);
    } else if (std::strcmp(format, "*t") == 0) {
        // Room for the eight numbers and isdst, which is left out when its value is negative.
        lua_createtable(L, 0, 9);
        setField(L, "sec", stm->tm_sec);
        setField(L, "min", stm->tm_min);
        setField(L, "hour", stm->tm_hour);
        setField(L, "day", stm->tm_mday);
        // struct tm counts months, weekdays and days of the year from 0 and years from 1900:
        // tm_mon 0 and tm_year 124 become month 1 and year 2024.
        setField(L, "month", stm->tm_mon + 1);
        setField(L, "year", stm->tm_year + 1900);
        setField(L, "wday", stm->tm_wday + 1);
        setField(L, "yday", stm->tm_yday + 1);
        setBoolField(L, "isdst", stm->tm_isdst);
    } else {
        char conversion[3] = {'%', '\0', '\0'};
        luaL_Buffer b;
        luaL_buffinit(L, &b);
        for (; *format; ++format) {
            // Conversions go to strftime one at a time: "%Y-%m" is formatted as "%Y", a copied '-'
            // and "%m". A single '%' at the very end is copied as text.
            if (*format != '%' || format[1] == '\0') {
                luaL_addchar(&b, *format);
            } else {
                char buffer[200];
                conversion[1] = *(++format);
                size_t n = std::strftime(buffer, sizeof buffer, conversion, stm);
                luaL_addlstring(&b, buffer, n);
            }
        }
        luaL_pushresult(&b);
    }
    return 1;
}

int osTime(lua_State* L) {
    std::time_t t;
    if (lua_isnoneornil(L, 1)) {
        t = std::time(nullptr);
    } else {
        std::tm ts;
        std::memset(&ts, 0, sizeof ts);
        luaL_checktype(L, 1, LUA_TTABLE);
        // getField and getBoolField read the table at -1, so extra arguments must be dropped
        // first.
        lua_settop(L, 1);
        ts.tm_sec = getField(L, "sec", 0);
        ts.tm_min = getField(L, "min", 0);
        // Without an hour the time is noon; day, month and year have no default and raise an error
        // when missing.
        ts.tm_hour = getField(L, "hour", 12);
        ts.tm_mday = getField(L, "day", -1);
        ts.tm_mon = getField(L, "month", -1) - 1;
        ts.tm_year = getField(L, "year", -1) - 1900;
        ts.tm_isdst = getBoolField(L, "isdst");
        // Reads the fields as local time and normalizes values out of range: month 14 becomes
        // February of the next year.
        t = std::mktime(&ts);
    }
    if (t == static_cast<std::time_t>(-1))
        lua_pushnil(L);
    else
        lua_pushnumber(L, static_cast<lua_Number>(t));
    return 1;
}

// Both times are cut to whole seconds before subtracting, so 10.9 and 3.2 give 7. A missing second
// time counts as 0.
int osDifftime(lua_State* L) {
    std::time_t t2 = toTime(luaL_checknumber(L, 1));
    std::time_t t1 = toTime(luaL_optnumber(L, 2, 0));
    lua_pushnumber(L, static_cast<lua_Number>(std::difftime(t2, t1)));
    return 1;
}

const luaL_Reg osFunctions[] = {
    {"clock", osClock}, {"date", osDate}, {"difftime", osDifftime}, {"time", osTime}, {nullptr, nullptr}};

}  // namespace

int openOsLibrary(lua_State* L) {
    // Leaves the library table on the stack, and that table is the one result returned.
    luaL_register(L, LUA_OSLIBNAME, osFunctions);
    return 1;
}

}  // namespace detail
}  // namespace lua
