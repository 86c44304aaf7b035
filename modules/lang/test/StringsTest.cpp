// Number/text conversion, case mapping, trim, split and printf-style formatting.
#include <lang/Strings.h>

#include <climits>
#include <cstdarg>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using lang::format;
using Pieces = std::vector<std::string>;

TEST(StringsTest, ToStringUsesPrintfLayouts) {
    EXPECT_EQ("-7", lang::toString(-7));
    EXPECT_EQ("-2147483648", lang::toString(INT_MIN));
    // One above the 64-bit minimum: the minus is applied after the literal is read, and
    // 9223372036854775808 does not fit a long long.
    EXPECT_EQ("-9223372036854775807", lang::toString(-9223372036854775807LL));
    EXPECT_EQ("4294967296", lang::toString(4294967296UL));
    EXPECT_EQ("1.500000", lang::toString(1.5f));
    EXPECT_EQ("0.100000", lang::toString(0.1f));
    // Rounds to zero at six decimals but keeps its minus sign, as printf does.
    EXPECT_EQ("-0.000000", lang::toString(-1e-9f));
}

TEST(StringsTest, ToNumberReportsConsumedCharacters) {
    // Base 0 lets the prefix choose: 0x1F is read as hexadecimal and 017 as octal, 1 * 8 + 7 = 15.
    // Skipped leading blanks count as consumed, so "  42" gives 4. The last row is 2^64 - 1, the
    // largest 64-bit unsigned long.
    struct Case {
        const char* text;
        int base;
        unsigned long value;
        size_t consumed;
    } cases[] = {
        {"12ab", 10, 12, 2},
        {"12ab", 16, 0x12ab, 4},
        {"  42", 10, 42, 4},
        {"0x1F", 0, 31, 4},
        {"017", 0, 15, 3},
        {"18446744073709551615", 10, ULONG_MAX, 20},
    };
    for (const Case& c : cases) {
        // 99 matches no row, so a call that does not store the count fails the check below.
        size_t consumed = 99;
        EXPECT_EQ(c.value, lang::toNumber(c.text, &consumed, c.base)) << c.text;
        EXPECT_EQ(c.consumed, consumed) << c.text;
    }
    EXPECT_EQ(7u, lang::toNumber("7", nullptr, 10));
}

TEST(StringsTest, ToNumberThrowsStandardExceptions) {
    size_t consumed = 99;
    try {
        lang::toNumber("xyz", &consumed, 10);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("could not convert 'xyz' to number", e.what());
    }
    EXPECT_THROW(lang::toNumber("", &consumed, 10), std::invalid_argument);
    // Neither failed call touched the count, so it says nothing after an exception.
    EXPECT_EQ(99u, consumed);
    const std::string huge = "123456789012345678901234567890";
    try {
        lang::toNumber(huge, &consumed, 10);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_EQ("data type cannot represent '" + huge + "'", e.what());
    }
    EXPECT_EQ(99u, consumed);
}

TEST(StringsTest, CaseMappingIsBytewise) {
    EXPECT_EQ("hello, world 42", lang::toLower("HeLLo, World 42"));
    EXPECT_EQ("HELLO, WORLD 42", lang::toUpper("HeLLo, World 42"));
    // Bytes above 0x7F pass unchanged in the C locale (UTF-8 stays intact).
    EXPECT_EQ("\xc3\xa9", lang::toUpper("\xc3\xa9"));
    EXPECT_EQ("", lang::toLower(""));
}

TEST(StringsTest, TrimRemovesOnlyTheFourBlanks) {
    EXPECT_EQ("a b", lang::trim(" \t\r\na b\n\r\t "));
    EXPECT_EQ("", lang::trim(" \t\r\n"));
    EXPECT_EQ("", lang::trim(""));
    EXPECT_EQ("x", lang::trim("x"));
    // Vertical tab and form feed are not among the four, so trimming takes the outer spaces and
    // stops there, unlike a trim built on isspace.
    EXPECT_EQ("\vx\f", lang::trim(" \vx\f "));
}

TEST(StringsTest, SplitKeepsEmptyPieces) {
    // A non-empty separator found n times gives n + 1 pieces, so text ending in one has an empty
    // last piece and empty text gives one empty piece. An empty separator splits nothing.
    struct Case {
        const char* text;
        const char* separator;
        Pieces pieces;
    } cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {"a,", ",", {"a", ""}},
        {",a", ",", {"", "a"}},
        {"", ",", {""}},
        {"abc", ",", {"abc"}},
        {"a::b:c", "::", {"a", "b:c"}},
        {"aaa", "aa", {"", "a"}},  // left to right, no overlap
        {"line1\nline2\n", "\n", {"line1", "line2", ""}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.pieces, lang::split(c.text, c.separator))
            << '"' << c.text << "\" by \"" << c.separator << '"';
    }
}

TEST(StringsTest, FormatGrowsUntilTheTextFits) {
    EXPECT_EQ("", format("%s", ""));
    EXPECT_EQ("x=3 y=hello", format("x=%d y=%s", 3, "hello"));
    const std::string big(5000, 'q');
    EXPECT_EQ(big + "!", format("%s!", big.c_str()));
}

// Builds the va_list that vformat takes, which needs a variadic function. The size of out on entry
// matters: it is the room for the first pass. On return out holds the text and the result is its
// length.
int callVformat(std::string& out, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int n = lang::vformat(out, fmt, args);
    va_end(args);
    return n;
}

TEST(StringsTest, VformatUsesTheStringAsFirstBuffer) {
    // Fits in the first pass: shrinks to the text.
    std::string out(32, '#');
    EXPECT_EQ(5, callVformat(out, "%d-%d", 12, 34));
    EXPECT_EQ("12-34", out);
    // Exactly the text's length leaves no room for the NUL: grows and repeats.
    out.assign(5, '#');
    EXPECT_EQ(5, callVformat(out, "%d-%d", 12, 34));
    EXPECT_EQ("12-34", out);
    // Empty string: one measuring pass, one writing pass with the same arguments.
    out.clear();
    EXPECT_EQ(11, callVformat(out, "%s %s", "hello", "world"));
    EXPECT_EQ("hello world", out);
}

TEST(StringsTest, FormatToBufferNeverOverruns) {
    char buffer[8];
    std::fill(buffer, buffer + sizeof buffer, '#');
    // Size 6 holds five characters and the NUL. The result is the uncut length, 11, so a result
    // not below the size means the text was cut. buffer[6], the first byte past the limit, keeps
    // its filler.
    EXPECT_EQ(11, lang::formatToBuffer(buffer, 6, "%s", "hello world"));
    EXPECT_STREQ("hello", buffer);
    EXPECT_EQ('#', buffer[6]);
    EXPECT_EQ(2, lang::formatToBuffer(buffer, sizeof buffer, "%d", 42));
    EXPECT_STREQ("42", buffer);
}

}  // namespace
