// The clipText line breaker against the breaking it replaced (ClipTextReference.h):
// same lines and widest line over a table of texts, widths and fonts, whose widths
// are sums of advances or not, with no more width measurements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <GameLua/detail/ClipText.h>
#include <GameLua/test/ClipTextReference.h>
#include <game/IFont.h>
#include <lang/Strings.h>
#include <lang/UTFConverter.h>

namespace gameluatest {
namespace {

using gamelua::detail::ClippedLines;
using cliptext::ReferenceBreaker;
using cliptext::texts;

// A font of made-up metrics that counts its measurements. Ranges count code points
// or bytes; a range's width is its advances plus pair adjustments (negative ones
// included, so a longer prefix can be narrower), times a factor, rounded up.
class CountingFont : public game::IFont {
public:
    enum Units { CHARACTERS, BYTES };
    // An additive font (no kerning) also gives its widths as sums of advances, and
    // with asciiTable its ASCII advances as a table.
    CountingFont(Units units, double factor, bool kerning, bool additive = false, bool asciiTable = false)
        : units_(units), factor_(factor), kerning_(kerning), additive_(additive), asciiTable_(asciiTable) {
        for (uint32_t c = 0; c < 128; ++c) ascii_[c] = static_cast<int64_t>(advance(c));
    }

    int measurements = 0;

    void drawString(gr::Context*, const std::string&, int, int, float, float, game::Anchor, float, float) override {}
    // '#' has no glyph.
    std::string getAvailableCharacters(const std::string& text) override {
        std::string kept;
        for (char c : text)
            if (c != '#') kept += c;
        return kept;
    }
    bool hasCharacter(int codePoint) override { return codePoint != '#'; }
    int getStringWidth(const std::string& text, int start, int count) override {
        ++measurements;
        std::vector<uint32_t> units;
        if (units_ == BYTES) {
            for (char c : text) units.push_back(static_cast<uint8_t>(c));
        } else {
            for (wchar_t c : lang::toWString(text)) units.push_back(static_cast<uint32_t>(c));
        }
        clampRange(static_cast<int>(units.size()), start, count);
        double w = 0;
        for (int i = start; i < start + count; ++i) {
            w += advance(units[i]);
            if (kerning_ && i > start) w += pair(units[i - 1], units[i]);
        }
        return static_cast<int>(std::ceil(w * factor_));
    }
    bool hasAdditiveWidths() override { return additive_; }
    WidthSum pieceSum(const std::string& text, size_t begin, size_t end) override {
        WidthSum sum;
        const std::string piece = text.substr(begin, end - begin);
        if (units_ == BYTES) {
            for (char c : piece) sum.advance += static_cast<int64_t>(advance(static_cast<uint8_t>(c))), ++sum.characters;
        } else {
            for (wchar_t c : lang::toWString(piece))
                sum.advance += static_cast<int64_t>(advance(static_cast<uint32_t>(c))), ++sum.characters;
        }
        return sum;
    }
    const int64_t* asciiAdvances() override { return asciiTable_ ? ascii_ : nullptr; }
    int lineWidth(int64_t advance, int64_t) override {
        ++measurements;
        return static_cast<int>(std::ceil(static_cast<double>(advance) * factor_));
    }
    int getStringHeight(const std::string&, int, int) override { return 10; }
    int getMaxAscending() override { return 8; }
    int getMaxDescending() override { return 2; }
    int getLeading() override { return 0; }
    int getTracking() override { return 0; }
    gr::Rect getAnchorOffset(const std::string&, game::Anchor, int, int) override { return gr::Rect(); }

private:
    static double advance(uint32_t c) {
        if (c == ' ') return 4;
        if (c == 'i' || c == 'l') return 3;
        if (c == 'm' || c == 'w') return 13;
        if (c >= 0x80) return 11;
        return 8;
    }
    static double pair(uint32_t a, uint32_t b) {
        if (a == 'a' && b == 'v') return -3;
        if (a == 'v' && b == 'a') return -3;
        if (a == 'o' && b == 'o') return -9;  // more than an advance: widths can shrink
        if (a == 'f' && b == 'f') return 2;
        return 0;
    }

    const Units units_;
    const double factor_;
    const bool kerning_, additive_, asciiTable_;
    int64_t ascii_[128];
};

struct FontCase {
    const char* what;
    CountingFont::Units units;
    double factor;
    bool kerning;
    bool additive;
    bool asciiTable;
};

TEST(ClipTextBreakTest, LinesMatchTheReferenceBreakerWithNoMoreMeasurements) {
    const FontCase fonts[] = {
        {"characters, whole advances", CountingFont::CHARACTERS, 1.0, false, false, false},
        {"characters, kerned, fractional", CountingFont::CHARACTERS, 0.7, true, false, false},
        {"bytes, kerned", CountingFont::BYTES, 1.3, true, false, false},
        {"characters, additive, fractional", CountingFont::CHARACTERS, 0.7, false, true, false},
        {"characters, additive, ASCII table", CountingFont::CHARACTERS, 0.7, false, true, true},
    };
    const float widths[] = {-1, 0, 1, 3, 7, 12, 20, 33, 60, 101, 250, 1e6f};
    const float scales[] = {1, 0.5f, 1.75f};
    for (const FontCase& f : fonts) {
        for (const std::string& text : texts()) {
            for (float maxWidth : widths) {
                for (float scale : scales) {
                    SCOPED_TRACE(std::string(f.what) + ", width " + std::to_string(maxWidth) + ", scale " +
                                 std::to_string(scale) + ", text \"" + text + "\"");
                    CountingFont oldFont(f.units, f.factor, f.kerning),
                        newFont(f.units, f.factor, f.kerning, f.additive, f.asciiTable);
                    const ClippedLines expected = ReferenceBreaker(oldFont, text, maxWidth, scale).run();
                    const ClippedLines actual = gamelua::detail::clipLines(newFont, text, maxWidth, scale);
                    ASSERT_EQ(actual.lines(), expected.lines());
                    ASSERT_EQ(actual.widestLine, expected.widestLine);
                    ASSERT_LE(newFont.measurements, oldFont.measurements);
                }
            }
        }
    }
}

// Cutting a word that is too wide reuses the widths the cut measured, and empty
// lines measure the empty range once.
TEST(ClipTextBreakTest, CutsAndEmptyLinesMeasureLess) {
    const struct {
        std::string text;
        float maxWidth;
    } cases[] = {
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 30},
        {"abcdefghijklmnop", 1},
        {"\n\n\n\n\n\n", 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CountingFont oldFont(CountingFont::CHARACTERS, 1, true), newFont(CountingFont::CHARACTERS, 1, true);
        const ClippedLines expected = ReferenceBreaker(oldFont, c.text, c.maxWidth, 1).run();
        const ClippedLines actual = gamelua::detail::clipLines(newFont, c.text, c.maxWidth, 1);
        ASSERT_EQ(actual.lines(), expected.lines());
        ASSERT_GT(expected.count(), 1u);
        EXPECT_LE(newFont.measurements + static_cast<int>(expected.count()) - 1, oldFont.measurements);
    }
}

// Texts of every length break alike: a paragraph far longer than any in the
// table, with an over-long word near its end, in the font of ASCII advances.
TEST(ClipTextBreakTest, AVeryLongTextBreaksAsTheReference) {
    std::string text;
    while (text.size() < 80000) text += cliptext::longParagraph() + "\n";
    text += "averyveryveryverylongwordthatcannotfitanywhere tail";
    for (float maxWidth : {60.f, 250.f}) {
        SCOPED_TRACE(maxWidth);
        CountingFont oldFont(CountingFont::CHARACTERS, 0.7, false),
            newFont(CountingFont::CHARACTERS, 0.7, false, true, true);
        const ClippedLines expected = ReferenceBreaker(oldFont, text, maxWidth, 1).run();
        const ClippedLines actual = gamelua::detail::clipLines(newFont, text, maxWidth, 1);
        ASSERT_EQ(actual.lines(), expected.lines());
        ASSERT_EQ(actual.widestLine, expected.widestLine);
    }
}

}  // namespace
}  // namespace gameluatest
