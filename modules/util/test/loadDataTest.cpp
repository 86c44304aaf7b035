// util::loadData: plain, decrypted, unpacked, and encrypted archives.
#include <util/loadData.h>

#include <io/IOException.h>
#include <util/AesCipher.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <io/test/ArchiveFixtures.h>

using archivetest::Bytes;
using archivetest::TestStream;
using testing::HasSubstr;

namespace {

// 32 bytes selects AES-256, as the cipher takes the key length from the key itself.
const Bytes KEY(32, 0x5C);

Bytes encrypt(const Bytes& plain, const Bytes& key = KEY) {
    util::AesCipher cipher(key, util::AesCipher::KEY_LENGTH_FROM_KEY, util::AesCipher::PAD_MODE_PKCS7);
    Bytes out;
    cipher.encrypt(plain, out);
    return out;
}

// The name given to the stream matters: the decryption failure message quotes it, and Failures
// compares that text exactly.
Bytes load(const Bytes& data, const std::optional<Bytes>& key, bool unzip) {
    TestStream in(data, "data/variant/sheet.json");
    return util::loadData(in, key, unzip);
}

// Returns the exception's text so that a test can compare it. The fixed text at the end matches no
// expected message, so a load that wrongly succeeds fails the comparison.
std::string failure(const Bytes& data, const std::optional<Bytes>& key, bool unzip) {
    try {
        load(data, key, unzip);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

TEST(LoadDataTest, PlainAndDecrypted) {
    Bytes text = archivetest::bytesOf("{\"a\":1}");
    EXPECT_EQ(text, load(text, std::nullopt, false));
    // Empty input without a key is a valid empty result, not an error.
    EXPECT_EQ(Bytes(), load(Bytes(), std::nullopt, false));
    EXPECT_EQ(text, load(encrypt(text), KEY, false));
    Bytes block(16, 'b');  // a whole block gains a whole block of padding, removed again
    EXPECT_EQ(block, load(encrypt(block, Bytes(16, 1)), Bytes(16, 1), false));
}

TEST(LoadDataTest, ArchivesUnpackTheirFirstEntry) {
    // The directory entry comes first in the zip but holds no content, so the first entry that
    // counts is dir/sheet.json. "b" must not be picked.
    Bytes zip = archivetest::makeZip({{"dir/", "", false}, {"dir/sheet.json", "{\"x\":2}", true}, {"b", "no", false}});
    EXPECT_EQ("{\"x\":2}", archivetest::textOf(load(zip, std::nullopt, true)));
    // Decryption has to come before unpacking: the archive can be recognized only in the plain
    // bytes.
    EXPECT_EQ("{\"x\":2}", archivetest::textOf(load(encrypt(zip), KEY, true)));
    // Without the xz tool this part is skipped, and a pass then says nothing about LZMA.
    if (archivetest::haveTool("xz")) {
        Bytes lzma = archivetest::lzmaContainer(archivetest::lzmaAlone("inside lzma"));
        EXPECT_EQ("inside lzma", archivetest::textOf(load(encrypt(lzma), KEY, true)));
    }
}

TEST(LoadDataTest, Failures) {
    Bytes zip = archivetest::makeZip({{"a", "alpha", true}});
    EXPECT_EQ("Key length (20) is not either 16, 24 or 32 octets", failure(zip, Bytes(20, 1), false));
    EXPECT_EQ("Unrecognized compressed archive: MemoryAliasInputStream",
              failure(archivetest::bytesOf("plain text"), std::nullopt, true));
    Bytes partial = encrypt(zip);
    // One byte short, the data is no longer a multiple of the 16-byte AES block.
    partial.pop_back();
    EXPECT_EQ("Failed to decrypt data/variant/sheet.json", failure(partial, KEY, true));
    // Two blocks whose second decrypts to 16 bytes of 0xEE: a padding byte above 16.
    Bytes badPad = encrypt(Bytes(15, 'x'));
    Bytes chained(16);
    // In CBC the second plain block is D(c2) ^ c1. With c2 = E(0xEE ^ c1), that gives 0xEE ^ c1 ^
    // c1, which is 0xEE in each byte.
    for (size_t i = 0; i < 16; ++i) chained[i] = 0xEE ^ badPad[i];
    Bytes second = encrypt(chained);  // its first block is E(chained) under a zero IV
    badPad.insert(badPad.end(), second.begin(), second.begin() + 16);
    EXPECT_THAT(failure(badPad, KEY, false), HasSubstr("Failed to decrypt"));
    // A wrong key never hands garbage back as the archive's content.
    Bytes wrong(32, 0x11);
    EXPECT_THROW(load(encrypt(zip), wrong, true), io::IOException);
    // An archive of directories alone has no entry to unpack, which must be reported and not
    // answered with empty data.
    Bytes empty = archivetest::makeZip({{"only/", "", false}});
    EXPECT_THAT(failure(empty, std::nullopt, true), HasSubstr("out of range"));
}

}  // namespace
