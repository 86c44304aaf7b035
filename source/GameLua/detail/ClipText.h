// The line breaking behind the native clipText: a UTF-8 text broken at spaces,
// zero-width spaces, hyphens and line feeds into lines narrower than a width in
// the resources' current font, over-long words cut by characters.
#pragma once

#include <string>
#include <vector>

namespace game {
class IFont;
class Resources;
}

namespace gamelua {
namespace detail {

struct ClippedLines {
    // The lines' bytes one after another (one buffer, not a string per line): line
    // i is [ends[i - 1], ends[i]), the first from 0. Only the characters the font
    // can draw, in text order.
    std::string bytes;
    std::vector<size_t> ends;
    // The widest line's width x scale, each line's width rounded up to whole pixels.
    float widestLine = 0;

    size_t count() const { return ends.size(); }
    const char* lineData(size_t i) const { return bytes.data() + (i ? ends[i - 1] : 0); }
    size_t lineSize(size_t i) const { return ends[i] - (i ? ends[i - 1] : 0); }
    void add(const std::string& line) {
        bytes += line;
        ends.push_back(bytes.size());
    }
    // Each line as a string of its own.
    std::vector<std::string> lines() const {
        std::vector<std::string> all;
        for (size_t i = 0; i < count(); ++i) all.emplace_back(lineData(i), lineSize(i));
        return all;
    }
};

// Widths are the font's at scale 1 multiplied by scale; a line fits when that is
// below maxWidth. A byte that is not UTF-8 ends the breaking (the lines so far
// are kept). Throws the resources' exception when a width is needed and no font
// is set.
ClippedLines clipLines(game::Resources& resources, const std::string& text, float maxWidth, float scale);
// The same breaking in font, whatever font the resources use.
ClippedLines clipLines(game::IFont& font, const std::string& text, float maxWidth, float scale);

}  // namespace detail
}  // namespace gamelua
