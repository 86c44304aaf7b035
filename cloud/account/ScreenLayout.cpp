/*
 * Turns a screen's JSON into a tree of LayoutNode values and gives up on the whole file at the
 * first thing it does not expect. load reads the text and hands it to parse, which walks the
 * top-level object and passes the nested parts to a Reader; there views and node call each other
 * down the tree. The Reader holds the view count and the names seen so far, so one Reader must
 * serve one file only. Parsing errors leave through Reader::fail, whose message gives a path such
 * as views[0].frame.
 */
#include <account/ScreenLayout.h>

#include <cmath>
#include <set>

#include <core/Exception.h>
#include <io/BundleInputStream.h>
#include <io/IOException.h>
#include <io/readAllText.h>
#include <lang/Format.h>
#include <util/JSON.h>

namespace qvs {
namespace account {

namespace {

// The type strings node accepts; a new kind of view has to be added here or files using it are
// refused.
const std::set<std::string>& nodeTypes() {
    static const std::set<std::string> types = {"view",      "label",     "slabel", "button",
                                                "textField", "imageView", "picker", "hvbox"};
    return types;
}

// The keys node accepts. A key added here also needs its own branch in node, because the last
// branch there stores any key it does not recognise in highlightedImage.
const std::set<std::string>& nodeKeys() {
    static const std::set<std::string> keys = {"type",  "name",  "frame",       "hidden", "alpha",
                                               "text",  "title", "placeholder", "image",  "highlightedImage",
                                               "textColor", "font", "lines", "alignment", "secure", "views"};
    return keys;
}

class Reader {
public:
    explicit Reader(const std::string& source) : source_(source) {}

    // Does not return, so the checks in this class need no else and the code after them can rely
    // on what was tested.
    [[noreturn]] void fail(const std::string& where, const std::string& reason) const {
        throw Exception(lang::Format("Screen layout {0} is malformed: {1}", source_, where + ": " + reason));
    }

    platform::Rect frame(const util::JSON& v, const std::string& where) const {
        if (v.type() != util::JSON::Type::Array || v.size() != 4) fail(where, "four numbers expected");
        float n[4];
        for (size_t i = 0; i < 4; ++i) {
            const util::JSON& e = v[i];
            if (e.type() != util::JSON::Type::Number) fail(where, "four numbers expected");
            const double d = e.asNumber().doubleValue;
            // Tested as a double, before the narrowing to float. Coordinates may be negative, down
            // to -MAX_EXTENT; sizes below zero are refused after the loop.
            if (!std::isfinite(d) || std::fabs(d) > ScreenLayout::MAX_EXTENT) fail(where, "number out of range");
            n[i] = static_cast<float>(d);
        }
        if (n[2] < 0 || n[3] < 0) fail(where, "negative size");
        platform::Rect r;
        r.x = n[0];
        r.y = n[1];
        r.width = n[2];
        r.height = n[3];
        return r;
    }

    std::string string(const util::JSON& v, const std::string& where) const {
        if (v.type() != util::JSON::Type::String) fail(where, "text expected");
        return v.asString();
    }

    bool boolean(const util::JSON& v, const std::string& where) const {
        if (v.type() != util::JSON::Type::Bool) fail(where, "true or false expected");
        return v.asBool();
    }

    double number(const util::JSON& v, const std::string& where, double low, double high) const {
        if (v.type() != util::JSON::Type::Number) fail(where, "number expected");
        const double d = v.asNumber().doubleValue;
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused as well.
        if (!(d >= low && d <= high)) fail(where, "number out of range");
        return d;
    }

    Font font(const util::JSON& v, const std::string& where) const {
        if (v.type() != util::JSON::Type::Object) fail(where, "object expected");
        Font f;
        for (const util::JSON::Member& m : v.asObject()) {
            if (m.first == "name") f.name = string(m.second, where + ".name");
            else if (m.first == "size") f.size = static_cast<float>(number(m.second, where + ".size", 1, 1000));
            else fail(where, "unknown key \"" + m.first + "\"");
        }
        // Checked after the loop because the two keys may come in either order. The file cannot
        // supply a size of 0, as accepted sizes start at 1, but it can supply an empty name, which
        // is refused here.
        if (f.name.empty() || f.size == 0) fail(where, "name and size expected");
        return f;
    }

    std::vector<LayoutNode> views(const util::JSON& v, const std::string& where, int depth) {
        if (v.type() != util::JSON::Type::Array) fail(where, "list expected");
        // The screen's own list has depth 1, so with MAX_DEPTH at 8 a ninth level fails even if
        // its list is empty. Testing before the loop bounds the recursion between views and node.
        if (depth > ScreenLayout::MAX_DEPTH) fail(where, "nested too deep");
        std::vector<LayoutNode> nodes;
        for (size_t i = 0; i < v.size(); ++i) nodes.push_back(node(v[i], where + "[" + std::to_string(i) + "]", depth));
        return nodes;
    }

    LayoutNode node(const util::JSON& v, const std::string& where, int depth) {
        if (v.type() != util::JSON::Type::Object) fail(where, "object expected");
        // Counts over the whole file, not per list, and before the view's keys are read: view 256
        // passes and view 257 fails.
        if (++count_ > ScreenLayout::MAX_VIEWS) fail(where, "too many views");
        LayoutNode n;
        // Keys may come in any order, so a missing type or frame is known only after the loop.
        // Other keys that are absent keep the defaults of LayoutNode.
        bool hasType = false, hasFrame = false;
        for (const util::JSON::Member& m : v.asObject()) {
            const std::string& k = m.first;
            const util::JSON& e = m.second;
            const std::string at = where + "." + k;
            if (!nodeKeys().count(k)) fail(where, "unknown key \"" + k + "\"");
            if (k == "type") {
                n.type = string(e, at);
                if (!nodeTypes().count(n.type)) fail(at, "unknown type \"" + n.type + "\"");
                hasType = true;
            } else if (k == "name") {
                n.name = string(e, at);
                if (n.name.empty()) fail(at, "empty name");
                // insert reports false for a name already in the set. The set spans all nesting
                // levels, so views in different branches cannot share a name either; views without
                // the key are not entered.
                if (!names_.insert(n.name).second) fail(at, "name \"" + n.name + "\" used twice");
            } else if (k == "frame") {
                n.frame = frame(e, at);
                hasFrame = true;
            } else if (k == "hidden") {
                n.hidden = boolean(e, at);
            } else if (k == "secure") {
                n.secure = boolean(e, at);
            } else if (k == "alpha") {
                n.alpha = static_cast<float>(number(e, at, 0, 1));
            } else if (k == "lines") {
                n.lines = static_cast<int>(number(e, at, 0, 100));
                // The cast drops any fraction and the comparison finds it: 2.5 becomes 2 and
                // fails, 2.0 passes. The range check above must come first, as it keeps the cast
                // within int.
                if (e.asNumber().doubleValue != n.lines) fail(at, "whole number expected");
            } else if (k == "font") {
                n.font = font(e, at);
                n.hasFont = true;
            } else if (k == "alignment") {
                n.alignment = string(e, at);
                if (n.alignment != "left" && n.alignment != "center" && n.alignment != "right")
                    fail(at, "left, center or right expected");
            } else if (k == "views") {
                n.views = views(e, at, depth + 1);
            } else {
                // The six plain text keys that remain share this branch; nodeKeys has already
                // refused everything unknown, which is why the last alternative needs no test.
                std::string* field = k == "text"          ? &n.text
                                     : k == "title"       ? &n.title
                                     : k == "placeholder" ? &n.placeholder
                                     : k == "image"       ? &n.image
                                     : k == "textColor"   ? &n.textColor
                                                          : &n.highlightedImage;
                *field = string(e, at);
            }
        }
        if (!hasType) fail(where, "no type");
        if (!hasFrame) fail(where, "no frame");
        return n;
    }

private:
    std::string source_;
    int count_ = 0;
    std::set<std::string> names_;
};

}  // namespace

ScreenLayout ScreenLayout::parse(const std::string& text, const std::string& source) {
    Reader reader(source);
    util::JSON root;
    try {
        root = util::JSON::parse(text);
    } catch (const util::JSON::JSONException& e) {
        // A syntax error becomes the same malformed-layout Exception as a wrong structure, so
        // callers of parse handle one kind of error for bad text.
        reader.fail("text", e.what());
    }
    if (root.type() != util::JSON::Type::Object) reader.fail("file", "object expected");
    ScreenLayout layout;
    bool hasClass = false, hasFrame = false;
    for (const util::JSON::Member& m : root.asObject()) {
        if (m.first == "class") {
            layout.class_ = reader.string(m.second, "class");
            // An empty class name counts as none. A file without views is accepted and gives an
            // empty list.
            hasClass = !layout.class_.empty();
        } else if (m.first == "frame") {
            layout.frame_ = reader.frame(m.second, "frame");
            hasFrame = true;
        } else if (m.first == "views") {
            layout.views_ = reader.views(m.second, "views", 1);
        } else {
            reader.fail("file", "unknown key \"" + m.first + "\"");
        }
    }
    if (!hasClass) reader.fail("file", "no class");
    if (!hasFrame) reader.fail("file", "no frame");
    return layout;
}

ScreenLayout ScreenLayout::load(const std::string& screenClass) {
    const std::string file = screenClass + ".json";
    std::string text;
    try {
        io::BundleInputStream in(file);
        text = io::readAllText(&in);
    } catch (const io::IOException&) {
        // Failing to open the file and failing halfway through reading it end in the same message.
        throw Exception(lang::Format("Screen layout {0} cannot be read", file));
    }
    ScreenLayout layout = parse(text, file);
    if (layout.class_ != screenClass) throw Exception(lang::Format("Screen layout {0} is for {1}", file, layout.class_));
    return layout;
}

}  // namespace account
}  // namespace qvs
