// SystemFont's widths against a reference that measures the way the engine did
// before measuring walked the UTF-8 text in place: the text converted to code
// points, the character range cut out and converted back, split at line feeds,
// and each line's advances summed straight from FreeType.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include <game/SystemFont.h>
#include <game/detail/FreeTypeFace.h>
#include <lang/Strings.h>

#include "RecordingContext.h"

namespace {

const int SIZE = 20;

class ReferenceFace {
public:
    // The checks are non-fatal because gtest's ASSERT macros cannot be used in a constructor.
    ReferenceFace() {
        game::detail::FontFile file;
        EXPECT_TRUE(game::detail::findFontFile("DejaVuSans", file));
        EXPECT_EQ(FT_Init_FreeType(&library_), 0);
        EXPECT_EQ(FT_New_Face(library_, file.path.c_str(), file.index, &face_), 0);
        // A width of 0 tells FreeType to use the height for both.
        FT_Set_Pixel_Sizes(face_, 0, SIZE);
    }
    // The face goes first because FT_Done_FreeType also destroys the faces of its library. The
    // null checks cover a constructor that failed halfway.
    ~ReferenceFace() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }

    // Sum of the 26.6 advances of the line's code points, in pixels.
    double lineWidth(const std::string& line) {
        long sum = 0;
        // A character that fails to load adds nothing. The 26.6 format has 64 units per pixel, so
        // a sum of 1312 is 20.5 pixels.
        for (wchar_t c : lang::toWString(line))
            if (FT_Load_Char(face_, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) == 0) sum += face_->glyph->advance.x;
        return sum / 64.0;
    }

    int measureWidth(const std::string& text, int start, int count) {
        if (text.empty()) return 0;
        const std::wstring codes = lang::toWString(text);
        // A negative start moves to 0 without shortening the count: start -4 with count 6 measures
        // the first six characters.
        start = std::max(start, 0);
        count = std::max(count, 0);
        // Must come before substr, which throws for a start past the end.
        game::IFont::clampRange(static_cast<int>(codes.size()), start, count);
        const std::string range = lang::toUTF8(codes.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
        int widest = 0;
        for (const std::string& line : lang::split(range, "\n"))
            widest = std::max(widest, static_cast<int>(std::ceil(lineWidth(line))));
        return widest;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

TEST(SystemFontWidth, MatchesTheConvertingReferenceOverTextsAndRanges) {
    gametest::RecordingContext context;
    const lang::Ptr<game::SystemFont> font =
        new game::SystemFont(&context, "DejaVuSans", SIZE, gr::Color(0xFFFFFFFFu), 0, 0, gr::Color(0xFF000000u));
    ReferenceFace reference;
    // Besides plain text and empty lines, these hold cut, stray and overlong UTF-8 sequences,
    // where walking the bytes in place must agree with converting them. The explicit length of 12
    // keeps the embedded NUL in its string.
    const std::string texts[] = {
        "",
        "a",
        "the morning light falls across far-off hills",
        "ab\nabcdef\n\nxyz",
        "\n",
        "trailing line feed\n",
        "\xE2\x82\xAC" "uro \xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 done",
        "lone \x80 continuation and \xFF lead",
        "cut \xE2\x82 sequence then ascii",
        "broken \xE2(\xA1 middle",
        "overlong \xC0\xAF slash and \xC0\x8A line feed",
        "encoded surrogate \xED\xA0\x80 and high \xF7\xBF\xBF\xBF",
        std::string("nul \0 inside", 12),
        "ends in a cut lead \xF0\x9F",
    };
    // The INT_MAX entries catch an end computed as start + count, which would overflow.
    struct Range {
        int start, count;
    } ranges[] = {{0, game::IFont::WHOLE_TEXT}, {0, 0}, {0, 1}, {2, 5}, {5, 3}, {-4, 6}, {3, -2},
                  {1, INT_MAX}, {INT_MAX, INT_MAX}, {40, 100}};
    // Guards against an empty success: if both sides measured 0 everywhere, the comparisons alone
    // would still pass.
    bool sawWidth = false;
    for (const std::string& text : texts) {
        for (const Range& r : ranges) {
            SCOPED_TRACE(testing::Message() << '"' << text << "\" start " << r.start << " count " << r.count);
            const int width = font->measureWidth(text, r.start, r.count);
            EXPECT_EQ(width, reference.measureWidth(text, r.start, r.count));
            EXPECT_EQ(font->getStringWidth(text, r.start, r.count), width);
            sawWidth = sawWidth || width > 0;
        }
        // The whole text's platform size: the widest line's advance, unrounded.
        double w = 0, h = 0;
        font->platformSize(text, w, h);
        double widest = 0;
        // The round trip through code points puts malformed bytes into the form the reference
        // measures, before the text is split.
        for (const std::string& line : lang::split(lang::toUTF8(lang::toWString(text)), "\n"))
            widest = std::max(widest, reference.lineWidth(line));
        EXPECT_DOUBLE_EQ(w, widest) << text;
    }
    EXPECT_TRUE(sawWidth);
}

}  // namespace
