/*
 * Drives placeholder formatting from text to result. A text and its arguments go into one object,
 * which toString() renders to a string of whatever length is needed and render() writes into a
 * caller's buffer of a given size. The tests cover number patterns, escapes, error messages,
 * truncation and exceptions that carry a format. Rows are mostly checked against literal strings,
 * and number conversions at the extremes against snprintf.
 */
#include <gtest/gtest.h>

#include <lang/Exception.h>
#include <lang/FormatException.h>

#include <cstdio>
#include <cstring>
#include <string>

using lang::Format;

// The part after the index is a number pattern. "#.##" gives exactly two decimals, so 2.5 becomes
// "2.50", and "000" pads to three places, so 3.14159 becomes "003". "d" clamps to the int range,
// so 1e12 gives 2147483647, and "x" turns -5 into 0. The last row shows that the comma may be left
// out.
TEST(Format, PlaceholderTable) {
    struct Case {
        const char* text;
        double value;
        const char* expected;
    } cases[] = {
        {"{0}", 3.14159, "3.14159"},  {"{0,#.##}", 3.14159, "3.14"}, {"{0,0.000}", 3.14159, "3.142"},
        {"{0,000}", 3.14159, "003"},  {"{0,#}", 3.14159, "3"},       {"{0,d}", 3.14159, "3"},
        {"{0,x}", 255, "ff"},         {"{0,X}", 255, "FF"},          {"{0}", 1e21, "1e+21"},
        {"{0,d}", 1e12, "2147483647"}, {"{0,d}", -1e12, "-2147483648"}, {"{0,x}", -5, "0"},
        {"{0#.##}", 2.5, "2.50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Format(c.text, c.value).toString()) << c.text;
}

TEST(Format, LiteralsAndEscapes) {
    EXPECT_EQ("", Format("").toString());
    EXPECT_EQ("plain text", Format("plain text").toString());
    // A backslash makes the next brace or backslash literal. One at the very end of the text has
    // nothing to escape and is kept.
    EXPECT_EQ("{0}", Format("\\{0}").toString());
    EXPECT_EQ("a\\b", Format("a\\\\b").toString());
    EXPECT_EQ("end", Format("end\\").toString());
    // A lone "{" as the last character is plain text, whereas "{0" without its "}" throws.
    EXPECT_EQ("x{", Format("x{").toString());
    EXPECT_EQ("a}b", Format("a}b").toString());
    // Argument text is inserted as it is and not scanned again, so the "{1}" it brings in is not
    // looked up.
    EXPECT_EQ("keep {1} as is", Format("keep {0} as is", "{1}").toString());
    // The index is a single digit: "{12}" selects argument 1, not argument 12.
    EXPECT_EQ("B", Format("{12}", "A", "B").toString());
    EXPECT_EQ("[]", Format("[{0}]", Format::Arg()).toString());
}

// Positions in the messages count characters from zero. In "ab{}" the "}" found where a digit
// should be is at 3, and in "{1}" the index, too high for a single argument, is at 1.
TEST(Format, MalformedTextMessages) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"{0", "Failed to format \"{0\", '}' not found after 1"},
        {"ab{}", "Failed to format \"ab{}\", argument index not found at 3"},
        {"{x}", "Failed to format \"{x}\", digit expected at 1"},
        {"{1}", "Failed to format \"{1}\", invalid argument index at 1"},
    };
    for (const auto& c : cases) {
        try {
            Format(c.text, 1).toString();
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << c.text;
        } catch (const lang::FormatException& e) {
            EXPECT_STREQ(c.message, e.what());
        }
    }
}

TEST(Format, RenderIntoSmallBuffer) {
    Format f("hello {0} world", "wonderful");
    char buf[8];
    std::memset(buf, 'Z', sizeof buf);
    // Size 5 leaves room for four characters and the terminator, hence "hell".
    size_t need = f.render(buf, 5);
    EXPECT_GT(need, 5u);
    EXPECT_STREQ("hell", buf);
    EXPECT_EQ('Z', buf[5]);  // nothing written past the given size
    // With no room at all, rendering stops at position 0 and the result is 0 + 1.
    EXPECT_EQ(1u, f.render(buf, 0));
    char fits[64];
    EXPECT_EQ(std::strlen("hello wonderful world") + 1, f.render(fits, sizeof fits));
}

// An argument longer than the room left moves the write position past the end of
// the buffer: nothing may be written there. The result is then the position at
// which rendering stopped plus one, which is greater than the size.
TEST(Format, ArgumentsRunningPastTheEndWriteNothingBeyondIt) {
    struct Case {
        Format format;
        size_t size;
        const char* kept;
        // Stop position plus one. In the first row "ab" takes 2 and "wonderful" moves the position
        // to 11, past size 6, so the result is 12; "cd" and the second argument are no longer
        // counted.
        size_t result;
        const char* whole;
    } cases[] = {
        {Format("ab{0}cd{1}", "wonderful", "x"), 6, "abwon", 12, "abwonderfulcdx"},
        {Format("{0}{0}{0}", "123456"), 4, "123", 7, "123456123456123456"},
        {Format("n={0,0.000000}!", 3.5), 5, "n=3.", 11, "n=3.500000!"},
        {Format("{0,d}{1}", 1234567, "tail"), 3, "12", 8, "1234567tail"},
        {Format("{0}", 1e300), 2, "1", 7, "1e+300"},
    };
    for (const auto& c : cases) {
        char buf[32];
        std::memset(buf, 'Z', sizeof buf);
        EXPECT_EQ(c.result, c.format.render(buf, c.size)) << c.whole;
        EXPECT_STREQ(c.kept, buf);
        for (size_t i = c.size; i < sizeof buf; ++i) ASSERT_EQ('Z', buf[i]) << c.whole << " byte " << i;
        EXPECT_EQ(c.whole, c.format.toString());
    }
}

// 3002 characters in all, so the result must not be cut at some fixed buffer length.
TEST(Format, LongResultIsReturnedWhole) {
    std::string big(3000, 'q');
    EXPECT_EQ("<" + big + ">", Format("<{0}>", big).toString());
}

// Fixed notation of values near the double range runs past 300 digits, and with
// many decimals or a wide zero padding past any small stack buffer.
TEST(Format, HugeFixedValuesMatchPrintf) {
    // The run of zeros before the point sets the total width, sign, point and decimals included,
    // which is why 600 zeros correspond to %0600.
    struct Case {
        std::string text;
        std::string printfFormat;
    } cases[] = {
        {"{0,#}", "%.0f"},
        {"{0,#.##}", "%.2f"},
        {"{0,#." + std::string(250, '#') + "}", "%.250f"},
        {"{0," + std::string(600, '0') + ".0}", "%0600.1f"},
    };
    for (const auto& c : cases)
        for (double v : {1e300, -1.5e308}) {
            // The longest expected text is 600 characters, from the padded row; -1.5e308 with 250
            // decimals needs 561.
            char want[1024];
            std::snprintf(want, sizeof want, c.printfFormat.c_str(), v);
            EXPECT_EQ(want, Format(c.text, v).toString()) << c.printfFormat << " " << v;
        }
}

TEST(Exception, KeepsFormatAndRenderedMessage) {
    lang::Exception e(Format("Key \"{0}\" not found", "id"));
    EXPECT_STREQ("Key \"id\" not found", e.what());
    EXPECT_EQ("Key \"{0}\" not found", e.getFormat().text());
    EXPECT_EQ("id", e.getFormat().arg(0).text);
    // A plain string is not treated as a format; "{0}" with no argument would otherwise be an
    // invalid index.
    EXPECT_STREQ("{0}", lang::Exception("{0}").what());
    EXPECT_STREQ("", lang::Throwable().what());
}

// The values sit around the points where output changes shape: %g prints 999999 in full but 1e6 as
// "1e+06", and -0.0 gives "-0" with %g but "0" with %d.
TEST(Format, NumbersMatchPrintfAtTheIntegerBoundaries) {
    const double values[] = {0.0,       -0.0,      1.0,        -1.0,        7.0,         999999.0,
                             -999999.0, 1e6,       -1e6,       123456.5,    0.5,         -2147483648.0,
                             2147483647.0, 4294967296.0, 1e300,  -1e-300,     12345678.0};
    for (double v : values) {
        char g[64], d[64];
        std::snprintf(g, sizeof g, "%g", v);
        // Clamped before the cast because converting a double outside the int range is undefined
        // behaviour.
        const double clamped = v >= 2147483647.0 ? 2147483647.0 : v <= -2147483648.0 ? -2147483648.0 : v;
        std::snprintf(d, sizeof d, "%d", static_cast<int>(clamped));
        EXPECT_EQ(g, Format("{0}", v).toString()) << v;
        EXPECT_EQ(d, Format("{0,d}", v).toString()) << v;
    }
}
