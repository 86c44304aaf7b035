// The cipher, the encrypted streams and the bundle opener: PKCS#7 sizes, strict
// padding, key lengths, a failed save that keeps the old file, entry 0 only.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <BundleWriter.h>
#include <GameLua/DecryptInputStream.h>
#include <GameLua/EncryptOutputStream.h>
#include <GameLua/EncryptedFiles.h>
#include <io/AppFolders.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <io/readAllText.h>
#include <io/test/TempDir.h>
#include <lang/Ptr.h>

namespace {

using iotest::errorOf;

// Checks AES-256 in CBC mode with PKCS#7 padding on three levels: the cipher functions on byte
// vectors, the streams built over them, and the functions that open encrypted files by name. The
// fixture makes one temporary folder the app data folder and puts the bundle folder inside it. An
// encrypted save reaches its file only at the commit, which letting go of the stream performs
// unless discard came first. A bundle file is a zip archive encrypted as a whole, so opening one
// can fail at the decryption or, after that, at the archive.
std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
std::string text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Exactly 32 bytes, the key size of AES-256, so it is used neither cut nor padded.
const std::vector<uint8_t> KEY = bytes("0123456789abcdef0123456789abcdef");

struct EncryptedFiles : ::testing::Test {
    void SetUp() override {
        io::setAppDataPath(dir.path + "/");
        io::setBundlePath(dir.path + "/bundle/");
        mkdir((dir / "bundle").c_str(), 0777);
    }
    void writeBytes(const std::string& path, const std::vector<uint8_t>& b) { iotest::writeFile(path, text(b)); }
    iotest::FolderGuard folders;
    iotest::TempDir dir;
};

TEST_F(EncryptedFiles, CipherSizesAndRoundTrip) {
    for (size_t n : {0u, 1u, 15u, 16u, 17u, 100u}) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> plain(n, 'x');
        std::vector<uint8_t> cipher, back;
        ASSERT_TRUE(aes256CbcEncrypt(KEY, plain, cipher));
        // Padding adds 1 to 16 bytes, a whole block when the text already fills its last one: 15
        // gives 16, 16 gives 32 and 100 gives 112.
        EXPECT_EQ(cipher.size(), 16 * (n / 16 + 1));
        ASSERT_TRUE(aes256CbcDecrypt(KEY, cipher, back));
        EXPECT_EQ(back, plain);
    }
}

TEST_F(EncryptedFiles, KeysAreCutOrPaddedTo32Bytes) {
    std::vector<uint8_t> shortKey = bytes("short"), padded = shortKey, longKey = KEY, a, b;
    padded.resize(32, 0);
    longKey.push_back('!');
    ASSERT_TRUE(aes256CbcEncrypt(shortKey, bytes("data"), a));
    ASSERT_TRUE(aes256CbcEncrypt(padded, bytes("data"), b));
    // Equality also needs the same initialisation vector in both calls; a random one would make
    // the outputs differ even under one key.
    EXPECT_EQ(a, b);
    ASSERT_TRUE(aes256CbcEncrypt(longKey, bytes("data"), a));
    ASSERT_TRUE(aes256CbcEncrypt(KEY, bytes("data"), b));
    EXPECT_EQ(a, b);
}

TEST_F(EncryptedFiles, DecryptionRejectsDamage) {
    std::vector<uint8_t> good, out;
    ASSERT_TRUE(aes256CbcEncrypt(KEY, bytes("some save text"), good));
    // The 14 bytes of text encrypt to 16; with 15 left the input is no longer a whole number of
    // blocks.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<uint8_t> otherKey = KEY;
    otherKey[0] ^= 1;
    EXPECT_FALSE(aes256CbcDecrypt(KEY, truncated, out));
    // Even an empty text encrypts to 16 bytes, so no bytes at all is never valid input.
    EXPECT_FALSE(aes256CbcDecrypt(KEY, {}, out));
    // The output has no room for a checksum, so a wrong key shows only in the padding it decrypts
    // to. Key and text are fixed, which makes the outcome the same on every run.
    EXPECT_FALSE(aes256CbcDecrypt(otherKey, good, out));

    // A last byte that looks like padding is not enough: every padding byte counts.
    std::vector<uint8_t> plain(16, 'a');
    plain[13] = 3;
    plain[14] = 9;
    plain[15] = 3;  // "3 bytes of padding", but 9 is not 3
    std::vector<uint8_t> raw;
    // Encrypt 16 bytes + a full padding block, then drop the padding block: the
    // first block alone ends in the bytes above.
    ASSERT_TRUE(aes256CbcEncrypt(KEY, plain, raw));
    // In CBC a block depends only on those before it, so the first one still decrypts correctly
    // alone.
    raw.resize(16);
    EXPECT_FALSE(aes256CbcDecrypt(KEY, raw, out));
    plain[14] = 3;
    ASSERT_TRUE(aes256CbcEncrypt(KEY, plain, raw));
    raw.resize(16);
    ASSERT_TRUE(aes256CbcDecrypt(KEY, raw, out));
    // Three valid padding bytes are taken off: 16 - 3 = 13.
    EXPECT_EQ(out.size(), 13u);
}

TEST_F(EncryptedFiles, DecryptStreamAndItsFailure) {
    std::vector<uint8_t> cipher;
    ASSERT_TRUE(aes256CbcEncrypt(KEY, bytes("hello"), cipher));
    io::ByteArrayInputStream source(cipher.data(), cipher.size());
    DecryptInputStream in(&source, KEY);
    EXPECT_EQ(io::readAllText(&in), "hello");

    io::ByteArrayInputStream bad(cipher.data(), cipher.size() - 3);
    // Constructing the stream is enough to throw, so the check happens there and not at the first
    // read. 16 - 3 = 13 bytes is not a whole block.
    EXPECT_EQ(errorOf([&] { DecryptInputStream d(&bad, KEY); }), "Stream decryption failed");
}

TEST_F(EncryptedFiles, EncryptedSaveReplacesTheFileOnlyWhenCommitted) {
    iotest::writeFile(dir / "s.lua", "old");
    {
        lang::Ptr<EncryptOutputStream> out(createEncryptedAppDataFile("s.lua", KEY));
        out->write("new text", 8);
        EXPECT_EQ(iotest::readFile(dir / "s.lua"), "old") << "nothing before the commit";
        // Has to come before the pointer lets go, since the release would commit the text.
        out->discard();
    }
    EXPECT_EQ(iotest::readFile(dir / "s.lua"), "old");
    // The unfinished save may leave no temporary file beside s.lua either.
    EXPECT_TRUE(iotest::namesStartingWith(dir.path, "s.lua.").empty());
    {
        lang::Ptr<EncryptOutputStream> out(createEncryptedAppDataFile("s.lua", KEY));
        out->write("new text", 8);
    }  // released: committed
    lang::Ptr<DecryptInputStream> in(openEncryptedAppDataFile("s.lua", KEY));
    EXPECT_EQ(io::readAllText(in.ptr()), "new text");
}

TEST_F(EncryptedFiles, ASaveOnAFullDiskKeepsTheOldFile) {
    iotest::writeFile(dir / "s.lua", "old");
    lang::Ptr<EncryptOutputStream> out(createEncryptedAppDataFile("s.lua", KEY));
    const std::string big(1 << 16, 'x');
    out->write(big.data(), big.size());
    {
        iotest::LogCapture log;
        iotest::FileSizeLimit limit(1000);
        // Committed by hand, so that the error arrives here where it can be examined.
        EXPECT_NE(errorOf([&] { out->commit(); }), "");
    }
    // Letting go after the failed commit must not put a partial file in the old one's place, nor
    // leave a temporary file.
    out = nullptr;
    EXPECT_EQ(iotest::readFile(dir / "s.lua"), "old");
    EXPECT_TRUE(iotest::namesStartingWith(dir.path, "s.lua.").empty());
}

TEST_F(EncryptedFiles, AKillBeforeTheRenameKeepsTheOldFile) {
    {
        lang::Ptr<EncryptOutputStream> out(createEncryptedAppDataFile("s.lua", KEY));
        out->write("old text", 8);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed mid-save: the text is written, nothing is committed.
        EncryptOutputStream* out = createEncryptedAppDataFile("s.lua", KEY);
        out->write("new text that never lands", 25);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Makes sure that the child reached its _exit and did not die earlier, which would prove
    // nothing.
    ASSERT_TRUE(WIFEXITED(status));
    lang::Ptr<DecryptInputStream> in(openEncryptedAppDataFile("s.lua", KEY));
    EXPECT_EQ(io::readAllText(in.ptr()), "old text");
}

TEST_F(EncryptedFiles, BundleFileGivesEntryZeroOnly) {
    writeBytes(dir / "bundle/level1.lua",
               bundlepack::packBundle({{"first.lua", "a = 1"}, {"second.lua", "b = 2"}}, KEY));
    lang::Ptr<io::InputStream> in(openEncryptedBundleFile("level1.lua", KEY));
    // The stream carries the name of the archive's entry, not that of the bundle file.
    EXPECT_EQ(in->name(), "first.lua");
    EXPECT_EQ(io::readAllText(in.ptr()), "a = 1");
    // An absolute path inside the bundle opens as it is.
    lang::Ptr<io::InputStream> again(openEncryptedBundleFile(dir.path + "/bundle/level1.lua", KEY));
    EXPECT_EQ(io::readAllText(again.ptr()), "a = 1");
}

TEST_F(EncryptedFiles, BundleFileFailures) {
    // Decrypts without error but holds no archive, so the failure comes from the second stage. The
    // unencrypted archive and the one under another key already fail in the first.
    std::vector<uint8_t> notArchive;
    ASSERT_TRUE(aes256CbcEncrypt(KEY, bytes("just text, no archive"), notArchive));
    writeBytes(dir / "bundle/text.lua", notArchive);
    writeBytes(dir / "bundle/plain.lua", bundlepack::zipArchive({{"a.lua", "x"}}));
    std::vector<uint8_t> otherKey = KEY;
    otherKey[5] ^= 0x40;
    writeBytes(dir / "bundle/other.lua", bundlepack::packBundle({{"a.lua", "x"}}, otherKey));

    EXPECT_EQ(errorOf([&] { openEncryptedBundleFile("text.lua", KEY); }).rfind("Unrecognized compressed archive: ", 0),
              0u);
    EXPECT_EQ(errorOf([&] { openEncryptedBundleFile("plain.lua", KEY); }), "Stream decryption failed");
    EXPECT_EQ(errorOf([&] { openEncryptedBundleFile("other.lua", KEY); }), "Stream decryption failed");
    EXPECT_EQ(errorOf([&] { openEncryptedBundleFile("missing.lua", KEY); }).rfind("Failed to open ", 0), 0u);
}

}  // namespace
