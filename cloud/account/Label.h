// A text label of the account screens: text, font, colour, alignment, line
// limits and the shrink-to-fit flag, plus an optional tap action (a tap
// recogniser on the label). Main thread only.
#pragma once

#include <functional>
#include <string>

#include <account/Font.h>
#include <ui/View.h>

namespace qvs {
namespace account {

class Label : public platform::View {
public:
    enum Alignment { ALIGN_LEFT, ALIGN_CENTER, ALIGN_RIGHT };

    explicit Label(const platform::Rect& frame = platform::Rect()) : View(frame) {}

    const std::string& text() const { return text_; }
    void setText(const std::string& text) { text_ = text; }
    const Font& font() const { return font_; }
    void setFont(const Font& font) { font_ = font; }
    const std::string& textColor() const { return textColor_; }
    void setTextColor(const std::string& color) { textColor_ = color; }
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment alignment) { alignment_ = alignment; }
    // 0: as many lines as the text needs.
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines) { lines_ = lines; }
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool wrap) { wordWrap_ = wrap; }
    bool adjustsFontSizeToFitWidth() const { return shrinks_; }
    void setAdjustsFontSizeToFitWidth(bool shrinks) { shrinks_ = shrinks; }
    bool clearBackground() const { return clear_; }
    void setClearBackground(bool clear) { clear_ = clear; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }

    void setTapAction(std::function<void()> action) { tapAction_ = std::move(action); }
    // A tap on the label: runs the tap action; false when hidden or without one.
    bool tap();

private:
    std::string text_;
    Font font_;
    std::string textColor_ = "black";
    Alignment alignment_ = ALIGN_LEFT;
    int lines_ = 1;
    bool wordWrap_ = false;
    bool shrinks_ = false;
    bool clear_ = false;
    bool opaque_ = true;
    std::function<void()> tapAction_;
};

}  // namespace account
}  // namespace qvs
