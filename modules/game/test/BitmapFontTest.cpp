/*
 * Writes small font files into a test bundle, loads them through the recording context, and checks
 * metrics, measured widths and heights, and the recorded draw calls. The glyph sizes are small
 * enough for expected values to be worked out by hand. A font's path decides whether it is read as
 * JSON or as VX4T chunks, so the path matters as much as the content. The fixture puts images in
 * place before a test body runs, and its helpers write the font file before constructing the font.
 * Recorded draws pile up in the shared context, so tests that draw in a loop clear the list in
 * between.
 */
#include <gtest/gtest.h>

#include <game/BitmapFont.h>
#include <io/ByteArrayInputStream.h>
#include <io/test/TempDir.h>
#include <lang/Log.h>

#include "GameTestSupport.h"
#include "TextFixtures.h"

using namespace gametest;

namespace {

// A at 10 wide (baseline 20, height 26), B 12 wide, g (baseline 14, height 20).
std::string jsonFont(int leading, int tracking, const std::string& extra = std::string()) {
    // The extra text lands inside the chars array right after the last glyph, so it has to begin
    // with a comma. The space glyph's baseline of 35 sets the font's ascent, while string heights
    // leave that glyph out, which keeps the two measures distinguishable.
    return R"({"meta": {"type": "font"}, "image": "glyphs.png", "leading": )" + std::to_string(leading) +
           R"(, "tracking": )" + std::to_string(tracking) + R"(, "chars": [
        {"codePoint": 65, "x": 0, "y": 0, "width": 10, "height": 26, "baseline": 20},
        {"codePoint": 66, "x": 10, "y": 0, "width": 12, "height": 26, "baseline": 20},
        {"codePoint": 103, "x": 30, "y": 0, "width": 9, "height": 20, "baseline": 14},
        {"codePoint": 32, "x": 40, "y": 0, "width": 5, "height": 40, "baseline": 35},
        {"codePoint": 97, "x": 50, "y": 0, "width": 8, "height": 12, "baseline": 10},
        {"codePoint": 98, "x": 60, "y": 0, "width": 8, "height": 18, "baseline": 16})" +
           extra + "]}";
}

class BitmapFontTest : public ::testing::Test {
protected:
    // The recording context does not decode: any bytes serve as an image.
    void SetUp() override {
        // Image names are resolved against the font file's folder, so fonts at the root need their
        // images there and not under fonts/.
        for (const char* image : {"fonts/glyphs.png", "fonts/one.png", "fonts/two.png", "fonts/a.png", "fonts/b.png",
                                  "i.png", "a.png"})
            bundle.write(image, "png");
    }
    lang::Ptr<game::BitmapFont> font(const std::string& path, const std::string& content) {
        // The constructor reads the file, so it must exist first; a damaged one throws out of this
        // helper.
        bundle.write(path, content);
        return new game::BitmapFont(&context, path);
    }
    lang::Ptr<game::BitmapFont> json(int leading = 0, int tracking = 2) {
        return font("fonts/title.font.json", jsonFont(leading, tracking));
    }
    // Left edges in draw order, covering the draws since the list was last cleared.
    std::vector<float> drawnX() const {
        std::vector<float> xs;
        for (const DrawCall& c : *context.draws) xs.push_back(c.x);
        return xs;
    }

    Bundle bundle;
    RecordingContext context;
};

TEST_F(BitmapFontTest, TheReaderFollowsTheFontJsonSubstring) {
    // The path has to contain .font.json, not end with it: the .bak name is still parsed as JSON,
    // while title.json with the same content is not.
    const std::string doc = jsonFont(0, 2);
    EXPECT_TRUE(font("fonts/title.font.json", doc)->hasCharacter('A'));
    EXPECT_TRUE(font("fonts/title.font.json.bak", doc)->hasCharacter('A'));
    // Read as chunk files: no VX4T magic, so empty and silent.
    iotest::LogCapture logs;
    EXPECT_FALSE(font("fonts/title.json", doc)->hasCharacter('A'));
    EXPECT_FALSE(font("fonts/title.dat", doc)->hasCharacter('A'));
    EXPECT_TRUE(logs.records.empty());
}

TEST_F(BitmapFontTest, MetricsComeFromTheGlyphs) {
    // Ascent and descent are separate maxima: 35 from the space, 6 from A (26 - 20) and g (20 -
    // 14). Their sum 41 is the height, although the tallest single glyph is 40.
    const lang::Ptr<game::BitmapFont> f = json(30, 2);
    EXPECT_EQ(f->getMaxAscending(), 35);  // the space glyph's baseline
    EXPECT_EQ(f->getMaxDescending(), 6);
    EXPECT_EQ(f->getHeight(), 41);
    EXPECT_EQ(f->getLeading(), 30);
    EXPECT_EQ(f->getTracking(), 2);
    EXPECT_EQ(context.imagesCreated.at(0).first, "fonts/glyphs.png");
    const game::Sprite* a = f->getGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getName(), "65");
    // The pivot lies at the glyph's left edge, on its baseline.
    EXPECT_EQ(a->getPivotX(), 0);
    EXPECT_EQ(a->getPivotY(), 20);

    const lang::Ptr<game::BitmapFont> two = font("f.font.json", R"({"meta": {"type": "font"}, "leading": 0,
        "tracking": 0, "chars": [
        {"codePoint": 65, "x": 0, "y": 0, "width": 10, "height": 26, "baseline": 20},
        {"codePoint": 103, "x": 0, "y": 0, "width": 9, "height": 20, "baseline": 14}]})");
    EXPECT_EQ(two->getMaxAscending(), 0) << "glyphs without an image are skipped";
}

TEST_F(BitmapFontTest, TrackingAndAnchorsPlaceTheGlyphs) {
    const lang::Ptr<game::BitmapFont> f = json(0, 2);
    // 10 + 2 + 12: tracking goes between characters, not after the last one.
    EXPECT_EQ(f->getStringWidth("AB", 0, game::IFont::WHOLE_TEXT), 24);
    struct Case {
        int horizontal;
        float firstX;
    } cases[] = {{game::Anchor::LEFT, 100}, {game::Anchor::RIGHT, 76}, {game::Anchor::HCENTER, 88},
                 {game::Anchor::HPIVOT, 100}};
    // The start shifts by the width of 24: RIGHT begins at 100 - 24 = 76, HCENTER at 100 - 12 =
    // 88. B then follows A by 10 + 2 = 12.
    for (const Case& c : cases) {
        context.draws->clear();
        f->drawString(&context, "AB", 100.f, 50.f, game::Anchor(game::Anchor::BASELINE, c.horizontal), 1.f, 1.f);
        EXPECT_EQ(drawnX(), (std::vector<float>{c.firstX, c.firstX + 12})) << c.horizontal;
        EXPECT_EQ(context.draws->at(0).y, 30.f) << "baseline at y: the glyph's top 20 above";
    }
}

TEST_F(BitmapFontTest, VerticalAnchorsMoveTheBaseline) {
    const lang::Ptr<game::BitmapFont> f = json();  // ascending 35, descending 6
    // Vertical anchors use the font's metrics, not the height of the drawn text: TOP puts the
    // baseline 35 below y although A rises just 20. VCENTER takes half of 41 as an integer, 20,
    // which gives 115.
    struct Case {
        int vertical;
        float baseline;
    } cases[] = {{game::Anchor::TOP, 100 + 35}, {game::Anchor::VCENTER, 100 + 35 - 20},
                 {game::Anchor::BOTTOM, 100 - 6}, {game::Anchor::BASELINE, 100}, {game::Anchor::VPIVOT, 100}};
    for (const Case& c : cases) {
        context.draws->clear();
        f->drawString(&context, "A", 10.f, 100.f, game::Anchor(c.vertical, game::Anchor::LEFT), 1.f, 1.f);
        ASSERT_EQ(context.draws->size(), 1u);
        EXPECT_EQ(context.draws->at(0).y, c.baseline - 20) << c.vertical;
    }
}

TEST_F(BitmapFontTest, MissingCharactersCountInTheWidthButLeaveNoGap) {
    // The unknown X measures 10 both ways: 30 / 3, and a fixed 10 when the leading is 0. Drawing
    // skips it without moving the pen, so B lands at 112 and the text ends at 124, short of the
    // measured 136.
    for (int leading : {30, 0}) {
        const lang::Ptr<game::BitmapFont> f = json(leading, 2);
        EXPECT_EQ(f->getStringWidth("AXB", 0, game::IFont::WHOLE_TEXT), 10 + 10 + 12 + 2 * 2) << leading;
        context.draws->clear();
        f->drawString(&context, "AXB", 100.f, 0.f, game::Anchor(game::Anchor::BASELINE, game::Anchor::LEFT), 1.f,
                      1.f);
        EXPECT_EQ(drawnX(), (std::vector<float>{100, 112})) << leading;
    }
    EXPECT_EQ(json(31)->getStringWidth("\n", 0, 1), 10) << "a line feed without glyph adds leading / 3";
}

TEST_F(BitmapFontTest, RangesCountCharactersAndEmptyRangesMeasureNothing) {
    const lang::Ptr<game::BitmapFont> f = json(0, 2);
    // The literal is split because a hex escape swallows following hex digits, and A and B are
    // such digits. The umlaut takes two bytes, so a start counted in bytes would land inside it
    // instead of on A.
    EXPECT_EQ(f->getStringWidth("\xC3\xA4" "AB", 1, 1), 10) << "the umlaut is one character";
    EXPECT_EQ(f->getStringWidth("AB", 1, 0), 0);
    EXPECT_EQ(f->getStringHeight("AB", 1, 0), 0);
    EXPECT_EQ(f->getStringWidth("AB", 5, 3), 0);
    f->drawString(&context, "AB", 1, 0, 0.f, 0.f, game::Anchor(), 1.f, 1.f);
    f->drawString(&context, "", 0.f, 0.f, game::Anchor(), 1.f, 1.f);
    EXPECT_TRUE(context.draws->empty());
}

TEST_F(BitmapFontTest, HeightsSkipBlanksAndLineBreaks) {
    const lang::Ptr<game::BitmapFont> f = json();
    // a: 10 above, 2 below; b: 16 above, 2 below; the space glyph (35 above) is left out.
    EXPECT_EQ(f->getStringHeight("a b", 0, game::IFont::WHOLE_TEXT), 18);
    EXPECT_EQ(f->getStringHeight(" \n \r", 0, game::IFont::WHOLE_TEXT), 0);
    // The box is measured from the anchor point. With TOP the baseline is 35 down and b rises 16
    // from it, so the box runs from 19 to 19 + 18 = 37; with RIGHT it ends at x 0.
    const gr::Rect r = f->getAnchorOffset("a b", game::Anchor(game::Anchor::TOP, game::Anchor::RIGHT), 0, 3);
    const int w = f->getStringWidth("a b", 0, 3);
    EXPECT_EQ(r, gr::Rect(-w, 35 - 16, 0, 35 - 16 + 18));
}

TEST_F(BitmapFontTest, DrawingTurnsAboutOneOriginAndRestoresIt) {
    const lang::Ptr<game::BitmapFont> f = json(0, 2);
    // A is drawn at x 100 with pivot 5; B is drawn at 112, so its pivot has to become -7. Leaving
    // 5 for both would turn each letter about its own point and break the word apart under
    // rotation.
    context.getDrawState().pivot = math::float2(5.f, 7.f);
    f->drawString(&context, "AB", 100.f, 50.f, game::Anchor(game::Anchor::BASELINE, game::Anchor::LEFT), 1.f, 1.f);
    ASSERT_EQ(context.draws->size(), 2u);
    // Each glyph's origin is measured from its own top-left corner: the common point
    // (x, y) + (5, 7) stays the same for both.
    for (const DrawCall& c : *context.draws) {
        EXPECT_FLOAT_EQ(c.x + c.state.pivot.x, 105.f);
        EXPECT_FLOAT_EQ(c.y + c.state.pivot.y, 57.f);
    }
    EXPECT_EQ(context.getDrawState().pivot.x, 5.f);
    EXPECT_EQ(context.getDrawState().pivot.y, 7.f);
}

TEST_F(BitmapFontTest, AvailableCharactersKeepOrderAndRepeats) {
    const lang::Ptr<game::BitmapFont> f = font("one.font.json", R"({"meta": {"type": "font"}, "image": "i.png",
        "leading": 0, "tracking": 0, "chars": [{"codePoint": 97, "x": 0, "y": 0, "width": 8, "height": 12,
        "baseline": 10}]})");
    // X has no glyph and is dropped, while the second a is kept. A default-constructed font has no
    // glyphs and returns an empty string.
    EXPECT_EQ(f->getAvailableCharacters("aXa"), "aa");
    EXPECT_EQ(game::BitmapFont().getAvailableCharacters("aXa"), "");
}

TEST_F(BitmapFontTest, AJsonFileThatIsNotAFontWarnsAndStaysEmpty) {
    // A wrong type, a missing type, a meta that is no object, and a root that is no object end the
    // same way: a warning, not an exception.
    for (const char* doc : {R"({"meta": {"type": "atlas"}})", R"({"meta": {}})", R"({"meta": 3})", "[1]"}) {
        iotest::LogCapture logs;
        const lang::Ptr<game::BitmapFont> f = font("fonts/x.font.json", doc);
        EXPECT_TRUE(logs.has(lang::log::WARNING, "Invalid font file, meta.type is missing \"fonts/x.font.json\""))
            << doc;
        // Without glyphs each character counts as missing, 10 wide with no tracking, so two give
        // 20. Heights come from glyphs and stay 0.
        EXPECT_EQ(f->getStringWidth("ab", 0, 2), 20) << doc;
        EXPECT_EQ(f->getStringHeight("ab", 0, 2), 0) << doc;
        EXPECT_TRUE(f->getSheets().empty()) << doc;
    }
}

TEST_F(BitmapFontTest, SheetIndicesChooseTheImageAndBadOnesSkipTheGlyph) {
    iotest::LogCapture logs;
    // sheetIndex counts from 1 and defaults to the first sheet. With two sheets, 0 and 3 are out
    // of range and cost just that glyph, not the whole font.
    const lang::Ptr<game::BitmapFont> f = font("fonts/multi.font.json", R"({"meta": {"type": "font"},
        "sheets": ["one.png", "two.png"], "leading": 0, "tracking": 0, "chars": [
        {"codePoint": 65, "x": 0, "y": 0, "width": 10, "height": 26, "baseline": 20},
        {"codePoint": 66, "x": 0, "y": 0, "width": 10, "height": 26, "baseline": 20, "sheetIndex": 2},
        {"codePoint": 67, "x": 0, "y": 0, "width": 10, "height": 26, "baseline": 20, "sheetIndex": "2"},
        {"codePoint": 68, "x": 0, "y": 0, "width": 10, "height": 26, "baseline": 20, "sheetIndex": 0},
        {"codePoint": 69, "x": 0, "y": 0, "width": 10, "height": 26, "baseline": 20, "sheetIndex": 3}]})");
    ASSERT_EQ(f->getSheets().size(), 2u);
    EXPECT_EQ(f->getGlyph('A')->getSpriteSheet(), f->getSheets()[0].ptr());
    EXPECT_EQ(f->getGlyph('B')->getSpriteSheet(), f->getSheets()[1].ptr());
    EXPECT_EQ(f->getGlyph('C')->getSpriteSheet(), f->getSheets()[0].ptr()) << "a non-number counts as absent";
    EXPECT_EQ(f->getGlyph('D'), nullptr);
    EXPECT_EQ(f->getGlyph('E'), nullptr);
    EXPECT_TRUE(logs.has(lang::log::WARNING, "fonts/multi.font.json"));
}

TEST_F(BitmapFontTest, ChunkFontsReadVersionsOneAndTwo) {
    // The SPRT chunk and the FONT chunk of version 3 are passed over, so glyph 70 and skip.png
    // leave no trace; the two later chunks merge into one font.
    const std::string file = chunkFile(
        "VX4T", {chunk("SPRT", "other"), fontChunk(3, "skip.png", 1, 1, {{70, 0, 0, 1, 1, 1}}),
                 fontChunk(1, "a.png", 9, -1, {{0xFFFF, 0, 0, 10, 20, 15}, {65, 10, 0, 11, 20, 15}}),
                 fontChunk(2, "b.png", 6, 3, {{0x1F600, 0, 0, 12, 30, 25}})});
    const lang::Ptr<game::BitmapFont> f = font("fonts/chunk.dat", file);
    EXPECT_FALSE(f->hasCharacter(70));
    EXPECT_TRUE(f->hasCharacter(65535));
    // Code 0xFFFF must be read as unsigned; sign extension would file the glyph under -1.
    EXPECT_FALSE(f->hasCharacter(-1));
    EXPECT_TRUE(f->hasCharacter(0x1F600));
    // Leading and tracking of the later chunk replace 9 and -1, whereas glyphs and sheets add up
    // and the ascent is the maximum of 15 and 25.
    EXPECT_EQ(f->getLeading(), 6);
    EXPECT_EQ(f->getTracking(), 3);
    EXPECT_EQ(f->getMaxAscending(), 25);
    ASSERT_EQ(f->getSheets().size(), 2u);
    EXPECT_EQ(f->getSheets()[1]->getImageName(), "fonts/b.png");
    // Each chunk cuts its glyphs from the image it names.
    EXPECT_EQ(f->getGlyph(65)->getSpriteSheet(), f->getSheets()[0].ptr());
    EXPECT_EQ(f->getGlyph(0x1F600)->getSpriteSheet(), f->getSheets()[1].ptr());
}

TEST_F(BitmapFontTest, DamagedChunkFontsThrow) {
    const std::string good = chunkFile("VX4T", {fontChunk(1, "a.png", 0, 0, {{65, 0, 0, 10, 20, 15}})});
    // Here the header claims 999 bytes, more than follow; in the next case the last byte is cut
    // off, so the claimed size is one too large.
    EXPECT_EQ(iotest::errorOf([&] { font("a.dat", chunkFile("VX4T", {good}, 999)); }),
              "Malformed VX4T file: ByteArrayInputStream");
    EXPECT_EQ(iotest::errorOf([&] { font("b.dat", good.substr(0, good.size() - 1)); }),
              "Malformed VX4T file: ByteArrayInputStream");
    // The outer size is true this time, but the chunk claims 20 bytes and holds 15, ending after a
    // count of 2. Loading therefore fails later, while reading inside the chunk, with a different
    // message.
    const std::string cut = chunkFile("VX4T", {Bytes().id("FONT").u32(20).i16(1).str("a.png").i16(0).i16(0).i16(2)});
    EXPECT_EQ(iotest::errorOf([&] { font("c.dat", cut); }), "Unexpected end of file in ByteArrayInputStream.");
}

}  // namespace
