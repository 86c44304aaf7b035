// The core's number-to-integer conversions (table keys, constants, lua_tointeger):
// truncation toward zero in range, the type's minimum for NaN and values out of
// range, never an undefined cast.
#include "LuaTestSupport.h"

#include <climits>
#include <cmath>
#include <limits>

namespace lua {
namespace test {
namespace {

using NumberConversionTest = LuaTest;

TEST_F(NumberConversionTest, ToIntegerTruncatesAndGivesTheMinimumOutOfRange) {
    const lua_Integer lowest = std::numeric_limits<lua_Integer>::min();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float number;
        lua_Integer expected;
    } cases[] = {
        {2.5f, 2},
        {-2.5f, -2},
        {0.99f, 0},
        {-0.0f, 0},
        {3e9f, 3000000000},
        {-3e9f, -3000000000},
        {-9223372036854775808.0f, lowest},  // the minimum itself is in range
        {std::nextafter(9223372036854775808.0f, 0.0f), 9223371487098961920},  // below 2^63
        {9223372036854775808.0f, lowest},  // 2^63
        {1e30f, lowest},
        {-1e30f, lowest},
        {inf, lowest},
        {-inf, lowest},
        {std::nanf(""), lowest},
    };
    for (const Case& c : cases) {
        lua_pushnumber(L, c.number);
        EXPECT_EQ(lua_tointeger(L, -1), c.expected) << c.number;
        lua_pop(L, 1);
        // The portable form, used where the conversion instructions differ.
        EXPECT_EQ(plumora_number2integer_checked(c.number), c.expected) << c.number;
    }
}

TEST_F(NumberConversionTest, IntConversionTruncatesAndGivesTheMinimumOutOfRange) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float number;
        int expected;
    } cases[] = {
        {2.5f, 2},
        {-2.5f, -2},
        {-2147483648.0f, INT_MIN},  // in range
        {2147483520.0f, 2147483520},  // the largest float below 2^31
        {2147483648.0f, INT_MIN},
        {3e9f, INT_MIN},
        {-3e9f, INT_MIN},
        {inf, INT_MIN},
        {-inf, INT_MIN},
        {std::nanf(""), INT_MIN},
    };
    for (const Case& c : cases) {
        int converted = 0;
        lua_number2int(converted, c.number);
        EXPECT_EQ(converted, c.expected) << c.number;
        EXPECT_EQ(plumora_number2int_checked(c.number), c.expected) << c.number;
    }
}

TEST_F(NumberConversionTest, ConstantsAndKeysOutsideTheIntRange) {
    // Every numeric constant and every number key goes through the int
    // conversion of the table code: 2^31, 3e9 and the infinities all convert to
    // the same out-of-range result and must stay distinct keys.
    run("x = 3e9\n"
        "t = {}\n"
        "t[1/0] = 'inf'; t[-1/0] = '-inf'; t[2147483648] = '2^31'\n"
        "t[3e9] = 'x'; t[-3e9] = '-x'; t[1] = 'one'\n"
        "count = 0\n"
        "for k, v in pairs(t) do count = count + 1 end\n"
        "nan = t[0/0]\n"
        "rawnan = rawget(t, 0/0)\n"
        "ok, err = pcall(function() t[0/0] = 1 end)\n");
    EXPECT_EQ(eval("x"), "3e+09");
    EXPECT_EQ(eval("x == 3000000000"), "true");
    const char* const keys[][2] = {
        {"1/0", "inf"}, {"-1/0", "-inf"}, {"2147483648", "2^31"}, {"3e9", "x"}, {"-3e9", "-x"}, {"1", "one"},
    };
    for (const auto& key : keys) EXPECT_EQ(eval(std::string("t[") + key[0] + "]"), key[1]) << key[0];
    EXPECT_EQ(eval("count"), "6");
    EXPECT_EQ(eval("nan"), "nil");
    EXPECT_EQ(eval("rawnan"), "nil");
    EXPECT_EQ(eval("ok"), "false");
    EXPECT_THAT(eval("err"), ::testing::HasSubstr("table index is NaN"));
}

TEST_F(NumberConversionTest, SmallestIntKeyAndFormatItemsOutOfRange) {
    // The smallest int as a key once overflowed the array-part test; the
    // integer items of string.format once cast the number unchecked.
    run("t = {1, 2, 3}\n"
        "t[-2147483648] = 'low'\n"
        "low = t[-2147483648]\n"
        "d = string.format('%d %d %d', 3.7, -3.7, 1e30)\n"
        "nan = string.format('%d', 0/0)\n"
        "x = string.format('%x %X', 255, -1)\n"
        "big = string.format('%u', 2^63)\n"
        "c = string.format('%c%c', 65, 3e9)\n");
    EXPECT_EQ(eval("low"), "low");
    EXPECT_EQ(eval("t[1] .. t[2] .. t[3]"), "123");
    EXPECT_EQ(eval("d"), "3 -3 -9223372036854775808");
    EXPECT_EQ(eval("nan"), "-9223372036854775808");
    EXPECT_EQ(eval("x"), "ff FFFFFFFFFFFFFFFF");
    EXPECT_EQ(eval("big"), "9223372036854775808");
    EXPECT_EQ(eval("c"), "A");  // 3e9 converts to INT_MIN, whose char is a NUL that %c drops
}

}  // namespace
}  // namespace test
}  // namespace lua
