// A push button of the account screens: title and its font, the image for the
// normal and the highlighted state, and the action a touch-up inside (or a tap
// recogniser on it) runs. Main thread only.
#pragma once

#include <functional>
#include <string>

#include <account/Font.h>
#include <ui/View.h>

namespace qvs {
namespace account {

class Button : public platform::View {
public:
    explicit Button(const platform::Rect& frame = platform::Rect()) : View(frame) {}

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }
    const Font& titleFont() const { return titleFont_; }
    void setTitleFont(const Font& font) { titleFont_ = font; }
    bool titleShrinksToFit() const { return titleShrinks_; }
    void setTitleShrinksToFit(bool shrinks) { titleShrinks_ = shrinks; }
    const std::string& image() const { return image_; }
    void setImage(const std::string& image) { image_ = image; }
    const std::string& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(const std::string& image) { highlightedImage_ = image; }

    void setAction(std::function<void()> action) { action_ = std::move(action); }
    // The player's touch-up inside: runs the action; false when hidden or without one.
    bool press();

private:
    std::string title_;
    Font titleFont_;
    bool titleShrinks_ = false;
    std::string image_;
    std::string highlightedImage_;
    std::function<void()> action_;
};

}  // namespace account
}  // namespace qvs
