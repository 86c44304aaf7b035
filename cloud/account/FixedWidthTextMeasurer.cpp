#include <account/FixedWidthTextMeasurer.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qvs {
namespace account {

namespace {

// Code points per word, words split at spaces; a newline ends a paragraph.
struct Paragraph {
    std::vector<size_t> words;  // code points of each word (0 for runs of spaces)
};

// A run of spaces only separates words and adds none. "ab  cd\n" gives one paragraph with {2, 2}
// and an empty one after the newline.
std::vector<Paragraph> splitText(const std::string& text) {
    std::vector<Paragraph> paragraphs(1);
    size_t word = 0;
    bool inWord = false;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;  // continuation byte of a code point
        if (c == '\n') {
            if (inWord) paragraphs.back().words.push_back(word);
            paragraphs.emplace_back();
            word = 0;
            inWord = false;
        } else if (c == ' ') {
            if (inWord) paragraphs.back().words.push_back(word);
            word = 0;
            inWord = false;
        } else {
            ++word;
            inWord = true;
        }
    }
    if (inWord) paragraphs.back().words.push_back(word);
    return paragraphs;
}

}  // namespace

FixedWidthTextMeasurer::FixedWidthTextMeasurer(float advancePerPoint, float lineHeightPerPoint)
    : advancePerPoint_(advancePerPoint), lineHeightPerPoint_(lineHeightPerPoint) {}

TextSize FixedWidthTextMeasurer::measure(const std::string& text, const Font& font, float maxWidth,
                                         float maxHeight, int maxLines) const {
    if (text.empty()) return TextSize();
    const double advance = std::max(0.0f, font.size * advancePerPoint_);
    const double lineHeight = std::max(0.0f, font.size * lineHeightPerPoint_);
    // Characters that fit one line; at least one so every word makes progress.
    size_t perLine = static_cast<size_t>(-1);
    // With no usable width limit perLine stays at the largest size_t; the 1e9 bound keeps the cast
    // to an integer in range.
    if (advance > 0 && std::isfinite(maxWidth) && maxWidth / advance < 1e9) {
        perLine = std::max<size_t>(1, static_cast<size_t>(std::floor(std::max(0.0f, maxWidth) / advance)));
    }
    std::vector<size_t> lines;  // characters on each line
    for (const Paragraph& p : splitText(text)) {
        size_t line = 0;
        bool lineUsed = false;
        for (size_t w : p.words) {
            // With perLine 4, a word of 10 fills two lines and leaves 2 characters that the next
            // word may join.
            while (w > perLine) {  // a word wider than the line breaks between characters
                if (lineUsed) lines.push_back(line);
                lines.push_back(perLine);
                w -= perLine;
                line = 0;
                lineUsed = false;
            }
            if (!lineUsed) {
                line = w;
                // The 1 is the space between the words.
                lineUsed = true;
            } else if (line + 1 + w <= perLine) {
                line += 1 + w;
            } else {
                lines.push_back(line);
                line = w;
            }
        }
        // An empty paragraph still takes a line, of width 0.
        lines.push_back(lineUsed ? line : 0);
    }
    size_t allowed = lines.size();
    if (maxLines > 0) allowed = std::min(allowed, static_cast<size_t>(maxLines));
    if (lineHeight > 0 && std::isfinite(maxHeight) && maxHeight / lineHeight < 1e9) {
        // At least one line is kept, even if maxHeight is lower than a line.
        allowed = std::min(allowed, std::max<size_t>(1, static_cast<size_t>(std::floor(std::max(0.0f, maxHeight) / lineHeight))));
    }
    size_t widest = 0;
    // Lines cut off by the limits do not widen the result.
    for (size_t i = 0; i < allowed; ++i) widest = std::max(widest, lines[i]);
    TextSize size;
    size.width = static_cast<float>(widest * advance);
    size.height = static_cast<float>(allowed * lineHeight);
    return size;
}

}  // namespace account
}  // namespace qvs
