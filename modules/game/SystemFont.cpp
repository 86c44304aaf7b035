/*
 * Draws and measures text with a FreeType face, turning each drawn piece of text into one image
 * that later draws reuse. drawString places the text by its anchor, asks the shared pool for a
 * label under keyOf's key and calls render only when none is found. Measuring adds up glyph
 * advances in 26.6 fixed point (64 units to a pixel) and rounds up to whole pixels once per line.
 * Each constructed font holds one acquire on the pool, given back by its destructor.
 */
#include <game/SystemFont.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <game/detail/CodePoints.h>
#include <game/detail/FreeTypeFace.h>
#include <game/detail/Numeric.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <img/SurfaceFormat.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Strings.h>

namespace game {

class SystemFont::Impl {
public:
    Impl(const std::string& name, int size_, const gr::Color& color_, int strokeWidth_, const gr::Color& strokeColor_,
         int style_)
        : fontName(name), size(size_), color(color_), strokeWidth(strokeWidth_), strokeColor(strokeColor_),
          style(style_) {}

    std::string fontName;
    int size;
    gr::Color color;
    int strokeWidth;
    gr::Color strokeColor;
    int style;
    // These three are converted to whole pixels once, in the constructor, so anchoring works on
    // integers.
    int ascender = 0;
    int descender = 0;
    int leading = 0;
    std::unique_ptr<detail::FreeTypeFace> face;
    // The 26.6 advances of the code points below 128, filled whole on first use.
    bool asciiLoaded = false;
    int64_t asciiAdvances[128] = {};
};

namespace {

// Serves the constructor's error message only; NORMAL is never passed there, and an unlisted
// number gives "Unknown".
const char* styleName(int style) {
    switch (style) {
    case SystemFont::BOLD: return "Bold";
    case SystemFont::ITALIC: return "Italic";
    default: return "Unknown";
    }
}

// The code points of the clamped character range, back as UTF-8.
std::string characterRange(const std::string& text, int start, int count) {
    const std::wstring codes = lang::toWString(text);
    start = std::max(start, 0);
    count = std::max(count, 0);
    IFont::clampRange(static_cast<int>(codes.size()), start, count);
    return lang::toUTF8(codes.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

// Counts line feeds plus one, so an empty text has one line and "a\n" has two.
int lineCount(const std::string& text) { return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

int ceilToInt(double v) { return detail::truncToInt32(std::ceil(v)); }

}  // namespace

SystemFont::SystemFont(gr::Context*, const std::string& fontName, int size, const gr::Color& color, int style,
                       int strokeWidth, const gr::Color& strokeColor)
    : impl_(new Impl(fontName, size, color, strokeWidth, strokeColor, style)) {
    detail::FontFile file;
    if (!detail::findFontFile(fontName, file))
        throw lang::Exception(lang::Format("Font {0} is not available.", fontName));
    if (style != NORMAL)
        throw lang::Exception(lang::Format("Style {0} is not available for font {1}.", styleName(style), fontName));
    impl_->face.reset(new detail::FreeTypeFace(file, size));
    impl_->ascender = detail::truncToInt32(impl_->face->ascender());
    impl_->descender = detail::truncToInt32(impl_->face->descender());
    impl_->leading = detail::truncToInt32(impl_->face->leading());
    // Comes last because a constructor that throws runs no destructor: a font that fails above
    // must not leave an acquire without its release.
    LabelPool::getInstance().acquire();
}

SystemFont::~SystemFont() {
    // The face is destroyed before the pool's release, while the font still counts as a user of
    // the pool.
    impl_.reset();
    LabelPool::getInstance().release();
}

const std::vector<std::string>& SystemFont::getAvailableFonts() { return detail::installedFontNames(); }

int SystemFont::getMaxAscending() { return impl_->ascender; }
int SystemFont::getMaxDescending() { return impl_->descender; }
int SystemFont::getLeading() { return impl_->leading; }

void SystemFont::platformSize(const std::string& text, double& width, double& height) {
    impl_->face->measure(text, width, height);
}

int SystemFont::measureWidth(const std::string& text, int start, int count) {
    // Walks the UTF-8 text once; called for every candidate line while texts are
    // broken into lines, so it builds no copies. The character range is
    // [start, start + count) clamped to the text, as characterRange gives it.
    if (text.empty()) return 0;
    // The sum is taken in 64 bits, so a start of 5 with a count of INT32_MAX does not overflow.
    // Negative values count as 0.
    const int64_t first = std::max(start, 0);
    const int64_t end = first + std::max(count, 0);
    detail::FreeTypeFace& face = *impl_->face;
    int64_t index = 0;
    long line = 0;  // 26.6
    int widest = 0;
    detail::forEachCodePoint(text, [&](uint32_t c) {
        if (index >= end) return false;
        // The index counts every code point, line feeds included, so a range can start or end in
        // the middle of a line.
        if (index++ < first) return true;
        if (c == '\n') {
            // Rounding happens per line: 650 units are 10.16 pixels and give 11. The sum then
            // restarts for the next line.
            widest = std::max(widest, ceilToInt(line / 64.0));
            line = 0;
        } else {
            line += face.advance(c);
        }
        return true;
    });
    // The last line has no line feed to close it, so it is compared here. As widest starts at 0,
    // an empty range gives 0 and a negative sum cannot show.
    return std::max(widest, ceilToInt(line / 64.0));
}

// begin and end are byte offsets and should fall on code point boundaries. The sum stays unrounded
// so that pieces can be added before lineWidth rounds: two pieces of 70 units make 140 and so 3
// pixels, where rounding each alone would give 2 + 2. A line feed is not treated specially here,
// so the range must stay within one line.
IFont::WidthSum SystemFont::pieceSum(const std::string& text, size_t begin, size_t end) {
    // The walk of measureWidth over one line, in 26.6 units.
    WidthSum sum;
    detail::FreeTypeFace& face = *impl_->face;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
    detail::forEachCodePoint(bytes + begin, bytes + end, [&](uint32_t c) {
        sum.advance += face.advance(c);
        ++sum.characters;
        return true;
    });
    return sum;
}

// The returned table lives inside the font and must not be used after the font is destroyed. The
// flag is set only after the whole loop, so an exception on the way means a fresh fill next time.
const int64_t* SystemFont::asciiAdvances() {
    if (!impl_->asciiLoaded) {
        for (uint32_t c = 0; c < 128; ++c) impl_->asciiAdvances[c] = impl_->face->advance(c);
        impl_->asciiLoaded = true;
    }
    return impl_->asciiAdvances;
}

// Must agree with measureWidth for the same characters, since callers may use either one for a
// line's width.
int SystemFont::lineWidth(int64_t advance, int64_t characters) {
    // measureWidth's max(0, ceil(advance / 64)) in integers.
    if (characters == 0 || advance <= 0) return 0;
    // Adds one pixel for any remainder: 650 is 10 * 64 + 10 and gives 11, while 640 gives exactly
    // 10. Sums of 0 or less have already returned.
    const int64_t pixels = advance / 64 + (advance % 64 != 0);
    return pixels >= INT32_MAX ? INT32_MAX : static_cast<int>(pixels);
}

int SystemFont::measureHeight(const std::string& text, int start, int count) {
    if (text.empty()) return 0;
    double w, h;
    platformSize(characterRange(text, start, count), w, h);
    return ceilToInt(lineCount(text) * h);
}

// Holds the settings that shape the pixels, so two fonts built with equal settings make equal keys
// for the same part. Position, anchor and scale are left out because they apply only when the
// label is drawn.
LabelPool::Key SystemFont::keyOf(const std::string& part) const {
    return LabelPool::Key{impl_->fontName,
                          impl_->size,
                          static_cast<int32_t>(impl_->color.toARGB()),
                          impl_->strokeWidth,
                          static_cast<int32_t>(impl_->strokeColor.toARGB()),
                          part,
                          impl_->style};
}

lang::Ptr<LabelPool::Label> SystemFont::render(gr::Context* context, const std::string& text,
                                               const std::string& part) {
    const int lines = lineCount(text);
    double w, h;
    platformSize(part, w, h);
    const int stroke = std::max(impl_->strokeWidth, 0);
    // The outline needs its margin on both sides: a measured width of 30.2 with a stroke of 2
    // gives 31 + 4 = 35. The factor 2.0 keeps the sum in floating point, where a large stroke
    // cannot overflow an int.
    const int width = detail::truncToInt32(std::ceil(w) + 2.0 * stroke);
    const int height = detail::truncToInt32((std::ceil(h) + 2.0 * stroke) * lines);
    if (width <= 0 || height <= 0) return nullptr;
    const img::SurfaceFormat format(img::SurfaceFormat::A8B8G8R8);
    const size_t bytes = format.getMemoryUsage(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    const size_t pitch = format.getMemoryUsage(static_cast<uint32_t>(width), 1);
    const lang::Ptr<gr::Image> image = context->createImage(width, height, 0, format, 0);
    lang::Ptr<LabelPool::Label> label = new LabelPool::Label(image.ptr(), 0);
    // Starts from all zero, which is fully transparent, so pixels that no glyph touches stay
    // invisible.
    std::vector<uint8_t> pixels(bytes, 0);
    impl_->face->render(part, pixels.data(), width, height, pitch, impl_->strokeWidth, impl_->color,
                        impl_->strokeColor);
    label->upload(pixels.data(), bytes);
    return label;
}

void SystemFont::drawString(gr::Context* context, const std::string& text, int start, int count, float x, float y,
                            Anchor anchor, float scaleX, float scaleY) {
    if (text.empty()) return;
    start = std::max(start, 0);
    count = std::max(count, 0);
    // The size is capped before the cast, since a size_t above INT32_MAX would not fit the int
    // that clampRange takes.
    clampRange(static_cast<int>(std::min<size_t>(text.size(), 0x7FFFFFFF)), start, count);
    const int ascender = impl_->ascender, descender = impl_->descender;
    // The image carries the outline margin around its glyphs, so it starts that much further up,
    // and below further left.
    float top = y - static_cast<float>(impl_->strokeWidth);
    // With y 100, ascender 20, descender 5, scale 1 and no stroke, BASELINE gives 80, BOTTOM 75
    // and VCENTER 88, as 25 / 2 is cut to 12. Other anchors leave y as the top.
    switch (anchor.vertical()) {
    case Anchor::BASELINE: top -= static_cast<float>(ascender) * scaleY; break;
    case Anchor::BOTTOM: top -= static_cast<float>(ascender + descender) * scaleY; break;
    case Anchor::VCENTER: top -= static_cast<float>((ascender + descender) / 2) * scaleY; break;
    default: break;
    }
    float left = x - static_cast<float>(impl_->strokeWidth);
    if (anchor.horizontal() == Anchor::RIGHT || anchor.horizontal() == Anchor::HCENTER) {
        // The byte range is handed on as a character range, as the measuring expects.
        const int w = measureWidth(text, start, count);
        // Half the width is cut to whole pixels, so a width of 25 moves the text by 12.
        left -= static_cast<float>(anchor.horizontal() == Anchor::RIGHT ? w : (w >> 1)) * scaleX;
    }
    const std::string part = text.substr(static_cast<size_t>(start), static_cast<size_t>(count));
    const int drawX = detail::truncToInt32(left), drawY = detail::truncToInt32(top);
    LabelPool& pool = LabelPool::getInstance();
    const LabelPool::Key key = keyOf(part);
    if (LabelPool::Label* label = pool.find(key)) {
        label->draw(context, drawX, drawY, scaleX, scaleY);
        return;
    }
    // A range that measures nothing (empty, or line feeds only) has no pixels to draw.
    const lang::Ptr<LabelPool::Label> label = render(context, text, part);
    if (!label) return;
    // Only a rendered label is stored. The local reference keeps it alive for the draw below,
    // whatever the pool does with its own.
    pool.add(key, label.ptr());
    label->draw(context, drawX, drawY, scaleX, scaleY);
}

// Gives the text's edges relative to the anchor point, with the outline added on every side. For
// width 30, height 25, ascender 20, descender 5 and stroke 2, RIGHT with BOTTOM gives left -32,
// top -27, right 2 and bottom 2.
gr::Rect SystemFont::getAnchorOffset(const std::string& text, Anchor anchor, int start, int count) {
    const double w = measureWidth(text, start, count);
    const double h = measureHeight(text, start, count);
    const int ascender = impl_->ascender, descender = impl_->descender;
    double left = 0;
    if (anchor.horizontal() == Anchor::RIGHT) left = -w;
    else if (anchor.horizontal() == Anchor::HCENTER) left = -0.5 * w;
    double top = 0;
    switch (anchor.vertical()) {
    case Anchor::BASELINE: top = -ascender; break;
    case Anchor::BOTTOM: top = -(ascender + descender); break;
    case Anchor::VCENTER: top = -((ascender + descender) / 2); break;
    default: break;
    }
    const double s = impl_->strokeWidth;
    return gr::Rect(detail::truncToInt32(left - s), detail::truncToInt32(top - s), detail::truncToInt32(left + w + s),
                    detail::truncToInt32(top + h + s));
}

}  // namespace game
