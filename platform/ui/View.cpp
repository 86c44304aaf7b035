// The view tree of the presentation model.
#include <ui/View.h>

#include <algorithm>

namespace platform {

View::View(const Rect& frame) : frame_(frame) {}

View::~View() {
    for (auto& child : children_) child->parent_ = nullptr;
}

void View::addSubview(const lang::Ptr<View>& view) {
    if (!view) return;
    for (View* v = this; v; v = v->parent_) {
        if (v == view.get()) return;
    }
    lang::Ptr<View> keep = view;
    keep->removeFromSuperview();
    keep->parent_ = this;
    children_.push_back(keep);
}

void View::removeFromSuperview() {
    View* parent = parent_;
    if (!parent) return;
    parent_ = nullptr;
    auto& siblings = parent->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [this](const lang::Ptr<View>& v) { return v.get() == this; });
    // Erasing may drop the last reference to this view: nothing after it touches this.
    if (it != siblings.end()) siblings.erase(it);
}

}  // namespace platform
