// clipText: a localized text broken into lines that fit a width, published to
// the scripts in clippedText (lines, widestLine).
#include <GameLua/GameLua.h>
#include <GameLua/detail/ClipText.h>

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <memory>

#include <game/IFont.h>
#include <game/Resources.h>
#include <lang/UTFConverter.h>
#include <lua/LuaStackGuard.h>
#include <lua/LuaState.h>

namespace gamelua {
namespace detail {

namespace {

constexpr uint32_t SPACE = 32, LINE_FEED = 10, HYPHEN = 45, ZERO_WIDTH_SPACE = 0x200B;

const int64_t NO_ADVANCES[128] = {};

// The longest text (bytes) broken by Breaker::runAscii.
constexpr size_t MAX_ASCII_PASS = size_t(1) << 16;

// The bytes that may continue an ASCII word: all below 0x80 but NUL, space,
// line feed and hyphen.
struct WordBytes {
    bool is[256] = {};
    constexpr WordBytes() {
        for (int b = 1; b < 0x80; ++b) is[b] = b != SPACE && b != LINE_FEED && b != HYPHEN;
    }
};
constexpr WordBytes WORD_BYTES;

// Bytes of text by what they are to the ASCII breaking: bit 0 a break (space,
// line feed, hyphen), bit 1 a byte it leaves to the general breaking (NUL, and
// every byte of a multi-byte character).
struct AsciiKinds {
    uint8_t kind[256] = {};
    constexpr AsciiKinds() {
        kind[0] = 2;
        kind[SPACE] = kind[LINE_FEED] = kind[HYPHEN] = 1;
        for (int b = 0x80; b < 0x100; ++b) kind[b] = 2;
    }
};
constexpr AsciiKinds ASCII_KINDS;

// Plain ASCII word characters in a row from pos, read without decoding: their
// count and advances are added to chars and advance; returns where they end. The
// text's terminating NUL ends the run at its end. In locals of its own, so that
// the sums stay in registers through the loop.
inline size_t scanAscii(const char* text, size_t pos, const int64_t* advances, size_t& chars, int64_t& advance) {
    const size_t start = pos;
    int64_t sum = 0;
    for (uint8_t b; WORD_BYTES.is[b = static_cast<uint8_t>(text[pos])]; ++pos) sum += advances[b];
    chars += pos - start;
    advance += sum;
    return pos;
}

// A line being built from pieces of the text: while each piece follows the last
// in the text (a space between them is the text's own), the line is only its byte
// range; the first piece that does not (after a dropped zero-width space) copies
// it into a string of its own.
class LineText {
public:
    explicit LineText(const std::string& text) : text_(text) {}

    size_t size() const { return copied_ ? copy_.size() : end_ - begin_; }
    bool empty() const { return size() == 0; }
    // A space (when space), then text [start, start + bytes).
    void append(bool space, size_t start, size_t bytes) {
        if (!copied_) {
            if (begin_ == end_ && !space) {
                begin_ = end_ = start;
            } else if (begin_ == end_ && start > 0 && text_[start - 1] == ' ') {
                begin_ = end_ = start - 1;
            }
            const size_t from = space ? end_ + 1 : end_;
            if (from == start && (!space || text_[end_] == ' ')) {
                end_ = start + bytes;
                return;
            }
            copy_.assign(text_, begin_, end_ - begin_);
            copied_ = true;
        }
        if (space) copy_ += ' ';
        copy_.append(text_, start, bytes);
    }
    // Back to its first bytes.
    void resize(size_t bytes) {
        if (copied_) copy_.resize(bytes);
        else end_ = begin_ + bytes;
    }
    void clear() {
        begin_ = end_ = 0;
        copy_.clear();
        copied_ = false;
    }
    // The line's bytes, valid until the line changes.
    const char* data() const { return copied_ ? copy_.data() : text_.data() + begin_; }
    // The line's bytes; from here on the line is kept as a string.
    const std::string& str() {
        if (!copied_) {
            copy_.assign(text_, begin_, end_ - begin_);
            copied_ = true;
        }
        return copy_;
    }

private:
    const std::string& text_;
    size_t begin_ = 0, end_ = 0;
    bool copied_ = false;
    std::string copy_;
};

class Breaker {
public:
    // Widths come from font; without one (font null) the first width asked of
    // resources throws its exception, so texts that need no width still break.
    Breaker(game::IFont* font, game::Resources* resources, const std::string& text, float maxWidth, float scale)
        : font_(font), resources_(resources), text_(text), maxWidth_(maxWidth), scale_(scale),
          utf8_(lang::UTFConverter::UTF8), additive_(font && font->hasAdditiveWidths()) {
        if (additive_) {
            spaceSum_ = font_->pieceSum(" ", 0, 1);
            ascii_ = font_->asciiAdvances();
        }
    }

    ClippedLines run() {
        size_t pos = 0;
        bool space = false;
        // The ASCII pass keeps 16 bytes per byte of text: longer texts take the
        // general breaking, which keeps none.
        if (additive_ && ascii_ && text_.size() <= MAX_ASCII_PASS && !runAscii(pos, space))
            return std::move(result_);
        return runFrom(pos, space);
    }

private:
    // The breaking of runFrom for a text of ASCII characters but NUL, with the
    // font's ASCII advances: one pass records each break's position with the sum
    // of the advances before it, so every line and candidate is a range of the
    // text whose sum is a difference of two of them. Returns false when the text
    // was broken whole; true, with the state to go on from, when the text is not
    // of that kind (at its start) or a word alone is too wide (the line is then
    // empty), which runFrom handles.
    bool runAscii(size_t& resumeAt, bool& resumeSpaced) {
        const size_t size = text_.size();
        const uint8_t* const data = reinterpret_cast<const uint8_t*>(text_.data());
        const int64_t* const advances = ascii_;
        // breakAt[n]: the n-th break and the sum of text [0, it); one more entry
        // stands for the text's end. Left unset: every entry read is written first.
        struct Break {
            size_t at;
            int64_t sum;
        };
        const std::unique_ptr<Break[]> breakList(new Break[size + 1]);
        Break* const breakAt = breakList.get();
        size_t breaks = 0;
        unsigned other = 0;
        int64_t sum = 0;
        // Without branches on the bytes: each one is written to the next free slot,
        // which only a break keeps.
        for (size_t i = 0; i < size; ++i) {
            const uint8_t b = data[i];
            const uint8_t kind = ASCII_KINDS.kind[b];
            breakAt[breaks] = Break{i, sum};
            breaks += kind & 1;
            other |= kind;
            sum += advances[b & 0x7F];
        }
        if (other & 2) return true;
        breakAt[breaks] = Break{size, sum};

        const int64_t spaceAdvance = advances[SPACE];
        const float maxWidth = maxWidth_, scale = scale_;
        game::IFont* const font = font_;
        // The line is text [lineBegin, lineEnd), the sum of [0, lineBegin) is
        // lineBeginSum; the word starts at wordStart, after a space when spaced.
        size_t lineBegin = 0, lineEnd = 0, wordStart = 0;
        int64_t lineBeginSum = 0, wordStartSum = 0;
        float lineWidth = 0;
        bool spaced = false;
        result_.bytes.reserve(size);
        for (size_t next = 0;;) {
            const size_t at = breakAt[next].at;
            const bool end = next == breaks;
            const bool lineEmpty = lineBegin == lineEnd;
            if (end && wordStart == size && lineEmpty) return false;
            const uint8_t c = end ? 0 : data[at];
            const bool hyphen = c == HYPHEN;
            const size_t wordEnd = at + hyphen;
            const int64_t wordEndSum = breakAt[next].sum + (hyphen ? advances[HYPHEN] : 0);
            // The candidate: the line, its space and the word, all the text's own.
            size_t begin = lineBegin;
            int64_t beginSum = lineBeginSum;
            if (lineEmpty) {
                begin = wordStart - (spaced ? 1 : 0);
                beginSum = wordStartSum - (spaced ? spaceAdvance : 0);
            }
            const int64_t characters = static_cast<int64_t>(wordEnd - begin);
            const float width = static_cast<float>(font->lineWidth(wordEndSum - beginSum, characters)) * scale;
            if (width < maxWidth) {
                lineBegin = begin;
                lineBeginSum = beginSum;
                lineEnd = wordEnd;
                lineWidth = width;
                spaced = c == SPACE;
                if (end) {
                    emitRange(lineBegin, lineEnd, width);
                    return false;
                }
                ++next;
                wordStart = at + 1;
                wordStartSum = breakAt[next - 1].sum + advances[c];
                if (c == LINE_FEED) {
                    emitRange(lineBegin, lineEnd, width);
                    lineBegin = lineEnd = wordStart;
                    lineBeginSum = wordStartSum;
                }
            } else if (!lineEmpty) {
                // The word starts the next line and is tested again alone.
                emitRange(lineBegin, lineEnd, lineWidth);
                lineBegin = lineEnd = wordStart;
                lineBeginSum = wordStartSum;
                spaced = false;
            } else {
                resumeAt = wordStart;
                resumeSpaced = spaced;
                knownWidth_ = width;
                widthKnown_ = true;
                return true;
            }
        }
    }

    void emitRange(size_t begin, size_t end, float width) {
        result_.widestLine = std::max(result_.widestLine, std::ceil(width));
        font_->appendAvailableCharacters(text_.data() + begin, end - begin, result_.bytes);
        result_.ends.push_back(result_.bytes.size());
    }

    // The general breaking from pos on, with an empty line; spaced: a space (the
    // text's own, before pos) leads the first word.
    ClippedLines runFrom(size_t pos, bool spaced) {
        // The word being read is text_[wordStart, pos) (and the hyphen at pos);
        // character counts are kept alongside so that no string is counted again.
        size_t wordStart = pos, wordChars = 0, lineChars = 0;
        // With the font's ASCII advances, the sum of the word's advances so far,
        // valid while wordAscii holds (no other character read into the word).
        int64_t wordAdvance = 0;
        bool wordAscii = true;
        const int64_t* const advances = ascii_ ? ascii_ : NO_ADVANCES;
        // Copies in locals: they stay in registers across the font's calls.
        const int64_t hyphenAdvance = advances[HYPHEN];
        const game::IFont::WidthSum spaceSum = spaceSum_;
        const float maxWidth = maxWidth_, scale = scale_;
        const bool additive = additive_, asciiTable = ascii_ != nullptr;
        game::IFont* const font = font_;
        const char* const data = text_.data();
        // Of line, with a font of additive widths.
        game::IFont::WidthSum lineSum;
        // Also the candidate: the word is appended to it for the fit test and cut
        // off again when it does not fit, so no line is copied.
        LineText line(text_);
        bool space = spaced;  // a space separates line and word
        float lineWidth = 0;  // width of line, kept from its fit test
        const size_t size = text_.size();
        // Lines are pieces of the text with at most its own spaces between them.
        result_.bytes.reserve(size);
        for (;;) {
            pos = scanAscii(data, pos, advances, wordChars, wordAdvance);
            uint32_t c = 0;
            size_t length = 0;
            bool end = pos >= size;
            if (!end) {
                if (!decode(pos, length, c)) break;
                end = c == 0;
            }
            if (end && wordChars == 0 && line.empty()) break;
            if (!end && c != SPACE && c != ZERO_WIDTH_SPACE && c != LINE_FEED && c != HYPHEN) {
                ++wordChars;
                wordAscii = wordAscii && c < 0x80;
                pos += length;
                continue;
            }
            size_t wordBytes = pos - wordStart, chars = wordChars;
            if (c == HYPHEN) ++wordBytes, ++chars;

            const size_t lineBytes = line.size();
            const bool spaced = space;
            line.append(space, wordStart, wordBytes);
            const size_t candidateChars = lineChars + (space ? 1 : 0) + chars;
            space = false;
            game::IFont::WidthSum candidateSum;
            float candidateWidth;
            if (additive) {
                candidateSum = lineSum;
                if (spaced) candidateSum += spaceSum;
                if (asciiTable && wordAscii) {
                    candidateSum.advance += wordAdvance + (c == HYPHEN ? hyphenAdvance : 0);
                    candidateSum.characters += static_cast<int64_t>(chars);
                } else {
                    candidateSum += wordSum(wordStart, wordBytes);
                }
                // The first candidate after runAscii is the one it measured last.
                candidateWidth = widthKnown_ ? knownWidth_
                                             : static_cast<float>(font->lineWidth(candidateSum.advance,
                                                                                  candidateSum.characters)) *
                                                   scale;
                widthKnown_ = false;
            } else {
                candidateWidth = width(line.str(), candidateChars);
            }
            if (candidateWidth < maxWidth) {
                lineSum = candidateSum;
                lineChars = candidateChars;
                lineWidth = candidateWidth;
                wordChars = 0;
                wordAdvance = 0;
                wordAscii = true;
                if (!end) pos += length;
                wordStart = pos;
                if (end || c == LINE_FEED) emit(line, lineChars, lineSum, lineWidth);
                else if (c == SPACE) space = true;
            } else if (lineBytes > 0) {
                // The word starts the next line. pos and wordChars still describe
                // it, so the next round measures it alone without reading it again.
                line.resize(lineBytes);
                emit(line, lineChars, lineSum, lineWidth);
            } else {
                // The word alone is too wide: its longest prefix that fits, at
                // least one character, makes a line; the rest is read again.
                // Unless a space led it, line is the word and was measured whole.
                const std::string word = text_.substr(wordStart, wordBytes);
                if (spaced) prefixWidths_.clear();
                else prefixWidths_.assign(1, Prefix{chars, candidateWidth});
                size_t k = 1;
                while (k < chars) {
                    const float w = width(word, k);
                    prefixWidths_.push_back(Prefix{k, w});
                    if (std::trunc(w) > maxWidth_) {
                        --k;
                        break;
                    }
                    ++k;
                }
                k = std::max<size_t>(k, 1);
                const size_t cut = advance(wordStart, k);
                line.clear();
                line.append(false, wordStart, cut - wordStart);
                lineChars = k;
                emit(line, lineChars, lineSum, prefixWidth(line.str(), k));
                wordChars = 0;
                wordAdvance = 0;
                wordAscii = true;
                pos = wordStart = cut;
            }
        }
        return std::move(result_);
    }

    // The width of a word's first characters, measured during a cut.
    struct Prefix {
        size_t characters;
        float width;
    };

    bool decode(size_t at, size_t& length, uint32_t& c) const {
        const uint8_t first = static_cast<uint8_t>(text_[at]);
        if (first < 0x80) {  // what the converter makes of a single byte
            length = 1;
            c = first;
            return true;
        }
        const uint8_t* begin = reinterpret_cast<const uint8_t*>(text_.data()) + at;
        const uint8_t* end = reinterpret_cast<const uint8_t*>(text_.data()) + text_.size();
        return utf8_.decode(begin, end, &length, &c) && length > 0;
    }
    // The byte offset k characters after at (text decoded before, so valid).
    size_t advance(size_t at, size_t k) const {
        while (k-- > 0 && at < text_.size()) {
            size_t length = 0;
            uint32_t c;
            if (!decode(at, length, c)) break;
            at += length;
        }
        return at;
    }
    // Of the first characters of s (code points), in pixels after scaling.
    float width(const std::string& s, size_t characters) {
        const int count = static_cast<int>(std::min<size_t>(characters, game::IFont::WHOLE_TEXT));
        // Empty lines (line feeds in a row) all measure the same empty range.
        if (count == 0 && s.empty() && emptyMeasured_) return emptyWidth_;
        const int w = font_ ? font_->getStringWidth(s, 0, count) : resources_->getStringWidth(s, 0, count);
        const float scaled = static_cast<float>(w) * scale_;
        if (count == 0 && s.empty()) emptyMeasured_ = true, emptyWidth_ = scaled;
        return scaled;
    }
    // The width of the cut word's first k characters: taken from the cut's own
    // measurements (the same characters measured as the same range), else measured.
    float prefixWidth(const std::string& prefix, size_t k) {
        for (const Prefix& p : prefixWidths_)
            if (p.characters == k) return p.width;
        return width(prefix, k);
    }
    void emit(LineText& line, size_t& lineChars, game::IFont::WidthSum& lineSum, float lineWidth) {
        result_.widestLine = std::max(result_.widestLine, std::ceil(lineWidth));
        font_->appendAvailableCharacters(line.data(), line.size(), result_.bytes);
        result_.ends.push_back(result_.bytes.size());
        line.clear();
        lineChars = 0;
        lineSum = game::IFont::WidthSum();
    }
    // The sum of the word text_[start, start + bytes); a word that starts the
    // next line is measured once for both fit tests.
    game::IFont::WidthSum wordSum(size_t start, size_t bytes) {
        if (start != lastWordStart_ || bytes != lastWordBytes_) {
            lastWordStart_ = start;
            lastWordBytes_ = bytes;
            lastWordSum_ = font_->pieceSum(text_, start, start + bytes);
        }
        return lastWordSum_;
    }

    game::IFont* const font_;
    game::Resources* const resources_;
    const std::string& text_;
    const float maxWidth_, scale_;
    const lang::UTFConverter utf8_;
    // With a font of additive widths, each word is measured once and a candidate
    // line's width comes from the sum of the line, the space and the word.
    const bool additive_;
    // The font's advances of ASCII code points, or null.
    const int64_t* ascii_ = nullptr;
    game::IFont::WidthSum spaceSum_, lastWordSum_;
    size_t lastWordStart_ = SIZE_MAX, lastWordBytes_ = 0;
    std::vector<Prefix> prefixWidths_;
    // A width runAscii measured and runFrom's first fit test takes.
    bool widthKnown_ = false;
    float knownWidth_ = 0;
    bool emptyMeasured_ = false;
    float emptyWidth_ = 0;
    ClippedLines result_;
};

}  // namespace

ClippedLines clipLines(game::Resources& resources, const std::string& text, float maxWidth, float scale) {
    return Breaker(resources.getFont(), &resources, text, maxWidth, scale).run();
}

ClippedLines clipLines(game::IFont& font, const std::string& text, float maxWidth, float scale) {
    return Breaker(&font, nullptr, text, maxWidth, scale).run();
}

}  // namespace detail
}  // namespace gamelua

void GameLua::clipText(const std::string& textGroupSetName, const std::string& key, float maxWidth) {
    // Read in place: breaking asks only the font, which changes no text group.
    const std::string& text = resources->getString(textGroupSetName, key);
    const float scale = isNumber("g_ui_scale") ? get<float>("g_ui_scale") : 1.0f;
    const gamelua::detail::ClippedLines clipped = gamelua::detail::clipLines(*resources, text, maxWidth, scale);
    // Built on the stack at its final size: no growing and no table push per line.
    lua_State* L = getState()->getLuaState();
    const lua::LuaStackGuard guard(L);
    lua_checkstack(L, 2);
    lua_createtable(L, static_cast<int>(std::min<size_t>(clipped.count(), INT_MAX)), 0);
    for (size_t i = 0; i < clipped.count(); ++i) {
        lua_pushlstring(L, clipped.lineData(i), clipped.lineSize(i));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    const lua::LuaTable lines(getState(), -1);
    clippedTextTable.set("widestLine", clipped.widestLine);
    clippedTextTable.set("lines", lines);
}
