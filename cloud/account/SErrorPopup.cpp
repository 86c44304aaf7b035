/*
 * Draws an error bubble whose frame is computed from its text and from the button it points at.
 * One set of measures, picked by device kind, feeds both the label's setup and the sizing. The
 * text has to be set before anchoring, because the anchoring step measures it.
 */
#include <account/SErrorPopup.h>

#include <algorithm>

#include <account/SUtils.h>

namespace qvs {
namespace account {

namespace {

// Phone and pad measures of the bubble, in points.
struct Metrics {
    float fontSize, capWidth, capHeight, boxWidth, boxHeight, margin, minWidth, overhang;
};

const Metrics& metrics(bool pad) {
    static const Metrics phone = {12, 40, 20, 220, 90, 20, 211, 8};
    static const Metrics tablet = {18, 60, 30, 330, 135, 30, 312, 12};
    return pad ? tablet : phone;
}

}  // namespace

SErrorPopup::SErrorPopup() : pad_(SUtils::isPad()), label_(new SLabel()) {
    const Metrics& m = metrics(pad_);
    label_->setAlignment(Label::ALIGN_CENTER);
    label_->setWordWrap(true);
    label_->setNumberOfLines(2);
    label_->setClearBackground(true);
    label_->setTextColor("white");
    label_->setOpaque(false);
    label_->setFont(Font{"OpenSans", m.fontSize});
    setImage("error_popup_one_row");
    setStretchCaps(m.capWidth, m.capHeight);
    setHidden(true);
    addSubview(label_);
}

// Leaves the frame as it was; a longer or shorter text fits only after anchorToRect runs again.
void SErrorPopup::setText(const std::string& text) { label_->setText(text); }

TextSize SErrorPopup::naturalSize() const {
    const Metrics& m = metrics(pad_);
    TextSize s = TextMeasurer::current().measure(label_->text(), label_->font(), m.boxWidth, m.boxHeight,
                                                 label_->numberOfLines());
    s.width += m.margin;
    s.height += m.margin;
    return s;
}

// On a phone, a button at x 280 of width 20 and a text 150 wide give 170 with the margin, raised
// to 211, so x is 280 + 20 + 8 - 211 = 97.
void SErrorPopup::anchorToRect(const platform::Rect& rect) {
    const Metrics& m = metrics(pad_);
    const TextSize natural = naturalSize();
    platform::Rect f;
    f.width = std::max(natural.width, m.minWidth);
    f.x = rect.x + rect.width + m.overhang - f.width;
    if (!(f.x > 0)) f.x = 0;
    // The bubble overlaps the bottom of the button by 2 points.
    f.y = rect.y + rect.height - 2;
    if (!(f.y > 0)) f.y = 0;
    f.height = natural.height;
    setFrame(SUtils::integral(f));
    layoutSubviews();
}

void SErrorPopup::layoutSubviews() {
    platform::Rect bounds;
    bounds.width = frame().width;
    bounds.height = frame().height;
    label_->setFrame(bounds);
}

}  // namespace account
}  // namespace qvs
