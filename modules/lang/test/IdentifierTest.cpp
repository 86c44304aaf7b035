/*
 * Checks a process-wide table that maps names to 16-bit handles and back, and the 32-bit
 * MurmurHash3 function. Interning a new name hands out the next handle, and interning it again
 * returns the same one. Since the table outlives a single test, the tests use names with their own
 * prefixes, and the one that fills the table runs in a child process.
 */
#include <gtest/gtest.h>

#include <lang/Exception.h>
#include <lang/Identifier.h>
#include <lang/MurmurHash3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using lang::Identifier;

TEST(Identifier, InterningGivesStableIncreasingHandles) {
    const uint16_t run = Identifier::intern("RUN");
    EXPECT_EQ(run, Identifier::intern("RUN"));
    // Handle 0 is kept for the empty name.
    EXPECT_NE(0, run);
    const uint16_t a = Identifier::intern("IdentifierTest.alpha");
    const uint16_t b = Identifier::intern("IdentifierTest.beta");
    // Holds only if both names are new to the table and nothing else interns between the two
    // calls.
    EXPECT_EQ(a + 1, b);
    EXPECT_EQ(a, Identifier("IdentifierTest.alpha").handle());
    EXPECT_STREQ("IdentifierTest.beta", Identifier("IdentifierTest.beta").c_str());
    EXPECT_EQ(Identifier("IdentifierTest.alpha"), Identifier(std::string("IdentifierTest.alpha")));
    EXPECT_LT(Identifier("IdentifierTest.alpha"), Identifier("IdentifierTest.beta"));
}

// Empty text, a null pointer and a default-constructed object share handle 0, whose text is
// "<na>". A handle not yet given out yields a fixed message instead of a read outside the table.
TEST(Identifier, EmptyAndOutOfRange) {
    EXPECT_EQ(0, Identifier::intern(""));
    EXPECT_EQ("<na>", Identifier::name(0));
    EXPECT_STREQ("<na>", Identifier().c_str());
    EXPECT_STREQ("<na>", Identifier(static_cast<const char*>(nullptr)).c_str());
    EXPECT_EQ(0, Identifier("").handle());
    EXPECT_EQ("<identifier handle out of range>", Identifier::name(Identifier::CAPACITY - 1));
}

TEST(Identifier, TextsStayPutWhileTheTableGrows) {
    // Over a thousand names span several of the table's blocks; a text interned
    // first keeps its address, and every handle keeps its text.
    const Identifier first("IdentifierTest.grow.first");
    const char* const text = first.c_str();
    std::vector<uint16_t> handles;
    for (int i = 0; i < 1100; ++i) handles.push_back(Identifier::intern("IdentifierTest.grow." + std::to_string(i)));
    for (size_t i = 1; i < handles.size(); ++i) ASSERT_EQ(handles[i - 1] + 1, handles[i]);
    // Both sides are const char*, so this compares addresses, not characters.
    EXPECT_EQ(text, Identifier::name(first.handle()).c_str());
    for (size_t i = 0; i < handles.size(); ++i)
        ASSERT_EQ("IdentifierTest.grow." + std::to_string(i), Identifier::name(handles[i]));
}

TEST(Identifier, HandlesPublishedToAnotherThreadReadTheirText) {
    // A reader sees the text of every handle another thread has just interned,
    // blocks made meanwhile included.
    std::atomic<uint32_t> latest{0};
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!done.load()) {
            const uint32_t h = latest.load();
            // Zero means nothing has been published yet. The prefix "IdentifierTest.shared" is 21
            // characters long.
            if (h && Identifier::name(static_cast<uint16_t>(h)).compare(0, 21, "IdentifierTest.shared") != 0) ++wrong;
        }
    });
    // The handle is stored after intern() has returned, so a reader that loads it must also see
    // the finished entry.
    for (int i = 0; i < 1000; ++i) latest.store(Identifier::intern("IdentifierTest.shared." + std::to_string(i)));
    // Must come before the join, as the reader loops until it sees this flag.
    done.store(true);
    reader.join();
    EXPECT_EQ(0, wrong.load());
}

TEST(IdentifierDeathTest, FullTableThrowsInsteadOfOverflowing) {
    // This style starts the child by running the test binary again, so it begins with a fresh
    // table.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Run in a child: filling the table would starve the rest of this process.
    EXPECT_EXIT(
        {
            uint16_t last = 0;
            try {
                // The loop has no end of its own; only the exception leaves it. The call that
                // throws assigns nothing, so last keeps the final valid handle.
                for (int i = 0;; ++i) last = Identifier::intern("fill." + std::to_string(i));
            } catch (const lang::Exception& e) {
                std::fprintf(stderr, "%s last=%u\n", e.what(), static_cast<unsigned>(last));
                // Exit code 0 also requires that the last handle, 32767, still reads back its
                // name.
                std::exit(Identifier::name(last).compare(0, 5, "fill.") == 0 ? 0 : 1);
            }
        },
        testing::ExitedWithCode(0), "Identifier table full \\(32767 names\\).*last=32767");
}

// The hash works on blocks of four bytes, so the lengths matter: 1, 2 and 3 are remainders alone,
// 4 is one full block, 13 leaves one byte over and 43 leaves three.
TEST(MurmurHash3, PublishedVectors) {
    struct Case {
        const char* text;
        // Given explicitly because the row of four zero bytes would measure 0 with strlen.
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
