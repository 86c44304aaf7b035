// The platform side of system fonts on Linux: a font file named after the font, or
// else fontconfig, finds a font by its PostScript or full name; fontconfig lists
// the names family by family; FreeType
// measures and renders texts with one face at one pixel size (a point is a pixel).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gr/Color.h>

namespace game {
namespace detail {

struct FontFile {
    std::string path;
    int index = 0;
};

// False when no installed font has that PostScript or full name.
bool findFontFile(const std::string& name, FontFile& out);
// PostScript names of the installed fonts, grouped by family in fontconfig's order;
// read once.
const std::vector<std::string>& installedFontNames();

class FreeTypeFace {
public:
    // Throws lang::Exception when FreeType cannot open the file.
    FreeTypeFace(const FontFile& file, int pixelSize);
    ~FreeTypeFace();
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    // The size metrics in pixels (descender as a positive distance below the baseline).
    double ascender() const { return ascender_; }
    double descender() const { return descender_; }
    // The design line gap (line height less ascender and descender) at this size.
    double leading() const { return leading_; }
    double lineHeight() const { return lineHeight_; }

    // The widest line's advance and the height of one line, whatever the number of
    // lines: the font multiplies it by the line count.
    void measure(const std::string& text, double& width, double& height);
    // Draws text into a zeroed RGBA buffer (bytes red, green, blue, alpha; alpha
    // premultiplied) of width x height pixels with rows of pitch bytes: with
    // strokeWidth >= 1 the outline in strokeColor first, the fill over it, both moved
    // by strokeWidth from the corner. Pixels outside the buffer are dropped.
    void render(const std::string& text, uint8_t* pixels, int width, int height, size_t pitch, int strokeWidth,
                const gr::Color& fill, const gr::Color& stroke);

    // The 26.6 advance of one code point (0 when the face cannot load it), cached.
    long advance(uint32_t codePoint) {
        if (codePoint < ASCII && asciiAdvances_[codePoint] >= 0) return asciiAdvances_[codePoint];
        return loadAdvance(codePoint);
    }

private:
    struct Face;
    long loadAdvance(uint32_t codePoint);

    static constexpr uint32_t ASCII = 128;

    std::unique_ptr<Face> face_;
    double ascender_ = 0;
    double descender_ = 0;
    double lineHeight_ = 0;
    double leading_ = 0;
    // 26.6 advances by code point: a table for ASCII (-1 until loaded), a map for the rest.
    long asciiAdvances_[ASCII];
    std::map<uint32_t, long> advances_;
};

}  // namespace detail
}  // namespace game
