// A view controller of the presentation model: owns a view, presents at most one
// other controller over itself and dismisses it. Every present and dismiss is
// appended to a process-wide record that tests read. The framework's own view
// controller and the stand-ins' controllers (store page, Game Center, mail)
// derive from it. Main thread only.
#pragma once

#include <string>
#include <vector>

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <ui/View.h>

namespace platform {

class ViewController : public lang::Object {
public:
    // kind names the controller in the presentation record ("StoreProductViewController", ...).
    explicit ViewController(const std::string& kind);
    ~ViewController() override;

    const std::string& kind() const { return kind_; }
    // Made on first use with an empty frame when none was set.
    const lang::Ptr<View>& view();
    void setView(const lang::Ptr<View>& view) { view_ = view; }

    // Presents controller over this one (recorded). Refused (false, not recorded)
    // when this one already presents another, when controller is null, already
    // presented elsewhere, or this controller itself.
    bool presentViewController(const lang::Ptr<ViewController>& controller, bool animated);
    // Dismisses the controller this one presents (recorded); false when none.
    bool dismissViewController(bool animated);

    ViewController* presentedViewController() const { return presented_.get(); }
    ViewController* presentingViewController() const { return presenting_; }

protected:
    // Called after this controller was presented / dismissed.
    virtual void didPresent() {}
    virtual void didDismiss() {}

private:
    std::string kind_;
    lang::Ptr<View> view_;
    lang::Ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;  // not owned; cleared on dismiss
};

// One present or dismiss, in the order they happened.
struct PresentationRecord {
    enum Action { PRESENT, DISMISS };
    Action action;
    std::string presenter;  // kind of the presenting controller
    std::string presented;  // kind of the presented controller
    bool animated;
};

const std::vector<PresentationRecord>& presentationRecords();
void clearPresentationRecords();

}  // namespace platform
