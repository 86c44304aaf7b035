// util::JSONWriter: compact and pretty layouts byte for byte, number texts,
// escaping, and round trips of writer output through the reader.
#include <util/JSONWriter.h>

#include <util/JSON.h>

#include <gtest/gtest.h>

#include <limits>

using util::JSON;

namespace {

JSON sample() {
    JSON o;
    o["b"] = JSON(JSON::Array{JSON(1), JSON(2)});
    o["a"] = JSON(1);
    return o;
}

}  // namespace

TEST(JSONWriter, CompactAndPrettyLayouts) {
    EXPECT_EQ(sample().toString(), "{\"a\":1,\"b\":[1,2]}");
    EXPECT_EQ(sample().toString(false).size(), 17u);
    EXPECT_EQ(sample().toString(true), "{\n\t\"a\": 1,\n\t\"b\": [\n\t\t1,\n\t\t2\n\t]\n}");

    EXPECT_EQ(JSON(JSON::Type::Object).toString(), "{}");
    EXPECT_EQ(JSON(JSON::Type::Object).toString(true), "{\n\t\n}");
    EXPECT_EQ(JSON(JSON::Type::Array).toString(), "[]");
    EXPECT_EQ(JSON("a").toString(), "\"a\"");
    EXPECT_EQ(JSON().toString(true), "null");
    EXPECT_EQ(JSON(JSON::Array{JSON(), JSON(true), JSON(false)}).toString(), "[null,true,false]");

    JSON nested;
    nested["o"]["e"] = JSON(JSON::Type::Array);
    EXPECT_EQ(nested.toString(true), "{\n\t\"o\": {\n\t\t\"e\": [\n\t\t\t\n\t\t]\n\t}\n}");
}

TEST(JSONWriter, NumberTexts) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        JSON value;
        const char* text;
    } cases[] = {
        {JSON(2), "2"},
        {JSON(2.5), "2.5"},
        {JSON(0.1), "0.1"},
        {JSON(1e16), "10000000000000000"},
        {JSON(1e20), "1e+20"},
        {JSON(1e-5), "1e-05"},
        {JSON(-0.5), "-0.5"},
        {JSON(std::numeric_limits<double>::quiet_NaN()), "0"},
        {JSON(inf), "1.797693134862316e+308"},
        {JSON(-inf), "-1.797693134862316e+308"},
        {JSON(int64_t(9007199254740993LL)), "9007199254740993"},
        {JSON(INT64_MIN), "-9223372036854775808"},
        {JSON(1e19), "1e+19"},
        {JSON(-1e19), "-1e+19"},
        // Integers whose double is 2 to the 63rd are still written exactly.
        {JSON(int64_t(9223372036854775000LL)), "9223372036854775000"},
        {JSON(INT64_MAX), "9223372036854775807"},
        {JSON(9223372036854775808.0), "9223372036854775807"},
        {JSON(1.0 / 3.0), "0.3333333333333333"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.toString(), c.text);
}

TEST(JSONWriter, EscapesToPureAscii) {
    EXPECT_EQ(JSON("\"\\/\t\xC3\xA9").toString(), "\"\\\"\\\\/\\t\\u00E9\"");
    EXPECT_EQ(JSON("\xF0\x9F\x98\x80").toString(), "\"\\uD83D\\uDE00\"");
    EXPECT_EQ(JSON("\x7F\x01\b\f\n\r").toString(), "\"\\u007F\\u0001\\b\\f\\n\\r\"");

    JSON o;
    o["k\"ey"] = JSON(1);
    const std::string text = o.toString();
    EXPECT_EQ(text, "{\"k\\\"ey\":1}");
    EXPECT_TRUE(JSON::parse(text).has("k\"ey"));
}

TEST(JSONWriter, RoundTripsThroughTheReader) {
    JSON doc;
    doc["text"] = JSON("line\nbreak \xE2\x82\xAC \xF0\x9F\x98\x80 \"q\"");
    doc["numbers"] = JSON(JSON::Array{JSON(0), JSON(-7), JSON(INT64_MAX), JSON(INT64_MIN), JSON(2.75), JSON(1e-300),
                                      JSON(-1.5e300), JSON(0.1)});
    doc["nested"]["deeper"][2]["x"] = JSON(false);
    doc["empty"] = JSON(JSON::Type::Object);
    doc[""] = JSON();
    for (bool pretty : {false, true}) {
        const std::string text = doc.toString(pretty);
        const JSON back = JSON::parse(text);
        EXPECT_EQ(back, doc) << text;
        EXPECT_EQ(back.toString(pretty), text);
    }
}

TEST(JSONWriter, DirectUseOfTheVisitor) {
    util::JSONWriter writer(false);
    writer.beginArray("");
    writer.visit("", int64_t(3), 3.0);
    writer.visit("", std::string("s"));
    writer.endArray();
    EXPECT_EQ(writer.toString(), "[3,\"s\"]");
    EXPECT_EQ(writer.toString(), "[3,\"s\"]");
}

// Text that is not UTF-8 has no JSON form that reads back as itself: the writer
// refuses the whole value (keys too), and checkText refuses the same values.
TEST(JSONWriter, RefusesTextThatIsNotUTF8) {
    const struct {
        std::string text;
        const char* why;
    } bad[] = {
        {"a\xFF" "b", "a byte that starts nothing"},
        {"ab\xC3", "truncated sequence"},
        {"\xC0\x88", "overlong U+0008"},
        {"\xC0\xAF", "overlong '/'"},
        {"\xE0\x80\xAF", "three-byte overlong '/'"},
        {"\xED\xA0\x80", "surrogate U+D800"},
        {"\xF4\x90\x80\x80", "beyond U+10FFFF"},
        {"\x80", "continuation byte"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.why);
        EXPECT_THROW(JSON(c.text).toString(), JSON::NotUTF8);
        EXPECT_THROW(JSON(c.text).checkText(), JSON::NotUTF8);
        JSON keyed;
        keyed[c.text] = JSON(true);
        EXPECT_THROW(keyed.toString(true), JSON::NotUTF8);
        EXPECT_THROW(keyed.checkText(), JSON::NotUTF8);
        JSON deep;
        deep["a"][0]["b"] = JSON(c.text);
        EXPECT_THROW(deep.toString(), JSON::NotUTF8);
        EXPECT_THROW(deep.checkText(), JSON::NotUTF8);
    }
    // The message names the byte by position, never the text itself.
    try {
        JSON("secret\xFF").toString();
        FAIL();
    } catch (const JSON::NotUTF8& e) {
        EXPECT_STREQ("Text is not UTF-8 at byte 6 of 7 (0xFF); it cannot be written as JSON", e.what());
    }
}

// Keys that differed only in bad bytes used to be written as one key twice, and
// overlong forms changed on every save and load. Every value the writer accepts
// now reads back to itself and writes the same text again.
TEST(JSONWriter, WrittenTextIsAFixedPoint) {
    JSON keys;
    keys[""] = JSON(true);
    keys["\xC3\xA9"] = JSON(false);
    keys["\xEF\xBF\xBF"] = JSON(1);
    keys["\xF4\x8F\xBF\xBF"] = JSON(2);
    keys["\x01\x7F"] = JSON("\xED\x9F\xBF\xEE\x80\x80");
    keys.checkText();
    for (bool pretty : {false, true}) {
        const std::string text = keys.toString(pretty);
        const JSON back = JSON::parse(text);
        EXPECT_EQ(back, keys) << text;
        EXPECT_EQ(back.toString(pretty), text);
    }
    JSON collide;
    collide[""] = JSON(true);
    collide["\xFF"] = JSON(false);
    EXPECT_THROW(collide.toString(true), JSON::NotUTF8);
}
