/*
 * Holds the one text measurer shared by the account screens in a function-local static, created on
 * first use; setCurrent puts a fixed-width measurer in place of null, so current has an object to
 * return.
 */
#include <account/TextMeasurer.h>

#include <limits>

#include <account/FixedWidthTextMeasurer.h>

namespace qvs {
namespace account {

namespace {

std::shared_ptr<const TextMeasurer>& installed() {
    static std::shared_ptr<const TextMeasurer> m = std::make_shared<FixedWidthTextMeasurer>();
    return m;
}

}  // namespace

float TextMeasurer::lineWidth(const std::string& text, const Font& font) const {
    const float unbounded = std::numeric_limits<float>::max();
    return measure(text, font, unbounded, unbounded, 1).width;
}

// The reference lasts only while this measurer is installed or held elsewhere, so do not keep it
// across a call to setCurrent.
const TextMeasurer& TextMeasurer::current() { return *installed(); }

std::shared_ptr<const TextMeasurer> TextMeasurer::setCurrent(std::shared_ptr<const TextMeasurer> measurer) {
    std::shared_ptr<const TextMeasurer> previous = installed();
    installed() = measurer ? std::move(measurer) : std::make_shared<FixedWidthTextMeasurer>();
    return previous;
}

}  // namespace account
}  // namespace qvs
