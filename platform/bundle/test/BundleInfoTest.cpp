// The bundle's info file: values, absence and damage.
#include <gtest/gtest.h>

#include <bundle/BundleInfo.h>
#include <io/AppFolders.h>
#include <io/test/TempDir.h>

using platform::BundleInfo;

// Checks the info dictionary through a real file in a temporary bundle folder, and parse()
// directly for rejected text. loadMain() does not cache, so a test can rewrite the file and load
// it again.
TEST(BundleInfo, ReadsVersionAndIdentifierFromTheBundle) {
    iotest::TempDir dir;
    iotest::FolderGuard folders;
    io::setBundlePath(dir.path + "/");
    iotest::writeFile(dir / "Info.json",
                      R"({"CFBundleShortVersionString": "1.4.2", "CFBundleIdentifier": "org.plumora.demo",)"
                      R"( "CFBundleVersion": 17})");
    const BundleInfo info = BundleInfo::loadMain();
    EXPECT_EQ("1.4.2", info.version());
    EXPECT_EQ("org.plumora.demo", info.identifier());
    // A value of another type reads as absent text, but the key is there.
    EXPECT_EQ("", info.build());
    EXPECT_TRUE(info.has(BundleInfo::KEY_BUILD));
    EXPECT_FALSE(info.has("CFBundleName"));
}

TEST(BundleInfo, MissingOrDamagedFileIsEmpty) {
    iotest::TempDir dir;
    iotest::FolderGuard folders;
    io::setBundlePath(dir.path + "/");
    EXPECT_EQ("", BundleInfo::loadMain().version());

    // An object cut off after its key, valid JSON that is an array, and an empty file: each must
    // leave a warning as well as read as empty.
    for (const char* text : {"{\"CFBundleShortVersionString\": ", "[\"1.0\"]", ""}) {
        SCOPED_TRACE(text);
        iotest::writeFile(dir / "Info.json", text);
        iotest::LogCapture log;
        EXPECT_EQ("", BundleInfo::loadMain().version());
        EXPECT_TRUE(log.has(lang::log::WARNING, "Bundle info file"));
    }
}

// Called directly, parse() lets the exception out. "42" is complete JSON but no object, while "{"
// does not parse at all.
TEST(BundleInfo, ParseRejectsWhatIsNotOneObject) {
    EXPECT_THROW(BundleInfo::parse("42"), util::JSON::JSONException);
    EXPECT_THROW(BundleInfo::parse("{"), util::JSON::JSONException);
    EXPECT_EQ("2", BundleInfo::parse(R"({"CFBundleShortVersionString":"2"})").version());
}
