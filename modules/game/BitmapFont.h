// A font whose glyphs are rectangles of one or more images: each glyph is a sprite
// (named by the decimal code point, pivot at the left end of its baseline) of one of
// the font's sheets, drawn like any sprite. Read from a ".font.json" description or
// from the "FONT" chunks of a chunked data file. Texts are UTF-8; ranges count code
// points. Complete once constructed; main thread only.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include <game/IFont.h>
#include <game/SpriteSheet.h>
#include <lang/Identifier.h>
#include <lang/Ptr.h>

namespace io {
class InputStream;
}

namespace game {

class BitmapFont : public IFont {
public:
    static const lang::Identifier PLACEHOLDER_GLYPH;

    // Reads the bundle file at path whole, then the reader load chooses. The context
    // makes the images only. File, JSON, stream and image failures pass on.
    BitmapFont(gr::Context* context, const std::string& path);
    // An empty font (no glyphs, metrics 0) for the readers below.
    BitmapFont();
    ~BitmapFont() override;

    // The JSON reader when path contains ".font.json" anywhere, else the chunk reader.
    void load(gr::Context* context, io::InputStream* in, const std::string& path);
    // A file that is not a font logs a warning and leaves the font empty.
    void loadJSON(gr::Context* context, io::InputStream* in, const std::string& path);
    // A stream without the chunk magic leaves the font empty.
    void loadChunkFile(gr::Context* context, io::InputStream* in, const std::string& path);

    using IFont::drawString;
    void drawString(gr::Context* context, const std::string& text, int start, int count, float x, float y,
                    Anchor anchor, float scaleX, float scaleY) override;
    std::string getAvailableCharacters(const std::string& text) override;
    bool hasCharacter(int codePoint) override { return glyphs_.count(codePoint) != 0; }
    int getStringWidth(const std::string& text, int start, int count) override;
    int getStringHeight(const std::string& text, int start, int count) override;
    int getHeight() override;
    int getMaxAscending() override { return maxAscending_; }
    int getMaxDescending() override { return maxDescending_; }
    // A line's width is its glyphs' widths plus the tracking between them.
    bool hasAdditiveWidths() override { return true; }
    WidthSum pieceSum(const std::string& text, size_t begin, size_t end) override;
    int lineWidth(int64_t advance, int64_t characters) override;
    // Made on first use after the glyphs or the leading change.
    const int64_t* asciiAdvances() override;
    int getLeading() override { return leading_; }
    int getTracking() override { return tracking_; }
    gr::Rect getAnchorOffset(const std::string& text, Anchor anchor, int start, int count) override;

    const std::vector<lang::Ptr<SpriteSheet>>& getSheets() const { return sheets_; }
    // Null for a character without a glyph.
    Sprite* getGlyph(int codePoint) const;

private:
    // The sheet over the image named relative to the font file's folder; appended.
    SpriteSheet* appendSheet(gr::Context* context, const std::string& fontPath, const std::string& imageName);
    void addGlyph(SpriteSheet* sheet, int codePoint, int x, int y, int width, int height, int baseline);
    // The code points of the clamped range (negative start or count count as 0).
    static std::wstring range(const std::string& text, int start, int count);
    // The largest baseline and part below it over the glyphs of the range, blanks
    // and line breaks left out.
    void verticalExtent(const std::wstring& codes, int& above, int& below) const;
    // Calls visit(codePoint) for the code points of range(text, start, count) in
    // order, without building them.
    template <class Visit>
    static void forEachInRange(const std::string& text, int start, int count, Visit visit);
    int width(const std::string& text, int start, int count) const;

    std::map<int, Sprite*> glyphs_;
    // The glyphs of code points below ASCII again, looked up without a search.
    static constexpr int ASCII = 128;
    std::array<Sprite*, ASCII> ascii_{};
    std::array<int64_t, ASCII> asciiAdvances_{};
    bool asciiAdvancesMade_ = false;  // asciiAdvances_ holds the current glyphs' widths
    std::vector<lang::Ptr<SpriteSheet>> sheets_;
    int tracking_ = 0;
    int maxAscending_ = 0;
    int maxDescending_ = 0;
    int leading_ = 0;
};

}  // namespace game
