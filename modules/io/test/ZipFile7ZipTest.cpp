// 7z archives made by the installed 7zz, read through io::ZipFileInputStream.
#include <io/IOException.h>
#include <io/ZipEntryInputStream.h>
#include <io/ZipFile7Zip.h>
#include <io/ZipFileInputStream.h>
#include <io/readAllBytes.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ArchiveFixtures.h"

using archivetest::Bytes;
using archivetest::TestStream;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

namespace {

// An archive of the folder d, d/a, b and the empty file e, with the given switches.
Bytes make7z(const std::string& switches) {
    // The folder lives until the function returns; by then the archive has been read into memory.
    iotest::TempDir dir;
    mkdir((dir / "d").c_str(), 0755);
    iotest::writeFile(dir / "d/a", "alpha " + archivetest::sampleText(20000));
    iotest::writeFile(dir / "b", "bravo");
    iotest::writeFile(dir / "e", "");
    // An empty result stands for a failed 7zz run, which callers check before using the bytes.
    if (!archivetest::run(dir.path, "7zz a -bd " + switches + " out.7z d b e")) return Bytes();
    return archivetest::readBytes(dir / "out.7z");
}

// Opens entries by their position in names() and collects the contents by name, so tests need not
// know the order in the archive.
std::map<std::string, std::string> readAll(io::ZipFileInputStream& zip) {
    std::map<std::string, std::string> entries;
    for (size_t i = 0; i < zip.names().size(); ++i) {
        lang::Ptr<io::ZipEntryInputStream> e = zip.openEntry(i);
        EXPECT_EQ(zip.names()[i], e->name());
        entries[e->name()] = archivetest::textOf(io::readAllBytes(e.ptr()));
    }
    return entries;
}

class ZipFile7ZipTest : public testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp() also keeps the test body from running, so a machine without the tool
        // reports no failure.
        if (!archivetest::haveTool("7zz")) GTEST_SKIP() << "7zz is not installed";
    }
};

TEST_F(ZipFile7ZipTest, LzmaAndLzma2ArchivesWithFoldersSkipped) {
    const std::string a = "alpha " + archivetest::sampleText(20000);
    // The switches cover two compression methods, plain storage, and an archive with solid mode
    // and header compression turned off.
    for (const char* switches : {"-m0=LZMA", "-m0=LZMA2", "-m0=LZMA2 -ms=off -mhc=off", "-m0=Copy"}) {
        Bytes archive = make7z(switches);
        ASSERT_FALSE(archive.empty()) << switches;
        TestStream in(archive, "x.7z");
        io::ZipFileInputStream zip(&in);
        // This check also guards the lookups below: operator[] creates an empty string for a
        // missing name, so the comparison for "e" alone could not tell an empty file from an
        // absent one.
        EXPECT_THAT(zip.names(), UnorderedElementsAre("d/a", "b", "e")) << switches;
        std::map<std::string, std::string> entries = readAll(zip);
        EXPECT_EQ(a, entries["d/a"]) << switches;
        EXPECT_EQ("bravo", entries["b"]) << switches;
        EXPECT_EQ("", entries["e"]) << switches;
    }
}

TEST_F(ZipFile7ZipTest, TruncatedArchiveFailsToOpen) {
    Bytes archive = make7z("-m0=LZMA2");
    ASSERT_FALSE(archive.empty());
    // The cuts fall inside the 32-byte start header, shortly after it, halfway, and one byte
    // before the end. A 7z archive keeps its file list at the end, so even the last cut damages
    // it.
    for (size_t cut : {size_t(8), size_t(40), archive.size() / 2, archive.size() - 1}) {
        TestStream in(Bytes(archive.begin(), archive.begin() + cut));
        EXPECT_THAT(iotest::errorOf([&] { io::ZipFileInputStream zip(&in); }),
                    HasSubstr("Failed to open zip file (error:"))
            << "cut at " << cut;
    }
}

TEST_F(ZipFile7ZipTest, DamagedPackedDataFailsTheEntry) {
    // An uncompressed header stays readable when the packed data is damaged, so the archive opens
    // and the error appears at the entry.
    Bytes archive = make7z("-m0=LZMA -mhc=off");
    ASSERT_GT(archive.size(), 200u);
    for (size_t i = 40; i < 120; ++i) archive[i] ^= 0x5A;  // inside the packed stream after the start header
    TestStream in(archive);
    io::ZipFileInputStream zip(&in);
    // One failing entry is enough, as the damaged range need not touch the data of every file.
    bool failed = false;
    for (size_t i = 0; i < zip.names().size(); ++i) {
        try {
            lang::Ptr<io::ZipEntryInputStream> e = zip.openEntry(i);
        } catch (const io::IOException& e) {
            EXPECT_THAT(e.what(), HasSubstr("Failed to read archive entry"));
            failed = true;
        }
    }
    EXPECT_TRUE(failed);
}

TEST_F(ZipFile7ZipTest, StreamExceptionsPassThroughTheReader) {
    Bytes archive = make7z("-m0=LZMA2");
    TestStream in(archive);
    io::ZipFileInputStream zip(&in);
    // Set after the constructor has read the file list, so the failure hits openEntry(). The
    // stream's own message must arrive without being replaced by the reader's.
    in.failReads = true;
    size_t a = std::find(zip.names().begin(), zip.names().end(), "d/a") - zip.names().begin();
    EXPECT_EQ("disk gone", iotest::errorOf([&] { lang::Ptr<io::ZipEntryInputStream> e = zip.openEntry(a); }));
}

TEST_F(ZipFile7ZipTest, IndexPastTheLastFileIsAnError) {
    Bytes archive = make7z("-m0=LZMA2");
    TestStream in(archive);
    io::ZipFile7Zip z;
    ASSERT_EQ(0, z.open(&in));
    std::vector<uint8_t> out;
    // Three files make 0 to 2 the valid indexes. One overload reports the error as a nonzero
    // status, the other as an empty vector, and the reader stays usable for index 2.
    EXPECT_NE(0, z.readEntry(3, out));
    EXPECT_TRUE(z.readEntry(3).empty());
    EXPECT_EQ(0, z.readEntry(2, out));
}

}  // namespace
