// Base16 encoding and decoding: RFC 4648 vectors and the decoder's rules for
// blanks, "=", lone digits and bad characters.
#include <util/Base16.h>

#include <lang/Exception.h>

#include <gtest/gtest.h>

namespace {

using util::Base16;

// Tables of text pairs drive the encoder and decoder. Regular vectors go through both encode
// overloads and back through decode, and a string of all 256 byte values covers the full range.
// Irregular text then goes to the decoder alone, which must yield either the expected bytes or an
// exception with the exact message.
TEST(Base16Test, EncodesRfcVectorsInUpperCase) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},           {"f", "66"},         {"fo", "666F"},
        {"foo", "666F6F"},  {"foob", "666F6F62"}, {"foobar", "666F6F626172"},
        {std::string("\x00\xab\xff", 3), "00ABFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.second, Base16::encode(c.first));
        EXPECT_EQ(c.second, Base16::encode(reinterpret_cast<const uint8_t*>(c.first.data()),
                                           c.first.size()));
        EXPECT_EQ(c.first, Base16::decode(c.second));
    }
}

TEST(Base16Test, AllByteValuesRoundTrip) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    const std::string text = Base16::encode(bytes);
    ASSERT_EQ(512u, text.size());
    // Byte 127 starts at character 2 * 127 = 254, so these four digits straddle the change of sign
    // in a signed char.
    EXPECT_EQ("7F80", text.substr(254, 4));
    EXPECT_EQ(bytes, Base16::decode(text));
}

TEST(Base16Test, DecodeSkipsBlanksAndHonoursGroupEnds) {
    const std::pair<std::string, std::string> cases[] = {
        {"0A 0B", "\x0a\x0b"},
        {" 0\r\nA\n", "\x0a"},     // blanks inside a pair do not count
        {"ABC", "\xab"},           // trailing lone digit dropped
        {"A=BC", "\xbc"},          // "=" ends the group: lone A dropped
        {"AB=CD", "\xab\xcd"},
        {"AB==", "\xab"},
        {"=", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second, Base16::decode(c.first)) << c.first;
    // The literal goes on after its null, but with size 2 only "12" is decoded.
    EXPECT_EQ("\x12", Base16::decode("12\0" "34", 2));  // size bounds the read
}

TEST(Base16Test, BadCharacterNamesItsCode) {
    // Lower-case digits and tabs are refused, although space, CR and LF are skipped. Byte 0xE9
    // must be reported as 233, not as the negative value of a signed char.
    const std::pair<std::string, int> cases[] = {
        {"0a", 97}, {"0A\t", 9}, {"G0", 71}, {std::string("0\0", 2), 0}, {"\xe9", 233},
    };
    for (const auto& c : cases) {
        try {
            Base16::decode(c.first);
            ADD_FAILURE() << "no exception for " << c.second;
        } catch (const lang::Exception& e) {
            EXPECT_EQ("BaseN::decode: Bad character in input: " + std::to_string(c.second),
                      e.what());
        }
    }
}

}  // namespace
