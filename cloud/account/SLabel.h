// The account screens' label whose text is drawn in its bounds moved down by an
// inset and shortened by the same amount (10 points on a phone, 15 on a pad).
#pragma once

#include <account/Label.h>

namespace qvs {
namespace account {

class SLabel : public Label {
public:
    explicit SLabel(const platform::Rect& frame = platform::Rect()) : Label(frame) {}

    // The inset of the current device, in points.
    static float textInset();
    // Where the text is drawn, in the label's own coordinates.
    platform::Rect textRect() const;
};

}  // namespace account
}  // namespace qvs
