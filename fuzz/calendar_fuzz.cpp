// Fuzz target (structure-aware): the bytes decode into two calendar tables (each
// key missing, a number from a list of odd values or raw float bits, a numeric
// or other string, or a boolean) and a broken-down time of arbitrary ints; they
// go through the three calendar functions and the four table natives in a zone
// with daylight saving. No sanitizer report (no undefined cast or overflow).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include <stdlib.h>
#include <time.h>

#include <GameLua/Calendar.h>
#include <GameLua/GameLua.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include "bare_game_fuzz_common.h"

namespace {

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    unsigned next() { return at_ < size_ ? data_[at_++] : 0u; }
    // Big-endian, one byte after the other (the operands of | have no order).
    uint32_t word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w = w << 8 | next();
        return w;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void fill(lua::LuaTable& t, Bytes& in) {
    static const char* const KEYS[] = {"year", "month", "day", "hour", "minutes", "seconds", "isdst"};
    static const float ODD[] = {0, 1, -1, 12, 13, 31, 60, 1900, 1970, 2038, 1e9f, -1e9f, 2.147483648e9f, 1e30f,
                                -1e30f, 0.5f, -0.5f, 59.99f};
    static const char* const STRINGS[] = {"5", "-3", "0x10", "1e40", " 7 ", "x", "", "nan", "inf", "2016"};
    for (const char* key : KEYS) {
        const unsigned kind = in.next() % 6;
        switch (kind) {
            case 0: break;
            case 1: t.set(key, ODD[in.next() % (sizeof ODD / sizeof *ODD)]); break;
            case 2: {
                const uint32_t bits = in.word();
                float f;
                std::memcpy(&f, &bits, sizeof f);
                t.set(key, f);
                break;
            }
            case 3: t.set(key, STRINGS[in.next() % (sizeof STRINGS / sizeof *STRINGS)]); break;
            case 4: t.set(key, (in.next() & 1) != 0); break;
            default: t.set(key, static_cast<float>(static_cast<int>(in.next()) - 100)); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        if (!gamefuzz::useTemporaryAppData("/tmp/calendar-fuzz-XXXXXX")) return false;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        return true;
    }();
    if (!ready) return 0;
    static gamefuzz::ReusedGame kept([](gamefuzz::BareGame& bare) {
        bare.start();
        bare.run("a = false b = false");  // the input's tables go there: kept fields, not added ones
    });
    const gamefuzz::ReusedGame::Input input = kept.next();
    GameLua& game = input.game();
    lua::LuaState* state = kept.bare.state.ptr();
    Bytes in(data, size);
    lua::LuaTable a(state), b(state), out(state);
    fill(a, in);
    fill(b, in);
    std::tm tm;
    gamelua::calendarTableToTm(a, tm);
    (void)gamelua::calendarTmToSeconds(tm);
    gamelua::calendarTmToTable(tm, out);
    std::tm raw{};
    raw.tm_year = static_cast<int>(in.word());
    raw.tm_mon = static_cast<int>(in.word());
    raw.tm_mday = static_cast<int>(in.word());
    raw.tm_hour = static_cast<int>(in.word());
    raw.tm_min = static_cast<int>(in.word());
    raw.tm_sec = static_cast<int>(in.word());
    raw.tm_isdst = static_cast<int>(in.next()) - 128;
    (void)gamelua::calendarTmToSeconds(raw);
    gamelua::calendarTmToTable(raw, out);
    game.set("a", a);
    game.set("b", b);
    kept.bare.run(
        "local d = getTimeDifference(a, b)\n"
        "local s = getTimeDifferenceInSeconds(a, b) + getTimeDifferenceInCalendarDays(a, b)\n"
        "local now = getCurrentTime()\n");
    return 0;
}
