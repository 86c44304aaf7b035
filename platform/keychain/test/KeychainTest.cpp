// The keychain stand-in: status codes, persistence in a private encrypted file,
// damaged files, the key setting and scripted failures.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <cstdlib>

#include <io/AppFolders.h>
#include <io/test/TempDir.h>
#include <keychain/Keychain.h>
#include <lang/Exception.h>

namespace {

using platform::Keychain;

// Exercises the shared Keychain through its status codes and through the file it leaves in a
// temporary folder. Tests call reset() to force the next call to load from disk, which separates
// what was saved from what was merely remembered. Some go around the object, calling encode and
// decode directly or writing and renaming files to stage damage and failed saves. The object and
// the key variable in the environment are both process-wide, so the fixture clears them after each
// test.
class KeychainTest : public ::testing::Test {
protected:
    void SetUp() override {
        io::setAppDataPath(dir.path + "/");
        Keychain::shared().reset();
    }
    void TearDown() override {
        unsetenv(Keychain::KEY_VARIABLE);
        Keychain::shared().reset();
    }
    // accessGroup is left empty, so a test that finds it filled knows that add did it.
    static Keychain::Item item(const std::string& account, const std::string& data) {
        Keychain::Item i;
        i.service = "svc";
        i.account = account;
        i.data = data;
        i.accessible = Keychain::ACCESSIBLE_WHEN_UNLOCKED;
        return i;
    }
    iotest::TempDir dir;
    iotest::FolderGuard guard;
};

TEST_F(KeychainTest, StatusCodesOfAddFindUpdateRemove) {
    Keychain& k = Keychain::shared();
    Keychain::Item out;
    EXPECT_EQ(Keychain::ITEM_NOT_FOUND, k.find("svc", "a", &out));
    EXPECT_EQ(Keychain::ITEM_NOT_FOUND, k.update("svc", "a", "x", ""));
    EXPECT_EQ(Keychain::ITEM_NOT_FOUND, k.remove("svc", "a"));
    EXPECT_EQ(Keychain::SUCCESS, k.add(item("a", "one")));
    // The second add differs only in its data; "one" below shows that the refused add did not
    // overwrite the first.
    EXPECT_EQ(Keychain::DUPLICATE_ITEM, k.add(item("a", "other")));
    EXPECT_EQ(Keychain::SUCCESS, k.add(item("b", "two")));
    ASSERT_EQ(Keychain::SUCCESS, k.find("svc", "a", &out));
    EXPECT_EQ("one", out.data);
    EXPECT_EQ("LOCAL.svc", out.accessGroup);
    EXPECT_EQ(Keychain::ITEM_NOT_FOUND, k.find("other-service", "a", &out));
    // The length 7 takes in the zero byte: b, i, n, \0, a, r, y. Without it the string would end
    // at "bin".
    EXPECT_EQ(Keychain::SUCCESS, k.update("svc", "a", std::string("bin\0ary", 7), "Always"));
    ASSERT_EQ(Keychain::SUCCESS, k.find("svc", "a", &out));
    EXPECT_EQ(std::string("bin\0ary", 7), out.data);
    EXPECT_EQ("Always", out.accessible);
    EXPECT_EQ(Keychain::SUCCESS, k.remove("svc", "a"));
    EXPECT_EQ(Keychain::ITEM_NOT_FOUND, k.find("svc", "a", &out));
    EXPECT_EQ(Keychain::SUCCESS, k.find("svc", "b", &out));
}

TEST_F(KeychainTest, ItemsLastInAPrivateEncryptedFile) {
    ASSERT_EQ(Keychain::SUCCESS, Keychain::shared().add(item("acct", "secret-value")));
    const std::string path = dir / Keychain::FILE_NAME;
    struct stat info;
    ASSERT_EQ(0, stat(path.c_str(), &info));
    // st_mode also carries the file type, so the mask keeps just the permission bits.
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    ASSERT_EQ(0, stat((dir / Keychain::FOLDER_NAME).c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777u);
    const std::string bytes = iotest::readFile(path);
    EXPECT_EQ(std::string::npos, bytes.find("secret-value"));
    EXPECT_EQ(std::string::npos, bytes.find("acct"));

    // Without the reset, find would answer from memory and prove nothing about the file.
    Keychain::shared().reset();
    Keychain::Item out;
    ASSERT_EQ(Keychain::SUCCESS, Keychain::shared().find("svc", "acct", &out));
    EXPECT_EQ("secret-value", out.data);
}

TEST_F(KeychainTest, AnotherKeyCannotReadTheFile) {
    ASSERT_EQ(Keychain::SUCCESS, Keychain::shared().add(item("acct", "v")));
    // Encoding the same item directly gives bytes that can be tried under both keys while the
    // stored file stays untouched.
    const std::vector<uint8_t> bytes = Keychain::encode({item("acct", "v")});
    EXPECT_EQ(1u, Keychain::decode(bytes).size());
    // These are 64 valid digits, so fileKey accepts them. It reads the environment on each call,
    // so the change applies at once.
    setenv(Keychain::KEY_VARIABLE, "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", 1);
    EXPECT_THROW(Keychain::decode(bytes), lang::Exception);
    // The unreadable file is moved aside, never overwritten.
    Keychain::shared().reset();
    Keychain::Item out;
    // The wrong key looks like damage to begin(): the caller gets an empty keychain, not an error
    // of its own.
    EXPECT_EQ(Keychain::ITEM_NOT_FOUND, Keychain::shared().find("svc", "acct", &out));
    EXPECT_TRUE(iotest::fileExists(dir / "keychain/keychain.dat.damaged"));
}

TEST_F(KeychainTest, DamagedFileIsMovedAsideAndStartsEmpty) {
    // No save has run yet to create the folder, so the test makes it.
    ASSERT_EQ(0, mkdir((dir / Keychain::FOLDER_NAME).c_str(), 0700));
    iotest::writeFile(dir / Keychain::FILE_NAME, "not a keychain");
    Keychain::Item out;
    EXPECT_EQ(Keychain::ITEM_NOT_FOUND, Keychain::shared().find("svc", "a", &out));
    EXPECT_EQ("not a keychain", iotest::readFile(dir / "keychain/keychain.dat.damaged"));
    // The rename succeeded, so saving is not blocked and a new file can be written under the old
    // name.
    EXPECT_EQ(Keychain::SUCCESS, Keychain::shared().add(item("a", "1")));
    // The empty text is refused before decryption. The 16 characters fill one AES block but were
    // not made by encode, and "short" has 5 bytes, which is not a whole number of blocks.
    for (const char* bad : {"", "0123456789abcdef", "short"})
        EXPECT_THROW(Keychain::decode(std::vector<uint8_t>(bad, bad + std::char_traits<char>::length(bad))),
                     lang::Exception);
}

TEST_F(KeychainTest, ScriptedFailureAnswersTheNextCallOnly) {
    Keychain& k = Keychain::shared();
    // The status is not one of the Status values; it is passed back as given.
    k.failNextCall(-25308);
    EXPECT_EQ(-25308, k.add(item("a", "1")));
    Keychain::Item out;
    EXPECT_EQ(Keychain::ITEM_NOT_FOUND, k.find("svc", "a", &out));  // the add did nothing
    // SUCCESS and not DUPLICATE_ITEM, so the failed add left nothing in memory.
    EXPECT_EQ(Keychain::SUCCESS, k.add(item("a", "1")));
}

TEST_F(KeychainTest, FailedSaveLeavesMemoryAndFileAsTheyWere) {
    Keychain& k = Keychain::shared();
    ASSERT_EQ(Keychain::SUCCESS, k.add(item("a", "1")));
    // A file where the folder was: the next write cannot happen.
    ASSERT_EQ(0, rename((dir / "keychain").c_str(), (dir / "moved").c_str()));
    iotest::writeFile(dir / "keychain", "in the way");
    // Both failed calls had already edited items_ when save() gave up. The two finds below check
    // the undoing: "b" is gone again and "a" is back.
    EXPECT_EQ(Keychain::IO_ERROR, k.add(item("b", "2")));
    EXPECT_EQ(Keychain::IO_ERROR, k.remove("svc", "a"));
    Keychain::Item out;
    EXPECT_EQ(Keychain::ITEM_NOT_FOUND, k.find("svc", "b", &out));
    EXPECT_EQ(Keychain::SUCCESS, k.find("svc", "a", &out));
    ASSERT_EQ(0, unlink((dir / "keychain").c_str()));
    ASSERT_EQ(0, rename((dir / "moved").c_str(), (dir / "keychain").c_str()));
    // With the folder back in place, the reset makes the last find read the file, which must still
    // hold "a".
    k.reset();
    EXPECT_EQ(Keychain::SUCCESS, k.find("svc", "a", &out));
}

}  // namespace
