// The --input file reader: every event kind with its frame, the lines it refuses
// and the files it cannot read.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include <io/test/TempDir.h>

#include "InputScript.h"

namespace {

using framework::HeadlessHost;

// Scripts reach the parser as in-memory text and the file reader through real paths, and the
// events or the error text that come back are compared with exact values. The tests of good
// scripts go through parse, which turns a refusal into a failed expectation with the parser's
// message and still returns the events. The tests of refused scripts and of files call the app
// functions directly, because there the returned bool and the error are themselves under test.
std::vector<app::InputEvent> parse(const std::string& text) {
    std::istringstream in(text);
    std::vector<app::InputEvent> events;
    std::string error;
    EXPECT_TRUE(app::parseInputScript(in, events, error)) << error;
    return events;
}

TEST(InputScript, EveryKindLandsOnItsFrame) {
    const std::vector<app::InputEvent> e = parse(
        "# before any frame line: the first frame\n"
        "activate 0\n"
        "\n"
        "frame 3\n"
        "  touch began 1 10.5 20   2 30 40\n"
        "key down VOLUME_DOWN\n"
        "frame 3\n"
        "key up VOLUME_DOWN\n"
        "frame 7\n"
        "wheel -2\n"
        "touch cancelled 2 0 0\n"
        "activate 1\n");
    // Twelve lines less a comment, a blank and three frame lines leave seven events. A wrong count
    // has to stop the test here, as the indexing below would run past the vector.
    ASSERT_EQ(e.size(), 7u);
    EXPECT_EQ(e[0].kind, app::InputEvent::ACTIVATE);
    // With no frame line before it, an event belongs to frame 1, the lowest number a frame line
    // accepts.
    EXPECT_EQ(e[0].frame, 1);
    EXPECT_FALSE(e[0].down);

    EXPECT_EQ(e[1].kind, app::InputEvent::TOUCH);
    EXPECT_EQ(e[1].frame, 3);
    EXPECT_EQ(e[1].phase, HeadlessHost::TOUCH_BEGAN);
    // One touch line is one event however many fingers it names: here finger 1 at 10.5,20 and
    // finger 2 at 30,40.
    ASSERT_EQ(e[1].fingers.size(), 2u);
    EXPECT_EQ(e[1].fingers[0].finger, 1);
    EXPECT_DOUBLE_EQ(e[1].fingers[0].x, 10.5);
    EXPECT_DOUBLE_EQ(e[1].fingers[1].y, 40);

    EXPECT_EQ(e[2].kind, app::InputEvent::KEY);
    EXPECT_EQ(e[2].key, framework::KEY_VOLUME_DOWN);
    EXPECT_TRUE(e[2].down);
    EXPECT_EQ(e[3].frame, 3) << "a repeated frame line keeps the frame";
    EXPECT_FALSE(e[3].down);

    EXPECT_EQ(e[4].kind, app::InputEvent::WHEEL);
    EXPECT_EQ(e[4].delta, -2);
    EXPECT_EQ(e[4].frame, 7);
    EXPECT_EQ(e[5].phase, HeadlessHost::TOUCH_CANCELLED);
    EXPECT_TRUE(e[6].down);
}

TEST(InputScript, AnEndLineKeepsItsCountAndItsTextInOneSpacedWords) {
    // The three spaces before "cloud:" and the two before "x" each come back as one.
    const std::vector<app::InputEvent> e = parse("frame 4\nend 30 after   cloud: asset  x ready\n");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].kind, app::InputEvent::END_AFTER);
    EXPECT_EQ(e[0].settle, 30);
    EXPECT_EQ(e[0].text, "cloud: asset x ready");
}

TEST(InputScript, KeyNamesAreThoseOfTheKeyTables) {
    for (framework::KeyType key : {framework::KEY_A, framework::KEY_VOLUME_UP, framework::KEY_BACK,
                                   framework::KEY_LBUTTON}) {
        // The name comes from getKeyName, so this checks a round trip from key to name and back to
        // the same key.
        const std::vector<app::InputEvent> e = parse(std::string("key down ") + framework::getKeyName(key));
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].key, key);
    }
}

TEST(InputScript, BadLinesFailTheScriptWithTheirLineNumber) {
    struct Case {
        const char* text;
        // Starts with a one-digit line number counted within text. The loop adds 1 to it and cuts
        // off exactly one character, so "2: unknown key NOPE" is expected as "3: unknown key
        // NOPE"; a two-digit number here would break that.
        const char* error;
    };
    const Case cases[] = {
        {"frame 0", "1: frame needs one frame number from 1"},
        {"frame 2x", "1: frame needs one frame number from 1"},
        {"frame 5\nframe 3", "2: frame 3 goes back from frame 5"},
        {"touch sideways 1 2 3", "1: unknown touch phase sideways"},
        {"touch began 1 2", "1: touch needs a phase and fingers of F X Y"},
        {"touch began 1 2 3 4", "1: touch needs a phase and fingers of F X Y"},
        {"touch began 1 x 3", "1: bad finger 1 x 3"},
        {"touch began -1 2 3", "1: bad finger -1 2 3"},
        {"touch moved 1 nan 3", "1: bad finger 1 nan 3"},
        {"touch moved 1 2 inf", "1: bad finger 1 2 inf"},
        {"key press A", "1: key needs down or up and a key name"},
        {"key down", "1: key needs down or up and a key name"},
        {"# ok\nkey down NOPE", "2: unknown key NOPE"},
        {"wheel 0", "1: wheel needs a step count from -1000 to 1000, not 0"},
        {"wheel 1.5", "1: wheel needs a step count from -1000 to 1000, not 0"},
        {"wheel 99999999999999999999", "1: wheel needs a step count from -1000 to 1000, not 0"},
        {"activate yes", "1: activate needs 1 or 0"},
        {"jump 3", "1: unknown event jump"},
        {"end 5 after", "1: end needs a refresh count from 0, after and a text"},
        {"end -1 after x", "1: end needs a refresh count from 0, after and a text"},
        {"end 5 before x", "1: end needs a refresh count from 0, after and a text"},
    };
    for (const Case& c : cases) {
        // The good line in front gives the parser one event before it meets the bad line, so the
        // check for empty events shows that earlier events are dropped too.
        std::istringstream in(std::string("activate 1\n") + c.text);
        std::vector<app::InputEvent> events;
        std::string error;
        EXPECT_FALSE(app::parseInputScript(in, events, error)) << c.text;
        // The first line of every case is the good "activate 1".
        const std::string expected = std::to_string(std::stoi(c.error) + 1) + std::string(c.error).substr(1);
        EXPECT_EQ(error, expected) << c.text;
        EXPECT_TRUE(events.empty()) << "nothing of a refused script is kept: " << c.text;
    }
}

// A file that is not a script: the read's failure or the size cap, never an
// empty script or the whole of an endless device in memory.
TEST(InputScript, FilesThatCannotBeReadWhole) {
    iotest::TempDir dir;
    iotest::writeFile(dir / "ok.input", "frame 2\nactivate 0\n");
    // One byte over the cap and nothing but blank lines, which a script may hold, so only the size
    // can refuse it.
    iotest::writeFile(dir / "big.input", std::string(app::MAX_INPUT_SCRIPT_BYTES + 1, '\n'));
    struct Case {
        std::string path;
        std::string error;  // "" when it is read
    };
    // /dev/zero never reaches an end, so its case passes only if the cap is applied while reading.
    const Case cases[] = {
        {dir / "ok.input", ""},
        {dir.path, std::string("cannot read: ") + std::strerror(EISDIR)},
        {dir / "missing.input", std::string("cannot read: ") + std::strerror(ENOENT)},
        {"/dev/zero", "longer than " + std::to_string(app::MAX_INPUT_SCRIPT_BYTES) + " bytes"},
        {dir / "big.input", "longer than " + std::to_string(app::MAX_INPUT_SCRIPT_BYTES) + " bytes"},
    };
    for (const Case& c : cases) {
        std::vector<app::InputEvent> events;
        std::string error;
        EXPECT_EQ(c.error.empty(), app::readInputScript(c.path, events, error)) << c.path;
        EXPECT_EQ(c.error, error) << c.path;
        // The good file yields one event, since its frame line only sets the frame for the
        // activate.
        EXPECT_EQ(c.error.empty() ? 1u : 0u, events.size()) << c.path;
    }
}

}  // namespace
