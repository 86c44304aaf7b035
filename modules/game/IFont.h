// The font interface the toolkit draws and measures text through (bitmap fonts and
// system fonts implement it). Texts are UTF-8; positions and sizes are in the
// context's 2D pixel space; metrics are whole pixels at scale 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <game/Anchor.h>
#include <gr/Rect.h>
#include <lang/Object.h>

namespace gr {
class Context;
}

namespace game {

class IFont : public lang::Object {
public:
    // The count that stands for "to the end of the text".
    static constexpr int WHOLE_TEXT = 0x7FFFFFFF;

    ~IFont() override;

    // The range form with start 0 and count WHOLE_TEXT.
    virtual void drawString(gr::Context* context, const std::string& text, float x, float y, Anchor anchor,
                            float scaleX, float scaleY);
    virtual void drawString(gr::Context* context, const std::string& text, int start, int count, float x,
                            float y, Anchor anchor, float scaleX, float scaleY) = 0;
    // The drawable characters of text in text order, every occurrence kept.
    virtual std::string getAvailableCharacters(const std::string& text) = 0;
    // Appends getAvailableCharacters of the text [data, data + size) to out; a
    // font that keeps every character appends the bytes without a string between.
    virtual void appendAvailableCharacters(const char* data, size_t size, std::string& out);
    virtual bool hasCharacter(int codePoint) = 0;
    virtual int getStringWidth(const std::string& text, int start, int count) = 0;
    virtual int getStringHeight(const std::string& text, int start, int count) = 0;
    // Always getMaxAscending() + getMaxDescending().
    virtual int getHeight();
    virtual int getMaxAscending() = 0;
    // Below the baseline, positive.
    virtual int getMaxDescending() = 0;
    virtual int getLeading() = 0;
    virtual int getTracking() = 0;
    // The rectangle the drawn range covers, relative to the drawing position.
    virtual gr::Rect getAnchorOffset(const std::string& text, Anchor anchor, int start, int count) = 0;

    // Line breaking measures each word once where the font allows it: a font
    // that counts ranges in characters and whose width of a text without line
    // feeds follows from sums over its characters returns true from
    // hasAdditiveWidths; the width of a line is then
    // lineWidth of the added pieceSums of its pieces (split between characters),
    // equal to getStringWidth(line, 0, WHOLE_TEXT). Other fonts (the default) are
    // measured line by line.
    struct WidthSum {
        int64_t advance = 0;     // in the font's own units
        int64_t characters = 0;  // as the font counts them
        WidthSum& operator+=(const WidthSum& o) {
            advance += o.advance;
            characters += o.characters;
            return *this;
        }
    };
    virtual bool hasAdditiveWidths() { return false; }
    // The sum of text's bytes [begin, end): valid UTF-8 without line feeds.
    virtual WidthSum pieceSum(const std::string& text, size_t begin, size_t end);
    // Takes the fields of the line's WidthSum (passed in registers: it is called per candidate line).
    virtual int lineWidth(int64_t advance, int64_t characters);
    // A font of additive widths may also give the advance pieceSum adds for each
    // code point below 128 (each counting one character) as a table of 128, so
    // that a breaker sums ASCII words in its own scan; null (the default) leaves
    // every piece to pieceSum. The table stays valid until the font is changed or
    // destroyed.
    virtual const int64_t* asciiAdvances() { return nullptr; }

    // Clamps a range to a text of length units (characters or bytes, as the
    // implementation counts): start becomes min(start, length), count is cut so the
    // range ends at length at the latest. start and count must not be negative.
    static void clampRange(int length, int& start, int& count);
};

}  // namespace game
