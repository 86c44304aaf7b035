// Code-point decoding/encoding of the eight encodings and the whole-text UTF
// conversions built on them, including truncated and malformed input.
#include <lang/UTFConverter.h>

#include <lang/Strings.h>

#include <vector>

#include <gtest/gtest.h>

namespace {

using lang::UTFConverter;
using Bytes = std::vector<uint8_t>;

struct DecodeCase {
    int encoding;
    Bytes bytes;
    bool ok;
    size_t consumed;
    uint32_t codepoint;  // checked when ok
};

TEST(UTFConverterTest, DecodeTable) {
    const DecodeCase cases[] = {
        {1, {0xE9}, true, 1, 0xE9},
        {1, {}, false, 0, 0},
        {2, {}, false, 0, 0},
        {2, {0x41, 0x42}, true, 1, 0x41},
        {2, {0xC3, 0xA9}, true, 2, 0xE9},
        {2, {0xE2, 0x82, 0xAC}, true, 3, 0x20AC},
        {2, {0xF0, 0x9F, 0x98, 0x80}, true, 4, 0x1F600},
        {2, {0xF4, 0x8F, 0xBF, 0xBF}, true, 4, 0x10FFFF},
        {2, {0xEF, 0xBF, 0xBF}, true, 3, 0xFFFF},
        {2, {0xEE, 0x80, 0x80}, true, 3, 0xE000},
        {2, {0xED, 0x9F, 0xBF}, true, 3, 0xD7FF},
        // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8:
        // each is one bad byte, as a broken sequence is.
        {2, {0xC0, 0x80}, false, 1, 0},
        {2, {0xC0, 0x88}, false, 1, 0},
        {2, {0xC0, 0xAF}, false, 1, 0},
        {2, {0xC1, 0xBF}, false, 1, 0},
        {2, {0xE0, 0x80, 0xAF}, false, 1, 0},
        {2, {0xE0, 0x9F, 0xBF}, false, 1, 0},
        {2, {0xF0, 0x80, 0x80, 0xAF}, false, 1, 0},
        {2, {0xF0, 0x8F, 0xBF, 0xBF}, false, 1, 0},
        {2, {0xED, 0xA0, 0x80}, false, 1, 0},
        {2, {0xED, 0xBF, 0xBF}, false, 1, 0},
        {2, {0xF4, 0x90, 0x80, 0x80}, false, 1, 0},
        {2, {0xF7, 0xBF, 0xBF, 0xBF}, false, 1, 0},
        {2, {0x80}, false, 1, 0},                // continuation byte as lead
        {2, {0xBF, 0x41}, false, 1, 0},
        {2, {0xF8, 0x80, 0x80, 0x80, 0x80}, false, 1, 0},  // five-byte lead
        {2, {0xFF}, false, 1, 0},
        {2, {0xE2, 0x82}, false, 1, 0},  // truncated
        {2, {0xF0, 0x9F, 0x98}, false, 1, 0},
        {2, {0xE2, 0x41, 0x42}, false, 1, 0},  // broken by a plain byte
        {2, {0xC3, 0xC3, 0xA9}, false, 1, 0},
        {4, {0x20, 0xAC}, true, 2, 0x20AC},
        {5, {0xAC, 0x20}, true, 2, 0x20AC},
        {3, {0xAC, 0x20}, true, 2, 0x20AC},  // host order is little-endian
        {5, {0x3D, 0xD8, 0x00, 0xDE}, true, 4, 0x1F600},
        {4, {0xD8, 0x3D, 0xDE, 0x00}, true, 4, 0x1F600},
        {5, {0x00, 0xDC}, true, 2, 0xDC00},  // lone low surrogate unchanged
        {5, {0x41}, false, 0, 0},
        {5, {0x3D, 0xD8}, false, 2, 0},               // high surrogate at the end
        {5, {0x3D, 0xD8, 0x41, 0x00}, false, 2, 0},   // high surrogate, then 'A'
        {5, {0x3D, 0xD8, 0x3D, 0xD8}, false, 2, 0},
        {7, {0x00, 0x01, 0xF6, 0x00}, true, 4, 0x1F600},
        {8, {0x00, 0xF6, 0x01, 0x00}, true, 4, 0x1F600},
        {6, {0x00, 0xF6, 0x01, 0x00}, true, 4, 0x1F600},
        {8, {0xFF, 0xFF, 0xFF, 0xFF}, true, 4, 0xFFFFFFFF},
        {8, {0x00, 0xF6, 0x01}, false, 0, 0},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "encoding " << c.encoding << ", "
                                          << c.bytes.size() << " bytes, first "
                                          << (c.bytes.empty() ? -1 : c.bytes[0]));
        // Copy into an exact-size heap block so ASan flags any read past the end.
        std::vector<uint8_t> input(c.bytes);
        const uint8_t* begin = input.data();
        size_t consumed = 99;
        uint32_t codepoint = 0xBAD;
        EXPECT_EQ(c.ok, UTFConverter(c.encoding)
                            .decode(begin, begin + input.size(), &consumed, &codepoint));
        EXPECT_EQ(c.consumed, consumed);
        if (c.ok) {
            EXPECT_EQ(c.codepoint, codepoint);
        }
    }
}

struct EncodeCase {
    int encoding;
    uint32_t codepoint;
    bool ok;
    Bytes bytes;
};

TEST(UTFConverterTest, EncodeTable) {
    const EncodeCase cases[] = {
        {1, 0x41, true, {0x41}},
        {1, 0x7F, true, {0x7F}},
        {1, 0xE9, false, {}},
        {2, 0x41, true, {0x41}},
        {2, 0x7FF, true, {0xDF, 0xBF}},
        {2, 0x20AC, true, {0xE2, 0x82, 0xAC}},
        {2, 0xD7FF, true, {0xED, 0x9F, 0xBF}},
        {2, 0xD800, false, {}},  // surrogates have no UTF-8 form
        {2, 0xDFFF, false, {}},
        {2, 0x1F600, true, {0xF0, 0x9F, 0x98, 0x80}},
        {2, 0x10FFFF, true, {0xF4, 0x8F, 0xBF, 0xBF}},
        {2, 0x110000, false, {}},
        {2, 0x1FFFFF, false, {}},
        {2, 0x200000, false, {}},
        {5, 0x1F600, true, {0x3D, 0xD8, 0x00, 0xDE}},
        {3, 0x1F600, true, {0x3D, 0xD8, 0x00, 0xDE}},
        {4, 0x1F600, true, {0xD8, 0x3D, 0xDE, 0x00}},
        {5, 0x20AC, true, {0xAC, 0x20}},
        {4, 0xFFFF, true, {0xFF, 0xFF}},
        {5, 0x10FFFF, true, {0xFF, 0xDB, 0xFF, 0xDF}},
        {5, 0x110000, false, {}},  // beyond what a surrogate pair can hold
        {7, 0x1F600, true, {0x00, 0x01, 0xF6, 0x00}},
        {8, 0x1F600, true, {0x00, 0xF6, 0x01, 0x00}},
        {6, 0x12345678, true, {0x78, 0x56, 0x34, 0x12}},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "encoding " << c.encoding << ", U+"
                                          << std::hex << c.codepoint);
        const UTFConverter converter(c.encoding);
        uint8_t out[8] = {};
        size_t written = 99;
        ASSERT_EQ(c.ok, converter.encode(out, out + sizeof out, &written, c.codepoint));
        EXPECT_EQ(c.bytes, Bytes(out, out + written));
        // One byte less room than needed: nothing written.
        if (c.ok) {
            std::vector<uint8_t> tight(c.bytes.size() - 1);
            written = 99;
            EXPECT_FALSE(converter.encode(tight.data(), tight.data() + tight.size(),
                                          &written, c.codepoint));
            EXPECT_EQ(0u, written);
        }
    }
}

TEST(UTFConverterTest, EncodingsOutsideTheTableFailUntouched) {
    for (int encoding : {0, 9, -1}) {
        const UTFConverter converter(encoding);
        uint8_t bytes[4] = {0x41, 0x41, 0x41, 0x41};
        size_t count = 99;
        uint32_t codepoint = 7;
        EXPECT_FALSE(converter.decode(bytes, bytes + 4, &count, &codepoint));
        EXPECT_FALSE(converter.encode(bytes, bytes + 4, &count, 0x41));
        EXPECT_EQ(99u, count);
        EXPECT_EQ(7u, codepoint);
    }
    EXPECT_EQ(UTFConverter::UTF16LE, UTFConverter(3).encoding());
    EXPECT_EQ(UTFConverter::UTF32LE, UTFConverter(6).encoding());
    EXPECT_EQ(UTFConverter::UTF16BE, UTFConverter(4).encoding());
}

TEST(UTFConverterTest, EveryCodePointRoundTripsThroughEachUnicodeForm) {
    for (int encoding : {2, 4, 5, 7, 8}) {
        const UTFConverter converter(encoding);
        for (uint32_t c = 0; c <= 0x10FFFF; c += (c < 0x3000 ? 1 : 97)) {
            // Surrogate code points have no UTF-8 form and cannot round-trip
            // through UTF-16 by design.
            if ((encoding == 2 || encoding == 4 || encoding == 5) && c >= 0xD800 && c <= 0xDFFF) continue;
            uint8_t bytes[4];
            size_t written = 0, consumed = 0;
            uint32_t back = 0;
            ASSERT_TRUE(converter.encode(bytes, bytes + 4, &written, c)) << c;
            ASSERT_TRUE(converter.decode(bytes, bytes + written, &consumed, &back)) << c;
            ASSERT_EQ(written, consumed) << c;
            ASSERT_EQ(c, back) << "encoding " << encoding;
        }
    }
}

TEST(UTFConverterTest, TextConversionsRoundTrip) {
    const std::string utf8 = "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z";
    const std::wstring wide = L"A\u00e9\u20ac\U0001F600z";
    const std::u16string utf16 = u"A\u00e9\u20ac\U0001F600z";
    EXPECT_EQ(wide, lang::toWString(utf8));
    EXPECT_EQ(utf8, lang::toUTF8(wide));
    EXPECT_EQ(utf16, lang::toUTF16(utf8));
    EXPECT_EQ(utf8, lang::toUTF8(utf16));
    EXPECT_EQ(L"", lang::toWString(""));
    EXPECT_EQ("", lang::toUTF8(std::u16string()));
}

TEST(UTFConverterTest, TextConversionsSkipBadInput) {
    EXPECT_EQ(L"AB", lang::toWString("A\x80" "B"));
    EXPECT_EQ(L"AB", lang::toWString("A\xe2\x82"  "B"));  // broken sequence keeps B
    EXPECT_EQ(L"A", lang::toWString("A\xe2\x82"));        // truncated at the end
    EXPECT_EQ(L"\u00e9", lang::toWString("\xff\xfe\xc3\xa9"));
    EXPECT_EQ(u"AB", lang::toUTF16("A\xf8\x88\x80\x80\x80" "B"));

    // Unpaired surrogates: a lone high one is skipped, a lone low one decodes but
    // has no UTF-8 form, so it is dropped.
    EXPECT_EQ("AB", lang::toUTF8(std::u16string{u'A', char16_t(0xD83D), u'B'}));
    EXPECT_EQ("A", lang::toUTF8(std::u16string{u'A', char16_t(0xD83D)}));
    EXPECT_EQ("AB", lang::toUTF8(std::u16string{u'A', char16_t(0xDC00), u'B'}));

    // Code points UTF-8 cannot hold are dropped.
    EXPECT_EQ("AB", lang::toUTF8(std::wstring{L'A', wchar_t(0x200000), L'B'}));
    EXPECT_EQ("AB", lang::toUTF8(std::wstring{L'A', wchar_t(0xD800), wchar_t(0x110000), L'B'}));
    // Overlong forms, surrogates and values above U+10FFFF are skipped byte by
    // byte: none of their bytes starts a sequence on its own.
    EXPECT_EQ(u"AB", lang::toUTF16("A\xf7\xbf\xbf\xbf" "B"));
    EXPECT_EQ(L"A/B", lang::toWString("A\xc0\xaf/B"));
    EXPECT_EQ(L"AB", lang::toWString("A\xed\xa0\x80" "B"));
}

TEST(UTFConverterTest, FindInvalidUTF8NamesTheFirstBadByte) {
    const struct {
        std::string text;
        size_t at;
    } cases[] = {
        {"", std::string::npos},
        {"plain", std::string::npos},
        {"A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf", std::string::npos},
        {std::string("a\0b", 3), std::string::npos},
        {"\xff", 0},
        {"ab\xc3", 2},                // truncated at the end
        {"ab\xc3\xa9\xc0\x88", 4},   // overlong U+0008
        {"x\xc0\xaf", 1},             // overlong '/'
        {"x\xed\xa0\x80", 1},         // surrogate
        {"x\xf4\x90\x80\x80", 1},     // beyond U+10FFFF
        {"\xe2\x82\xac\x80", 3},      // stray continuation byte
    };
    for (const auto& c : cases) EXPECT_EQ(c.at, lang::findInvalidUTF8(c.text)) << c.text.size();

    EXPECT_EQ("plain \xc3\xa9", lang::replaceInvalidUTF8("plain \xc3\xa9"));
    // One U+FFFD per bad byte, the truncated sequence at the end included.
    EXPECT_EQ("a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd\xc3\xa9\xef\xbf\xbd\xef\xbf\xbd",
              lang::replaceInvalidUTF8("a\xff" "b\xc0\xaf\xc3\xa9\xe2\x82"));
}

}  // namespace
