/*
 * Computes the text area from the current frame on each call, so it follows later frame changes
 * without stored state.
 */
#include <account/SLabel.h>

#include <account/SUtils.h>

namespace qvs {
namespace account {

float SLabel::textInset() { return SUtils::isPad() ? 15.0f : 10.0f; }

platform::Rect SLabel::textRect() const {
    const float inset = textInset();
    platform::Rect r;
    r.y = inset;
    r.width = frame().width;
    r.height = frame().height - inset;
    return r;
}

}  // namespace account
}  // namespace qvs
