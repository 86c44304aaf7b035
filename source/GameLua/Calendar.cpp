#include <GameLua/Calendar.h>

#include <climits>
#include <cstring>

#include <lua/detail/TruncateToInt.h>

namespace gamelua {

namespace {

// Days of the year before the first of each month: common year, then leap year.
const int32_t daysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

// Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
const int64_t daysToEpoch = 719162;

int saturate(int64_t v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

int fieldOf(const lua::LuaTable& table, const char* key) {
    return lua::detail::truncateToInt(table.get<float>(key));
}

// Floor division and its remainder in 0..d-1.
int64_t floorDiv(int64_t n, int64_t d) { return n / d - (n % d != 0 && (n < 0) != (d < 0) ? 1 : 0); }

}  // namespace

void calendarTableToTm(const lua::LuaTable& table, std::tm& tm, bool withDst) {
    std::memset(&tm, 0, sizeof tm);
    tm.tm_year = saturate(static_cast<int64_t>(fieldOf(table, "year")) - 1900);
    tm.tm_mon = saturate(static_cast<int64_t>(fieldOf(table, "month")) - 1);
    tm.tm_mday = fieldOf(table, "day");
    if (table.isNumber("hour")) tm.tm_hour = fieldOf(table, "hour");
    if (table.isNumber("minutes")) tm.tm_min = fieldOf(table, "minutes");
    if (table.isNumber("seconds")) tm.tm_sec = fieldOf(table, "seconds");
    if (withDst && table.isBoolean("isdst")) tm.tm_isdst = table.get<bool>("isdst") ? 1 : 0;
}

void calendarTmToTable(const std::tm& tm, lua::LuaTable& table) {
    // Lua numbers are floats: years far from now lose their last digits, as any number does.
    table.set("year", static_cast<float>(static_cast<int64_t>(tm.tm_year) + 1900));
    table.set("month", static_cast<float>(static_cast<int64_t>(tm.tm_mon) + 1));
    table.set("day", static_cast<float>(tm.tm_mday));
    table.set("hour", static_cast<float>(tm.tm_hour));
    table.set("minutes", static_cast<float>(tm.tm_min));
    table.set("seconds", static_cast<float>(tm.tm_sec));
    if (tm.tm_isdst >= 0) table.set("isdst", tm.tm_isdst != 0);
}

int64_t calendarTmToSeconds(const std::tm& tm) {
    // Carry the month into the year first, as mktime does, so the table index stays in 0..11.
    const int64_t carry = floorDiv(tm.tm_mon, 12);
    const int month = static_cast<int>(tm.tm_mon - carry * 12);
    const int64_t y = static_cast<int64_t>(tm.tm_year) + 1900 + carry;
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    const int64_t p = y - 1;
    // C division truncating toward zero (p is negative before year 1).
    const int64_t days = tm.tm_mday + p / 400 + p * 365 - p / 100 + p / 4 + daysBeforeMonth[leap ? 1 : 0][month] - 1 -
                         daysToEpoch;
    return days * 86400 + static_cast<int64_t>(tm.tm_hour) * 3600 + static_cast<int64_t>(tm.tm_min) * 60 +
           tm.tm_sec;
}

}  // namespace gamelua
