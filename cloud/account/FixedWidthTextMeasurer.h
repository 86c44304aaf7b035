// A text measurer in which every character (UTF-8 code point) is equally wide:
// advancePerPoint times the font size; a line is lineHeightPerPoint times the
// font size high. Deterministic, so layouts can be checked against numbers.
#pragma once

#include <account/TextMeasurer.h>

namespace qvs {
namespace account {

class FixedWidthTextMeasurer : public TextMeasurer {
public:
    explicit FixedWidthTextMeasurer(float advancePerPoint = 0.5f, float lineHeightPerPoint = 1.25f);

    TextSize measure(const std::string& text, const Font& font, float maxWidth, float maxHeight,
                     int maxLines) const override;

private:
    float advancePerPoint_;
    float lineHeightPerPoint_;
};

}  // namespace account
}  // namespace qvs
