// The single-file LZMA container: io::LZMA::decompress and its archive view.
#include <io/ByteArrayOutputStream.h>
#include <io/IOException.h>
#include <io/LZMA.h>
#include <io/ZipEntryInputStream.h>
#include <io/ZipFileInputStream.h>
#include <io/readAllBytes.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ArchiveFixtures.h"

using archivetest::Bytes;
using archivetest::TestStream;
using testing::ElementsAre;

namespace {

// Decodes a whole container in memory. Exceptions from decompress pass through to the caller,
// which is how the failure tests get at their messages.
std::string decode(const Bytes& container) {
    TestStream in(container, "c.lzma");
    io::ByteArrayOutputStream out;
    io::LZMA::decompress(&in, &out);
    return archivetest::textOf(out.buffer());
}

using iotest::errorOf;

// The tests patch the container at fixed offsets: the signature takes bytes 0 to 8, the properties
// byte is 9, the dictionary size is 10 to 13, the content size is 14 to 21, and the compressed
// stream starts at 22.
class LZMATest : public testing::Test {
protected:
    // A skip or a failed ASSERT in here keeps the test body from running, so no test patches byte
    // 22 of a container too short to have it.
    void SetUp() override {
        if (!archivetest::haveTool("xz")) GTEST_SKIP() << "xz is not installed";
        text = archivetest::sampleText(200000);  // several 64 KiB rounds
        container = archivetest::lzmaContainer(archivetest::lzmaAlone(text));
        ASSERT_GT(container.size(), 22u);
    }
    std::string text;
    Bytes container;
};

TEST_F(LZMATest, UnknownSizeDecodesToTheEndMarker) { EXPECT_EQ(text, decode(container)); }

TEST_F(LZMATest, KnownSizeStopsAfterExactlyThatManyBytes) {
    Bytes c = container;
    archivetest::setContainerSize(c, text.size());
    c.insert(c.end(), 100, 0xAB);  // never read
    EXPECT_EQ(text, decode(c));
    // An empty text must decode to nothing both ways: up to its end marker, and then with a
    // declared size of 0.
    Bytes empty = archivetest::lzmaContainer(archivetest::lzmaAlone(""));
    EXPECT_EQ("", decode(empty));
    archivetest::setContainerSize(empty, 0);
    EXPECT_EQ("", decode(empty));
    // A size that ends inside the stream: the decoder finds no end there.
    archivetest::setContainerSize(c, 70000);
    EXPECT_THROW(decode(c), io::IOException);
}

TEST_F(LZMATest, Failures) {
    Bytes cut(container.begin(), container.end() - 6);  // end marker lost
    Bytes longer = container;
    archivetest::setContainerSize(longer, 200001);  // data ends before the size
    Bytes props = container;
    // This byte packs (pb * 5 + lp) * 9 + lc, at most (4 * 5 + 4) * 9 + 8 = 224, so 225 is the
    // first value out of range.
    props[9] = 225;
    Bytes data = container;
    data[22] = 0xFF;  // the range coder's first byte must be 0
    Bytes hugeDictionary = container;
    // All four bytes 0xFF declare one byte less than 4 GiB. The content size is still unknown
    // here, so it cannot reduce the request.
    for (int i = 10; i < 14; ++i) hugeDictionary[i] = 0xFF;
    Bytes badSignature = container;
    badSignature[1] = 'X';
    Bytes noStream = archivetest::containerSignature();
    // One byte less than the 22 that come before the compressed data.
    Bytes shortHeader(container.begin(), container.begin() + 21);

    struct Case {
        const char* what;
        // Only a reference, so the arrays above must outlive the table.
        const Bytes& bytes;
        const char* message;
    } cases[] = {
        {"cut before the marker", cut, "Unknown error"},
        {"size beyond the data", longer, "Unknown error"},
        {"properties byte", props, "LzmaDec_Allocate: SZ_ERROR_UNSUPPORTED(4)"},
        {"corrupt data", data, "LzmaDec_DecodeToBuf: SZ_ERROR_DATA(1)"},
        {"dictionary beyond the bound", hugeDictionary, "LzmaDec_Allocate: SZ_ERROR_MEM(2)"},
        {"signature", badSignature, "LZMA::decompress: Invalid header"},
        {"signature alone", noStream, "LZMA::decompress: Invalid header"},
        {"short header", shortHeader, "LZMA::decompress: Invalid header"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.message, errorOf([&] { decode(c.bytes); })) << c.what;
}

TEST_F(LZMATest, KnownSmallSizeNeedsNoLargeDictionary) {
    // A declared 4 GiB dictionary is cut down to the known content size.
    Bytes c = container;
    for (int i = 10; i < 14; ++i) c[i] = 0xFF;
    archivetest::setContainerSize(c, text.size());
    EXPECT_EQ(text, decode(c));
}

TEST_F(LZMATest, StreamFailures) {
    TestStream in(container);
    in.failReads = true;
    io::ByteArrayOutputStream out;
    // The header read fails first: the stream's own exception.
    EXPECT_EQ("disk gone", errorOf([&] { io::LZMA::decompress(&in, &out); }));

    // Lets the header through and fails later. Once decoding has begun, a failed read comes out as
    // an SDK error code and no longer as the stream's own exception.
    class FailAfterHeader : public TestStream {
    public:
        using TestStream::TestStream;
        size_t read(void* b, size_t n) override {
            if (reads >= 2) failReads = true;
            return TestStream::read(b, n);
        }
    } late(container);
    EXPECT_EQ("Reading from input stream failed: SZ_ERROR_READ(8)",
              errorOf([&] { io::LZMA::decompress(&late, &out); }));

    // Accepts half of what it is given, so a block of 65536 bytes reports 32768. A short write
    // must end the call with an error.
    class Full : public io::OutputStream {
    public:
        size_t write(const void*, size_t n) override { return n / 2; }
        std::string name() override { return "full"; }
    } full;
    TestStream again(container);
    EXPECT_EQ("Writing to output stream failed", errorOf([&] { io::LZMA::decompress(&again, &full); }));
}

TEST_F(LZMATest, ContainerAsArchiveOfOneEntry) {
    // The format stores no entry name, so the stream's name becomes the name of the single entry.
    TestStream in(container, "levels.lzma");
    io::ZipFileInputStream zip(&in);
    EXPECT_THAT(zip.names(), ElementsAre("levels.lzma"));
    lang::Ptr<io::ZipEntryInputStream> e = zip.openEntry(0);
    EXPECT_EQ("levels.lzma", e->name());
    EXPECT_EQ(text, archivetest::textOf(io::readAllBytes(e.ptr())));
    EXPECT_THROW(lang::Ptr<io::ZipEntryInputStream>(zip.openEntry(1)), io::IOException);
}

// Uses TEST without the fixture, so it runs even where xz is not installed. Codes 0 to 12 have
// names; 13 and -1 probe just outside both ends.
TEST(LZMAErrorNameTest, SdkNames) {
    EXPECT_STREQ("SZ_OK", io::LZMA::errorName(0));
    EXPECT_STREQ("SZ_ERROR_INPUT_EOF", io::LZMA::errorName(6));
    EXPECT_STREQ("SZ_ERROR_THREAD", io::LZMA::errorName(12));
    EXPECT_STREQ("(unrecognized error)", io::LZMA::errorName(13));
    EXPECT_STREQ("(unrecognized error)", io::LZMA::errorName(-1));
}

}  // namespace
