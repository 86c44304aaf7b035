// A view as a state object: frame in points, alpha, hidden flag, parent and
// children. Nothing is drawn; the model lets services place and show views and
// lets tests inspect what is on screen.
#pragma once

#include <vector>

#include <lang/Object.h>
#include <lang/Ptr.h>

namespace platform {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

class View : public lang::Object {
public:
    explicit View(const Rect& frame = Rect());
    ~View() override;

    const Rect& frame() const { return frame_; }
    void setFrame(const Rect& frame) { frame_ = frame; }
    float alpha() const { return alpha_; }
    void setAlpha(float alpha) { alpha_ = alpha; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }

    // A parent holds references to its children; a child's parent() is a plain
    // back pointer, cleared when the child is removed or the parent dies.
    View* parent() const { return parent_; }
    const std::vector<lang::Ptr<View>>& children() const { return children_; }
    // Moves view under this one (last, on top); a view already elsewhere is taken
    // from its old parent first. Adding a view to itself or an ancestor is ignored.
    void addSubview(const lang::Ptr<View>& view);
    void removeFromSuperview();

private:
    Rect frame_;
    float alpha_ = 1.0f;
    bool hidden_ = false;
    View* parent_ = nullptr;
    std::vector<lang::Ptr<View>> children_;
};

}  // namespace platform
