// A box that lays its subviews out in one centred row when they fit its width,
// else in two rows. Labels first take the width of their text. Main thread only.
#pragma once

#include <ui/View.h>

namespace qvs {
namespace account {

class SHVBox : public platform::View {
public:
    explicit SHVBox(const platform::Rect& frame = platform::Rect()) : View(frame) {}

    float spacing() const { return spacing_; }
    void setSpacing(float spacing) { spacing_ = spacing; }

    // Sizes the labels to their texts, then places every subview. Call after a
    // text, the spacing or the box's frame changed.
    void layoutSubviews();

private:
    float spacing_ = 0;  // points between neighbours
};

}  // namespace account
}  // namespace qvs
