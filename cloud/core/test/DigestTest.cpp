// Digests and signatures against the published test vectors and OpenSSL.
#include <gtest/gtest.h>

#include <openssl/hmac.h>

#include <regex>

#include <core/HmacSha1.h>
#include <core/Md5.h>
#include <core/Sha1.h>
#include <core/Signature.h>
#include <core/SignatureScheme.h>
#include <util/Base16.h>

namespace {

using qvs::Signature;

// Checks the digest classes and the signature built on them against fixed vectors, OpenSSL and a
// recomputation by hand. The hash objects are fed in pieces, then finalised, then read, in that
// order. Digests are compared as hex text, so letter case matters: SHA-1 and HMAC results are
// upper case, MD5 lower case. This helper feeds a text to SHA-1 in pieces of the given size, which
// must not be zero.
std::string sha1Hex(const std::string& text, size_t chunk) {
    qvs::Sha1 sha;
    // The last piece is cut to what remains: 56 bytes in pieces of 63 make one update of 56. An
    // empty text makes no update at all, so final() runs on a fresh object.
    for (size_t at = 0; at < text.size(); at += chunk) sha.update(text.data() + at, std::min(chunk, text.size() - at));
    sha.final();
    uint8_t digest[20];
    sha.getHash(digest);
    return util::Base16::encode(digest, sizeof digest);
}

std::string hex(const std::string& bytes) { return util::Base16::encode(bytes); }
std::string raw(const std::string& hexText) { return util::Base16::decode(hexText); }

// FIPS 180-1's messages, fed whole and in odd pieces across block boundaries.
TEST(CloudDigest, Sha1Vectors) {
    const struct {
        std::string text, digest;
    } cases[] = {
        {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
        {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
    };
    // SHA-1 works on 64-byte blocks: a piece of 63 leaves one byte open, a piece of 65 spills one
    // into the next block.
    for (const auto& c : cases)
        for (size_t chunk : {size_t(1000000), size_t(1), size_t(63), size_t(65)})
            EXPECT_EQ(c.digest, sha1Hex(c.text, chunk)) << c.text.size() << " in pieces of " << chunk;
}

TEST(CloudDigest, HmacSha1Rfc2202) {
    // The 80-byte keys exceed the 64-byte block and must be hashed before use; the shorter ones
    // are used as they are.
    const struct {
        std::string key, data, mac;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There", "B617318655057264E28BC0B6FB378C8EF146BE00"},
        {"Jefe", "what do ya want for nothing?", "EFFCDF6AE5EB2FA2D27416D5F184DF9C259A7C79"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'), "125D7342B9AC11CD91A39AF48AA17B4F63F175D3"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "AA4AE5E15272D00E95705637CE8A3B55ED402112"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "E8E99D0F45237D786D6BBAA7965C7808BBFF1A91"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.mac, hex(Signature::hmacSha1(c.key, c.data))) << c.data;
}

// Texts past what one fixed 4096-byte buffer could hold are hashed correctly.
TEST(CloudDigest, HmacSha1OfLongTextsMatchesOpenSsl) {
    const std::string key = "k3y";
    // HMAC hashes a 64-byte key block ahead of the text: 4032 + 64 fills 4096 bytes exactly, and
    // 4033 is the first size beyond it.
    for (size_t size : {size_t(4032), size_t(4033), size_t(100000)}) {
        std::string text(size, '\0');
        // The pattern runs through all 256 byte values, zero included, so code that stopped at a
        // zero byte would give a different result.
        for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i * 31 + 7);
        unsigned char mac[20];
        unsigned int n = 0;
        HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
             text.size(), mac, &n);
        EXPECT_EQ(hex(std::string(reinterpret_cast<char*>(mac), n)), hex(Signature::hmacSha1(key, text))) << size;
    }
}

TEST(CloudDigest, HmacSha256Rfc4231) {
    // The 131-byte keys are again longer than the 64-byte block, this time for SHA-256.
    const struct {
        std::string key, data, mac;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There", "B0344C61D8DB38535CA8AFCEAF0BF12B881DC200C9833DA726E9376C2E32CFF7"},
        {"Jefe", "what do ya want for nothing?", "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60E431591EE0B67F0D8A26AACBF5B77F8E0BC6213728C5140546040F0EE37F54"},
        {std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
         "hashed before being used by the HMAC algorithm.",
         "9B09FFA71B942FCB27635FBCD5B0E944BFDC63644F0713938A7F51535C3A35E2"},
    };
    for (const auto& c : cases) {
        const std::string mac = Signature::hmacSha256(c.key, c.data);
        // The result is 32 raw bytes, not hex text; hex() converts it for the comparison.
        EXPECT_EQ(32u, mac.size());
        EXPECT_EQ(c.mac, hex(mac)) << c.data;
    }
}

TEST(CloudDigest, Md5Rfc1321Suite) {
    const struct {
        std::string text, digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        qvs::Md5 md5;
        // Before finalize there is no digest to read, and the answer is an empty string.
        EXPECT_EQ("", md5.hexdigest());
        // Fed in two halves: 80 characters go in as 40 and 40, "a" as 0 and 1, so an update of
        // length zero must be harmless too.
        md5.update(c.text.data(), c.text.size() / 2);
        md5.update(c.text.data() + c.text.size() / 2, c.text.size() - c.text.size() / 2);
        md5.finalize();
        EXPECT_EQ(c.digest, md5.hexdigest()) << c.text;
    }
}

TEST(CloudSignature, FreshSaltsAndASignatureThatRecomputes) {
    const std::regex hex40("[0-9A-F]{40}");
    // Two calls with the same input have to differ in salt, and through it in signature.
    const Signature::Result a = Signature::create("secret", "clientA");
    const Signature::Result b = Signature::create("secret", "clientA");
    for (const auto* r : {&a, &b}) {
        EXPECT_TRUE(std::regex_match(r->signature, hex40)) << r->signature;
        EXPECT_TRUE(std::regex_match(r->salt, hex40)) << r->salt;
    }
    EXPECT_NE(a.salt, b.salt);
    EXPECT_NE(a.signature, b.signature);
    // Passing the salt back in reproduces the signature, which is how a holder of the secret can
    // check one; the next line changes a single letter's case.
    EXPECT_EQ(a.signature, Signature::sign("secret", "clientA", a.salt));
    EXPECT_NE(a.signature, Signature::sign("secreT", "clientA", a.salt));
    // The steps by hand: stretched key over secret + raw salt, then HMAC-SHA1.
    std::string key = "secret" + raw(a.salt);
    // Each round's output is the next round's input, so single rounds repeated ITERATIONS times
    // must end at the key that create used.
    for (int i = 0; i < qvs::signature::ITERATIONS; ++i) key = Signature::iterateSha1(key, 1);
    EXPECT_EQ(a.signature, hex(Signature::hmacSha1(key, "clientA")));
    // Zero rounds hand the input back unhashed.
    EXPECT_EQ("abc", Signature::iterateSha1("abc", 0));
}

}  // namespace
