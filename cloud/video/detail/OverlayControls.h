// The two controls of the overlay the view kit lacks: a text label with a pattern
// background image and a font size, and a progress bar (0 to 1).
#pragma once

#include <string>

#include <ui/View.h>

namespace qvs {
namespace ads {
namespace detail {

class Label : public platform::View {
public:
    std::string text;
    std::string patternImage;  // bundle image tiled behind the text
    float fontSize = 0;        // points of the system font
};

class ProgressBar : public platform::View {
public:
    // The bar's own height in points (the default style's).
    static constexpr float HEIGHT = 2;
    float progress = 0;
};

}  // namespace detail
}  // namespace ads
}  // namespace qvs
