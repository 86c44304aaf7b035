// Presenting and dismissing controllers, recorded.
#include <ui/ViewController.h>

namespace platform {
namespace {

// One list for all controllers, made on first use; entries stay until clearPresentationRecords.
std::vector<PresentationRecord>& records() {
    static std::vector<PresentationRecord> r;
    return r;
}

}  // namespace

ViewController::ViewController(const std::string& kind) : kind_(kind) {}

ViewController::~ViewController() {
    // The back pointer is not a reference. If the presented controller outlives this one, it would
    // be left dangling, and presentViewController would go on refusing that controller as already
    // presented.
    if (presented_) presented_->presenting_ = nullptr;
}

const lang::Ptr<View>& ViewController::view() {
    if (!view_) view_ = new View();
    return view_;
}

bool ViewController::presentViewController(const lang::Ptr<ViewController>& controller, bool animated) {
    if (!controller || controller.get() == this || presented_ || controller->presenting_) return false;
    presented_ = controller;
    controller->presenting_ = this;
    records().push_back({PresentationRecord::PRESENT, kind_, controller->kind_, animated});
    // Runs after the links and the record are in place, so the hook already sees its presenter and
    // its own entry.
    controller->didPresent();
    return true;
}

bool ViewController::dismissViewController(bool animated) {
    if (!presented_) return false;
    // Keeps the controller alive through its didDismiss.
    lang::Ptr<ViewController> dismissed = presented_;
    presented_ = nullptr;
    dismissed->presenting_ = nullptr;
    records().push_back({PresentationRecord::DISMISS, kind_, dismissed->kind_, animated});
    // Both links are cut before the hook runs, so it may already present either controller again.
    dismissed->didDismiss();
    return true;
}

const std::vector<PresentationRecord>& presentationRecords() { return records(); }

void clearPresentationRecords() { records().clear(); }

}  // namespace platform
