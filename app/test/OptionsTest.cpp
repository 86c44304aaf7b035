// The main program's command line: what each refused command line says, and a
// screenshot file that could not be written refused before the run starts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <io/test/TempDir.h>

#include "Options.h"

namespace {

// parseOptions on the words (the program's name first); its stderr in printed.
bool parse(std::vector<std::string> words, std::string& printed, app::Options& options) {
    words.insert(words.begin(), "plumora");
    // The pointers are taken after the insert, which moves the strings. They point into this
    // function's own copy of the words and are valid only until it returns.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    // The capture has to be ended by GetCapturedStderr before the next call of parse, as
    // googletest allows one stderr capture at a time.
    testing::internal::CaptureStderr();
    const bool ok = app::parseOptions(static_cast<int>(argv.size()), argv.data(), options);
    printed = testing::internal::GetCapturedStderr();
    return ok;
}

TEST(Options, RefusedCommandLinesSayWhy) {
    iotest::TempDir dir;
    // Mode 0500 lets the owner list and enter the folder but not create a file in it.
    ASSERT_EQ(0, ::mkdir((dir / "locked").c_str(), 0500));
    // A folder with an accepted image extension, so the name passes and the refusal comes from
    // what the path is.
    ASSERT_EQ(0, ::mkdir((dir / "folder.png").c_str(), 0700));
    const bool root = ::geteuid() == 0;  // root writes into any folder
    struct Case {
        std::vector<std::string> words;
        std::string said;  // "" when accepted
    };
    // The two accepted screenshot names differ from shot.bmp in their extension only, and shot.JPG
    // shows that its case does not matter.
    const std::vector<Case> cases = {
        {{"--fly"}, "plumora: unknown option --fly\n"},
        {{"--frames", "3", "--fly"}, "plumora: unknown option --fly\n"},
        {{"--fly", "high"}, "plumora: unknown option --fly\n"},
        {{"--frames"}, "plumora: --frames needs a value\n"},
        {{"--frames", "x"}, "plumora: bad value for --frames: x\n"},
        {{"--offline", "--screenshot", dir / "shot.png"}, ""},
        {{"--screenshot", dir / "folder.png"},
         "plumora: cannot write --screenshot " + dir / "folder.png" + ": Is a directory\n"},
        {{"--screenshot", dir / "none/shot.png"},
         "plumora: cannot write --screenshot " + dir / "none/shot.png" + ": no folder " + dir / "none" + "\n"},
        {{"--screenshot", ""}, "plumora: bad value for --screenshot: \n"},
        {{"--screenshot", dir / "shot.bmp"}, "plumora: bad value for --screenshot: " + dir / "shot.bmp" + "\n"},
        {{"--screenshot", dir / "shot.JPG"}, ""},
    };
    for (const Case& c : cases) {
        app::Options options;
        std::string printed;
        const bool ok = parse(c.words, printed, options);
        EXPECT_EQ(c.said.empty(), ok) << c.words.back();
        // Only the start is compared, because the usage text follows the message.
        EXPECT_EQ(c.said, printed.substr(0, c.said.size())) << printed;
        if (!ok) {
            EXPECT_NE(std::string::npos, printed.find("usage: plumora")) << printed;
        }
    }
    if (!root) {
        app::Options options;
        std::string printed;
        EXPECT_FALSE(parse({"--screenshot", dir / "locked/shot.png"}, printed, options));
        // The first line is cut out with its newline. Were there no newline, npos + 1 would wrap
        // to 0 and the empty text would fail the comparison.
        EXPECT_EQ("plumora: cannot write --screenshot " + dir / "locked/shot.png" + ": " + dir / "locked" +
                      ": Permission denied\n",
                  printed.substr(0, printed.find('\n') + 1));
    }
}

}  // namespace
