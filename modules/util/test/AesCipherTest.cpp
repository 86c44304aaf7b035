// util::AesCipher against FIPS-197 and SP 800-38A vectors, the three paddings,
// the key checks, and the wipe of the key copy.
#include "AesTestBytes.h"

#include <util/AesCipher.h>

#include <util/detail/AesCipherRijndael.h>

#include <lang/Exception.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <random>

using util::AesCipher;

namespace {

using aestest::hex;
using aestest::sequence;

// Runs the cipher mostly through small helpers that build a fresh object per call: one encrypts
// with a chosen padding, one decrypts without stripping anything so that padding bytes stay
// visible, and one turns a constructor's exception into text. Known vectors and padding layouts
// are checked that way. The later tests work on objects directly, to cover reuse, untouched
// outputs, failed decryption and the memory left after destruction, and the last one drives the
// underlying Rijndael core without the wrapper.
std::vector<uint8_t> encrypt(const std::vector<uint8_t>& key, int pad, const std::vector<uint8_t>& in) {
    AesCipher cipher(key, AesCipher::KEY_LENGTH_FROM_KEY, pad);
    std::vector<uint8_t> out;
    cipher.encrypt(in, out);
    return out;
}

// Plaintext of a ciphertext without removing anything.
std::vector<uint8_t> rawDecrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& in) {
    AesCipher cipher(key, AesCipher::KEY_LENGTH_FROM_KEY, AesCipher::PAD_MODE_NOPAD);
    std::vector<uint8_t> out;
    EXPECT_TRUE(cipher.decrypt(in, out));
    return out;
}

// Builds a cipher only to see whether the constructor throws. The fixed text for success lets
// accepted keys be checked with the same comparison as refused ones; an exception of another type
// escapes and fails the calling test.
std::string messageOf(const std::vector<uint8_t>& key, int bits, int pad = AesCipher::PAD_MODE_PKCS7) {
    try {
        AesCipher cipher(key, bits, pad);
    } catch (const lang::Exception& e) {
        return e.what();
    }
    return "(no exception)";
}

const std::vector<uint8_t> fipsPlain = hex(aestest::FIPS197_PLAIN);

}  // namespace

TEST(AesCipher, Fips197AppendixC) {
    for (const aestest::Fips197Case& c : aestest::FIPS197_CASES) {
        const std::vector<uint8_t> key = sequence(c.keyBytes);
        EXPECT_EQ(encrypt(key, AesCipher::PAD_MODE_NOPAD, fipsPlain), hex(c.cipher)) << c.keyBytes;
        EXPECT_EQ(rawDecrypt(key, hex(c.cipher)), fipsPlain) << c.keyBytes;
        // The explicit key-length selectors give the same cipher.
        AesCipher explicitLength(key, static_cast<int>(c.keyBytes / 8 - 1), AesCipher::PAD_MODE_NOPAD);
        std::vector<uint8_t> out;
        // The selector keyBytes / 8 - 1 turns 16, 24 and 32 bytes into 1, 2 and 3.
        explicitLength.encrypt(fipsPlain, out);
        EXPECT_EQ(out, hex(c.cipher));
    }
}

TEST(AesCipher, CbcChainsFromAZeroVector) {
    const std::vector<uint8_t> plain = hex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const struct {
        const char* key;
        const char* cipher;
    } cases[] = {
        // SP 800-38A F.1.1 gives the ECB blocks; with a zero vector block 1 equals ECB,
        // so CBC over (P1, P2 ^ C1) must yield (C1, ECB(P2)).
        {"2b7e151628aed2a6abf7158809cf4f3c", nullptr},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
         "bd334f1d6e45f25ff712a214571fa5cc0f771e2a4f0fbe323cb4146a0d1b86d9"
         "7a163de1bb451e2f1b15cc1f0b8c2b6de3d75546dd970316733e6f1a7f0f6cf7"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "f3eed1bdb5d2a03c064b5a7e3db181f8e3c48b48365cfb14dc9aaa37b1abc15c"
         "8f6d7e85d8a2ce79c29fe1a4d17e2f9f7e149874d994f5550bcbd66d917315d6"},
    };
    const std::vector<uint8_t> key128 = hex(cases[0].key);
    std::vector<uint8_t> chained(plain.begin(), plain.begin() + 32);
    const std::vector<uint8_t> c1 = hex("3ad77bb40d7a3660a89ecaf32466ef97");
    // CBC XORs C1 into the second block once more, which cancels this XOR, so the block cipher
    // sees plain P2.
    for (size_t i = 0; i < 16; ++i) chained[16 + i] ^= c1[i];
    EXPECT_EQ(encrypt(key128, AesCipher::PAD_MODE_NOPAD, chained),
              hex("3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"));

    // Starts at 1 because case 0 has a null cipher, and hex takes a std::string, which cannot be
    // built from null.
    for (size_t k = 1; k < 3; ++k) {
        const std::vector<uint8_t> key = hex(cases[k].key);
        EXPECT_EQ(encrypt(key, AesCipher::PAD_MODE_NOPAD, plain), hex(cases[k].cipher));
        EXPECT_EQ(rawDecrypt(key, hex(cases[k].cipher)), plain);
    }
}

TEST(AesCipher, Padding) {
    const std::vector<uint8_t> key = sequence(32);

    // Whole blocks gain a whole block of padding.
    const std::vector<uint8_t> pkcs = rawDecrypt(key, encrypt(key, AesCipher::PAD_MODE_PKCS7, sequence(16)));
    // Fatal on a wrong size, since the next line forms an iterator 16 bytes in.
    ASSERT_EQ(pkcs.size(), 32u);
    EXPECT_TRUE(std::all_of(pkcs.begin() + 16, pkcs.end(), [](uint8_t b) { return b == 16; }));

    const std::vector<uint8_t> pkcs5 = rawDecrypt(key, encrypt(key, AesCipher::PAD_MODE_PKCS7, sequence(11)));
    // 11 bytes leave 16 - 11 = 5 to fill, and each padding byte holds that count. The parentheses
    // matter: (5, 5) is five bytes of value 5, while braces would make two.
    EXPECT_EQ(std::vector<uint8_t>(pkcs5.begin() + 11, pkcs5.end()), std::vector<uint8_t>(5, 5));

    const std::vector<uint8_t> iso15 = rawDecrypt(key, encrypt(key, AesCipher::PAD_MODE_ISO10126, sequence(15)));
    ASSERT_EQ(iso15.size(), 16u);
    // With 15 bytes of data, the count is the only padding byte.
    EXPECT_EQ(iso15.back(), 1);
    EXPECT_EQ(std::vector<uint8_t>(iso15.begin(), iso15.begin() + 15), sequence(15));

    const std::vector<uint8_t> iso1 = rawDecrypt(key, encrypt(key, AesCipher::PAD_MODE_ISO10126, sequence(1)));
    ASSERT_EQ(iso1.size(), 16u);
    EXPECT_EQ(iso1.back(), 15);
    // ISO 10126 filler is random, so the 14 bytes between the data and the count are checked only
    // for their range, 0 to 254.
    EXPECT_TRUE(std::all_of(iso1.begin() + 1, iso1.end() - 1, [](uint8_t b) { return b < 255; }));

    std::vector<uint8_t> partial;
    AesCipher noPad(key, AesCipher::KEY_LENGTH_FROM_KEY, AesCipher::PAD_MODE_NOPAD);
    // Marker bytes, so that any write to the output before the exception would show.
    partial = {9, 9};
    try {
        noPad.encrypt(sequence(15), partial);
        ADD_FAILURE();
    } catch (const lang::Exception& e) {
        EXPECT_STREQ(e.what(),
                     "Encryption with PadMode = PAD_MODE_NOPAD requires input size to be multiple of BLOCK_SIZE");
    }
    EXPECT_EQ(partial, (std::vector<uint8_t>{9, 9}));
}

TEST(AesCipher, RoundTripWithOneObject) {
    // A fixed seed makes a failing run repeatable.
    std::mt19937 random(7);
    for (int pad : {AesCipher::PAD_MODE_PKCS7, AesCipher::PAD_MODE_ISO10126}) {
        for (size_t keyBytes : {16u, 24u, 32u}) {
            // The same object serves all six lengths and alternates between encrypting and
            // decrypting, so state left behind by one call would spoil the next.
            AesCipher cipher(sequence(keyBytes), AesCipher::KEY_LENGTH_FROM_KEY, pad);
            for (size_t length : {1u, 15u, 16u, 17u, 100u, 4096u}) {
                std::vector<uint8_t> plain(length), sealed, opened;
                for (uint8_t& b : plain) b = static_cast<uint8_t>(random());
                cipher.encrypt(plain, sealed);
                // Padding is added even to whole blocks: 15 bytes become 16, 16 become 32, and
                // 4096 become 4112.
                EXPECT_EQ(sealed.size(), (length / 16 + 1) * 16);
                ASSERT_TRUE(cipher.decrypt(sealed, opened));
                EXPECT_EQ(opened, plain);
                // Decrypting in place gives the same.
                ASSERT_TRUE(cipher.decrypt(sealed, sealed));
                EXPECT_EQ(sealed, plain);
            }
        }
    }
}

// Empty input counts as success but produces nothing, not even the padding block that PKCS#7 would
// otherwise add. The output is not cleared either, so callers reusing a vector still find its old
// contents.
TEST(AesCipher, EmptyInputsLeaveOutputAlone) {
    AesCipher cipher(sequence(16), AesCipher::KEY_LENGTH_FROM_KEY, AesCipher::PAD_MODE_PKCS7);
    std::vector<uint8_t> out{1, 2, 3};
    cipher.encrypt({}, out);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(cipher.decrypt({}, out));
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(AesCipher, DecryptFailures) {
    const std::vector<uint8_t> key = sequence(16);
    AesCipher cipher(key, AesCipher::KEY_LENGTH_FROM_KEY, AesCipher::PAD_MODE_PKCS7);
    std::vector<uint8_t> out{7};
    // 17 bytes are not a whole number of blocks, and such input is refused before the output is
    // touched.
    EXPECT_FALSE(cipher.decrypt(std::vector<uint8_t>(17), out));
    EXPECT_EQ(out, std::vector<uint8_t>{7});

    // Plaintext blocks ending in chosen bytes, encrypted without padding.
    const auto sealedEndingIn = [&](uint8_t last) {
        // Sealing without padding lets the test choose the byte that the PKCS#7 cipher will later
        // read as its padding count.
        std::vector<uint8_t> block = sequence(32);
        block.back() = last;
        return encrypt(key, AesCipher::PAD_MODE_NOPAD, block);
    };
    // A count of 17 exceeds the block size. Unlike the partial block above, this failure comes
    // after decryption, so out has already been replaced.
    EXPECT_FALSE(cipher.decrypt(sealedEndingIn(17), out));
    EXPECT_EQ(out.size(), 32u);  // every decrypted byte is kept
    EXPECT_EQ(out.back(), 17);

    // A count of 0 is accepted and removes nothing.
    ASSERT_TRUE(cipher.decrypt(sealedEndingIn(0), out));
    EXPECT_EQ(out.size(), 32u);
    // The last block holds 16, 17 and so on up to 30, then 16, and is removed whole: the final
    // byte alone sets how much goes.
    ASSERT_TRUE(cipher.decrypt(sealedEndingIn(16), out));
    EXPECT_EQ(out, sequence(16));
}

TEST(AesCipher, KeyAndSelectorChecks) {
    EXPECT_EQ(messageOf(sequence(16), AesCipher::KEY_LENGTH_192), "Invalid key length for decrypter: 16, expected: 24");
    EXPECT_EQ(messageOf(sequence(20), AesCipher::KEY_LENGTH_FROM_KEY), "Key length (20) is not either 16, 24 or 32 octets");
    EXPECT_EQ(messageOf(sequence(0), AesCipher::KEY_LENGTH_FROM_KEY), "Key length (0) is not either 16, 24 or 32 octets");
    // 4 and -1 lie just outside the selector range. The key length is valid, so only the selector
    // can be refused.
    EXPECT_EQ(messageOf(sequence(16), 4), "Unexpected KeyLengthBits value");
    EXPECT_EQ(messageOf(sequence(16), -1), "Unexpected KeyLengthBits value");
    EXPECT_EQ(messageOf(sequence(16), AesCipher::KEY_LENGTH_128, 3), "Unexpected PadMode value");
    EXPECT_EQ(messageOf(sequence(32), AesCipher::KEY_LENGTH_256), "(no exception)");
}

// Placement new puts the object in a local array, whose bytes can still be searched after the
// destructor has run. The search covers the object itself, not heap memory it might own.
TEST(AesCipher, DestructionWipesTheKey) {
    const std::vector<uint8_t> key = hex("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b7e2a9c4d5f6b8a1d");
    alignas(AesCipher) unsigned char storage[sizeof(AesCipher)];
    AesCipher* cipher = new (storage) AesCipher(key, AesCipher::KEY_LENGTH_FROM_KEY, AesCipher::PAD_MODE_PKCS7);
    std::vector<uint8_t> out;
    // Encrypting first makes sure that the key schedule has been filled before the wipe is tested.
    cipher->encrypt(sequence(40), out);
    const auto holds = [&](const std::vector<uint8_t>& bytes) {
        return std::search(storage, storage + sizeof storage, bytes.begin(), bytes.end()) != storage + sizeof storage;
    };
    // The key schedule starts with the key's words; in memory the last one appears
    // in host byte order.
    const std::vector<uint8_t> lastWord(key.rbegin(), key.rbegin() + 4);
    // Without this the later check for the key's absence would prove nothing.
    ASSERT_TRUE(holds(key));  // the copy lives inside the object
    const bool scheduleVisible = holds(lastWord) || holds(std::vector<uint8_t>(key.end() - 4, key.end()));
    // An object made by placement new needs an explicit destructor call; nothing else would run
    // it.
    cipher->~AesCipher();
    EXPECT_FALSE(holds(key));
    EXPECT_TRUE(scheduleVisible);
    // The reversed word, 1d 8a 6b 5f, does not occur in the key itself, so this checks the
    // schedule separately from the key copy.
    EXPECT_FALSE(holds(lastWord));
}

TEST(AesCipher, WiderRijndaelBlocksRoundTrip) {
    // Block lengths above 128 bits are not AES; check that each round trips and
    // that the lengths are refused outside 128/192/256.
    util::detail::Rijndael core;
    // A refused length also leaves the block size at 0.
    EXPECT_FALSE(core.setLengths(128, 100));
    EXPECT_EQ(core.blockBytes(), 0);
    for (int blockBits : {128, 192, 256}) {
        for (int keyBits : {128, 192, 256}) {
            ASSERT_TRUE(core.setLengths(keyBits, blockBits));
            const std::vector<uint8_t> key = sequence(static_cast<size_t>(keyBits / 8));
            // Three blocks exercise the chaining; with 192-bit blocks that is 3 * 24 = 72 bytes.
            const size_t bytes = static_cast<size_t>(core.blockBytes()) * 3;
            std::vector<uint8_t> plain = sequence(bytes), sealed(bytes), opened(bytes);
            core.expandEncryptKey(key.data());
            core.encryptBlocks(plain.data(), sealed.data(), 3, util::detail::Rijndael::CBC);
            // A core that merely copied its input would pass the round trip, so the sealed bytes
            // must differ.
            EXPECT_NE(sealed, plain);
            // Each direction needs its own key expansion before its blocks are processed.
            core.expandDecryptKey(key.data());
            core.decryptBlocks(sealed.data(), opened.data(), 3, util::detail::Rijndael::CBC);
            EXPECT_EQ(opened, plain) << blockBits << "/" << keyBits;
        }
    }
}
