// URL-safe, padded Base64 encoding (RFC 4648 vectors) and the generic BaseN
// decoder on 6-bit digits.
#include <util/Base64.h>
#include <util/BaseN.h>

#include <gtest/gtest.h>

namespace {

// One table of plain and encoded pairs serves both directions: util::Base64 encodes it, and a
// BaseN built on the same URL-safe alphabet decodes it. Further cases cover the last two digits of
// the alphabet, long input and blanks.
const std::pair<std::string, std::string> rfcVectors[] = {
    {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},
    {"foo", "Zm9v"},   {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {"abc", "YWJj"},   {"ab", "YWI="},        {"a", "YQ=="},
};

TEST(Base64Test, EncodesRfcVectors) {
    for (const auto& c : rfcVectors) EXPECT_EQ(c.second, util::Base64::encode(c.first));
}

TEST(Base64Test, UsesUrlSafeDigits) {
    // The bits of FB FF split into 62, 63 and, after zero fill, 60, which are the digits "-", "_"
    // and "8".
    EXPECT_EQ("-_8=", util::Base64::encode("\xfb\xff"));
    EXPECT_EQ("-___", util::Base64::encode("\xfb\xff\xff"));
    EXPECT_EQ("AAAA", util::Base64::encode(std::string(3, '\0')));
    const std::string long_(100, 'x');
    const std::string text = util::Base64::encode(long_);
    EXPECT_EQ(136u, text.size());  // 34 groups, no line breaks
    EXPECT_EQ(std::string::npos, text.find('\n'));
    // 33 full groups fill 132 characters, leaving one "x" for the last group.
    EXPECT_EQ("eA==", text.substr(132));
}

TEST(Base64Test, GenericDecoderReadsSixBitGroups) {
    const util::BaseN base64(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 6, 4);
    for (const auto& c : rfcVectors) {
        EXPECT_EQ(c.first, base64.decode(c.second.data(), c.second.size())) << c.second;
    }
    const std::string spaced = "Zm9v\r\nYmFy ";
    EXPECT_EQ("foobar", base64.decode(spaced.data(), spaced.size()));
    // "+" is not in this alphabet, so it is refused.
    EXPECT_THROW(base64.decode("Zm+v", 4), std::exception);
}

}  // namespace
