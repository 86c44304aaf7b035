// A font the platform offers by name (PostScript or full name), at a point size, in
// one colour and optionally with an outline. Whole texts are rendered into label
// images kept by game::LabelPool, so a text drawn every frame is rendered once.
// Drawing ranges count bytes of the UTF-8 text, measuring ranges count characters.
// Fixed once constructed; main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <game/IFont.h>
#include <game/LabelPool.h>
#include <gr/Color.h>

namespace game {

class SystemFont : public IFont {
public:
    enum Style { NORMAL = 0, BOLD = 1, ITALIC = 2 };

    // Throws lang::Exception "Font {0} is not available." for an unknown name and
    // "Style {0} is not available for font {1}." for a style other than NORMAL. The
    // context is not kept. strokeWidth below 1: no outline.
    SystemFont(gr::Context* context, const std::string& fontName, int size, const gr::Color& color, int style,
               int strokeWidth, const gr::Color& strokeColor);
    ~SystemFont() override;

    // Names usable as fontName, family by family; read from the platform once.
    static const std::vector<std::string>& getAvailableFonts();

    using IFont::drawString;
    void drawString(gr::Context* context, const std::string& text, int start, int count, float x, float y,
                    Anchor anchor, float scaleX, float scaleY) override;
    std::string getAvailableCharacters(const std::string& text) override { return text; }
    void appendAvailableCharacters(const char* data, size_t size, std::string& out) override {
        out.append(data, size);
    }
    bool hasCharacter(int) override { return true; }
    int getStringWidth(const std::string& text, int start, int count) override {
        return measureWidth(text, start, count);
    }
    // A line's width is its rounded-up sum of advances.
    bool hasAdditiveWidths() override { return true; }
    WidthSum pieceSum(const std::string& text, size_t begin, size_t end) override;
    int lineWidth(int64_t advance, int64_t characters) override;
    // Loads the advances of all 128 code points on the first call.
    const int64_t* asciiAdvances() override;
    int getStringHeight(const std::string& text, int start, int count) override {
        return measureHeight(text, start, count);
    }
    int getMaxAscending() override;
    int getMaxDescending() override;
    int getLeading() override;
    int getTracking() override { return 0; }
    gr::Rect getAnchorOffset(const std::string& text, Anchor anchor, int start, int count) override;

    // The widest line of the character range, rounded up.
    int measureWidth(const std::string& text, int start, int count);
    // The lines of the whole text times the range's platform height, rounded up.
    int measureHeight(const std::string& text, int start, int count);
    // The platform's size of text (widest line, lines times line height).
    void platformSize(const std::string& text, double& width, double& height);
    // Renders text as drawString would store it: a new label of a new context image.
    lang::Ptr<LabelPool::Label> render(gr::Context* context, const std::string& text, const std::string& part);
    LabelPool::Key keyOf(const std::string& part) const;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace game
