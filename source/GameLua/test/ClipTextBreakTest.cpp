// The clipText line breaker against the breaking it replaced, kept here as the
// reference: same lines and widest line over a table of texts, widths and fonts
// whose widths are not sums of advances, with no more width measurements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <GameLua/detail/ClipText.h>
#include <game/IFont.h>
#include <lang/Strings.h>
#include <lang/UTFConverter.h>

namespace gameluatest {
namespace {

using gamelua::detail::ClippedLines;

// A font of made-up metrics that counts its measurements. Ranges count code points
// or bytes; a range's width is its advances plus pair adjustments (negative ones
// included, so a longer prefix can be narrower), times a factor, rounded up.
class CountingFont : public game::IFont {
public:
    enum Units { CHARACTERS, BYTES };
    CountingFont(Units units, double factor, bool kerning) : units_(units), factor_(factor), kerning_(kerning) {}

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
    const bool kerning_;
};

// The breaker as it was, measuring every candidate line from its start.
class ReferenceBreaker {
public:
    ReferenceBreaker(game::IFont& font, const std::string& text, float maxWidth, float scale)
        : font_(font), text_(text), maxWidth_(maxWidth), scale_(scale), utf8_(lang::UTFConverter::UTF8) {}

    ClippedLines run() {
        static constexpr uint32_t SPACE = 32, LINE_FEED = 10, HYPHEN = 45, ZERO_WIDTH_SPACE = 0x200B;
        size_t pos = 0, wordStart = 0, wordChars = 0, lineChars = 0;
        std::string line, candidate;
        bool space = false;
        float lineWidth = 0;
        for (;;) {
            uint32_t c = 0;
            size_t length = 0;
            bool end = pos >= text_.size();
            if (!end) {
                if (!decode(pos, length, c)) break;
                end = c == 0;
            }
            if (end && wordChars == 0 && line.empty()) break;
            if (!end && c != SPACE && c != ZERO_WIDTH_SPACE && c != LINE_FEED && c != HYPHEN) {
                ++wordChars;
                pos += length;
                continue;
            }
            size_t wordBytes = pos - wordStart, chars = wordChars;
            if (c == HYPHEN) ++wordBytes, ++chars;

            candidate.assign(line);
            if (space) candidate += ' ';
            candidate.append(text_, wordStart, wordBytes);
            const size_t candidateChars = lineChars + (space ? 1 : 0) + chars;
            space = false;
            const float candidateWidth = width(candidate, candidateChars);
            if (candidateWidth < maxWidth_) {
                line.swap(candidate);
                lineChars = candidateChars;
                lineWidth = candidateWidth;
                wordChars = 0;
                if (!end) pos += length;
                wordStart = pos;
                if (end || c == LINE_FEED) emit(line, lineChars, lineWidth);
                else if (c == SPACE) space = true;
            } else if (!line.empty()) {
                emit(line, lineChars, lineWidth);
                wordChars = 0;
                pos = wordStart;
            } else {
                const std::string word = text_.substr(wordStart, wordBytes);
                size_t k = 1;
                while (k < chars) {
                    if (std::trunc(width(word, k)) > maxWidth_) {
                        --k;
                        break;
                    }
                    ++k;
                }
                k = std::max<size_t>(k, 1);
                const size_t cut = advance(wordStart, k);
                line.assign(text_, wordStart, cut - wordStart);
                lineChars = k;
                emit(line, lineChars, width(line, lineChars));
                wordChars = 0;
                pos = wordStart = cut;
            }
        }
        return std::move(result_);
    }

private:
    bool decode(size_t at, size_t& length, uint32_t& c) const {
        const uint8_t* begin = reinterpret_cast<const uint8_t*>(text_.data()) + at;
        const uint8_t* end = reinterpret_cast<const uint8_t*>(text_.data()) + text_.size();
        return utf8_.decode(begin, end, &length, &c) && length > 0;
    }
    size_t advance(size_t at, size_t k) const {
        while (k-- > 0 && at < text_.size()) {
            size_t length = 0;
            uint32_t c;
            if (!decode(at, length, c)) break;
            at += length;
        }
        return at;
    }
    float width(const std::string& s, size_t characters) {
        const int count = static_cast<int>(std::min<size_t>(characters, game::IFont::WHOLE_TEXT));
        return static_cast<float>(font_.getStringWidth(s, 0, count)) * scale_;
    }
    void emit(std::string& line, size_t& lineChars, float lineWidth) {
        result_.widestLine = std::max(result_.widestLine, std::ceil(lineWidth));
        result_.lines.push_back(font_.getAvailableCharacters(line));
        line.clear();
        lineChars = 0;
    }

    game::IFont& font_;
    const std::string& text_;
    const float maxWidth_, scale_;
    const lang::UTFConverter utf8_;
    ClippedLines result_;
};

std::string longParagraph() {
    const char* const words[] = {"the", "morning", "light", "falls", "across", "far-off", "hills", "of",
                                 "grass", "and", "stone", "while", "rivers", "wind", "slowly", "south"};
    std::string t;
    for (int i = 0; t.size() < 600; ++i) t += std::string(i ? " " : "") + words[(i * 7) % 16];
    return t;
}

const std::string ZWSP = "\xE2\x80\x8B";

const std::vector<std::string>& texts() {
    static const std::vector<std::string> all = {
        "",
        "a",
        "word",
        "two words",
        "  leading spaces",
        "trailing spaces   ",
        "many    inner     spaces",
        " ",
        "\n",
        "\n\n\n",
        "line one\nline two\n\nline four\n",
        "a\n \n b",
        "supercalifragilisticexpialidocious",
        "short then averyveryveryverylongwordthatcannotfitanywhere end",
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "well-known far-off up-to-date --- a-",
        "-leading and trailing hyphen-",
        "zero" + ZWSP + "width" + ZWSP + "spaces" + ZWSP + ZWSP + "here",
        ZWSP + "starts" + ZWSP,
        "caf\xC3\xA9 cr\xC3\xA8me \xE2\x82\xAC" "100 na\xC3\xAFve",
        "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC",
        "\xF0\x9F\x98\x80 emoji \xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
        "avava voodoo wavva oooooooo affff",
        "hash # marks ## not#drawn",
        "mixed\n" + ZWSP + " -\n- " + ZWSP + "\n",
        std::string("before nul\0after", 16),
        "valid then \xFF bad byte",
        "cut \xE2\x82 short",
        longParagraph(),
    };
    return all;
}

struct FontCase {
    const char* what;
    CountingFont::Units units;
    double factor;
    bool kerning;
};

TEST(ClipTextBreakTest, LinesMatchTheReferenceBreakerWithNoMoreMeasurements) {
    const FontCase fonts[] = {
        {"characters, whole advances", CountingFont::CHARACTERS, 1.0, false},
        {"characters, kerned, fractional", CountingFont::CHARACTERS, 0.7, true},
        {"bytes, kerned", CountingFont::BYTES, 1.3, true},
    };
    const float widths[] = {-1, 0, 1, 3, 7, 12, 20, 33, 60, 101, 250, 1e6f};
    const float scales[] = {1, 0.5f, 1.75f};
    for (const FontCase& f : fonts) {
        for (const std::string& text : texts()) {
            for (float maxWidth : widths) {
                for (float scale : scales) {
                    SCOPED_TRACE(std::string(f.what) + ", width " + std::to_string(maxWidth) + ", scale " +
                                 std::to_string(scale) + ", text \"" + text + "\"");
                    CountingFont oldFont(f.units, f.factor, f.kerning), newFont(f.units, f.factor, f.kerning);
                    const ClippedLines expected = ReferenceBreaker(oldFont, text, maxWidth, scale).run();
                    const ClippedLines actual = gamelua::detail::clipLines(newFont, text, maxWidth, scale);
                    ASSERT_EQ(actual.lines, expected.lines);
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
        ASSERT_EQ(actual.lines, expected.lines);
        ASSERT_GT(expected.lines.size(), 1u);
        EXPECT_LE(newFont.measurements + static_cast<int>(expected.lines.size()) - 1, oldFont.measurements);
    }
}

}  // namespace
}  // namespace gameluatest
