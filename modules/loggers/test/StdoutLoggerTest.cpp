#include <gtest/gtest.h>

#include <loggers/StdoutLogger.h>

#include <cstdio>
#include <string>

namespace {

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
