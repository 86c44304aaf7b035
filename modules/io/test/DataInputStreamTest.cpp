/*
 * Checks how DataInputStream turns raw bytes into typed values and strings, and how it reports
 * truncated or malformed data. The tests build a byte list by hand, wrap it in an in-memory stream
 * and read through the reader, so the order of the reads must follow the byte order exactly. Two
 * small source types record or distort the reads that reach the wrapped stream. Error texts end in
 * the source's name, which is why one source sets a fixed name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <io/ByteArrayInputStream.h>
#include <io/DataInputStream.h>
#include <io/IOException.h>

#include "TempDir.h"

namespace {

// A named in-memory source that counts read calls.
struct Source : io::ByteArrayInputStream {
    explicit Source(std::vector<uint8_t> bytes) : io::ByteArrayInputStream(std::move(bytes)) { setName("data.bin"); }
    size_t read(void* b, size_t n) override {
        ++reads;
        return io::ByteArrayInputStream::read(b, n);
    }
    int reads = 0;
};

// Delivers at most one byte per read, as a slow stream may.
struct Trickle : io::ByteArrayInputStream {
    explicit Trickle(std::vector<uint8_t> bytes) : io::ByteArrayInputStream(std::move(bytes)) {}
    size_t read(void* b, size_t n) override { return io::ByteArrayInputStream::read(b, n ? 1 : 0); }
};

using iotest::errorOf;

TEST(DataInputStream, BigEndianValues) {
    // The 28 bytes are consumed in the order of the reads below: FF FE is -2, 00 00 01 00 is 256,
    // 3F 80 00 00 is 1.0f, and the eight bytes from 40 09 are the double. The two 0x80 bytes show
    // that readByte is unsigned (128) and readChar signed (-128). 0x02 reads as true, so a boolean
    // need not be exactly 1.
    Source src({0xFF, 0xFE, 0x00, 0x00, 0x01, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x40, 0x09, 0x21, 0xFB, 0x54,
                0x44, 0x2D, 0x18, 0x80, 0x80, 0x02, 0x00, 0x80, 0x00, 0x00, 0x00, 0x7F, 0xFF});
    io::DataInputStream in(&src);
    EXPECT_EQ(-2, in.readShort());
    EXPECT_EQ(256, in.readInt());
    EXPECT_EQ(1.0f, in.readFloat());
    EXPECT_EQ(3.141592653589793, in.readDouble());
    EXPECT_EQ(128, in.readByte());
    EXPECT_EQ(-128, in.readChar());
    EXPECT_TRUE(in.readBoolean());
    EXPECT_FALSE(in.readBoolean());
    EXPECT_EQ(INT32_MIN, in.readInt());
    EXPECT_EQ(32767, in.readShort());
    EXPECT_EQ(0u, in.available());
}

TEST(DataInputStream, Strings) {
    Source src({0x00, 0x03, 'a', 'b', 'c', 0x00, 0x00, 'x', 'y', 0xC3, 0x28});
    io::DataInputStream in(&src);
    EXPECT_EQ("abc", in.readUTF());
    EXPECT_EQ("", in.readUTF());
    // A zero-length string must not touch the source at all, so the read count is compared before
    // and after.
    int before = src.reads;
    EXPECT_EQ("", in.readString(0));
    EXPECT_EQ(before, src.reads);
    EXPECT_EQ(std::string("xy\xC3\x28"), in.readString(4));  // bytes as they are
}

TEST(DataInputStream, ReadUTFIntoBuffer) {
    Source fits({0x00, 0x03, 'a', 'b', 'c'});
    io::DataInputStream in(&fits);
    char buf[4] = {'?', '?', '?', '?'};
    EXPECT_EQ(3u, in.readUTF(buf, 4));
    EXPECT_STREQ("abc", buf);

    Source tooBig({0x00, 0x04, 'a', 'b', 'c', 'd'});
    io::DataInputStream in2(&tooBig);
    // Four characters need five bytes with the terminating NUL, so a buffer of 4 is refused before
    // the characters are read.
    EXPECT_EQ("Too small buffer (4) for UTF-8 data in data.bin.", errorOf([&] { in2.readUTF(buf, 4); }));
    EXPECT_EQ("abcd", in2.readString(4));  // only the length was consumed
}

TEST(DataInputStream, Failures) {
    // In the first two cases the top bit of the length is set, which counts as invalid data and
    // not as a long string cut short. The others end before the value is complete.
    struct Case {
        std::vector<uint8_t> bytes;
        std::function<void(io::DataInputStream&)> op;
        const char* message;
    } cases[] = {
        {{0x80, 0x00}, [](io::DataInputStream& in) { in.readUTF(); }, "Invalid UTF-8 data in data.bin."},
        {{0xFF, 0xFF, 'a'},
         [](io::DataInputStream& in) {
             char b[8];
             in.readUTF(b, 8);
         },
         "Invalid UTF-8 data in data.bin."},
        {{1, 2, 3}, [](io::DataInputStream& in) { in.readInt(); }, "Unexpected end of file in data.bin."},
        {{}, [](io::DataInputStream& in) { in.readBoolean(); }, "Unexpected end of file in data.bin."},
        {{0x00, 0x05, 'a'}, [](io::DataInputStream& in) { in.readUTF(); }, "Unexpected end of file in data.bin."},
        {{1, 2, 3, 4, 5, 6, 7}, [](io::DataInputStream& in) { in.readDouble(); },
         "Unexpected end of file in data.bin."},
    };
    for (auto& c : cases) {
        Source src(c.bytes);
        io::DataInputStream in(&src);
        EXPECT_EQ(c.message, errorOf([&] { c.op(in); }));
    }
}

TEST(DataInputStream, ShortReadIsConsumedAndReadingGoesOn) {
    Source src({1, 2, 3});
    io::DataInputStream in(&src);
    EXPECT_THROW(in.readInt(), io::IOException);
    // The failed four-byte read still moved the position past the three bytes that were there, so
    // the reader has to seek back to use them.
    EXPECT_EQ(3u, in.tell());
    EXPECT_TRUE(in.seek(1, 0));
    EXPECT_EQ(2, in.readByte());
}

TEST(DataInputStream, ReadFullyMakesOneRead) {
    Trickle src({0, 1, 0, 2});
    io::DataInputStream in(&src);
    // The single read for the short returns one byte of two, which counts as the end of the data
    // even though three bytes remain.
    EXPECT_EQ("Unexpected end of file in ByteArrayInputStream.", errorOf([&] { in.readShort(); }));
    EXPECT_EQ(1u, src.tell());
}

TEST(DataInputStream, ForwardsToTheWrappedStream) {
    lang::Ptr<io::InputStream> src = new Source({9, 8, 7, 6});
    lang::Ptr<io::DataInputStream> in = new io::DataInputStream(src);
    src = nullptr;  // kept alive by the reader
    EXPECT_EQ("data.bin", in->name());
    EXPECT_EQ(4u, in->available());
    EXPECT_EQ(2u, in->skip(2));
    EXPECT_EQ(2u, in->tell());
    EXPECT_EQ(7, in->readByte());
    // Reading through the base interface must reach the same stream at the same position.
    io::DataInput& typed = *in;
    uint8_t b;
    EXPECT_EQ(1u, typed.read(&b, 1));
    EXPECT_EQ(6, b);
}

}  // namespace
