// The clipText line breaker as it was, measuring every candidate line from its
// start, kept as the reference the breaker is checked against, and a table of
// texts that exercise the breaking rules.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <GameLua/detail/ClipText.h>
#include <game/IFont.h>
#include <lang/UTFConverter.h>

namespace gameluatest {
namespace cliptext {

using gamelua::detail::ClippedLines;

// The breaker as it was, measuring every candidate line from its start.
class ReferenceBreaker {
public:
    // Both font and text are kept by reference and must outlive the breaker.
    ReferenceBreaker(game::IFont& font, const std::string& text, float maxWidth, float scale)
        : font_(font), text_(text), maxWidth_(maxWidth), scale_(scale), utf8_(lang::UTFConverter::UTF8) {}

    // Collects a word up to a break character, then tries it behind the line accepted so far. With
    // letters 10 wide, a space 5 and maxWidth 30, "ab" is accepted, "ab cd" measures 45 and fails,
    // "ab" is emitted, and "cd" is scanned again on an empty line. The result is moved out at the
    // end, so an object serves for one run.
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
                // Malformed UTF-8 leaves the loop at once, without emitting the line and word
                // still pending. U+0000 instead counts as a regular end, so what came before it is
                // still emitted.
                if (!decode(pos, length, c)) break;
                end = c == 0;
            }
            // With nothing pending the end adds no line: "ab\n" gives one line, not a second empty
            // one.
            if (end && wordChars == 0 && line.empty()) break;
            if (!end && c != SPACE && c != ZERO_WIDTH_SPACE && c != LINE_FEED && c != HYPHEN) {
                ++wordChars;
                pos += length;
                continue;
            }
            size_t wordBytes = pos - wordStart, chars = wordChars;
            // A hyphen stays with the word before it and is measured with it. The other break
            // characters are left out of the word.
            if (c == HYPHEN) ++wordBytes, ++chars;

            candidate.assign(line);
            // A space joins the line only together with the next word. If that word does not fit,
            // the line is emitted without the space.
            if (space) candidate += ' ';
            candidate.append(text_, wordStart, wordBytes);
            const size_t candidateChars = lineChars + (space ? 1 : 0) + chars;
            space = false;
            const float candidateWidth = width(candidate, candidateChars);
            // The comparison is strict: a line exactly maxWidth wide does not fit.
            if (candidateWidth < maxWidth_) {
                line.swap(candidate);
                lineChars = candidateChars;
                lineWidth = candidateWidth;
                wordChars = 0;
                if (!end) pos += length;
                wordStart = pos;
                // A line feed emits even an empty line, which is how "\n\n" yields blank ones.
                // After an emit at the end of the text, the next pass finds nothing pending and
                // stops.
                if (end || c == LINE_FEED) emit(line, lineChars, lineWidth);
                else if (c == SPACE) space = true;
            } else if (!line.empty()) {
                emit(line, lineChars, lineWidth);
                wordChars = 0;
                // Going back to the word's start with an empty line means that the word next
                // either fits alone or is cut, so the same word cannot come here twice.
                pos = wordStart;
            } else {
                const std::string word = text_.substr(wordStart, wordBytes);
                size_t k = 1;
                while (k < chars) {
                    // Looser than the fit test above: a prefix passes while its truncated width is
                    // not above maxWidth. Four letters of 10 at maxWidth 40 fail the fit test, yet
                    // come out whole.
                    if (std::trunc(width(word, k)) > maxWidth_) {
                        --k;
                        break;
                    }
                    ++k;
                }
                // At least one character is taken even when none fits; otherwise the loop would
                // not advance.
                k = std::max<size_t>(k, 1);
                // k counts characters, so it is turned into a byte offset by decoding, which keeps
                // multi-byte characters in one piece.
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
        // A decoded length of 0 counts as failure, since the scan would stand still on it.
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
        // Capping the count keeps a very large size_t from overflowing the int conversion.
        const int count = static_cast<int>(std::min<size_t>(characters, game::IFont::WHOLE_TEXT));
        return static_cast<float>(font_.getStringWidth(s, 0, count)) * scale_;
    }
    void emit(std::string& line, size_t& lineChars, float lineWidth) {
        // The width is that of the line as measured, before characters without a glyph are dropped
        // from the stored text, so they still count towards widestLine.
        result_.widestLine = std::max(result_.widestLine, std::ceil(lineWidth));
        result_.add(font_.getAvailableCharacters(line));
        line.clear();
        lineChars = 0;
    }

    game::IFont& font_;
    const std::string& text_;
    const float maxWidth_, scale_;
    const lang::UTFConverter utf8_;
    ClippedLines result_;
};

inline std::string longParagraph() {
    const char* const words[] = {"the", "morning", "light", "falls", "across", "far-off", "hills", "of",
                                 "grass", "and", "stone", "while", "rivers", "wind", "slowly", "south"};
    std::string t;
    // 7 and 16 share no factor, so all sixteen words come up before one repeats: the, of, slowly,
    // far-off and so on. The text is the same on every run.
    for (int i = 0; t.size() < 600; ++i) t += std::string(i ? " " : "") + words[(i * 7) % 16];
    return t;
}

inline const std::string ZWSP = "\xE2\x80\x8B";

inline const std::vector<std::string>& texts() {
    // Built once, so the returned reference stays valid. The text with a NUL gives its length, 10
    // + 1 + 5 = 16, because a plain literal would end at the NUL. The euro sign's literal is
    // closed before "100" so that the digits do not become part of the hex escape.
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
        "  averyveryveryverylongwordthatcannotfitanywhere after leading spaces, then more words",
        "fits on a line\nthen averyveryveryverylongwordthatcannotfitanywhere-and-more text\n",
        "word-\nnext - line -- end -",
        "tail space \n \n  x  ",
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "well-known far-off up-to-date --- a-",
        "-leading and trailing hyphen-",
        "-",
        "x-y-z",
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

}  // namespace cliptext
}  // namespace gameluatest
