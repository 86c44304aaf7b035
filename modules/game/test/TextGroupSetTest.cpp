/*
 * Tests TextGroupSet on small text files in both layouts, written into a test bundle as texts.dat.
 * A test normally calls set(), which writes the content and reads the language list, then loads
 * languages and checks the groups' texts or the exact exception message. The last test instead
 * overwrites the file under a set that is already loaded, to see that a failed read changes
 * nothing.
 */
#include <gtest/gtest.h>

#include <game/TextGroupSet.h>
#include <io/IOException.h>
#include <lang/Exception.h>

#include "GameTestSupport.h"
#include "TextFixtures.h"

using namespace gametest;

namespace {

class TextGroupSetTest : public ::testing::Test {
protected:
    // The returned reference is good until the next call, which replaces the set held in current.
    // Languages are read here because the constructor is given only the file name.
    game::TextGroupSet& set(const std::string& content) {
        bundle.write("texts.dat", content);
        current = new game::TextGroupSet("texts.dat");
        current->readLanguages();
        return *current;
    }

    // Catches lang::Exception and its subclasses; other exceptions reach gtest and fail the test.
    // The fallback text makes a missing throw show up as a plain string mismatch.
    template <class F>
    static std::string messageOf(F&& f) {
        try {
            f();
        } catch (const lang::Exception& e) {
            return e.what();
        }
        return "no exception";
    }

    Bundle bundle;
    lang::Ptr<game::TextGroupSet> current;
};

// The texts follow the order of the languages, so the second TXGP is German. The XTRA chunk checks
// that unknown chunks are skipped.
const std::string CHUNKED = chunkedTexts({ldat({"en_EN", "de_DE"}), chunk("XTRA", "ignored"), lids({"hi", "bye"}),
                                          txgp({"Hello", "Bye"}), txgp({"Hallo", "Tschuess"})});
// A string is a 16-bit length and its bytes, so the English texts take 7 + 5 = 12 bytes. The
// offsets are therefore 4 for English, past the German offset, and 12 for German.
const std::string FLAT = flatTexts({"en_EN", "de_DE"}, {"hi", "bye"}, {{"Hello", "Bye"}, {"Hallo", "Tschuess"}});

TEST_F(TextGroupSetTest, BothLayoutsGiveTheLanguagesAndTheTextsOfEachLanguage) {
    for (const std::string& file : {CHUNKED, FLAT}) {
        game::TextGroupSet& s = set(file);
        EXPECT_EQ(s.getLanguages(), (Strings{"en_EN", "de_DE"}));
        game::TextGroup* de = s.load("de_DE");
        ASSERT_NE(de, nullptr);
        EXPECT_EQ(de->getString("hi"), "Hallo");
        EXPECT_EQ(de->getString("bye"), "Tschuess");
        EXPECT_EQ(s.getTextGroup("de_DE"), de);
        // A listed language that is not loaded has its own message, different from that of an
        // unknown language.
        EXPECT_EQ(messageOf([&] { s.getTextGroup("en_EN"); }),
                  "Trying to get TextGroup for language which is not loaded. Language: \"en_EN\"");
        EXPECT_EQ(s.load("en_EN")->getString("hi"), "Hello");
    }
}

TEST_F(TextGroupSetTest, AllLoadsEveryLanguageAndReleasesEveryGroup) {
    game::TextGroupSet& s = set(CHUNKED);
    // ALL returns the group of the first language, and null when there are no languages.
    game::TextGroup* first = s.load(game::TextGroupSet::ALL);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getString("hi"), "Hello");
    EXPECT_EQ(s.getTextGroup("de_DE")->getString("hi"), "Hallo");
    s.release("de_DE");
    EXPECT_THROW(s.getTextGroup("de_DE"), lang::Exception);
    s.release("de_DE");  // listed but not loaded: nothing
    s.release(game::TextGroupSet::ALL);
    EXPECT_THROW(s.getTextGroup("en_EN"), lang::Exception);

    game::TextGroupSet& empty = set(chunkedTexts({}));
    EXPECT_TRUE(empty.getLanguages().empty());
    EXPECT_EQ(empty.load(game::TextGroupSet::ALL), nullptr);
}

TEST_F(TextGroupSetTest, LanguageMessagesNameTheCodeInQuotes) {
    game::TextGroupSet& s = set(CHUNKED);
    EXPECT_EQ(messageOf([&] { s.load("fr_FR"); }),
              "Trying to load TextGroup for language not present in data file. Language: \"fr_FR\"");
    EXPECT_EQ(messageOf([&] { s.release("fr_FR"); }),
              "Trying to release TextGroup for language not present in data file. Language: \"fr_FR\"");
    EXPECT_EQ(messageOf([&] { s.getTextGroup("fr_FR"); }),
              "Trying to get TextGroup for language not present in data file. Language: \"fr_FR\"");
}

TEST_F(TextGroupSetTest, TextsBeforeAnyKeyListAreRejected) {
    // An empty key list counts as a missing one, so the second file gives the same message.
    for (const std::string& file :
         {chunkedTexts({ldat({"en_EN"}), txgp({"Hello"})}), chunkedTexts({ldat({"en_EN"}), lids({}), txgp({})})}) {
        game::TextGroupSet& s = set(file);
        EXPECT_EQ(messageOf([&] { s.load("en_EN"); }), "Missing LIDS chunk before TXGP chunk in file texts.dat");
    }
}

TEST_F(TextGroupSetTest, MissingTextsGiveNoGroupAndOtherVersionsNoLanguages) {
    // Two languages but one TXGP chunk: German is listed yet has no texts, which gives null and
    // not an exception.
    game::TextGroupSet& s = set(chunkedTexts({ldat({"en_EN", "de_DE"}), lids({"hi"}), txgp({"Hello"})}));
    EXPECT_EQ(s.load("de_DE"), nullptr);
    EXPECT_THROW(s.getTextGroup("de_DE"), lang::Exception);
    EXPECT_TRUE(set(chunkedTexts({ldat({"en_EN"})}, 2)).getLanguages().empty());
}

TEST_F(TextGroupSetTest, AMissingKeyIsStoredAsItsOwnText) {
    game::TextGroup* group = set(CHUNKED).load("en_EN");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getTexts().size(), 2u);
    EXPECT_EQ(group->getString("nope"), "nope");
    // The failed lookup above added an entry, so getString can change the group it reads from.
    EXPECT_EQ(group->getTexts().size(), 3u);
}

TEST_F(TextGroupSetTest, DamagedFilesThrowAndLeaveTheSetAsItWas) {
    struct Case {
        const char* what;
        std::string file;
        const char* message;
    };
    // In the truncated text the string announces 5 bytes but only 2 follow. In the flat file 15 is
    // the size of the language block: one count byte and two strings of 2 + 5 bytes.
    const Case cases[] = {
        {"data size past the end", chunkFile("VX4T", {textHeader()}, 1000), "Malformed VX4T file: texts.dat"},
        {"negative language count", chunkedTexts({chunk("LDAT", Bytes().i16(-1))}), "Invalid count -1 in texts.dat."},
        {"negative string length", chunkedTexts({chunk("LDAT", Bytes().i16(1).i16(-5))}),
         "Invalid UTF-8 data in texts.dat."},
        {"truncated text",
         chunkFile("VX4T", {textHeader(), ldat({"en_EN", "de_DE"}), lids({"hi"}), Bytes().id("TXGP").u32(9).i16(5).raw("He")}),
         "Unexpected end of file in texts.dat."},
        {"flat negative offset",
         Bytes().raw("\x01").i32(15).raw("\x02").raw(strings({"en_EN", "de_DE"})).raw(counted({"hi"})).i32(-4),
         "Invalid offset -4 in texts.dat."},
    };
    for (const Case& c : cases) {
        bundle.write("texts.dat", CHUNKED);
        lang::Ptr<game::TextGroupSet> s = new game::TextGroupSet("texts.dat");
        s->readLanguages();
        s->load("en_EN");
        bundle.write("texts.dat", c.file);
        // Both calls share one lambda because the damage may surface while reading the languages
        // or only while loading.
        const std::string message = messageOf([&] {
            s->readLanguages();
            s->load("en_EN");
        });
        EXPECT_EQ(message, c.message) << c.what;
        // Some damaged files list fewer languages, so a count of 2 shows that a partly read list
        // does not replace the old one.
        EXPECT_EQ(s->getLanguages().size(), 2u) << c.what;
        EXPECT_EQ(s->getTextGroup("en_EN")->getString("hi"), "Hello") << c.what;
    }
}

}  // namespace
