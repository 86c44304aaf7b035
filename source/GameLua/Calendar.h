// The scripts' calendar table ({year, month, day, hour, minutes, seconds, isdst})
// and its conversions to and from the C library's broken-down time, plus a day
// count that treats a broken-down time as UTC. Used by the time natives and the
// server-time object; main thread (they touch the Lua state).
#pragma once

#include <cstdint>
#include <ctime>

#include <lua/LuaTable.h>

namespace gamelua {

// Zeroes tm, then reads the fields of table (raw reads; numbers and numeric
// strings, truncated toward zero and saturated to the int range). year, month and
// day count as 0 when missing; hour, minutes and seconds are read only when they
// are numbers; isdst only when withDst is set and the value is a boolean.
void calendarTableToTm(const lua::LuaTable& table, std::tm& tm, bool withDst = true);

// Writes year, month, day, hour, minutes and seconds as numbers, then isdst when
// tm_isdst is known (>= 0). Other keys of table stay.
void calendarTmToTable(const std::tm& tm, lua::LuaTable& table);

// Seconds since 1970-01-01 00:00 counting tm as UTC (no zone, no daylight saving).
// A month outside 0..11 is carried into the year; hour, minute and second add in
// unchecked. Computed in 64 bits, so saturated fields cannot overflow.
int64_t calendarTmToSeconds(const std::tm& tm);

}  // namespace gamelua
