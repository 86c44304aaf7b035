// The two implementations of the AES core (AES instructions and portable tables)
// on the same FIPS-197 vectors and on random runs of blocks long enough to cover
// the eight-block decryption batches, their remainder and in-place use.
#include "AesTestBytes.h"

#include <util/detail/AesCipherRijndael.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using util::detail::Rijndael;

namespace {

using aestest::hex;
using aestest::sequence;

// The paths this machine can run: the tables always, the instructions when present.
std::vector<bool> paths() {
    std::vector<bool> out = {false};
    if (Rijndael::hardwareSupported()) out.push_back(true);
    return out;
}

std::vector<uint8_t> run(bool hardware, bool encrypt, const std::vector<uint8_t>& key, const std::vector<uint8_t>& in,
                         int mode, bool inPlace) {
    Rijndael core;
    core.setLengths(static_cast<int>(key.size() * 8), 128);
    core.setHardwareEnabled(hardware);
    EXPECT_EQ(core.hardwareEnabled(), hardware);
    std::vector<uint8_t> out = in;
    const uint8_t* from = inPlace ? out.data() : in.data();
    if (encrypt) {
        core.expandEncryptKey(key.data());
        core.encryptBlocks(from, out.data(), in.size() / 16, mode);
    } else {
        core.expandDecryptKey(key.data());
        core.decryptBlocks(from, out.data(), in.size() / 16, mode);
    }
    return out;
}

}  // namespace

TEST(AesCipherPaths, Fips197AppendixCOnEachPath) {
    const std::vector<uint8_t> plain = hex(aestest::FIPS197_PLAIN);
    for (bool hardware : paths()) {
        for (const aestest::Fips197Case& c : aestest::FIPS197_CASES) {
            const std::vector<uint8_t> key = sequence(c.keyBytes);
            for (int mode : {Rijndael::ECB, Rijndael::CBC}) {
                SCOPED_TRACE(testing::Message() << "hardware " << hardware << " key " << c.keyBytes << " mode " << mode);
                EXPECT_EQ(run(hardware, true, key, plain, mode, false), hex(c.cipher));
                EXPECT_EQ(run(hardware, false, key, hex(c.cipher), mode, false), plain);
            }
        }
    }
}

TEST(AesCipherPaths, InstructionsMatchTablesOnRunsOfBlocks) {
    if (!Rijndael::hardwareSupported()) GTEST_SKIP() << "no AES instructions on this machine";
    std::mt19937 random(7);
    for (size_t keyBytes : {16u, 24u, 32u}) {
        std::vector<uint8_t> key(keyBytes);
        for (uint8_t& b : key) b = static_cast<uint8_t>(random());
        // 1..7 blocks stay in the remainder loop; 8, 9, 16, 17 and 37 cross batches.
        for (size_t blocks : {1u, 7u, 8u, 9u, 16u, 17u, 37u}) {
            std::vector<uint8_t> data(blocks * 16);
            for (uint8_t& b : data) b = static_cast<uint8_t>(random());
            for (int mode : {Rijndael::ECB, Rijndael::CBC}) {
                for (bool inPlace : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "key " << keyBytes << " blocks " << blocks << " mode " << mode
                                                    << " in place " << inPlace);
                    const std::vector<uint8_t> sealed = run(false, true, key, data, mode, inPlace);
                    EXPECT_EQ(run(true, true, key, data, mode, inPlace), sealed);
                    EXPECT_EQ(run(true, false, key, data, mode, inPlace), run(false, false, key, data, mode, inPlace));
                    EXPECT_EQ(run(true, false, key, sealed, mode, inPlace), data);
                }
            }
        }
    }
}

TEST(AesCipherPaths, WideBlocksIgnoreTheInstructions) {
    // Only 128-bit blocks are AES; a 256-bit Rijndael block must take the tables
    // even with the instructions enabled, and still round-trip.
    Rijndael core;
    ASSERT_TRUE(core.setLengths(256, 256));
    core.setHardwareEnabled(true);
    const std::vector<uint8_t> key = sequence(32), plain = sequence(64);
    std::vector<uint8_t> sealed(64), opened(64);
    core.expandEncryptKey(key.data());
    core.encryptBlocks(plain.data(), sealed.data(), 2, Rijndael::CBC);
    Rijndael tables;
    ASSERT_TRUE(tables.setLengths(256, 256));
    tables.setHardwareEnabled(false);
    std::vector<uint8_t> expected(64);
    tables.expandEncryptKey(key.data());
    tables.encryptBlocks(plain.data(), expected.data(), 2, Rijndael::CBC);
    EXPECT_EQ(sealed, expected);
    core.expandDecryptKey(key.data());
    core.decryptBlocks(sealed.data(), opened.data(), 2, Rijndael::CBC);
    EXPECT_EQ(opened, plain);
}
