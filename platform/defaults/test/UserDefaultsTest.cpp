// User defaults: values through the file, boolean reading, damaged and unwritable files.
#include <gtest/gtest.h>

#include <defaults/UserDefaults.h>
#include <io/AppFolders.h>
#include <io/test/TempDir.h>
#include <statefile/test/FileSizeLimit.h>

using platform::UserDefaults;
using util::JSON;

namespace {

// Runs the process-wide UserDefaults object against a real file in a temporary folder. The fixture
// sets the app-data path before it resets the shared object, and resets it again afterwards, so
// values held in memory do not leak from one test to the next. The tests use reset to drop memory,
// after which the next read has to come from the file; several also write that file directly to
// play another writer or a damaged disk. The parse test at the end needs neither the fixture nor a
// file.
struct UserDefaultsTest : ::testing::Test {
    void SetUp() override {
        io::setAppDataPath(dir.path + "/");
        UserDefaults::standard().reset();
    }
    void TearDown() override { UserDefaults::standard().reset(); }
    std::string filePath() const { return dir / UserDefaults::FILE_NAME; }

    iotest::TempDir dir;
    iotest::FolderGuard folders;
};

}  // namespace

TEST_F(UserDefaultsTest, ValuesSurviveARestart) {
    UserDefaults& d = UserDefaults::standard();
    EXPECT_FALSE(d.hasKey("notifications"));
    // False is also what boolForKey gives for an absent key, so only the hasKey check below shows
    // that the value came back from the file.
    d.setBool("notifications", false);
    d.setObject("name", JSON("Ada"));
    ASSERT_TRUE(d.synchronize());
    d.reset();  // a new process
    EXPECT_TRUE(d.hasKey("notifications"));
    EXPECT_FALSE(d.boolForKey("notifications"));
    // Stops the test here on null, because the next line dereferences the pointer.
    ASSERT_NE(nullptr, d.objectForKey("name"));
    EXPECT_EQ("Ada", d.objectForKey("name")->asString());
    d.removeObject("name");
    // The removal has to be written as well, or the reload after reset would bring "name" back.
    ASSERT_TRUE(d.synchronize());
    d.reset();
    EXPECT_FALSE(d.hasKey("name"));
    EXPECT_TRUE(d.hasKey("notifications"));
}

TEST_F(UserDefaultsTest, SynchronizeReadsWhatAnotherWriterLeft) {
    UserDefaults& d = UserDefaults::standard();
    // This first read happens while no file exists, so the file written next is newer than what is
    // in memory.
    EXPECT_FALSE(d.boolForKey("notificationsSound"));
    iotest::writeFile(filePath(), R"({"notificationsSound": true})");
    EXPECT_FALSE(d.boolForKey("notificationsSound"));  // not yet synchronised
    ASSERT_TRUE(d.synchronize());
    EXPECT_TRUE(d.boolForKey("notificationsSound"));
}

TEST_F(UserDefaultsTest, BoolForKeyReadsEachType) {
    iotest::writeFile(filePath(), R"({"t": true, "f": false, "one": 1, "zero": 0, "half": 0.5,
        "yes": "YES", "trueText": "true", "numText": "2", "no": "no", "empty": "", "null": null,
        "list": [1], "object": {"a": 1}})");
    UserDefaults& d = UserDefaults::standard();
    // Numbers count as true when they are not zero, even 0.5. The strings "YES", "true" and "2"
    // are true, "no" and the empty one are false, and null, arrays, objects and absent keys are
    // false.
    struct Case {
        const char* key;
        bool expected;
    } cases[] = {{"t", true},       {"f", false},       {"one", true},   {"zero", false}, {"half", true},
                 {"yes", true},     {"trueText", true}, {"numText", true}, {"no", false}, {"empty", false},
                 {"null", false},   {"list", false},    {"object", false}, {"absent", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.expected, d.boolForKey(c.key));
    }
    EXPECT_TRUE(d.hasKey("f"));
    // A key that holds null is present, although it reads as false.
    EXPECT_TRUE(d.hasKey("null"));
    EXPECT_FALSE(d.hasKey("absent"));
}

TEST_F(UserDefaultsTest, DamagedFileIsMovedAsideNotOverwritten) {
    // An object cut short, valid JSON whose root is an array, and bytes that are not JSON.
    for (const char* text : {"{\"notifications\": fal", "[true]", "\x01\x02\x03"}) {
        SCOPED_TRACE(text);
        UserDefaults& d = UserDefaults::standard();
        d.reset();
        // Without this, the copy left by the previous round could satisfy the checks below.
        iotest::removeTree(dir / "UserDefaults.json.damaged");
        iotest::writeFile(filePath(), text);
        // Must exist before hasKey, because that first access after reset loads the file and logs
        // the error.
        iotest::LogCapture log;
        EXPECT_FALSE(d.hasKey("notifications"));
        EXPECT_TRUE(log.has(lang::log::ERROR, "is damaged"));
        EXPECT_EQ(text, iotest::readFile(dir / "UserDefaults.json.damaged"));
        d.setBool("notifications", true);
        ASSERT_TRUE(d.synchronize());
        // Saving creates a fresh file under the usual name and must leave the set-aside copy as it
        // was.
        EXPECT_EQ(text, iotest::readFile(dir / "UserDefaults.json.damaged"));
        EXPECT_TRUE(JSON::parse(iotest::readFile(filePath())).getBool("notifications"));
    }
}

TEST_F(UserDefaultsTest, FailedWriteKeepsOldFileAndPendingValue) {
    UserDefaults& d = UserDefaults::standard();
    d.setBool("notifications", true);
    ASSERT_TRUE(d.synchronize());
    const std::string before = iotest::readFile(filePath());
    d.setObject("long", JSON(std::string(4096, 'x')));
    {
        // Leaves room for the old text plus 8 bytes, while the new value alone has 4096
        // characters, so the write must fail. The limit ends with the block, before the retry.
        platformtest::FileSizeLimit limit(before.size() + 8);
        iotest::LogCapture log;
        EXPECT_FALSE(d.synchronize());
    }
    EXPECT_EQ(before, iotest::readFile(filePath()));
    // Still pending: the next synchronise writes it.
    EXPECT_TRUE(d.hasKey("long"));
    ASSERT_TRUE(d.synchronize());
    d.reset();
    EXPECT_TRUE(d.hasKey("long"));
}

// {"":true,"\xff":false} used to be written as two "" keys, so the reload failed
// and the whole file was moved aside; an overlong '/' became a real one.
TEST_F(UserDefaultsTest, KeysAndValuesThatAreNotUTF8AreRefusedAndTheFileKept) {
    UserDefaults& d = UserDefaults::standard();
    d.setBool("", true);
    d.setObject("id", JSON("a\xc3\xa9"));
    ASSERT_TRUE(d.synchronize());
    const std::string before = iotest::readFile(filePath());
    // The bad bytes sit in a key, a plain value, a value nested in an array, and the tail of a
    // key.
    const struct {
        std::string key;
        JSON value;
    } bad[] = {
        {"\xff", JSON(false)},
        {"id", JSON("\xc0\xaf")},
        {"id", JSON(JSON::Array{JSON("ok"), JSON("\xed\xa0\x80")})},
        {"k\xc0\x88", JSON(1)},
    };
    for (const auto& c : bad) {
        iotest::LogCapture log;
        d.setObject(c.key, c.value);
        EXPECT_TRUE(log.has(lang::log::WARNING, "Value not set: Text is not UTF-8"));
    }
    EXPECT_FALSE(d.hasKey("\xff"));
    // The refused calls for "id" left its earlier value in place.
    EXPECT_EQ("a\xc3\xa9", d.objectForKey("id")->asString());
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(before, iotest::readFile(filePath()));
    d.reset();
    EXPECT_TRUE(d.boolForKey(""));
    EXPECT_EQ("a\xc3\xa9", d.objectForKey("id")->asString());
    // No set-aside copy means that the reload accepted the file.
    EXPECT_FALSE(iotest::fileExists(dir / "UserDefaults.json.damaged"));
}

TEST(UserDefaultsParse, AcceptsOnlyOneObject) {
    // Empty text counts as no values rather than as an error.
    EXPECT_EQ(0u, UserDefaults::parse("").size());
    EXPECT_EQ(1u, UserDefaults::parse("{\"a\": [1, 2]}").size());
    for (const char* bad : {"null", "\"text\"", "{", "{} {}", "[{}]"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(UserDefaults::parse(bad), util::JSON::JSONException);
    }
}
