// Measures text for the account screens' layout (error bubbles, two-row boxes,
// labels sized to their text). The host installs the measurer of its text
// renderer; until then, and in tests, a fixed-width measurer answers.
#pragma once

#include <memory>
#include <string>

#include <account/Font.h>

namespace qvs {
namespace account {

struct TextSize {
    float width = 0;   // points
    float height = 0;  // points
};

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;

    // The size of text in font, wrapped at word boundaries within maxWidth (a word
    // wider than that is broken between characters), at most maxLines lines (0:
    // any number) and no more lines than fit maxHeight (one at least). Empty text
    // measures 0 by 0.
    virtual TextSize measure(const std::string& text, const Font& font, float maxWidth, float maxHeight,
                             int maxLines) const = 0;

    // The width of text on one unbounded line.
    float lineWidth(const std::string& text, const Font& font) const;

    // The installed measurer (a FixedWidthTextMeasurer until one is set). Main thread.
    static const TextMeasurer& current();
    // Installs measurer (null restores the fixed-width one); returns the previous.
    static std::shared_ptr<const TextMeasurer> setCurrent(std::shared_ptr<const TextMeasurer> measurer);
};

}  // namespace account
}  // namespace qvs
