// The speech-bubble error message of the account screens: a stretched bubble
// image with a two-line label, sized to its text and anchored under the right
// end of the error button it explains. Starts hidden. Main thread only.
#pragma once

#include <string>

#include <account/ImageView.h>
#include <account/SLabel.h>
#include <account/TextMeasurer.h>
#include <lang/Ptr.h>

namespace qvs {
namespace account {

class SErrorPopup : public ImageView {
public:
    // Sized for the current device (phone or pad).
    SErrorPopup();

    void setText(const std::string& text);
    const std::string& text() const { return label_->text(); }
    const lang::Ptr<SLabel>& label() const { return label_; }

    // The text's size in the label's font within the bubble's largest text box,
    // plus the bubble's margins.
    TextSize naturalSize() const;
    // Places the bubble under rect (the error button's frame, in the coordinates
    // of the popup's parent): at least the minimum width, its right end a little
    // right of the rectangle's, never left of 0 nor above 0.
    void anchorToRect(const platform::Rect& rect);
    // The label fills the bubble.
    void layoutSubviews();

private:
    bool pad_;
    lang::Ptr<SLabel> label_;
};

}  // namespace account
}  // namespace qvs
