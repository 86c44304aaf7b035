// The calendar table conversions and the time natives, in UTC and in a zone with
// daylight saving, with the wall clock and the boot clock replaced.
#include "GameLuaFixture.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include <GameLua/Calendar.h>
#include <lang/Clock.h>

namespace gameluatest {
namespace {

// Sets TZ for the test's length.
class ZoneGuard {
public:
    // The old value is copied into old_ before setenv runs, because the pointer getenv returns may
    // stop being valid once the environment changes. tzset makes the C library read the new TZ
    // before the next local time conversion.
    explicit ZoneGuard(const char* zone) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // An unset TZ and an empty one mean different zones, so hadOld_ decides between putting the
    // old text back and removing the variable. The closing tzset keeps the test's zone from
    // leaking into later tests.
    ~ZoneGuard() {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

struct Calendar : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        makeGame();
    }
    // Each call assigns the Lua global t again, then returns a handle to that same table, so a
    // script run afterwards can read as t what C++ wrote through the handle.
    lua::LuaTable table(const std::string& code) {
        run("t = " + code);
        return game->get<lua::LuaTable>("t");
    }
    // tm is left uninitialised on purpose of the checks: a field read by a test has to have been
    // written by calendarTableToTm, also when the Lua table lacks it.
    std::tm tmOf(const std::string& code) {
        std::tm tm;
        gamelua::calendarTableToTm(table(code), tm);
        return tm;
    }
};

// The same broken-down time through the C library's UTC conversion.
int64_t utcSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    // tm_year counts from 1900 and tm_mon from 0. timegm ignores TZ and normalises fields out of
    // range, so day 0 of December 2015 becomes 30 November 2015.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return static_cast<int64_t>(timegm(&tm));
}

TEST_F(Calendar, SecondsCountTheTableAsUtc) {
    EXPECT_EQ(gamelua::calendarTmToSeconds(tmOf("{year = 1970, month = 1, day = 1}")), 0);
    // 1 March 2000 is 10957 days to the start of 2000 plus 31 for January and 29 for the leap
    // February: 11017 * 86400 = 951868800.
    EXPECT_EQ(gamelua::calendarTmToSeconds(tmOf("{year = 2000, month = 3, day = 1}")), 951868800);
    struct Case {
        const char* table;
        int64_t expected;
    };
    // Month -23 of 2015 lies 24 months before January 2015, which gives January 2013. A table with
    // only year = 2016 reads month 0 and day 0, hence December 2015 and then the day before its
    // first. 31 December 1969 starts at -86400, so one second into it is -86399.
    const Case cases[] = {
        {"{year = 1900, month = 3, day = 1}", utcSeconds(1900, 3, 1)},  // 1900 has no 29 February
        {"{year = 1900, month = 2, day = 28}", utcSeconds(1900, 2, 28)},
        {"{year = 2016, month = 2, day = 29, hour = 23, minutes = 59, seconds = 59}",
         utcSeconds(2016, 2, 29, 23, 59, 59)},
        {"{year = 2100, month = 12, day = 31, hour = 25}", utcSeconds(2101, 1, 1, 1)},  // hours add in
        {"{year = 1969, month = 12, day = 31, seconds = 1}", -86399},
        // Months outside 1..12 carry into the year.
        {"{year = 2015, month = 13, day = 1}", utcSeconds(2016, 1, 1)},
        {"{year = 2015, month = 0, day = 1}", utcSeconds(2014, 12, 1)},
        {"{year = 2015, month = -23, day = 5}", utcSeconds(2013, 1, 5)},
        {"{year = 2016}", utcSeconds(2015, 12, 0)},  // month 0, day 0
    };
    for (const Case& c : cases) EXPECT_EQ(gamelua::calendarTmToSeconds(tmOf(c.table)), c.expected) << c.table;
}

TEST_F(Calendar, TableToTmReadsOptionalFieldsOnlyWhenTheyAreNumbers) {
    // A string that reads as a number counts as one, so '5' gives 5, while 'x' and true leave
    // their fields at 0.
    std::tm tm = tmOf("{year = 2016, month = 2, day = 29, hour = '5', minutes = 'x', seconds = true}");
    EXPECT_EQ(tm.tm_year, 116);
    EXPECT_EQ(tm.tm_mon, 1);
    EXPECT_EQ(tm.tm_mday, 29);
    EXPECT_EQ(tm.tm_hour, 5);
    EXPECT_EQ(tm.tm_min, 0);
    EXPECT_EQ(tm.tm_sec, 0);
    EXPECT_EQ(tm.tm_isdst, 0);
    EXPECT_EQ(tmOf("{year = '2001', isdst = true}").tm_isdst, 1);
    EXPECT_EQ(tmOf("{year = '2001', isdst = true}").tm_year, 101);
    // isdst takes a boolean only: the number 1 does not count as true.
    EXPECT_EQ(tmOf("{isdst = 1}").tm_isdst, 0);
    // Truncation toward zero; out-of-range and NaN values saturate or give 0.
    EXPECT_EQ(tmOf("{day = -3.9, hour = 2.99}").tm_mday, -3);
    EXPECT_EQ(tmOf("{day = -3.9, hour = 2.99}").tm_hour, 2);
    // The value is clamped to the int range first and 1900 is taken off afterwards. At the low end
    // that subtraction would overflow an int, so the result stays at INT_MIN, and the month
    // behaves the same way.
    EXPECT_EQ(tmOf("{year = 1e30}").tm_year, INT_MAX - 1900);
    EXPECT_EQ(tmOf("{year = -1e30, month = -1e30}").tm_year, INT_MIN);
    EXPECT_EQ(tmOf("{year = -1e30, month = -1e30}").tm_mon, INT_MIN);
    EXPECT_EQ(tmOf("{day = 0/0, hour = 1/0}").tm_mday, 0);
    EXPECT_EQ(tmOf("{day = 0/0, hour = 1/0}").tm_hour, INT_MAX);
    // Saturated fields stay inside the 64-bit day count.
    const int64_t far = gamelua::calendarTmToSeconds(tmOf("{year = 1e30, month = 1e30, day = 1e30, hour = 1e30}"));
    // A year near 2^31 is roughly 7e16 seconds, well below the int64_t limit of about 9.2e18, so
    // the saturated year, month, day and hour still add up to a positive count.
    EXPECT_GT(far, 0);
    // Metatables play no part.
    EXPECT_EQ(tmOf("_G.setmetatable({}, {__index = function() return 7 end})").tm_mday, 0);
}

TEST_F(Calendar, TmToTableWritesIsdstOnlyWhenKnown) {
    std::tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = 11;
    tm.tm_mday = 24;
    tm.tm_hour = 18;
    tm.tm_min = 30;
    tm.tm_sec = 5;
    // -1 is the C library's mark for unknown daylight saving; the table then gets no isdst field
    // at all, which the script prints as nil.
    tm.tm_isdst = -1;
    lua::LuaTable t = table("{other = 'kept'}");
    gamelua::calendarTmToTable(tm, t);
    // The fields are plain numbers without padding, so 5 seconds print as 5 and not 05. The entry
    // other survives because the conversion writes into the given table without clearing it.
    run("s = t.year .. '-' .. t.month .. '-' .. t.day .. ' ' .. t.hour .. ':' .. t.minutes .. ':' .. t.seconds ..\n"
        "    ' ' .. _G.tostring(t.isdst) .. ' ' .. t.other");
    EXPECT_EQ(text("s"), "2026-12-24 18:30:5 nil kept");
    tm.tm_isdst = 0;
    gamelua::calendarTmToTable(tm, t);
    // The type is checked as well as the value, to tell a stored false from a field that is
    // absent.
    EXPECT_TRUE(t.isBoolean("isdst"));
    EXPECT_FALSE(t.get<bool>("isdst"));
    tm.tm_isdst = 1;
    gamelua::calendarTmToTable(tm, t);
    EXPECT_TRUE(t.get<bool>("isdst"));
}

TEST_F(Calendar, CurrentTimeIsTheLocalTimeOfTheWallClock) {
    lang::clock::ManualWallClock wall(1782864000.75);  // 2026-07-01 00:00:00.75 UTC
    struct Case {
        const char* zone;
        const char* expected;
    };
    const Case cases[] = {{"UTC", "2026-7-1 0:0:0 nil"}, {"Europe/Berlin", "2026-7-1 2:0:0 nil"},
                          {"America/New_York", "2026-6-30 20:0:0 nil"}};
    for (const Case& c : cases) {
        // The guard has to exist before the script asks for the time. It goes out of scope at the
        // end of each pass, so every zone starts from the original TZ.
        ZoneGuard zone(c.zone);
        run("local t = getCurrentTime()\n"
            "s = t.year .. '-' .. t.month .. '-' .. t.day .. ' ' .. t.hour .. ':' .. t.minutes .. ':' .. t.seconds ..\n"
            "    ' ' .. _G.tostring(t.isdst)");
        // In July Berlin is two hours ahead of UTC and New York four behind, which moves the
        // latter back over both a day and a month boundary. The .75 second is dropped, and isdst
        // stays nil even where daylight saving is in force.
        EXPECT_EQ(text("s"), c.expected) << c.zone;
    }
}

TEST_F(Calendar, DifferencesInBothZones) {
    for (const char* zone : {"UTC", "Europe/Berlin"}) {
        SCOPED_TRACE(zone);
        ZoneGuard guard(zone);
        run("local function show(d) return d.days .. ' ' .. d.hours .. ' ' .. d.minutes .. ' ' .. d.seconds ..\n"
            "    ' ' .. d.direction end\n"
            "local a = {year = 2026, month = 5, day = 11, hour = 12, minutes = 1, seconds = 30}\n"
            "local b = {year = 2026, month = 5, day = 10, hour = 12}\n"
            "same = show(getTimeDifference(b, b))\n"
            "later = show(getTimeDifference(a, b))\n"
            "earlier = show(getTimeDifference(b, a))\n"
            "secs = getTimeDifferenceInSeconds(a, b)\n"
            "negative = getTimeDifferenceInSeconds(b, a)\n"
            // Day 32 of March is 1 April.
            "overflow = getTimeDifferenceInSeconds({year = 2026, month = 3, day = 32}, {year = 2026, month = 4, day = 1})\n"
            // isdst is never read: both tables count as standard time across the spring change.
            "spring = getTimeDifferenceInSeconds({year = 2026, month = 3, day = 30, isdst = true},\n"
            "                                    {year = 2026, month = 3, day = 29})\n"
            "days1 = getTimeDifferenceInCalendarDays({year = 2026, month = 1, day = 2, hour = 23, minutes = 59},\n"
            "                                        {year = 2026, month = 1, day = 1, minutes = 1})\n"
            "days0 = getTimeDifferenceInCalendarDays({year = 2026, month = 1, day = 2, minutes = 1},\n"
            "                                        {year = 2026, month = 1, day = 2, hour = 23, minutes = 59})\n"
            "daysBack = getTimeDifferenceInCalendarDays({year = 2025, month = 12, day = 31},\n"
            "                                           {year = 2026, month = 3, day = 1, hour = 5})\n");
        EXPECT_EQ(text("same"), "0 0 0 0 0");
        // The tables lie 86490 seconds apart, which splits into 1 day, 0 hours, 1 minute and 30
        // seconds. Swapping the arguments leaves these parts positive and changes only direction,
        // which is 0 for equal times.
        EXPECT_EQ(text("later"), "1 0 1 30 1");
        EXPECT_EQ(text("earlier"), "1 0 1 30 -1");
        EXPECT_EQ(number("secs"), 86490);
        EXPECT_EQ(number("negative"), -86490);
        EXPECT_EQ(number("overflow"), 0);
        // In Berlin 29 March 2026 has only 23 hours, so a conversion through local time would give
        // 82800 here.
        EXPECT_EQ(number("spring"), 86400);
        // Only the dates count. 47 h 58 min across one midnight is 1 day, and 23 h 58 min within
        // one date is 0, so neither elapsed time is rounded.
        EXPECT_EQ(number("days1"), 1);
        EXPECT_EQ(number("days0"), 0);
        // From 31 December to 1 March is 1 + 31 + 28 = 60 days. The extra five hours on the later
        // date must not push the negative result to -61.
        EXPECT_EQ(number("daysBack"), -60);
    }
}

TEST_F(Calendar, HugeDifferencesSaturate) {
    ZoneGuard zone("UTC");
    run("d = getTimeDifference({year = 9000, month = 1, day = 1}, {year = 1000, month = 1, day = 1})\n"
        "n = getTimeDifferenceInCalendarDays({year = 1e30, month = 1, day = 1}, {year = 1970, month = 1, day = 1})");
    const lua::LuaTable d = game->get<lua::LuaTable>("d");
    // 8000 years exceed what 32 bits of seconds can hold, so the seconds are clamped before they
    // are split, and 4294967295 / 86400 leaves 49710 whole days.
    EXPECT_EQ(d.get<float>("days"), static_cast<float>(UINT32_MAX / 86400));
    EXPECT_EQ(d.get<float>("direction"), 1);
    // The year saturates to the int range; the day count then saturates too.
    EXPECT_EQ(number("n"), static_cast<float>(INT_MAX));
}

TEST_F(Calendar, DifferenceNativesRefuseWhatIsNotATable) {
    for (const char* call : {"getTimeDifference(1, {})", "getTimeDifferenceInSeconds({}, 'x')",
                             "getTimeDifferenceInCalendarDays({})", "getTimeDifference()"}) {
        const std::string message = errorOf(call);
        // rfind with start 0 can match only at the beginning, so this is a prefix test; the stack
        // position and the rest of the message stay open. An argument left out is refused like one
        // of the wrong type.
        EXPECT_EQ(message.rfind("Excepted type TABLE at stack position ", 0), 0u) << call << ": " << message;
    }
}

TEST_F(Calendar, GameTimers) {
    lang::clock::ManualClock clock(5000000);  // 5 s after boot
    run("first = getGameTimerMillis()");
    // The game was made in SetUp, before this clock replaced the real one. The timer reads 0 at
    // five seconds after boot and 1234 later, so it counts from its first call and not from boot.
    EXPECT_EQ(number("first"), 0);
    clock.advanceMillis(1234);
    run("later = getGameTimerMillis() resetTimer() zero = getGameTimer()");
    EXPECT_EQ(number("later"), 1234);
    EXPECT_EQ(number("zero"), 0);
    clock.advanceMillis(499);
    run("t499 = getGameTimer()");
    clock.advanceMillis(1);
    run("t500 = getGameTimer() resetTimer() again = getGameTimer() millis = getGameTimerMillis()");
    EXPECT_EQ(number("t499"), 0);
    // getGameTimer steps to 1 at 500 ms after the reset, not at a full second. resetTimer brings
    // it back to 0 but leaves the millisecond timer alone, which reads 1234 + 499 + 1 = 1734.
    EXPECT_EQ(number("t500"), 1);
    EXPECT_EQ(number("again"), 0);
    EXPECT_EQ(number("millis"), 1734);  // never reset
}

}  // namespace
}  // namespace gameluatest
