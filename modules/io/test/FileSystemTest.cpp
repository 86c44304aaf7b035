/*
 * Runs the static functions of BasicFileSystem against a real temporary folder: queries, creating,
 * removing, copying, moving and listing. The tests set up files with plain helpers or system
 * calls, run one operation and then inspect the disk, so an operation is judged by its effect and
 * not only by its return. Failures are compared by their full text, including the errno part that
 * a shared helper builds. The listing tests add a fixture with a fixed small tree and compare
 * sorted text forms of the entries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <io/BasicFileSystem.h>
#include <io/IOException.h>
#include <io/readAllText.h>

#include "TempDir.h"

namespace {

using io::BasicFileSystem;
using iotest::readFile;
using iotest::writeFile;

using iotest::errorOf;

// Gives the tail that the system error messages share, for example " with errno 2 (No such file or
// directory)" for ENOENT. The words come from the C library, so they are not written out in the
// tests.
std::string errnoText(int err) { return " with errno " + std::to_string(err) + " (" + std::strerror(err) + ")"; }

// "path:type" of each entry, sorted (the walk's order within a folder is the
// platform's).
std::vector<std::string> listing(const std::vector<io::DirEntry>& entries) {
    std::vector<std::string> out;
    // The type is printed as its number: 1 for a file and 2 for a folder, so "img:2" is the folder
    // img.
    for (const auto& e : entries) out.push_back(e.path + ":" + std::to_string(e.type));
    std::sort(out.begin(), out.end());
    return out;
}

struct BasicFS : ::testing::Test {
    iotest::TempDir dir;
};

TEST_F(BasicFS, TestsOnMissingPaths) {
    std::string missing = dir / "missing";
    EXPECT_FALSE(BasicFileSystem::exists(missing));
    EXPECT_FALSE(BasicFileSystem::isFile(missing));
    EXPECT_FALSE(BasicFileSystem::isDirectory(missing));
    // The queries so far treat a missing path as an ordinary answer, false or 0. The calls below
    // need the file and throw.
    EXPECT_EQ(0, BasicFileSystem::getFileMode(missing));
    EXPECT_EQ("Failed to stat file '" + missing + "'" + errnoText(ENOENT),
              errorOf([&] { BasicFileSystem::getSize(missing); }));
    EXPECT_EQ("Failed to stat file '" + missing + "'" + errnoText(ENOENT),
              errorOf([&] { BasicFileSystem::getLastModifiedTime(missing); }));
    // This message has no errno part, unlike its neighbours.
    EXPECT_EQ("File does not exist: '" + missing + "'", errorOf([&] { BasicFileSystem::getCreationTime(missing); }));
    EXPECT_EQ("Failed to remove " + missing + errnoText(ENOENT), errorOf([&] { BasicFileSystem::remove(missing); }));

    // A path through a file is neither missing nor reachable.
    writeFile(dir / "f", "x");
    // Here the system reports "not a directory" instead of "no such file", and the query throws
    // for it instead of answering false. The "/" operator binds tighter than "+", so the path is
    // joined before the text around it.
    EXPECT_EQ("call to stat(" + dir / "f/x" + ") failed" + errnoText(ENOTDIR),
              errorOf([&] { BasicFileSystem::isFile(dir / "f/x"); }));
}

TEST_F(BasicFS, SizesTimesAndTypes) {
    writeFile(dir / "f", "12345");
    EXPECT_TRUE(BasicFileSystem::isFile(dir / "f"));
    EXPECT_FALSE(BasicFileSystem::isDirectory(dir / "f"));
    EXPECT_TRUE(BasicFileSystem::isDirectory(dir.path));
    EXPECT_EQ(5, BasicFileSystem::getSize(dir / "f"));
    // Creation time is reported as 0 for an existing file, so only the exception tells a missing
    // one apart.
    EXPECT_EQ(0, BasicFileSystem::getCreationTime(dir / "f"));
    // The access time comes first in this structure and the modification time second. Different
    // values show that the two getters are not swapped.
    struct utimbuf times = {1000, 2000};
    ASSERT_EQ(0, utime((dir / "f").c_str(), &times));
    EXPECT_EQ(1000, BasicFileSystem::getLastAccessTime(dir / "f"));
    EXPECT_EQ(2000, BasicFileSystem::getLastModifiedTime(dir / "f"));

    BasicFileSystem::touch(dir / "f");  // keeps content, updates times
    EXPECT_EQ("12345", readFile(dir / "f"));
    // The time is now the current one, far beyond the 2000 seconds after the epoch set above.
    EXPECT_GT(BasicFileSystem::getLastModifiedTime(dir / "f"), 2000);

    BasicFileSystem::touch(dir / "new");
    EXPECT_TRUE(BasicFileSystem::isFile(dir / "new"));
    EXPECT_EQ(0, BasicFileSystem::getSize(dir / "new"));
    EXPECT_EQ("open() failed for file '" + dir / "no/new" + "'" + errnoText(ENOENT),
              errorOf([&] { BasicFileSystem::touch(dir / "no/new"); }));
}

TEST_F(BasicFS, CreateDirectory) {
    BasicFileSystem::createDirectory(dir / "a/b/c", true);
    EXPECT_TRUE(BasicFileSystem::isDirectory(dir / "a/b/c"));
    BasicFileSystem::createDirectory(dir / "a/b/c", true);  // again: fine
    // With parent creation off this still succeeds, since the folder is there. The trailing slash
    // makes no difference.
    BasicFileSystem::createDirectory(dir / "a/b/c/", false);
    writeFile(dir / "file", "");
    BasicFileSystem::createDirectory(dir / "file", false);  // any existing path counts
    EXPECT_EQ("Failed to create directory " + dir / "x/y" + errnoText(ENOENT),
              errorOf([&] { BasicFileSystem::createDirectory(dir / "x/y", false); }));
}

TEST_F(BasicFS, StreamsAndParents) {
    {
        // The flag asks for the missing parents p and p/q. The inner block closes the stream so
        // that its bytes are in the file before it is opened for reading.
        auto out = BasicFileSystem::createOutputStream(dir / "p/q/out.txt", true);
        out->write("abc", 3);
    }
    auto in = BasicFileSystem::openInputStream(dir / "p/q/out.txt");
    EXPECT_EQ("abc", io::readAllText(in.ptr()));
    auto map = BasicFileSystem::openMemoryMappedFile(dir / "p/q/out.txt");
    EXPECT_EQ(3u, map->size());
    EXPECT_THROW(BasicFileSystem::createOutputStream(dir / "r/out.txt", false), io::IOException);
}

TEST_F(BasicFS, RemoveTreeBottomUp) {
    BasicFileSystem::createDirectory(dir / "t/u/v", true);
    writeFile(dir / "t/f", "1");
    writeFile(dir / "t/u/v/g", "2");
    // The link points at the temporary folder itself, so following it would delete the whole test
    // folder, which the check after the removal would show.
    ASSERT_EQ(0, symlink(dir.path.c_str(), (dir / "t/u/link").c_str()));  // removed, not followed
    BasicFileSystem::remove(dir / "t");
    EXPECT_FALSE(BasicFileSystem::exists(dir / "t"));
    EXPECT_TRUE(BasicFileSystem::isDirectory(dir.path));

    writeFile(dir / "plain", "1");
    BasicFileSystem::remove(dir / "plain");
    EXPECT_FALSE(BasicFileSystem::exists(dir / "plain"));
}

TEST_F(BasicFS, CopyFilesAndFolders) {
    writeFile(dir / "src", "content");
    chmod((dir / "src").c_str(), 0640);
    BasicFileSystem::copy(dir / "src", dir / "dst", false);
    EXPECT_EQ("content", readFile(dir / "dst"));
    // The mask drops the file type bits and leaves only the permissions.
    EXPECT_EQ(0640, BasicFileSystem::getFileMode(dir / "dst") & 0777);

    std::string big(200000, 'b');  // several chunks
    // A single odd byte in the middle makes a lost, repeated or swapped chunk visible, which a
    // uniform content would hide.
    big[123456] = 'X';
    writeFile(dir / "big", big);
    BasicFileSystem::copy(dir / "big", dir / "deep/er/big", true);
    EXPECT_EQ(big, readFile(dir / "deep/er/big"));

    BasicFileSystem::createDirectory(dir / "tree/sub", true);
    BasicFileSystem::createDirectory(dir / "tree/empty", true);
    writeFile(dir / "tree/a", "A");
    writeFile(dir / "tree/sub/b", "B");
    BasicFileSystem::copy(dir / "tree", dir / "copy", true);
    EXPECT_EQ("A", readFile(dir / "copy/a"));
    EXPECT_EQ("B", readFile(dir / "copy/sub/b"));
    // A folder in the copy comes into being only as the parent of a copied file, so one without
    // files leaves no trace.
    EXPECT_FALSE(BasicFileSystem::exists(dir / "copy/empty"));  // empty folders are not made

    EXPECT_EQ("Failed to open file '" + dir / "none" + "'" + errnoText(ENOENT),
              errorOf([&] { BasicFileSystem::copy(dir / "none", dir / "x", false); }));
    // The destination fails with the same wording as a missing source, and only the path in the
    // message tells which side it was.
    EXPECT_EQ("Failed to open file '" + dir / "no/x" + "'" + errnoText(ENOENT),
              errorOf([&] { BasicFileSystem::copy(dir / "src", dir / "no/x", false); }));
}

TEST_F(BasicFS, CopyOntoItselfKeepsTheFile) {
    writeFile(dir / "self", "precious");
    // Opening the destination for writing would empty the source before it was read, so a copy
    // onto the same file has to be recognised first.
    BasicFileSystem::copy(dir / "self", dir / "self", false);
    EXPECT_EQ("precious", readFile(dir / "self"));
    // A hard link has another path but is the same file, so comparing the two names would not be
    // enough.
    ASSERT_EQ(0, link((dir / "self").c_str(), (dir / "hard").c_str()));
    BasicFileSystem::copy(dir / "self", dir / "hard", false);
    EXPECT_EQ("precious", readFile(dir / "self"));
}

// Kernel files state a size that their content does not have: a sysfs attribute
// says 4096 bytes and holds a few, a /proc file says 0 and holds more. A copy reads
// until the source ends, so it neither waits for bytes that never come nor stops
// at the stated size.
TEST_F(BasicFS, CopyReadsUntilTheSourceEndsWhateverItsStatedSize) {
    // The flag says on which side of the real length the stated size lies, and so which comparison
    // applies below.
    struct Case {
        const char* source;
        bool statedLarger;
    } cases[] = {{"/sys/kernel/uevent_seqnum", true}, {"/proc/self/mountinfo", false}};
    for (const Case& c : cases) {
        struct stat st;
        // Skips a source that this system does not have or does not offer as a regular file.
        if (::stat(c.source, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const std::string copy = dir / "copy";
        BasicFileSystem::copy(c.source, copy, false);
        const std::string text = readFile(copy);
        EXPECT_FALSE(text.empty()) << c.source;
        if (c.statedLarger)
            EXPECT_LT(text.size(), static_cast<size_t>(st.st_size)) << c.source;
        else
            EXPECT_GT(text.size(), static_cast<size_t>(st.st_size)) << c.source;
        // A final newline shows that the text was copied to its end and not cut in the middle of a
        // line.
        EXPECT_EQ('\n', text.back()) << c.source;
    }
}

TEST_F(BasicFS, MoveAndRename) {
    writeFile(dir / "a", "A");
    BasicFileSystem::rename(dir / "a", dir / "b");
    EXPECT_EQ("A", readFile(dir / "b"));
    EXPECT_EQ("Failed to rename '" + dir / "a" + "' to '" + dir / "c" + "'" + errnoText(ENOENT),
              errorOf([&] { BasicFileSystem::rename(dir / "a", dir / "c"); }));

    // An existing folder at the destination is replaced.
    BasicFileSystem::createDirectory(dir / "old", false);
    writeFile(dir / "old/stale", "s");
    BasicFileSystem::createDirectory(dir / "new", false);
    writeFile(dir / "new/fresh", "f");
    // The system's rename refuses a non-empty folder as its target, so the old folder has to be
    // put out of the way first.
    BasicFileSystem::move(dir / "new", dir / "old", false);
    EXPECT_EQ("f", readFile(dir / "old/fresh"));
    EXPECT_FALSE(BasicFileSystem::exists(dir / "old/stale"));
    EXPECT_FALSE(BasicFileSystem::exists(dir / "new"));
    // The pattern would also find a sibling whose name begins with "old", such as a folder set
    // aside during the move. Exactly one hit means that only the destination itself is left.
    EXPECT_EQ(1u, BasicFileSystem::enumerate(dir.path, "old*", 3, false).size());  // nothing set aside is left

    // A failed move leaves the destination folder in place.
    writeFile(dir / "old/keep", "k");
    EXPECT_EQ("Failed to rename '" + dir / "gone" + "' to '" + dir / "old" + "'" + errnoText(ENOENT),
              errorOf([&] { BasicFileSystem::move(dir / "gone", dir / "old", false); }));
    // The source was missing, so the old folder must be back under its own name with its content.
    EXPECT_EQ("k", readFile(dir / "old/keep"));
    EXPECT_EQ(1u, BasicFileSystem::enumerate(dir.path, "old*", 3, false).size());

    BasicFileSystem::move(dir / "b", dir / "c", true);  // plain rename
    EXPECT_EQ("A", readFile(dir / "c"));
}

// Adds a small tree to the temporary folder: two files and a folder at the top, then a file and a
// subfolder with one file below. The tests only read it, and their expected lists depend on
// exactly these names.
struct Enumerate : BasicFS {
    void SetUp() override {
        writeFile(dir / "x.png", "");
        writeFile(dir / "y.txt", "");
        BasicFileSystem::createDirectory(dir / "img/deep", true);
        writeFile(dir / "img/z.png", "");
        writeFile(dir / "img/deep/w.png", "");
        // The link's name fits "*.png", so it would show up in the results below if links were
        // reported.
        symlink((dir / "x.png").c_str(), (dir / "link.png").c_str());  // never reported
    }
};

TEST_F(Enumerate, PatternsMasksAndRecursion) {
    using V = std::vector<std::string>;
    // In the mask 1 selects files, 2 folders and 3 both. The pattern's folder part says where to
    // look and its last component is matched against entry names. An empty pattern lists
    // everything, while "img/" has an empty last component and finds nothing.
    struct Case {
        const char* pattern;
        int mask;
        bool recursive;
        V expect;
    } cases[] = {
        {"*.png", 1, false, V{"x.png:1"}},
        {"*.png", 1, true, V{"img/deep/w.png:1", "img/z.png:1", "x.png:1"}},
        {"img/*.png", 3, false, V{"img/z.png:1"}},
        {"/img//*.png", 3, false, V{"img/z.png:1"}},  // empty pieces dropped
        {"", 3, false, V{"img:2", "x.png:1", "y.txt:1"}},
        {"", 2, true, V{"img/deep:2", "img:2"}},
        {"*", 2, false, V{"img:2"}},
        {"img/", 3, false, V{}},  // the empty last component matches nothing
        {"img/*", 2, false, V{"img/deep:2"}},
        {"nothing*", 3, true, V{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " mask " + std::to_string(c.mask) + (c.recursive ? " recursive" : ""));
        // Both sides are in text order, which is not always tree order: "img/deep:2" comes before
        // "img:2" because "/" sorts before ":".
        EXPECT_EQ(c.expect, listing(BasicFileSystem::enumerate(dir.path, c.pattern, c.mask, c.recursive)));
    }
}

TEST_F(Enumerate, BreadthFirstAndNormalisedRoot) {
    auto all = BasicFileSystem::enumerate(dir.path + "/./img/..", "", 3, true);
    // The six are x.png, y.txt, img, img/z.png, img/deep and img/deep/w.png. The link is not among
    // them.
    ASSERT_EQ(6u, all.size());
    // Entries of the root come before those of img, which come before img/deep.
    auto depth = [](const io::DirEntry& e) { return std::count(e.path.begin(), e.path.end(), '/'); };
    // Only the level has to rise. Entries of the same level may come in whatever order the
    // platform gives.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                               [&](const io::DirEntry& a, const io::DirEntry& b) { return depth(a) < depth(b); }));
    // A root that does not exist gives an empty list and no exception.
    EXPECT_TRUE(BasicFileSystem::enumerate(dir / "missing", "", 3, true).empty());
}

}  // namespace
