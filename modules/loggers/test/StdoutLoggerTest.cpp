/*
 * Checks what a StdoutLogger writes for records sent through lang::log::log, which reach it only
 * while it is alive. The layout and lifetime tests capture standard output inside the process, and
 * the capture must start before the record is logged. The last test forks a child that logs into a
 * file and ends without cleanup, then compares the file's contents.
 */
#include <gtest/gtest.h>

#include <loggers/StdoutLogger.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <io/test/TempDir.h>

namespace {

// The logger lives for one call, so each table row is printed by a single listener. The message
// goes in as an argument to "%s", so a percent sign in it would not be read as a format.
std::string printed(const char* file, const std::string& tag, int level, const char* message) {
    loggers::StdoutLogger logger;
    testing::internal::CaptureStdout();
    lang::log::log(tag, file, "fn", 1, level, "%s", message);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(StdoutLogger, Layouts) {
    struct Case {
        const char* file;
        const char* tag;
        int level;
        const char* expected;
    } cases[] = {
        {"net/Client", "Net", lang::log::WARNING, "[WARNING] (Net): slow\n"},
        {"net/Client", "", lang::log::WARNING, "[WARNING]: slow\n"},
        {nullptr, "Net", lang::log::WARNING, "slow"},
        {"x", "T", 9, "[UNKNOWN] (T): slow\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, printed(c.file, c.tag, c.level, "slow")) << c.expected;
}

TEST(StdoutLogger, RegistersForItsLifetime) {
    {
        loggers::StdoutLogger logger;
        testing::internal::CaptureStdout();
        lang::log::log("", "f", "fn", 1, lang::log::INFO, "%d apples", 3);
        std::fflush(stdout);
        EXPECT_EQ("[INFO]: 3 apples\n", testing::internal::GetCapturedStdout());
    }
    testing::internal::CaptureStdout();
    lang::log::log("", "f", "fn", 1, lang::log::INFO, "gone");
    std::fflush(stdout);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

// With standard output a file (or a pipe), a process that dies without
// flushing (a kill, _exit) still leaves every record it logged.
TEST(StdoutLogger, RecordsReachAFileBeforeAnAbruptEnd) {
    iotest::TempDir dir;
    const std::string path = dir / "out.log";
    // Empties the buffer before fork, since the child would inherit pending text and its first
    // flush would write that into out.log too.
    std::fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Leaves by _exit so the child never returns into the test runner; status 3 fails the
        // parent's check.
        if (fd < 0 || dup2(fd, 1) < 0) _exit(3);
        loggers::StdoutLogger logger;
        lang::log::log("Game", "f", "fn", 1, lang::log::INFO, "started");
        lang::log::log("Game", "f", "fn", 2, lang::log::WARNING, "disk full");
        _exit(0);  // no stdio flush at exit, as after a kill
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ("[INFO] (Game): started\n[WARNING] (Game): disk full\n", iotest::readFile(path));
}
