// Opening URLs: what is refused, the recorder, the installed-application set, and
// the real opener started without a shell.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <io/test/TempDir.h>
#include <launcher/UrlLauncher.h>

using platform::UrlLauncher;

namespace {

// These tests drive the static interface of UrlLauncher in two ways. With this guard in place,
// addresses that openURL accepts land in recorder.opened and the recorder's answer becomes the
// result; the destructor detaches the recorder before the member goes away, even when an assertion
// leaves the test early. The last two tests set no recorder and point PATH at a temporary
// directory, so the real search for xdg-open runs. Registered addresses are shared by the tests,
// which is why those that add some clear them at both ends.
struct RecorderGuard {
    RecorderGuard() { UrlLauncher::setRecorder(&recorder); }
    ~RecorderGuard() { UrlLauncher::setRecorder(nullptr); }
    UrlLauncher::Recorder recorder;
};

}  // namespace

// Web and mail addresses open, and those of a registered application's scheme;
// local files, shares and every other scheme are refused.
TEST(UrlLauncher, RefusesOptionsEmptyControlCharactersAndUnhandledSchemes) {
    RecorderGuard guard;
    UrlLauncher::clearOpenableURLs();
    UrlLauncher::addOpenableURL("game-hd://open");
    // The case with an embedded NUL passes its length: 20 characters of address, the NUL and the x
    // make 22. Without the length the string would end at the NUL and be an ordinary accepted
    // address.
    struct Case {
        std::string url;
        bool accepted;
    } cases[] = {
        {"https://example.org/a?b=1&c=2", true},
        {"HTTP://example.org/", true},
        {"mailto:someone@example.org", true},
        {"game-hd://open", true},
        {"game-hd://level/3", true},
        {"Game-HD://open", true},
        {"game://open", false},
        {"file:///etc/passwd", false},
        {"FILE:///etc/passwd", false},
        {"smb://host/share", false},
        {"nfs://host/export", false},
        {"data:text/html,<b>x</b>", false},
        {"javascript:alert(1)", false},
        {"/etc/passwd", false},
        {"www.example.org", false},
        {"1http://example.org/", false},
        {":", false},
        {"", false},
        {"-", false},
        {"--help", false},
        {"-e https://example.org", false},
        {"https://example.org/\nsecond", false},
        {std::string("https://example.org/\0x", 22), false},
        {"https://example.org/\x7f", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Emptied for each case, so the expected size below is 1 or 0 for this address alone.
        guard.recorder.opened.clear();
        iotest::LogCapture log;
        EXPECT_EQ(c.accepted, UrlLauncher::isAcceptable(c.url));
        EXPECT_EQ(c.accepted, UrlLauncher::openURL(c.url));
        EXPECT_EQ(c.accepted ? 1u : 0u, guard.recorder.opened.size());
        // The warning must appear exactly when the address is refused, so an accepted one has to
        // stay silent.
        EXPECT_EQ(!c.accepted, log.has(lang::log::WARNING, "Refusing to open URL"));
    }
    UrlLauncher::clearOpenableURLs();
}

TEST(UrlLauncher, RecorderAnswersForTheSystem) {
    RecorderGuard guard;
    guard.recorder.answer = false;
    EXPECT_FALSE(UrlLauncher::openURL("https://example.org/"));
    guard.recorder.answer = true;
    EXPECT_TRUE(UrlLauncher::openURL("https://example.org/2"));
    // The first address is listed although its answer was false: the recorder notes the request
    // whatever it answers.
    EXPECT_EQ((std::vector<std::string>{"https://example.org/", "https://example.org/2"}), guard.recorder.opened);
}

// A registered address registers its scheme's handler, which takes any address of
// that scheme (schemes compare without case).
TEST(UrlLauncher, CanOpenTheSchemesOfRegisteredAddresses) {
    UrlLauncher::clearOpenableURLs();
    EXPECT_FALSE(UrlLauncher::canOpenURL("game-hd://open"));
    UrlLauncher::addOpenableURL("game-hd://open");
    EXPECT_TRUE(UrlLauncher::canOpenURL("game-hd://open"));
    EXPECT_TRUE(UrlLauncher::canOpenURL("game-hd://level/2"));
    EXPECT_TRUE(UrlLauncher::canOpenURL("GAME-HD://open"));
    EXPECT_FALSE(UrlLauncher::canOpenURL("game://open"));
    // The bare scheme name without a colon is not an address, even while that scheme is
    // registered.
    EXPECT_FALSE(UrlLauncher::canOpenURL("game-hd"));
    UrlLauncher::addOpenableURL("no scheme here");
    EXPECT_FALSE(UrlLauncher::canOpenURL("no scheme here"));
    UrlLauncher::clearOpenableURLs();
    EXPECT_FALSE(UrlLauncher::canOpenURL("game-hd://open"));
}

// The opener found on PATH is a stand-in script that records its arguments; a URL
// full of shell syntax must arrive as one untouched argument and run nothing.
TEST(UrlLauncher, SpawnsTheOpenerWithTheUrlAsItsOnlyArgument) {
    iotest::TempDir dir;
    const std::string out = dir / "args";
    // The script writes the argument count and then each argument, all ended by a bar. It writes
    // to a .part file and renames it, so the polling loop below cannot see a half-written result.
    iotest::writeFile(dir / "xdg-open",
                      "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + out + ".part\"\nmv \"" + out + ".part\" \"" +
                          out + "\"\n");
    ASSERT_EQ(0, ::chmod((dir / "xdg-open").c_str(), 0755));
    const char* oldPath = std::getenv("PATH");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", (dir.path + ":" + savedPath).c_str(), 1);

    const std::string url = "https://example.org/a b?x=$(touch " + dir.path + "/pwned);y=`id`&z='q'\"|;";
    // The result is kept and checked only after PATH is restored, since a failing ASSERT returns
    // from the test immediately.
    const bool opened = UrlLauncher::openURL(url);
    ::setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(opened);

    // The script runs in its own process and may finish after openURL returns, so the test polls
    // for its file for up to ten seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!iotest::fileExists(out) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The leading 1 is the argument count; a URL split at its space would give a higher one.
    EXPECT_EQ("1|" + url + "|", iotest::readFile(out));
    EXPECT_FALSE(iotest::fileExists(dir / "pwned"));
}

TEST(UrlLauncher, MissingOpenerIsAFailure) {
    iotest::TempDir dir;
    const char* oldPath = std::getenv("PATH");
    // PATH becomes the empty directory alone, without the saved value appended, so an xdg-open
    // installed on the machine cannot be found.
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", dir.path.c_str(), 1);
    iotest::LogCapture log;
    const bool opened = UrlLauncher::openURL("https://example.org/");
    ::setenv("PATH", savedPath.c_str(), 1);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(log.has(lang::log::ERROR, "Cannot start xdg-open"));
}
