// clipText: line breaking against a bitmap font of known widths, published in
// clippedText.
#include <string>
#include <vector>

#include <GameLua/detail/ClipText.h>
#include <GameLua/test/ClipTextReference.h>
#include <GameLua/test/GameLuaFixture.h>

namespace gameluatest {
namespace {

// Lower-case letters 10 wide, space 5, '-' 4, U+00E9 10, U+20AC 12, no tracking;
// '#' has no glyph (it is measured 10 wide and not drawn).
const char FONT[] = R"({"meta": {"type": "font"}, "image": "glyphs.png", "leading": 0, "tracking": 0, "chars": [
    {"codePoint": 32, "x": 0, "y": 0, "width": 5, "height": 10, "baseline": 8},
    {"codePoint": 45, "x": 0, "y": 0, "width": 4, "height": 10, "baseline": 8},
    {"codePoint": 233, "x": 0, "y": 0, "width": 10, "height": 10, "baseline": 8},
    {"codePoint": 8364, "x": 0, "y": 0, "width": 12, "height": 10, "baseline": 8},
    LETTERS]})";

// Every test starts with its own game and with the untracked font selected, which the clipText
// native measures with.
struct ClipTextTest : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        makeGame();
        writeFont("test", 0);
        // The font file has to be on disk before it is loaded. Loading takes the path with its
        // .json ending, while useFont takes the name without folder or that ending.
        resources->createBitmapFont("fonts/test.font.json", 0);
        resources->useFont("test.font");
        ASSERT_NE(resources->getFont(), nullptr);
    }
    // Fills the template with 26 letter entries and the given tracking, then writes it into the
    // bundle. A repeated call finds the folder already there, so the result of mkdir is ignored.
    // The image holds only placeholder text, as these tests use the metrics and draw nothing.
    void writeFont(const std::string& name, int tracking) {
        std::string letters, font = FONT;
        for (char c = 'a'; c <= 'z'; ++c)
            letters += std::string(c == 'a' ? "" : ", ") + R"({"codePoint": )" + std::to_string(int(c)) +
                       R"(, "x": 0, "y": 0, "width": 10, "height": 10, "baseline": 8})";
        font.replace(font.find("LETTERS"), 7, letters);
        // 13 is the length of the quoted key, colon, space and 0 being replaced, so a template
        // with another tracking value would need this changed as well.
        font.replace(font.find("\"tracking\": 0"), 13, "\"tracking\": " + std::to_string(tracking));
        mkdir((dir / "bundle/fonts").c_str(), 0777);
        iotest::writeFile(dir / "bundle/fonts/glyphs.png", "png");
        iotest::writeFile(dir / "bundle/fonts/" + name + ".font.json", font);
    }
    // The text is passed as the key of an unknown text-group set, which is the text itself.
    void clip(const std::string& text, float maxWidth) {
        // Text and width travel as globals instead of being pasted into the script, so line feeds,
        // NULs and malformed bytes need no escaping.
        game->set("clipKey", text);
        game->set("clipWidth", maxWidth);
        run("clipText('none', clipKey, clipWidth)");
    }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        // The lines table is fetched again on each call, because every clipText publishes a new
        // one; a handle kept from before would show old lines.
        const lua::LuaTable t = game->clippedTextTable.get<lua::LuaTable>("lines");
        for (int i = 1, n = t.size(); i <= n; ++i) out.push_back(t.get<std::string>(i));
        return out;
    }
};

using Lines = std::vector<std::string>;

TEST_F(ClipTextTest, TextsBreakIntoLinesThatFit) {
    // At maxWidth 35 the first four letters of "abcdefgh" measure 40, so three are cut off, twice,
    // and "gh" is left. "ab c" is 35 wide, which scale 1.25 makes 43.75: not below a limit of
    // 43.75, but below 43.76, and then rounded up to 44. "a#b" reports 30 although only 20 is
    // drawn, since '#' is measured before it is dropped.
    struct Case {
        const char* what;
        std::string text;
        float maxWidth, scale;
        Lines lines;
        float widest;
    } cases[] = {
        {"empty text", "", 100, 1, {}, 0},
        {"two line feeds", "ab\n\ncd", 100, 1, {"ab", "", "cd"}, 20},
        {"two words fit", "ab cd", 100, 1, {"ab cd"}, 45},
        {"only the first fits", "ab cd", 30, 1, {"ab", "cd"}, 20},
        {"hyphen stays at the end", "ab-cd", 30, 1, {"ab-", "cd"}, 24},
        {"hyphen inside a line", "ab-cd", 100, 1, {"ab-cd"}, 44},
        {"two spaces kept", "ab  cd", 100, 1, {"ab  cd"}, 50},
        {"trailing space kept", "ab ", 100, 1, {"ab "}, 25},
        {"zero-width space breaks", "ab\xE2\x80\x8B" "cd", 30, 1, {"ab", "cd"}, 20},
        {"zero-width space not kept", "ab\xE2\x80\x8B" "cd", 100, 1, {"abcd"}, 40},
        {"long word cut by characters", "abcdefgh", 35, 1, {"abc", "def", "gh"}, 30},
        {"every shorter prefix fits", "abcd", 40, 1, {"abcd"}, 40},
        {"multi-byte word cut by characters", "\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x82\xAC\xE2\x82\xAC\xC3\xA9", 25, 1,
         {"\xC3\xA9\xC3\xA9", "\xC3\xA9\xE2\x82\xAC", "\xE2\x82\xAC\xC3\xA9"}, 22},
        {"width equal to maxWidth does not fit", "ab c", 43.75f, 1.25f, {"ab", "c"}, 25},
        {"widest line rounded up", "ab c", 43.76f, 1.25f, {"ab c"}, 44},
        {"undrawable characters dropped", "a#b", 100, 1, {"ab"}, 30},
        {"invalid UTF-8 stops, the pending line is lost", "ab\ncd \xFF" "ef", 100, 1, {"ab"}, 20},
        {"U+0000 ends the text", std::string("ab\0cd", 5), 100, 1, {"ab"}, 20},
        {"nothing fits: one character a line", "ab c", 0, 1, {"a", "b", " ", "c"}, 10},
    };
    for (const Case& c : cases) {
        // The global is removed for scale 1, so that a scale set by an earlier case does not carry
        // over; this also covers a missing g_ui_scale counting as 1.
        if (c.scale != 1) game->set("g_ui_scale", c.scale);
        else game->setNil("g_ui_scale");
        clip(c.text, c.maxWidth);
        EXPECT_EQ(lines(), c.lines) << c.what;
        EXPECT_EQ(game->clippedTextTable.get<float>("widestLine"), c.widest) << c.what;
    }
}

// The toolkit's fonts add their widths up word by word: the lines and widest
// line are the reference breaker's, which measures every candidate line whole.
TEST_F(ClipTextTest, TheToolkitsFontsBreakAsWhenEveryLineIsMeasured) {
    // With tracking a line's width depends on the number of its characters as well as on their
    // advances. The positive and negative values check that both are carried along when words are
    // added up.
    writeFont("tracked", 3);
    writeFont("tight", -2);
    std::vector<std::pair<std::string, game::IFont*>> fonts = {{"bitmap", resources->getFont()}};
    for (const char* name : {"tracked", "tight"}) {
        // These fonts are not selected with useFont, because clipLines takes the font as an
        // argument. The pointers come from resources and are not deleted here.
        fonts.emplace_back(name, resources->createBitmapFont(std::string("fonts/") + name + ".font.json", 0));
        ASSERT_NE(fonts.back().second, nullptr);
    }
    // Each size is registered under its own name, so the three fonts exist side by side.
    for (int size : {9, 16, 23}) {
        fonts.emplace_back("DejaVuSans " + std::to_string(size),
                           resources->createSystemFont("sans" + std::to_string(size), "DejaVuSans", size,
                                                       gr::Color(0xFFFFFFFFu), 0, 0));
        ASSERT_NE(fonts.back().second, nullptr);
    }
    // At -1 and 0 even an empty line fails the strict fit test, which forces cuts of one
    // character. At 1e6 the lines end only at line feeds or the end of the text.
    const float widths[] = {-1, 0, 5, 17, 40, 77, 150, 300, 1e6f};
    const float scales[] = {1, 0.5f, 1.75f};
    for (const auto& font : fonts) {
        // Guards the premise of the test: for a font without additive widths the comparison below
        // would say nothing about summing word by word.
        ASSERT_TRUE(font.second->hasAdditiveWidths()) << font.first;
        // ASCII words are then summed from the font's table in the breaker's scan.
        ASSERT_NE(font.second->asciiAdvances(), nullptr) << font.first;
        for (const std::string& text : cliptext::texts()) {
            for (float maxWidth : widths) {
                for (float scale : scales) {
                    SCOPED_TRACE(font.first + ", width " + std::to_string(maxWidth) + ", scale " +
                                 std::to_string(scale) + ", text \"" + text + "\"");
                    const gamelua::detail::ClippedLines expected =
                        cliptext::ReferenceBreaker(*font.second, text, maxWidth, scale).run();
                    const gamelua::detail::ClippedLines actual =
                        gamelua::detail::clipLines(*font.second, text, maxWidth, scale);
                    // ASSERT stops at the first difference, and the trace above names the font,
                    // width, scale and text that caused it.
                    ASSERT_EQ(actual.lines(), expected.lines());
                    ASSERT_EQ(actual.widestLine, expected.widestLine);
                }
            }
        }
    }
}

TEST_F(ClipTextTest, EachCallPublishesANewLinesTable) {
    clip("ab cd", 30);
    // The script holds on to the first table across the second call. It must still contain "cd"
    // afterwards, which shows that clipText fills a fresh table and does not reuse the published
    // one.
    run("first = clippedText.lines");
    clip("ef", 30);
    run("_G.assert(first ~= clippedText.lines and first[2] == 'cd' and #clippedText.lines == 1)");
    game->set("g_ui_scale", "big");
    clip("abc", 35);
    // At scale 1 "abc" is 30 wide and fits within 35 on one line.
    EXPECT_EQ(lines(), Lines{"abc"}) << "a g_ui_scale that is not a number counts as 1";
}

// Runs on the base fixture, since ClipTextTest would already have selected a font.
TEST_F(GameLuaTest, ClipTextWithoutAFontIsALuaErrorUnlessThereIsNothingToMeasure) {
    makeGame();
    EXPECT_EQ(errorOf("clipText('none', 'ab', 10)"), "No font is set while trying to get string width");
    // Empty text ends before the first measurement, so no font is needed, and an empty lines table
    // is still published.
    run("clipText('none', '', 10)");
    EXPECT_EQ(game->clippedTextTable.get<lua::LuaTable>("lines").size(), 0);
}

}  // namespace
}  // namespace gameluatest
