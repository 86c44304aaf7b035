/*
 * Exercises the file-backed streams and the memory mapping against real files in a temporary
 * folder. The fixture points both the app data path and the bundle path into that folder, so
 * relative names given to the streams resolve there. Reading is checked for positions, path
 * joining and refusal to leave the root folder. For saving, the tests follow one rule through
 * success, failure, discarding and concurrent writers: bytes go to a temporary file next to the
 * target, and the target changes only when a finished stream renames that file over it. Many
 * checks stand after an inner block because the stream's destructor does part of the work.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <sys/wait.h>

#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/BasicFileSystem.h>
#include <io/BundleInputStream.h>
#include <io/FileInputStream.h>
#include <io/FileOutputStream.h>
#include <io/IOException.h>
#include <io/MemoryMappedFile.h>
#include <io/readAllText.h>

#include "TempDir.h"

namespace {

using iotest::fileExists;
using iotest::readFile;
using iotest::writeFile;

using iotest::errorOf;

// The app data folder is the temporary folder itself and the bundle is a subfolder of it. A path
// that climbs out of the bundle therefore lands in a real folder where a test can put a file. Both
// paths are settings shared by the whole process, not by one stream.
struct FileStreams : ::testing::Test {
    void SetUp() override {
        io::setAppDataPath(dir.path + "/");
        io::setBundlePath(dir.path + "/bundle/");
        mkdir((dir / "bundle").c_str(), 0777);
    }
    iotest::FolderGuard folders;
    iotest::TempDir dir;
};

TEST_F(FileStreams, InputReadsSkipsAndReportsAvailable) {
    writeFile(dir / "ten", "0123456789");
    io::FileInputStream in(dir.path + "/./ten");
    EXPECT_EQ(dir / "ten", in.name());  // normalised
    EXPECT_EQ(10u, in.available());
    // Zeroed so that the later string comparison finds a terminator: the second read overwrites
    // the first six bytes and buf[6] is still 0.
    char buf[32] = {};
    EXPECT_EQ(4u, in.read(buf, 4));
    EXPECT_EQ(6u, in.available());
    EXPECT_EQ(4u, in.tell());
    // Asking for more than is left gives a short count, not an error.
    EXPECT_EQ(6u, in.read(buf, 20));
    EXPECT_STREQ("456789", buf);
    EXPECT_TRUE(in.seek(-3, SEEK_END));
    EXPECT_EQ(7u, in.tell());
    EXPECT_EQ(100u, in.skip(100));  // past the end is allowed
    // With the position beyond the end, the remaining size must come out as 0 and not wrap around
    // to a huge unsigned number.
    EXPECT_EQ(0u, in.available());
    EXPECT_EQ(0u, in.read(buf, 4));
    // An impossible seek is reported by the return value, without an exception.
    EXPECT_FALSE(in.seek(-1, SEEK_SET));
}

TEST_F(FileStreams, OpenFailures) {
    iotest::LogCapture log;
    EXPECT_EQ("Failed to open data/ with errno 22", errorOf([] { io::FileInputStream("data/"); }));
    // The message shows a forward slash for a name given with a backslash, so separators are
    // normalised before the name is judged.
    EXPECT_EQ("Failed to open data/ with errno 22", errorOf([] { io::FileInputStream("data\\"); }));
    EXPECT_TRUE(log.records.empty());  // refused before any open

    std::string missing = dir / "missing";
    EXPECT_EQ("Failed to open " + missing + " with errno 2 (" + std::strerror(ENOENT) + ")",
              errorOf([&] { io::FileInputStream in(missing); }));
    // Asserted, not just expected, because the lines below index the first record.
    ASSERT_EQ(1u, log.records.size());
    EXPECT_EQ(lang::log::WARNING, log.records[0].level);
    EXPECT_EQ("io", log.records[0].tag);
    // The log text pads the errno to eight digits while the exception text above has a plain 2, so
    // the two strings cannot share one expectation.
    EXPECT_EQ("Failed to open " + missing + " with errno 00000002 (" + std::strerror(ENOENT) + ")",
              log.records[0].message);

    // A folder opens on POSIX but is not a file.
    EXPECT_EQ("Failed to open " + dir.path + " with errno 21 (" + std::strerror(EISDIR) + ")",
              errorOf([&] { io::FileInputStream in(dir.path); }));
}

TEST_F(FileStreams, OutputTruncatesOrAppends) {
    std::string p = dir / "out.txt";
    { io::FileOutputStream(p).write("hello", 5); }
    // The unnamed stream was destroyed at the end of its own statement, and that put the buffered
    // bytes into the file before this read.
    EXPECT_EQ("hello", readFile(p));
    {
        io::FileOutputStream out(p, true);
        // Only three of the four characters are passed, hence "hello yo" below.
        EXPECT_EQ(3u, out.write(" you", 3));
        EXPECT_EQ(p, out.name());
    }
    EXPECT_EQ("hello yo", readFile(p));
    { io::FileOutputStream(p, false).write("x", 1); }
    EXPECT_EQ("x", readFile(p));

    // Opening for writing does not create missing parent folders.
    std::string bad = dir / "no/such/out.txt";
    EXPECT_EQ("Failed to open " + bad + " for writing with errno 2 (" + std::strerror(ENOENT) + ")",
              errorOf([&] { io::FileOutputStream out(bad); }));
}

TEST_F(FileStreams, OutputWriteErrorThrows) {
    // On Linux this device accepts being opened but fails writes with "no space left", so the
    // error comes from write and not from the constructor.
    io::FileOutputStream out("/dev/full");
    std::string big(1 << 16, 'x');  // beyond the C library's buffer
    EXPECT_EQ("Failed to write 65536 bytes to /dev/full", errorOf([&] { out.write(big.data(), big.size()); }));
}

TEST_F(FileStreams, FolderStreamsJoinTheirRoot) {
    writeFile(dir / "save.lua", "data");
    writeFile(dir / "bundle/level.txt", "bundle");
    // The leading slash does not make the path absolute: it is joined to the app data folder like
    // a relative one.
    io::AppDataInputStream a("/save.lua");
    EXPECT_EQ(dir / "save.lua", a.name());
    EXPECT_EQ("data", io::readAllText(&a));
    io::BundleInputStream b("level.txt");
    EXPECT_EQ(dir / "bundle/level.txt", b.name());
    EXPECT_EQ(6u, b.available());
    EXPECT_EQ("bundle", io::readAllText(&b));

    std::string missing = dir / "bundle/none";
    EXPECT_EQ("Failed to open " + missing + " with errno 2 (" + std::strerror(ENOENT) + ")",
              errorOf([] { io::BundleInputStream in("none"); }));
}

TEST_F(FileStreams, BundleStreamOpensAPathAlreadyInsideTheBundle) {
    mkdir((dir / "bundle/data").c_str(), 0777);
    writeFile(dir / "bundle/data/level.txt", "inside");
    // A path that already starts with the bundle folder is used as it is. Joining it again would
    // give a doubled path that does not exist.
    io::BundleInputStream in(dir.path + "/bundle/data/level.txt");
    EXPECT_EQ(dir / "bundle/data/level.txt", in.name());
    EXPECT_EQ("inside", io::readAllText(&in));
    // Inside by its prefix only: climbing out is still refused.
    const std::string out = dir.path + "/bundle/../secret";
    // The text begins with the bundle folder, but after resolving ".." it names a file beside the
    // bundle. The decision must be taken on the resolved path.
    EXPECT_EQ("Path '" + out + "' is outside of the folder " + dir.path + "/bundle/",
              errorOf([&] { io::BundleInputStream bad(out); }));
    // Any other absolute path stays below the bundle.
    writeFile(dir / "bundle/elsewhere.txt", "e");
    io::BundleInputStream rooted("/elsewhere.txt");
    EXPECT_EQ(dir / "bundle/elsewhere.txt", rooted.name());
}

TEST_F(FileStreams, FolderStreamsRefuseToClimbOut) {
    // The file really exists outside the bundle, so a refusal below cannot be mistaken for a
    // missing file.
    writeFile(dir / "secret", "x");
    // In the second path "a" is cancelled by the first ".." and the next one leaves the bundle.
    // The last path leaves, comes back through "bundle" and leaves again, ending at the secret
    // file.
    for (const char* p : {"../secret", "a/../../secret", "/..", "x/../../bundle/../secret"}) {
        EXPECT_EQ("Path '" + std::string(p) + "' is outside of the folder " + dir.path + "/bundle/",
                  errorOf([&] { io::BundleInputStream in(p); }))
            << p;
    }
    EXPECT_EQ("Path '../x' is outside of the folder " + dir.path + "/",
              errorOf([] { io::AppDataOutputStream out("../x"); }));
    // Leaving and re-entering ends inside the folder, which is what counts.
    writeFile(dir / "bundle/level.txt", "in");
    // "sub" cancels out, the next ".." leaves, "bundle" enters again and "x" cancels out. Neither
    // "sub" nor "x" exists, so the path is resolved as text before the file is opened.
    io::BundleInputStream inside("sub/../../bundle/x/../level.txt");
    EXPECT_EQ(dir / "bundle/level.txt", inside.name());
}

TEST_F(FileStreams, AppDataOutputReplacesTargetWhenFinished) {
    writeFile(dir / "save.lua", "old");
    {
        io::AppDataOutputStream out("save.lua");
        // The stream gives the target's name, even though it is writing to a temporary file.
        EXPECT_EQ(dir / "save.lua", out.name());
        EXPECT_EQ(3u, out.write("new", 3));
        EXPECT_EQ(4u, out.write(" one", 4));
        const std::vector<std::string> temporaries = iotest::namesStartingWith(dir.path, "save.lua.tmp.");
        EXPECT_EQ(1u, temporaries.size());
        // Until the stream is finished, a reader of the target still gets the old content.
        EXPECT_EQ("old", readFile(dir / "save.lua"));
    }
    // Nothing called finish here: destroying an intact stream publishes what was written.
    EXPECT_EQ("new one", readFile(dir / "save.lua"));
    // The final dot in the prefix leaves out "save.lua" itself, so only leftovers are counted.
    EXPECT_TRUE(iotest::namesStartingWith(dir.path, "save.lua.").empty());

    io::AppDataOutputStream synced("/save.lua", true);
    synced.write("synced", 6);
    EXPECT_TRUE(synced.finish());
    // A repeated finish reports the first result again and does not rename a second time.
    EXPECT_TRUE(synced.finish());
    EXPECT_EQ("synced", readFile(dir / "save.lua"));
    // Once finished, the stream takes no more bytes, because the file has already been published.
    EXPECT_EQ("Writing to " + dir.path + "/save.lua failed, stream state broken",
              errorOf([&] { synced.write("x", 1); }));
}

TEST_F(FileStreams, AppDataOutputWritersAtOnceEachPublishAWholeFile) {
    // Two saves of one file open at the same time, their writes interleaved: each
    // has its own temporary file, so each rename publishes one writer's bytes.
    const std::string a(100000, 'a'), b(70000, 'b');
    for (bool aFinishesFirst : {true, false}) {
        SCOPED_TRACE(aFinishesFirst);
        // Both streams are opened before either writes. The different letters and lengths would
        // reveal a file mixed from two writers or one with a tail left over from the longer save.
        io::AppDataOutputStream first("slot", true);
        io::AppDataOutputStream second("slot", true);
        for (size_t at = 0; at < a.size(); at += 10000) {
            first.write(a.data() + at, 10000);
            // The second writer stops after seven rounds of 10000 and the first goes on to ten.
            if (at < b.size()) second.write(b.data() + at, 10000);
        }
        EXPECT_TRUE((aFinishesFirst ? first : second).finish());
        EXPECT_EQ(aFinishesFirst ? a : b, readFile(dir / "slot"));
        EXPECT_TRUE((aFinishesFirst ? second : first).finish());
        // The writer that finishes last determines the content, whichever was opened first.
        EXPECT_EQ(aFinishesFirst ? b : a, readFile(dir / "slot"));
        EXPECT_TRUE(iotest::namesStartingWith(dir.path, "slot.").empty());
    }
}

TEST_F(FileStreams, AppDataOutputSkipsATemporaryNameThatIsTaken) {
    // A temporary file left by a crash (or written by another process) is
    // neither written into nor published.
    writeFile(dir / "save.lua", "old");
    std::string taken;
    {
        io::AppDataOutputStream probe("save.lua");
        // The name is found by listing the folder, because it holds the process id and a running
        // number that the test cannot know beforehand.
        taken = iotest::namesStartingWith(dir.path, "save.lua.tmp.").at(0);
        probe.write("probe", 5);
    }
    // The next stream of this process would use the following number.
    const std::string stem = taken.substr(0, taken.rfind('.') + 1);
    // With "save.lua.tmp.4321.7" the stem is "save.lua.tmp.4321." and the next name ends in 8.
    // This relies on no other app data stream being opened in between.
    const std::string next = stem + std::to_string(std::stoul(taken.substr(stem.size())) + 1);
    writeFile(dir / next, "stale");
    {
        io::AppDataOutputStream out("save.lua");
        out.write("fresh", 5);
    }
    EXPECT_EQ("fresh", readFile(dir / "save.lua"));
    EXPECT_EQ("stale", readFile(dir / next));
    // The stale file survives because the process id in its name is that of this running test, so
    // it does not count as left by an ended writer.
    EXPECT_EQ(std::vector<std::string>{next}, iotest::namesStartingWith(dir.path, "save.lua.tmp."));
}

TEST_F(FileStreams, AppDataOutputRemovesTemporariesOfEndedWriters) {
    // A writer killed mid-save leaves its temporary file; the next save of the
    // same target removes it once its process is gone, and nothing else.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit ends the child at once, so it does not run the rest of the tests or the exit handlers
    // copied from the parent.
    if (child == 0) _exit(0);
    // Waiting also reaps the child. Until then its process id would still be taken, and its files
    // would look as if their writer were alive.
    ASSERT_EQ(child, waitpid(child, nullptr, 0));
    // The parent of the test process serves as an id that is in use but is not the test's own.
    const std::string dead = std::to_string(child), alive = std::to_string(getppid());
    // The removed flag tells whether the file must be gone after the save. A file goes only if its
    // name has this target, an ended process and a plain number, so the rows that stay each break
    // one of these conditions.
    struct Case {
        std::string name;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"save.lua.tmp." + dead + ".0", true},
        {"save.lua.tmp." + dead + ".17", true},
        {"save.lua.tmp." + alive + ".0", false},       // its writer may still finish
        {"save.lua.tmp." + dead + ".x", false},        // not a name the writer makes
        {"save.lua.tmp." + dead, false},
        {"other.lua.tmp." + dead + ".0", false},       // another target's
        {"save.lua.bak.tmp." + dead + ".0", false},
    };
    for (const Case& c : cases) writeFile(dir / c.name, "partial");
    writeFile(dir / "save.lua", "old");
    {
        io::AppDataOutputStream out("save.lua");
        out.write("new", 3);
        EXPECT_TRUE(out.finish());
    }
    EXPECT_EQ("new", readFile(dir / "save.lua"));
    for (const Case& c : cases) EXPECT_EQ(!c.removed, fileExists(dir / c.name)) << c.name;
}

TEST_F(FileStreams, AppDataOutputFailedWriteKeepsOldFile) {
    writeFile(dir / "save.lua", "old");
    iotest::LogCapture log;
    // Declared outside the block so that the results can be checked after the stream is destroyed
    // and the size limit is lifted.
    std::string firstError, secondError;
    bool saved = true;
    {
        // As on a full disk: the first buffer that reaches the file fails.
        iotest::FileSizeLimit limit(1000);
        // Declared after the limit and so destroyed before it: the destructor still runs under the
        // limit and must not publish the partial file.
        io::AppDataOutputStream out("save.lua");
        std::string big(1 << 16, 'x');
        firstError = errorOf([&] { out.write(big.data(), big.size()); });
        // One byte would fit by itself, but a stream that has lost data must refuse all further
        // writes, or a file with a gap could be saved.
        secondError = errorOf([&] { out.write("x", 1); });
        saved = out.finish();
    }
    // Both messages name the target and not the temporary file that really failed.
    EXPECT_EQ("Failed to write 65536 bytes to " + dir.path + "/save.lua", firstError);
    EXPECT_EQ("Writing to " + dir.path + "/save.lua failed, stream state broken", secondError);
    EXPECT_FALSE(saved);
    EXPECT_EQ("old", readFile(dir / "save.lua"));
    EXPECT_TRUE(iotest::namesStartingWith(dir.path, "save.lua.").empty()) << "the partial file is removed";
    EXPECT_TRUE(log.has(lang::log::ERROR, "not saving"));
}

TEST_F(FileStreams, AppDataOutputFailedCloseOrSyncKeepsOldFile) {
    for (bool sync : {false, true}) {
        SCOPED_TRACE(sync);
        writeFile(dir / "save.lua", "old");
        iotest::LogCapture log;
        {
            io::AppDataOutputStream out("save.lua", sync);
            out.write("small", 5);  // buffered: the failure comes when finishing
            // The limit is lifted at the end of this block before the stream is destroyed, so
            // finish has to be called here for the failure to happen.
            iotest::FileSizeLimit limit(0);
            out.finish();
        }
        EXPECT_EQ("old", readFile(dir / "save.lua"));
        EXPECT_TRUE(iotest::namesStartingWith(dir.path, "save.lua.").empty());
        ASSERT_FALSE(log.records.empty());
        EXPECT_EQ("AppDataOutputStream", log.records[0].tag);
        EXPECT_EQ(lang::log::ERROR, log.records[0].level);
        // The buffered bytes first reach the file in the synchronising step when one was asked
        // for, and otherwise on closing, so the same failure is reported by different steps.
        const char* expect = sync ? "Failed to synchronize, not saving " : "Cannot close file, not saving ";
        // A position of 0 means the message starts with this text. The system's reason after the
        // colon is not compared.
        EXPECT_EQ(0u, log.records[0].message.find(expect + dir.path + "/save.lua: ")) << log.records[0].message;
    }
}

TEST_F(FileStreams, AppDataOutputFailedRenameKeepsTarget) {
    // A non-empty folder as the target: rename cannot replace it.
    mkdir((dir / "slot").c_str(), 0777);
    writeFile(dir / "slot/keep", "k");
    iotest::LogCapture log;
    bool saved = true;
    {
        io::AppDataOutputStream out("slot");
        out.write("data", 4);
        saved = out.finish();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ("k", readFile(dir / "slot/keep"));
    EXPECT_TRUE(iotest::namesStartingWith(dir.path, "slot.").empty());
    // The message is checked in two halves because the process id and number of the temporary file
    // stand between them.
    EXPECT_TRUE(log.has(lang::log::ERROR, "Failed to rename " + dir.path + "/slot.tmp."));
    EXPECT_TRUE(log.has(lang::log::ERROR, " to " + dir.path + "/slot, not saving: "));
}

TEST_F(FileStreams, AppDataOutputDiscardKeepsTheTarget) {
    writeFile(dir / "save.lua", "old");
    std::string afterDiscard;
    bool saved = true;
    {
        io::AppDataOutputStream out("save.lua");
        out.write("new", 3);
        out.discard();
        EXPECT_TRUE(iotest::namesStartingWith(dir.path, "save.lua.").empty()) << "removed at once";
        afterDiscard = errorOf([&] { out.write("x", 1); });
        // Finishing a discarded stream reports that nothing was saved and does not bring the data
        // back.
        saved = out.finish();
        out.discard();  // a second discard is harmless
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ("Writing to " + dir.path + "/save.lua failed, stream state broken", afterDiscard);
    EXPECT_EQ("old", readFile(dir / "save.lua"));
    // After a finished save, discard changes nothing.
    {
        io::AppDataOutputStream out("save.lua");
        out.write("new", 3);
        EXPECT_TRUE(out.finish());
        // The temporary file has already become the target, so a late discard must not delete it.
        out.discard();
    }
    EXPECT_EQ("new", readFile(dir / "save.lua"));
}

TEST_F(FileStreams, AppDataOutputOpenFailure) {
    // The "saves" folder does not exist and is not created, so opening the temporary file fails in
    // the constructor.
    EXPECT_EQ("Failed to open " + dir.path + "/saves/slot1 for writing, with errno 2 (" + std::strerror(ENOENT) +
                  ")",
              errorOf([] { io::AppDataOutputStream out("saves/slot1"); }));
}

TEST_F(FileStreams, MemoryMappedFile) {
    writeFile(dir / "m", "mapped bytes");
    io::MemoryMappedFile m(dir / "m");
    // The size is asserted first because the next line reads that many bytes from the mapping.
    ASSERT_EQ(12u, m.size());
    EXPECT_EQ("mapped bytes", std::string(reinterpret_cast<const char*>(m.data()), m.size()));

    writeFile(dir / "empty", "");
    io::MemoryMappedFile e(dir / "empty");
    // The system refuses to map zero bytes, so an empty file is a valid object with no data
    // pointer, and callers have to look at the size first.
    EXPECT_EQ(0u, e.size());
    EXPECT_EQ(nullptr, e.data());

    std::string missing = dir / "none";
    EXPECT_EQ("Failed to open " + missing + " with errno 2 (" + std::strerror(ENOENT) + ")",
              errorOf([&] { io::MemoryMappedFile f(missing); }));
    // A folder can be opened for reading, so it gets past the first step and is refused at the
    // mapping, with another message than a missing file.
    EXPECT_EQ("Failed to map " + dir.path + " with errno 21 (" + std::strerror(EISDIR) + ")",
              errorOf([&] { io::MemoryMappedFile f(dir.path); }));
}

// A regular file whose file system cannot map it (kernel attribute files refuse
// mmap): the failure is an io::IOException naming the path, never a bad mapping.
TEST_F(FileStreams, MemoryMappedFileRefusedByTheFileSystem) {
    const std::string attribute = "/sys/kernel/uevent_seqnum";
    if (!io::BasicFileSystem::isFile(attribute)) GTEST_SKIP() << "no " << attribute << " here";
    const std::string error = errorOf([&] { io::MemoryMappedFile f(attribute); });
    // Only the start is compared, because the errno depends on the file system.
    EXPECT_EQ(0u, error.find("Failed to map " + attribute + " with errno ")) << error;
}

}  // namespace
