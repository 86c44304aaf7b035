#include <gtest/gtest.h>

#include <lang/Exception.h>
#include <lang/Identifier.h>
#include <lang/MurmurHash3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using lang::Identifier;

TEST(Identifier, InterningGivesStableIncreasingHandles) {
    const uint16_t run = Identifier::intern("RUN");
    EXPECT_EQ(run, Identifier::intern("RUN"));
    EXPECT_NE(0, run);
    const uint16_t a = Identifier::intern("IdentifierTest.alpha");
    const uint16_t b = Identifier::intern("IdentifierTest.beta");
    EXPECT_EQ(a + 1, b);
    EXPECT_EQ(a, Identifier("IdentifierTest.alpha").handle());
    EXPECT_STREQ("IdentifierTest.beta", Identifier("IdentifierTest.beta").c_str());
    EXPECT_EQ(Identifier("IdentifierTest.alpha"), Identifier(std::string("IdentifierTest.alpha")));
    EXPECT_LT(Identifier("IdentifierTest.alpha"), Identifier("IdentifierTest.beta"));
}

TEST(Identifier, EmptyAndOutOfRange) {
    EXPECT_EQ(0, Identifier::intern(""));
    EXPECT_EQ("<na>", Identifier::name(0));
    EXPECT_STREQ("<na>", Identifier().c_str());
    EXPECT_STREQ("<na>", Identifier(static_cast<const char*>(nullptr)).c_str());
    EXPECT_EQ(0, Identifier("").handle());
    EXPECT_EQ("<identifier handle out of range>", Identifier::name(Identifier::CAPACITY - 1));
}

TEST(IdentifierDeathTest, FullTableThrowsInsteadOfOverflowing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Run in a child: filling the table would starve the rest of this process.
    EXPECT_EXIT(
        {
            uint16_t last = 0;
            try {
                for (int i = 0;; ++i) last = Identifier::intern("fill." + std::to_string(i));
            } catch (const lang::Exception& e) {
                std::fprintf(stderr, "%s last=%u\n", e.what(), static_cast<unsigned>(last));
                std::exit(Identifier::name(last).compare(0, 5, "fill.") == 0 ? 0 : 1);
            }
        },
        testing::ExitedWithCode(0), "Identifier table full \\(32767 names\\).*last=32767");
}

TEST(MurmurHash3, PublishedVectors) {
    struct Case {
        const char* text;
        size_t length;
        uint32_t seed;
        uint32_t hash;
    } cases[] = {
        {"", 0, 0, 0},
        {"", 0, 1, 0x514E28B7u},
        {"", 0, 0xffffffffu, 0x81F16F39u},
        {"\0\0\0\0", 4, 0, 0x2362F9DEu},
        {"a", 1, 0x9747b28cu, 0x7FA09EA6u},
        {"ab", 2, 0x9747b28cu, 0x74875592u},
        {"abc", 3, 0x9747b28cu, 0xC84A62DDu},
        {"abcd", 4, 0x9747b28cu, 0xF0478627u},
        {"aaaa", 4, 0x9747b28cu, 0x5A97808Au},
        {"Hello, world!", 13, 0x9747b28cu, 0x24884CBAu},
        {"The quick brown fox jumps over the lazy dog", 43, 0x9747b28cu, 0x2FA826CDu},
    };
    for (const auto& c : cases) {
        const auto* p = reinterpret_cast<const uint8_t*>(c.text);
        EXPECT_EQ(c.hash, lang::murmurHash3(p, p + c.length, c.seed)) << '"' << c.text << "\" seed " << c.seed;
    }
}
