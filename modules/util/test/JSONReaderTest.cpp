// util::JSON::parse: accepted texts, number rules, escapes, and every error with
// its reason, line and excerpt.
#include <util/JSON.h>

#include <io/ByteArrayInputStream.h>
#include <util/detail/JsonParser.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using util::JSON;

namespace {

// Texts go through JSON::parse, and the tests compare either the ParseError it throws or the value
// it returns. Failing inputs are rows of text, reason, excerpt and line that expectError parses
// and checks. Number inputs go through firstNumber, which keeps the parsed document in a static
// holder, so its result must be read before the next call. Most tests walk a table or a generated
// set of inputs with SCOPED_TRACE, so a failure names its input. The later tests cover documents,
// sorting, streams, fromString and the nesting limit.
struct ErrorCase {
    std::string text;
    std::string reason;
    std::string excerpt;
    uint64_t line;
};

// A text that parses is recorded with ADD_FAILURE, which does not leave the caller, so a table
// goes on to its next row. Lines count from 1: a text without a line feed expects 1.
void expectError(const ErrorCase& c) {
    SCOPED_TRACE("input: " + c.text);
    try {
        JSON::parse(c.text);
        ADD_FAILURE() << "no ParseError";
    } catch (const JSON::ParseError& e) {
        EXPECT_EQ(e.reason(), c.reason);
        EXPECT_EQ(e.excerpt(), c.excerpt);
        EXPECT_EQ(e.line(), c.line);
    }
}

// The returned reference points into holder, which is static because a local document would be
// destroyed on return. The next call replaces the document, so callers finish with one number
// before asking for another. The text must be an array with a number as its first element.
const JSON::Number& firstNumber(const std::string& text) {
    static JSON holder;
    holder = JSON::parse(text);
    return holder[size_t(0)].asNumber();
}

}  // namespace

TEST(JSONReader, ErrorsNameReasonExcerptAndLine) {
    const ErrorCase cases[] = {
        {"", "Unexpected EOF", "EOF", 1},
        {" \n\t\n ", "Unexpected EOF", "EOF", 3},
        {"[1 2]", "Expected ','", "2]", 1},
        {"[1,]", "Unexpected closing brace", "]", 1},
        {"{\"a\":1,}", "Unexpected closing brace", "}", 1},
        {"[,1]", "Unexpected delimiter ','", ",1]", 1},
        {"[1,,2]", "Unexpected delimiter ','", ",2]", 1},
        {"[1}", "Mismatched closing brace/bracket", "}", 1},
        {"{\"a\":1]", "Mismatched closing brace/bracket", "]", 1},
        {"{\"a\":1,\"a\":2}", "Duplicate key in JSON object", "2}", 1},
        {"{1:2}", "Value missing key", "1:2}", 1},
        // Duplicates are found whether the keys so far came in order or not.
        {"{\"b\":1,\"a\":2,\"c\":3,\"a\":4}", "Duplicate key in JSON object", "4}", 1},
        {"{\"b\":1,\"a\":2,\"b\":3}", "Duplicate key in JSON object", "3}", 1},
        {"{\"a\":1,true}", "Value missing key", "true}", 1},
        {"{[1]}", "Value missing key", "[1]}", 1},
        {"{x}", "Unexpected character", "x}", 1},
        {"{\"a\":1 2}", "Expected ','", "2}", 1},
        // What may follow a member's value and its comma.
        {"{\"a\":1,,\"b\":2}", "Unexpected delimiter ','", ",\"b\":2}", 1},
        {"{\"a\":\"x\" \"b\":1}", "Expected ','", "\"b\":1}", 1},
        {"{\"a\":null, 2}", "Value missing key", "2}", 1},
        {"{\"a\":true,\"b\"}", "Expected ':'", "}", 1},
        {"{\"a\":false , }", "Unexpected closing brace", "}", 1},
        {"{\"a\" 1}", "Expected ':'", "1}", 1},
        {"[1] x", "Expecting EOF", "x", 1},
        {"\"s\" x", "Expected EOF", "x", 1},
        {"truex", "Expected EOF", "x", 1},
        {"[truex]", "Unexpected character", "x]", 1},
        {"[1 \"abc]", "Unterminated string", "\"abc]", 1},
        {"\"abc", "Unterminated string", "\"abc", 1},
        {"[\"a\\\"]", "Unterminated string", "\"a\\\"]", 1},
        {"[1", "Unexpected EOF", "EOF", 1},
        {"[+1]", "Unexpected character", "+1]", 1},
        {"[.5]", "Unexpected character", ".5]", 1},
        {"[1.2.3]", "Bad floating-point number", "1.2.3]", 1},
        {"[12ab]", "Bad integer number", "12ab]", 1},
        {"[--1]", "Bad integer number", "--1]", 1},
        {"[nul]", "Unknown identifier", "nul]", 1},
        {"[tru]", "Unknown identifier", "tru]", 1},
        {"nul", "Unknown identifier", "nul", 1},
        {"x", "Unexpected character", "x", 1},
        {"[\"\\x\"]", "Invalid escape sequence", "\\x\"]", 1},
        {"[\"\\u00G9\"]", "Bad unicode codepoint", "\\u00G9\"]", 1},
        {"[\"\\u12\"]", "Truncated escape sequence", "\\u12\"]", 1},
        {"[\x01]", "Unexpected character", "\x01]", 1},
        {"[\xC3\xA9]", "Unexpected character", "\xC3\xA9]", 1},
        // Hexadecimal, infinity and NaN spellings are not JSON numbers.
        {"[0x1.8p1]", "Bad floating-point number", "0x1.8p1]", 1},
        {"[-nan(e)]", "Bad floating-point number", "-nan(e)]", 1},
        // Beyond the int64 range the integer goes through the floating conversion.
        {"[123456789012345678901x]", "Bad floating-point number", "123456789012345678901x]", 1},
        // A key whose value never comes is an error, not a key for the next object.
        {"{\"a\":}", "Unexpected closing brace", "}", 1},
        {"[{\"a\":},{\"b\":1}]", "Unexpected closing brace", "},{\"b\":1}]", 1},
        // Lines count line feeds only; the excerpt stops at a line break.
        {"[1,\r\n2,\n3 4]", "Expected ','", "4]", 3},
        {"[1,\n2 x\r\n5]", "Unexpected character", "x", 2},
    };
    // Reasons are compared word for word. Text after a root array gives "Expecting EOF", while
    // text after a root string or literal gives "Expected EOF", so the two wordings are not
    // interchangeable.
    for (const ErrorCase& c : cases) expectError(c);
}

TEST(JSONReader, MessageFormatAndExcerptLimit) {
    try {
        JSON::parse("[1,\n\n" + std::string(100, 'x') + "]");
        FAIL();
    } catch (const JSON::ParseError& e) {
        EXPECT_EQ(e.excerpt(), std::string(80, 'x'));
        // The message is built from the shortened excerpt, so its length stays bounded too.
        EXPECT_EQ(std::string(e.what()),
                  "Parsing JSON failed!\nReason: Unexpected character\nInput: \"" + std::string(80, 'x') +
                      "\" on line 3");
    }
}

TEST(JSONReader, UnclosedStringsAndContainersWinOverEarlierErrors) {
    // The missing comma comes before the unterminated string, which still wins.
    expectError({"[1 2, \"open", "Unterminated string", "\"open", 1});
    // The inner array closes but the outer one does not, so the missing comma before 2 gives way
    // to the end of input.
    expectError({"[1 2, [3]", "Unexpected EOF", "EOF", 1});
    // The repeated "a" is an error as well, yet both the array under "b" and the root are still
    // open at the end.
    expectError({"{\"a\":1,\"a\":2, \"b\":[", "Unexpected EOF", "EOF", 1});
    expectError({"[\n{\"a\" 1}, \"x\\\"]", "Unterminated string", "\"x\\\"]", 2});
    // Balanced text keeps the first error of the main pass.
    expectError({"[1 2, \"closed\"]", "Expected ','", "2, \"closed\"]", 1});
    // Two openers meet two closers, though crossed in kind, and that counts as closed. The first
    // error therefore stands: a brace straight after a comma, reported as unexpected rather than
    // mismatched.
    expectError({"{\"a\":[1,}]", "Unexpected closing brace", "}]", 1});
}

// Both fields of a Number are checked. The integer is the value cut toward zero and held to the
// int64 range: -2.75 gives -2, and 9223372036854775808 gives INT64_MAX. An overflowing exponent
// gives an infinite double with the integer at the limit of the same sign. A lone minus reads as
// zero, and leading zeros are accepted.
TEST(JSONReader, NumberRules) {
    struct Case {
        std::string text;
        int64_t i;
        double d;
    } cases[] = {
        {"[-]", 0, 0.0},
        {"[007]", 7, 7.0},
        {"[1e2]", 100, 100.0},
        {"[2.75]", 2, 2.75},
        {"[-2.75]", -2, -2.75},
        {"[9223372036854775807]", INT64_MAX, 9223372036854775807.0},
        {"[-9223372036854775808]", INT64_MIN, -9223372036854775808.0},
        {"[-123456789012345678]", -123456789012345678LL, -123456789012345678.0},
        {"[9223372036854775808]", INT64_MAX, 9.223372036854776e18},
        {"[-9223372036854775809]", INT64_MIN, -9.223372036854775809e18},
        {"[00000000000000000000001]", 1, 1.0},
        {"[1E-5]", 0, 1e-5},
        {"[1e400]", INT64_MAX, HUGE_VAL},
        {"[-1e400]", INT64_MIN, -HUGE_VAL},
        {"[1e-400]", 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const JSON::Number& n = firstNumber(c.text);
        EXPECT_EQ(n.intValue, c.i);
        // This is exact equality without a tolerance. It cannot tell -0.0 from 0.0; the bitwise
        // comparison in the decimals test does that.
        EXPECT_EQ(n.doubleValue, c.d);
    }
    // The integer path is exact where a double is not.
    EXPECT_EQ(firstNumber("[9007199254740993]").intValue, 9007199254740993LL);
    // A number may also be the root, with blanks on both sides.
    EXPECT_EQ(JSON::parse(" -12 ").asNumber().intValue, -12);
}

TEST(JSONReader, DecimalsMatchTheLibraryConversion) {
    // Short decimals take a shortcut; longer ones, exponents and odd spellings the
    // library's conversion. Both must give the correctly rounded double.
    std::vector<std::string> tokens = {"0.1", "0.3", "2.675", "1.15", "-7.9", "-0.0", "0.5", "123456789012.345",
                                       "99999999999999.9", "999999999999999.9", "0.000000000000001",
                                       "0.0000000000000001", "1.000000000000001", "100000000000000.5", "007.25",
                                       "4503599627370496.5", "9007199254740993.0", "1.0e1", "1.", "-1.5E-3"};
    // The fixed seed yields the same 2000 tokens on each run, so a failure can be repeated.
    std::mt19937_64 random(42);
    for (int i = 0; i < 2000; ++i) {
        // Lengths of 1 to 17 digits fall on both sides of 2^53, a 16-digit number beyond which a
        // double cannot hold every integer.
        const int digits = 1 + static_cast<int>(random() % 17);
        std::string token = (random() % 2) ? "-" : "";
        // The point comes after 1 to digits digits, so a token does not start with it. With three
        // digits, point 1 gives a form like 4.07. Point 3 is not reached inside the loop, and the
        // ".5" appended below makes it 407.5.
        const int point = 1 + static_cast<int>(random() % static_cast<uint64_t>(digits));
        for (int d = 0; d < digits; ++d) {
            if (d == point) token += '.';
            token += static_cast<char>('0' + random() % 10);
        }
        if (point == digits) token += ".5";
        tokens.push_back(token);
    }
    for (const std::string& token : tokens) {
        SCOPED_TRACE(token);
        const double expected = std::strtod(token.c_str(), nullptr);
        const JSON::Number& n = firstNumber("[" + token + "]");
        // Comparing the bytes also catches a lost sign on "-0.0", which == would accept.
        EXPECT_EQ(std::memcmp(&n.doubleValue, &expected, sizeof expected), 0) << n.doubleValue;
        // The cast cuts toward zero and is well defined here: the tokens have at most 17 digits
        // before the point, far below the 19 digits of INT64_MAX.
        EXPECT_EQ(n.intValue, static_cast<int64_t>(expected));
    }
}

TEST(JSONReader, StringEndsAndEscapesAtEveryOffset) {
    // Bytes next to '"' (0x22) and '\\' (0x5C), and the same with the high bit
    // set, must not be taken for either.
    const std::string filler = "!#[]\xA2\xDC\xA3\xDD" "ab";
    // Growing the body by one byte at a time moves the closing quote and the escapes across the
    // edges of 8-, 16- and 32-byte blocks, where a scan by blocks could miss them.
    for (size_t length = 0; length < 40; ++length) {
        std::string body;
        for (size_t i = 0; i < length; ++i) body += filler[i % filler.size()];
        SCOPED_TRACE(testing::Message() << "length " << length);
        EXPECT_EQ(JSON::parse("[\"" + body + "\",1]")[size_t(0)].asString(), body);
        // The same bytes serve as key and value, since both are read as strings but stored in
        // different places.
        EXPECT_EQ(JSON::parse("{\"" + body + "\":\"" + body + "\"}").getString(body), body);
        // An escaped quote and an escaped backslash after the first length bytes.
        const JSON escaped = JSON::parse("[\"" + body + "\\\"x\\\\\"]");
        EXPECT_EQ(escaped[size_t(0)].asString(), body + "\"x\\");
        // The escaped quote leaves the string open, so the bracket is part of it and the error
        // points back to the opening quote.
        expectError({"[\"" + body + "\\\"]", "Unterminated string", ("\"" + body + "\\\"]").substr(0, 80), 1});
    }
}

// Escapes decode to UTF-8. The pair D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
// which takes four bytes. Raw control and high bytes inside a string pass through unchanged,
// although outside one they are errors.
TEST(JSONReader, StringsAndEscapes) {
    struct Case {
        std::string text;
        std::string value;
    } cases[] = {
        {"\"\\u00e9\"", "\xC3\xA9"},
        {"\"\\u00E9\"", "\xC3\xA9"},
        {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
        {"\"\\uD83Dx\"", "\xED\xA0\xBDx"},         // lone high surrogate: three bytes
        {"\"\\uDE00\\uD83D\"", "\xED\xB8\x80\xED\xA0\xBD"},  // reversed pair stays two characters
        {"\"\\u0041\\u07FF\"", "A\xDF\xBF"},
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t"},
        {"\"raw \x01\xFF bytes\"", "raw \x01\xFF bytes"},
        {"\"\"", ""},
        {std::string("\"a\0b\"", 5), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The comparison covers the full length, so the case with an embedded NUL must keep the
        // "b" after it. That row gives its lengths explicitly because a plain literal would stop
        // at the NUL.
        EXPECT_EQ(JSON::parse(c.text).asString(), c.value);
    }
}

TEST(JSONReader, DocumentsAndScalars) {
    EXPECT_TRUE(JSON::parse("true").asBool());
    EXPECT_FALSE(JSON::parse(" false\n").asBool());
    EXPECT_TRUE(JSON::parse("null").isNull());

    const JSON doc = JSON::parse(
        " {\"b\" : [1, {\"x\": null}, [], {}],\n \"a\": \"t\", \"c\": true, \"\": -0.5} ");
    // Members are written in byte order, not text order, so the empty key comes first and the
    // blanks of the input are gone.
    EXPECT_EQ(doc.toString(), "{\"\":-0.5,\"a\":\"t\",\"b\":[1,{\"x\":null},[],{}],\"c\":true}");
    EXPECT_EQ(doc["b"].size(), 4u);
    EXPECT_EQ(doc["b"].asArray().capacity(), 4u);  // allocated once, at its size
}

TEST(JSONReader, MembersInAnyOrderComeOutSorted) {
    // Keys in document order 0, 1, ..., 999 are far from sorted ("10" < "2").
    std::string text = "{";
    for (int i = 0; i < 1000; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\":" + std::to_string(i);
    // The nested objects are out of order at two levels, so sorting must reach below the root.
    // This member brings the count to 1001.
    text += ",\"nested\":{\"z\":1,\"y\":{\"b\":[],\"a\":null}}}";
    const JSON doc = JSON::parse(text);
    ASSERT_EQ(doc.size(), 1001u);
    const JSON::Object& members = doc.asObject();
    // Strictly less than proves both the order and that no key occurs twice.
    for (size_t i = 1; i < members.size(); ++i) EXPECT_LT(members[i - 1].first, members[i].first);
    // Lookup by key is sampled at 0, 97, ..., 970 to show that the sorted members can still be
    // found.
    for (int i = 0; i < 1000; i += 97) EXPECT_EQ(doc.getInt(std::to_string(i)), i);
    EXPECT_EQ(doc["nested"].toString(), "{\"y\":{\"a\":null,\"b\":[]},\"z\":1}");
}

TEST(JSONReader, StreamAndFromString) {
    const std::string text = "{\"k\":[1,2]}";
    io::ByteArrayInputStream in(text.data(), text.size());
    EXPECT_EQ(JSON::parse(in)["k"][1].asNumber().intValue, 2);

    // The value starts as a String so that fromString has to change its type as well as its
    // content.
    JSON value("keep");
    value.fromString("[true]");
    EXPECT_TRUE(value[size_t(0)].asBool());
    EXPECT_THROW(value.fromString("[true"), JSON::ParseError);
    EXPECT_TRUE(value[size_t(0)].asBool());  // unchanged after an error
    // Empty text is accepted here and gives Null, whereas JSON::parse throws "Unexpected EOF" for
    // it.
    value.fromString("");
    EXPECT_TRUE(value.isNull());
}

TEST(JSONReader, NestingDepthIsBounded) {
    // The limit comes from the parser's own constant, so the test follows a change to it.
    const size_t limit = util::detail::JSON_MAX_DEPTH;
    const JSON deepest = JSON::parse(std::string(limit, '[') + std::string(limit, ']'));
    EXPECT_EQ(deepest.type(), JSON::Type::Array);
    // One level more fails at the last opening bracket, so the excerpt is that bracket and up to
    // 79 closers, 80 characters in total. The text is balanced because an unclosed root would be
    // reported as "Unexpected EOF" instead.
    expectError({std::string(limit + 1, '[') + std::string(limit + 1, ']'), "Nesting too deep",
                 "[" + std::string(limit + 1, ']').substr(0, 79), 1});
}
