#include <framework/DisplayLink.h>

#include <algorithm>

namespace framework {

DisplayLink::DisplayLink(std::function<void()> target) : target_(std::move(target)) {}

DisplayLink::~DisplayLink() { invalidate(); }

void DisplayLink::setFrameInterval(int interval) { interval_ = interval < 1 ? 1 : interval; }

void DisplayLink::addToRunLoop() {
    if (!valid_ || added_) return;
    RunLoop::main().links_.push_back(this);
    added_ = true;
}

void DisplayLink::invalidate() {
    valid_ = false;
    if (!added_) return;
    std::vector<DisplayLink*>& links = RunLoop::main().links_;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
    added_ = false;
}

void DisplayLink::refresh() {
    if (!valid_) return;
    if (++counted_ < interval_) return;
    counted_ = 0;
    // A copy: the target may stop the loop and so destroy this link.
    const std::function<void()> target = target_;
    target();
}

RunLoop& RunLoop::main() {
    static RunLoop loop;
    return loop;
}

void RunLoop::displayRefresh() {
    // A copy: a target may invalidate its link (or another) while it runs.
    const std::vector<DisplayLink*> links = links_;
    for (DisplayLink* link : links) {
        if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->refresh();
    }
}

}  // namespace framework
