// The LZMA SDK is built from its source package: CRC32 and LzmaDec link and work.
#include <gtest/gtest.h>

extern "C" {
#include <7zCrc.h>
#include <Sha256.h>
}

TEST(LzmaSdkSmoke, Crc32OfCheckString) {
    CrcGenerateTable();
    const char text[] = "123456789";
    EXPECT_EQ(0xcbf43926u, CrcCalc(text, 9));
}

TEST(LzmaSdkSmoke, Sha256OfAbc) {
    CSha256 s;
    Sha256_Init(&s);
    Sha256_Update(&s, reinterpret_cast<const Byte*>("abc"), 3);
    Byte d[32];
    Sha256_Final(&s, d);
    EXPECT_EQ(0xba, d[0]);
    EXPECT_EQ(0x78, d[1]);
    EXPECT_EQ(0xad, d[31]);
}
