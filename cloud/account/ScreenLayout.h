// The layout of one account screen, read from the JSON file "<class>.json" of the
// application bundle (in place of an interface file):
//   {"class": "SSignInView", "frame": [x, y, width, height],
//    "views": [{"type": "button", "name": "closeButton", "frame": [...], "image": "...",
//               "views": [...]}, ...]}
// Node types: "view", "label", "slabel", "button", "textField", "imageView",
// "picker", "hvbox". Optional keys: "name" (unique in the file), "hidden", "alpha",
// "text", "title", "placeholder", "image", "highlightedImage", "textColor",
// "font" ({"name", "size"}), "lines", "alignment" ("left", "center", "right"),
// "secure", "views". Frames are in points.
#pragma once

#include <string>
#include <vector>

#include <account/Font.h>
#include <ui/View.h>

namespace qvs {
namespace account {

struct LayoutNode {
    std::string type;
    std::string name;  // "" for an unnamed view
    platform::Rect frame;
    bool hidden = false;
    float alpha = 1;
    std::string text, title, placeholder, image, highlightedImage, textColor, alignment;
    bool hasFont = false;
    Font font;
    int lines = 1;
    bool secure = false;
    std::vector<LayoutNode> views;
};

class ScreenLayout {
public:
    static constexpr int MAX_DEPTH = 8;    // nesting of "views" below the screen
    static constexpr int MAX_VIEWS = 256;  // views in one file
    static constexpr float MAX_EXTENT = 100000;  // largest coordinate or size, points

    // Throws qvs::Exception "Screen layout {0} is malformed: {1}" (source names
    // the file) for text that is not such a layout.
    static ScreenLayout parse(const std::string& text, const std::string& source);
    // Reads "<screenClass>.json" from the bundle; throws qvs::Exception "Screen
    // layout {0} cannot be read" when it is missing, the parse error when bad, and
    // "Screen layout {0} is for {1}" when it lays out another class.
    static ScreenLayout load(const std::string& screenClass);

    const std::string& screenClass() const { return class_; }
    const platform::Rect& frame() const { return frame_; }
    const std::vector<LayoutNode>& views() const { return views_; }

private:
    std::string class_;
    platform::Rect frame_;
    std::vector<LayoutNode> views_;
};

}  // namespace account
}  // namespace qvs
