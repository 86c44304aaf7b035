// Zip archives through io::ZipFileInputStream, on zips written byte by byte.
#include <functional>
#include <io/IOException.h>
#include <io/ZipEntryInputStream.h>
#include <io/ZipFileInputStream.h>
#include <io/readAllBytes.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ArchiveFixtures.h"

using archivetest::Bytes;
using archivetest::TestStream;
using archivetest::ZipItem;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Opens the entry afresh for each call and releases it on return.
std::string entryText(io::ZipFileInputStream& zip, size_t index) {
    lang::Ptr<io::ZipEntryInputStream> e = zip.openEntry(index);
    return archivetest::textOf(io::readAllBytes(e.ptr()));
}

using iotest::errorOf;

TEST(ZipFileInputStreamTest, DirectoriesAreLeftOutOfTheNames) {
    TestStream in(archivetest::makeZip({{"dir/", "", false}, {"dir/a.txt", "alpha", true}}), "a.zip");
    io::ZipFileInputStream zip(&in);
    EXPECT_THAT(zip.names(), ElementsAre("dir/a.txt"));
    // Indexes count the listed names, not the archive's records, so 0 is the file although the
    // directory comes first.
    lang::Ptr<io::ZipEntryInputStream> e = zip.openEntry(0);
    EXPECT_EQ("dir/a.txt", e->name());
    EXPECT_EQ("alpha", archivetest::textOf(io::readAllBytes(e.ptr())));
}

TEST(ZipFileInputStreamTest, StoredAndDeflatedEntriesReadBack) {
    std::string big = archivetest::sampleText(300000);
    TestStream in(archivetest::makeZip({{"s.txt", "stored bytes", false},
                                        {"d.txt", big, true},
                                        {"empty", "", true},
                                        {"s2.bin", std::string("\0\1\2", 3), false}}));
    io::ZipFileInputStream zip(&in);
    // Stops the test on a mismatch, because the indexes below depend on this order.
    ASSERT_THAT(zip.names(), ElementsAre("s.txt", "d.txt", "empty", "s2.bin"));
    // Out of order and repeated: each open decompresses anew.
    EXPECT_EQ(std::string("\0\1\2", 3), entryText(zip, 3));
    EXPECT_EQ(big, entryText(zip, 1));
    EXPECT_EQ("stored bytes", entryText(zip, 0));
    EXPECT_EQ("", entryText(zip, 2));
}

TEST(ZipFileInputStreamTest, SameEntryTwiceGivesIndependentStreams) {
    TestStream in(archivetest::makeZip({{"a", "0123456789", true}}));
    io::ZipFileInputStream zip(&in);
    lang::Ptr<io::ZipEntryInputStream> a = zip.openEntry(0);
    lang::Ptr<io::ZipEntryInputStream> b = zip.openEntry(0);
    char buf[4];
    // Reading 4 of 10 bytes leaves 6 in the first stream and must not move the second, which still
    // has 10.
    EXPECT_EQ(4u, a->read(buf, 4));
    EXPECT_EQ(6u, a->available());
    EXPECT_EQ(10u, b->available());
    EXPECT_EQ("0123456789", archivetest::textOf(io::readAllBytes(b.ptr())));
}

TEST(ZipFileInputStreamTest, ArchiveMayStartAtTheStreamPosition) {
    Bytes b = archivetest::bytesOf("junk!!!");
    Bytes zipBytes = archivetest::makeZip({{"x", "inner", false}, {"y", "second", true}});
    b.insert(b.end(), zipBytes.begin(), zipBytes.end());
    TestStream in(b);
    // The archive begins where the stream stands when the reader is built. Offsets inside a zip
    // count from its own start, so they have to be shifted by these 7 bytes.
    in.seek(7, 0);
    io::ZipFileInputStream zip(&in);
    EXPECT_EQ("second", entryText(zip, 1));
    EXPECT_EQ("inner", entryText(zip, 0));
}

TEST(ZipFileInputStreamTest, NoArchiveSignature) {
    // A local header signature has four bytes, "PK\3\4", so this stream is too short to hold one.
    TestStream in(archivetest::bytesOf("PK\3"), "three.bin");
    in.seek(1, 0);
    EXPECT_EQ("Unrecognized compressed archive: three.bin", errorOf([&] { io::ZipFileInputStream z(&in); }));
    // A refused stream is put back where it stood, even though the check had to read from it.
    EXPECT_EQ(1u, in.tell());
    TestStream text(archivetest::bytesOf("just some text"), "t.txt");
    EXPECT_EQ("Unrecognized compressed archive: t.txt", errorOf([&] { io::ZipFileInputStream z(&text); }));
}

TEST(ZipFileInputStreamTest, BrokenArchivesFailToOpen) {
    archivetest::ZipLayout layout;
    Bytes good = archivetest::makeZip({{"a", "alpha", true}, {"b", "bravo", false}}, &layout);
    Bytes truncated(good.begin(), good.end() - 10);  // end record cut
    // 30 bytes is the fixed part of a local header, so neither the file name nor the directory is
    // there.
    Bytes headerOnly(good.begin(), good.begin() + 30);
    Bytes badCentral = good;
    badCentral[layout.centralOffset] = 'X';  // central directory signature destroyed
    for (const Bytes& b : {truncated, headerOnly}) {
        TestStream in(b);
        // Neither piece has a complete end record, and this gives a different code from the
        // damaged directory below.
        EXPECT_EQ("Failed to open zip file (error:1)", errorOf([&] { io::ZipFileInputStream z(&in); }))
            << b.size();
    }
    // The end record is found but the directory it points at is not one: UNZ_BADZIPFILE.
    TestStream in(badCentral);
    EXPECT_EQ("Failed to open zip file (error:-103)", errorOf([&] { io::ZipFileInputStream z(&in); }));
}

TEST(ZipFileInputStreamTest, DamagedEntriesThrowInsteadOfGivingData) {
    archivetest::ZipLayout layout;
    std::vector<ZipItem> items = {{"stored", "stored content", false},
                                  {"deflated", archivetest::sampleText(5000), true}};
    Bytes good = archivetest::makeZip(items, &layout);

    Bytes crc = good;
    // Turns the 'o' of "stored" into 'O'. A stored entry is copied without decoding, so the
    // checksum is what reveals the change.
    crc[layout.dataOffset[0] + 2] ^= 0x20;  // same length, wrong CRC
    Bytes data = good;
    // Damages the compressed bytes themselves, a little way into the deflate data.
    for (size_t i = 0; i < 8; ++i) data[layout.dataOffset[1] + 10 + i] ^= 0xA5;
    Bytes longer = good;  // declares 3 GiB for a 14-byte entry: no such allocation, an error
    // The size field is little-endian, so its fourth byte is the highest: 14 becomes 0xC000000E,
    // slightly over 3 GiB.
    longer[layout.centralSizeField[0] + 3] = 0xC0;

    struct Case {
        const char* what;
        Bytes zip;
        size_t entry;
    } cases[] = {{"CRC mismatch", crc, 0}, {"deflate data", data, 1}, {"declared size", longer, 0}};
    for (const Case& c : cases) {
        TestStream in(c.zip);
        // The archive still opens in all three cases; the damage shows when the entry is opened.
        io::ZipFileInputStream zip(&in);
        EXPECT_THAT(errorOf([&] { lang::Ptr<io::ZipEntryInputStream> e = zip.openEntry(c.entry); }), HasSubstr("Failed to read archive entry"))
            << c.what;
    }
    // The undamaged entry of the same archive still reads.
    TestStream in(crc);
    io::ZipFileInputStream zip(&in);
    EXPECT_EQ(items[1].data, entryText(zip, 1));
}

TEST(ZipFileInputStreamTest, IndexPastTheEnd) {
    TestStream in(archivetest::makeZip({{"a", "alpha", true}}));
    io::ZipFileInputStream zip(&in);
    // With one entry, 1 is the first index out of range, and the message gives both the index and
    // the count.
    EXPECT_EQ("Archive entry index 1 out of range (1 entries)", errorOf([&] { lang::Ptr<io::ZipEntryInputStream> e = zip.openEntry(1); }));
}

TEST(ZipFileInputStreamTest, StreamExceptionsComeOutOfMinizipUnchanged) {
    Bytes b = archivetest::makeZip({{"a", "alpha", true}});
    TestStream in(b);
    io::ZipFileInputStream zip(&in);
    // Switched on after the directory was read, so the failure happens while the entry is being
    // opened.
    in.failReads = true;
    EXPECT_EQ("disk gone", errorOf([&] { lang::Ptr<io::ZipEntryInputStream> e = zip.openEntry(0); }));
    // A failed open must leave the reader usable: once the stream reads again, the same object
    // delivers the entry.
    in.failReads = false;
    EXPECT_EQ("alpha", entryText(zip, 0));
}

}  // namespace
