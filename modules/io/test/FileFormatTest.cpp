// File kinds by name and by signature.
#include <io/FileFormat.h>
#include <io/IOException.h>
#include <io/detail/FileFormatMagic.h>

#include <gtest/gtest.h>

#include <cstring>

#include "ArchiveFixtures.h"

using archivetest::Bytes;
using archivetest::TestStream;

namespace {

TEST(FileFormatTest, ByExtension) {
    // Letter case is ignored, and only the text after the last dot counts, compared as a whole:
    // "archive.tar.gz" is judged by "gz", and neither "pn" nor "pngx" passes for "png". In
    // "dir.old/file" the dot belongs to the folder, so the name has no known extension.
    struct Case {
        const char* name;
        io::FileFormat expected;
    } cases[] = {
        {"photo.JpEg", io::FILEFORMAT_JPG}, {"ARCHIVE.7z", io::FILEFORMAT_7Z}, {"name.tiff", io::FILEFORMAT_TIF},
        {"a.b.png", io::FILEFORMAT_PNG},     {"x.ogg", io::FILEFORMAT_OGG},     {"noext", io::FILEFORMAT_UNKNOWN},
        {"name.", io::FILEFORMAT_UNKNOWN},   {"archive.tar.gz", io::FILEFORMAT_UNKNOWN},
        {"dir.old/file", io::FILEFORMAT_UNKNOWN}, {"x.pngx", io::FILEFORMAT_UNKNOWN},
        {"x.pn", io::FILEFORMAT_UNKNOWN},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, io::getFileFormat(c.name)) << c.name;
}

TEST(FileFormatTest, ExtensionBlocks) {
    const char* jpg = io::getFileFormatExtensions(io::FILEFORMAT_JPG);
    // A block is a run of NUL-terminated names closed by an empty one. Ten bytes cover "JPG" and
    // its NUL (4), "JPEG" and its NUL (5) and the closing NUL (1).
    EXPECT_EQ(0, std::memcmp(jpg, "JPG\0JPEG\0\0", 10));
    // Every value's name maps back to it.
    for (int f = 0; f < io::FILEFORMAT_COUNT; ++f) {
        const char* name = io::getFileFormatExtensions(static_cast<io::FileFormat>(f));
        EXPECT_EQ(f, io::getFileFormat(std::string(".") + name)) << name;
    }
    EXPECT_STREQ("7Z", io::getFileFormatExtensions(io::FILEFORMAT_7Z));
    // Adding 4 skips "TIF" and its NUL and lands on the second name.
    EXPECT_STREQ("TIFF", io::getFileFormatExtensions(io::FILEFORMAT_TIF) + 4);
}

TEST(FileFormatTest, TableExtents) {
    const io::detail::MagicTable& table = io::detail::getMagicTable();
    // These totals change with the pattern table. The extents are how many bytes the patterns
    // reach from the front and from the end; 15 + 18 = 33 is the stream length below which the
    // content is matched whole, as the short cases further down rely on.
    EXPECT_EQ(17u, table.entries().size());
    EXPECT_EQ(15u, table.forwardExtent());
    EXPECT_EQ(18u, table.backwardExtent());
}

// Fills up to the given size with 0x11, which no expected signature here starts with. A head
// longer than the size would be cut.
Bytes withPadding(Bytes head, size_t size) {
    head.resize(size, 0x11);
    return head;
}

// The size must be at least 18, or the copy below would start before the buffer.
Bytes withFooter(size_t size) {
    Bytes b(size, 0x22);
    const char footer[] = "TRUEVISION-XFILE.";  // plus its NUL: 18 bytes
    std::memcpy(b.data() + size - 18, footer, 18);
    return b;
}

// Builds "RIFF", four size bytes and the form name at offset 8, padded to 64 bytes. The size bytes
// hold 0x0824 (2084) in little-endian order, which does not agree with the real length, so these
// cases also show that detection does not depend on that field.
Bytes riff(const char* form) {
    Bytes b = archivetest::bytesOf("RIFF");
    Bytes size = {0x24, 0x08, 0x00, 0x00};
    b.insert(b.end(), size.begin(), size.end());
    Bytes f = archivetest::bytesOf(form);
    b.insert(b.end(), f.begin(), f.end());
    return withPadding(b, 64);
}

TEST(FileFormatTest, ByContentThenName) {
    Bytes shortWebp = riff("WEBP");
    // Twelve bytes are just "RIFF", the size and "WEBP", with nothing after the signature.
    shortWebp.resize(12);
    // A recognised signature wins over the name, and the name is asked only when no signature
    // matches. So several rows carry a misleading name, such as WEBP content in "x.wav", while the
    // "by name" rows hold content that does not settle the format alone and the right extension
    // decides.
    struct Case {
        const char* what;
        Bytes content;
        const char* name;
        io::FileFormat expected;
    } cases[] = {
        {"BM whatever the name", withPadding({'B', 'M'}, 64), "x.png", io::FILEFORMAT_BMP},
        {"RIFF WEBP", riff("WEBPVP8 "), "x.wav", io::FILEFORMAT_WEBP},
        {"RIFF WAVEfmt", riff("WAVEfmt "), "x.webp", io::FILEFORMAT_WAV},
        {"other RIFF by name", riff("AVI LIST"), "x.wav", io::FILEFORMAT_WAV},
        {"other RIFF, unknown name", riff("AVI LIST"), "x.bin", io::FILEFORMAT_UNKNOWN},
        {"TGA footer", withFooter(64), "x.dat", io::FILEFORMAT_TGA},
        {"old TGA by name", withPadding({0, 0, 2}, 64), "x.tga", io::FILEFORMAT_TGA},
        {"old TGA, other name", withPadding({0, 0, 2}, 64), "x.dat", io::FILEFORMAT_UNKNOWN},
        {"PVR 3", withPadding({0x50, 0x56, 0x52, 0x03}, 64), "x.dat", io::FILEFORMAT_PVR},
        {"old PVR by name", withPadding({0x34, 0, 0, 0}, 64), "x.pvr", io::FILEFORMAT_PVR},
        {"ID3", withPadding({'I', 'D', '3', 3}, 64), "x", io::FILEFORMAT_MP3},
        {"frame sync FB", withPadding({0xFF, 0xFB, 0x90}, 64), "x", io::FILEFORMAT_MP3},
        {"frame sync FA by name", withPadding({0xFF, 0xFA, 0x90}, 64), "x.mp3", io::FILEFORMAT_MP3},
        {"frame sync F3 unknown", withPadding({0xFF, 0xF3, 0x90}, 64), "x", io::FILEFORMAT_UNKNOWN},
        {"JPEG", withPadding({0xFF, 0xD8, 0xFF, 0xE0}, 64), "x", io::FILEFORMAT_JPG},
        {"PNG", withPadding({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 64), "x", io::FILEFORMAT_PNG},
        {"GIF87a", withPadding(archivetest::bytesOf("GIF87a"), 64), "x", io::FILEFORMAT_GIF},
        {"GIF89a", withPadding(archivetest::bytesOf("GIF89a"), 64), "x", io::FILEFORMAT_GIF},
        {"DDS", withPadding(archivetest::bytesOf("DDS "), 64), "x", io::FILEFORMAT_DDS},
        {"PSD", withPadding(archivetest::bytesOf("8BPS"), 64), "x", io::FILEFORMAT_PSD},
        {"TIF", withPadding({0x49, 0x49, 0x2A, 0x00}, 64), "x", io::FILEFORMAT_TIF},
        {"big-endian TIF by name", withPadding({0x4D, 0x4D, 0x00, 0x2A}, 64), "x.tif", io::FILEFORMAT_TIF},
        {"zip", withPadding({0x50, 0x4B, 0x03, 0x04}, 64), "x", io::FILEFORMAT_ZIP},
        {"7z", withPadding({0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C}, 64), "x", io::FILEFORMAT_7Z},
        {"Ogg first page", withPadding({'O', 'g', 'g', 'S', 0, 2, 0, 0}, 64), "x", io::FILEFORMAT_OGG},
        {"Ogg not first page, by name", withPadding({'O', 'g', 'g', 'S', 0, 0, 0, 0}, 64), "x.ogg",
         io::FILEFORMAT_OGG},
        {"nothing, no name", withPadding({}, 64), "x", io::FILEFORMAT_UNKNOWN},
        // Short streams (fewer than 33 bytes) are matched whole.
        {"2-byte BM", {'B', 'M'}, "x", io::FILEFORMAT_BMP},
        {"empty stream by name", {}, "x.gif", io::FILEFORMAT_GIF},
        {"short TGA footer from the end", withFooter(20), "x", io::FILEFORMAT_TGA},
        {"short RIFF WEBP", shortWebp, "x", io::FILEFORMAT_WEBP},
        {"exactly 33 bytes, TGA footer", withFooter(33), "x", io::FILEFORMAT_TGA},
    };
    for (const Case& c : cases) {
        TestStream in(c.content, c.name);
        EXPECT_EQ(c.expected, io::detectFileFormat(&in)) << c.what;
        // Detection reads from both ends of the stream but must leave the caller's position where
        // it was.
        EXPECT_EQ(0u, in.tell()) << c.what;
    }
}

TEST(FileFormatTest, ForwardPatternsCountFromTheCurrentPositionWhichIsRestored) {
    // After the five leading bytes 12 or 64 bytes remain, so both ways of reading are covered: the
    // short stream matched whole and the long one matched by its two ends.
    for (size_t size : {size_t(12), size_t(64)}) {
        Bytes b = {'x', 'x', 'x', 'x', 'x', 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        b.resize(size + 5, 0);
        TestStream in(b, "x");
        ASSERT_TRUE(in.seek(5, 0));
        EXPECT_EQ(io::FILEFORMAT_PNG, io::detectFileFormat(&in)) << size;
        EXPECT_EQ(5u, in.tell());
    }
}

TEST(FileFormatTest, StreamExceptionPassesAfterThePositionIsRestored) {
    TestStream in(withPadding({'B', 'M'}, 64), "x.bmp");
    in.seek(3, 0);
    // Reads are made to fail only once the position is set, so the exception comes from detection,
    // and 3 differs from the start position that a simple rewind would give.
    in.failReads = true;
    EXPECT_THROW(io::detectFileFormat(&in), io::IOException);
    EXPECT_EQ(3u, in.tell());
}

TEST(FileFormatTest, MaskedMatchAndNegativeOffsets) {
    io::detail::MagicTable table;
    // The mask is shorter than the pattern: its F0 applies to the first byte, and the second byte
    // has to match exactly. Starting at offset 1 with two bytes, the pattern reaches 3 bytes
    // forward.
    table.add("A", io::detail::MagicPattern{1, {0x10, 0x02}, {0xF0}});
    // A negative offset counts from the end, so this wants 0x07 as the third byte from the last.
    table.add("B", io::detail::MagicPattern{-3, {0x07}, {}});
    table.add("C", io::detail::MagicPattern{0, {}, {}});
    EXPECT_EQ(2u + 1u, table.forwardExtent());
    EXPECT_EQ(3u, table.backwardExtent());
    // 0x1F masked with 0xF0 gives 0x10 and 0x02 is equal, so "A" matches. "C" would match as well,
    // but the earlier entry is the one returned.
    EXPECT_EQ("A", table.match({0, 0x1F, 0x02, 0}));  // high nibble only for byte 0
    // 0x03 is not 0x02, so "A" fails. In six bytes the third from the end is index 3, which holds
    // 0x07.
    EXPECT_EQ("B", table.match({0, 0x1F, 0x03, 0x07, 0, 0}));
    // Two bytes are too few for "A" and "B", which must fail here without reading outside the
    // data.
    EXPECT_EQ("C", table.match({0, 0x2F}));  // the empty pattern matches anything
    EXPECT_EQ("C", table.match({}));
}

}  // namespace
