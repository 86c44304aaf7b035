/*
 * Defaults a concrete font inherits: convenience calls forward to the virtual methods it
 * implements, and the width sums stay zero unless it overrides them.
 */
#include <game/IFont.h>

#include <algorithm>
#include <cstdint>

namespace game {

IFont::~IFont() = default;

void IFont::drawString(gr::Context* context, const std::string& text, float x, float y, Anchor anchor,
                       float scaleX, float scaleY) {
    drawString(context, text, 0, WHOLE_TEXT, x, y, anchor, scaleX, scaleY);
}

void IFont::appendAvailableCharacters(const char* data, size_t size, std::string& out) {
    out += getAvailableCharacters(std::string(data, size));
}

IFont::WidthSum IFont::pieceSum(const std::string&, size_t, size_t) { return WidthSum(); }

int IFont::lineWidth(int64_t, int64_t) { return 0; }

int IFont::getHeight() { return getMaxAscending() + getMaxDescending(); }

// For length 10, start 4 with WHOLE_TEXT gives count 6; start 12 with count 3 becomes start 10,
// count 0.
void IFont::clampRange(int length, int& start, int& count) {
    start = std::min(start, length);
    // 64-bit sum: start + WHOLE_TEXT would overflow an int.
    if (static_cast<int64_t>(start) + count > length) count = length - start;
}

}  // namespace game
