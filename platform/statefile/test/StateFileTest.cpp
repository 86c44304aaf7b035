// State files: load, damage moved aside and never overwritten, failed writes.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <stdexcept>

#include <io/AppFolders.h>
#include <io/test/TempDir.h>
#include <statefile/StateFile.h>

#include "FileSizeLimit.h"

using platform::StateFile;

namespace {

struct StateFileTest : ::testing::Test {
    // Points the application-data folder at this test's own temporary folder, which is where
    // StateFile::path() then resolves its names.
    void SetUp() override { io::setAppDataPath(dir.path + "/"); }
    iotest::TempDir dir;
    iotest::FolderGuard folders;
};

// A parser that refuses all input. load() catches the exception as a std::exception and puts its
// text into the log line.
void rejectAll(const std::string&) { throw std::runtime_error("unreadable"); }

}  // namespace

TEST_F(StateFileTest, SavesAndLoadsTheBytes) {
    StateFile file("state.json", "Test");
    std::string seen = "untouched";
    EXPECT_EQ(StateFile::MISSING, file.load([&](const std::string& b) { seen = b; }));
    // parse must not run for a missing file, so the marker value survives.
    EXPECT_EQ("untouched", seen);
    ASSERT_TRUE(file.save("{\"a\":1}"));
    EXPECT_EQ(StateFile::LOADED, file.load([&](const std::string& b) { seen = b; }));
    EXPECT_EQ("{\"a\":1}", seen);
    EXPECT_EQ(dir / "state.json", file.path());
}

TEST_F(StateFileTest, DamagedFilesAreMovedAsideInTurn) {
    StateFile file("state.json", "Test");
    // Each round puts a new damaged file in place: round 0 lands in ".damaged", round 1 in
    // ".damaged.1" and round 2 in ".damaged.2". The numbered contents show that no earlier copy
    // was replaced.
    for (int round = 0; round < 3; ++round) {
        iotest::writeFile(dir / "state.json", "damaged " + std::to_string(round));
        iotest::LogCapture log;
        EXPECT_EQ(StateFile::DAMAGED, file.load(rejectAll));
        EXPECT_TRUE(log.has(lang::log::ERROR, "is damaged: unreadable"));
        EXPECT_FALSE(iotest::fileExists(dir / "state.json"));
    }
    EXPECT_EQ("damaged 0", iotest::readFile(dir / "state.json.damaged"));
    EXPECT_EQ("damaged 1", iotest::readFile(dir / "state.json.damaged.1"));
    EXPECT_EQ("damaged 2", iotest::readFile(dir / "state.json.damaged.2"));
    // Saving after a damaged load writes a new file and leaves the old ones.
    EXPECT_TRUE(file.save("fresh"));
    EXPECT_EQ("fresh", iotest::readFile(dir / "state.json"));
    EXPECT_EQ("damaged 0", iotest::readFile(dir / "state.json.damaged"));
}

TEST_F(StateFileTest, FileThatCannotBeReadIsNeverReplaced) {
    // A folder where the file should be: it exists, but cannot be read as a file.
    ASSERT_EQ(0, ::mkdir((dir / "state.json").c_str(), 0700));
    iotest::writeFile(dir / "state.json/keep", "x");
    StateFile file("state.json", "Test");
    iotest::LogCapture log;
    // The result comes from the failed read, not from rejectAll: a folder never reaches the
    // parser.
    EXPECT_EQ(StateFile::DAMAGED, file.load(rejectAll));
    EXPECT_TRUE(file.isSaveBlocked());
    EXPECT_FALSE(file.save("new"));
    EXPECT_TRUE(log.has(lang::log::ERROR, "Not saving"));
    EXPECT_EQ("x", iotest::readFile(dir / "state.json/keep"));
}

TEST_F(StateFileTest, FailedWriteLeavesTheOldFile) {
    StateFile file("state.json", "Test");
    ASSERT_TRUE(file.save("old content"));
    {
        // The 11 bytes of "old content" are saved before the limit applies. The 4096 bytes then
        // exceed 16, so the write fails; the inner scope lifts the limit before the file is
        // checked.
        platformtest::FileSizeLimit limit(16);
        iotest::LogCapture log;
        EXPECT_FALSE(file.save(std::string(4096, 'n')));
    }
    EXPECT_EQ("old content", iotest::readFile(dir / "state.json"));
}
