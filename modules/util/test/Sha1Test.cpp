// util::sha1Hex against the FIPS 180-1 test messages and the padding boundaries.
#include <util/SHA1.h>

#include <gtest/gtest.h>

TEST(Sha1, PublishedVectors) {
    EXPECT_EQ(util::sha1Hex(std::string("abc")), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(util::sha1Hex(std::string("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "84983E441C3BD26EBAAE4AA1F95129E5E54670F1");
    EXPECT_EQ(util::sha1Hex(std::string()), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
    EXPECT_EQ(util::sha1Hex(std::string(1000000, 'a')), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F");
}

TEST(Sha1, PaddingBoundaries) {
    // 55 bytes close in one block, 56 need a second, 64 are a full block plus padding.
    EXPECT_EQ(util::sha1Hex(std::string(55, 'a')), "C1C8BBDC22796E28C0E15163D20899B65621D65A");
    EXPECT_EQ(util::sha1Hex(std::string(56, 'a')), "C2DB330F6083854C99D4B5BFB6E8F29F201BE699");
    EXPECT_EQ(util::sha1Hex(std::string(64, 'a')), "0098BA824B5C16427BD7A1122A5A442A25EC644D");
}

TEST(Sha1, VectorAndStringFormsAgree) {
    const std::string text("\x00\xFFtext", 6);
    EXPECT_EQ(util::sha1Hex(std::vector<uint8_t>(text.begin(), text.end())), util::sha1Hex(text));
    EXPECT_EQ(util::sha1Hex(std::vector<uint8_t>()), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
}
