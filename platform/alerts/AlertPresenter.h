// Where modal alerts go. The one seam between window and headless runs: a run
// that opens a window installs an SdlAlertPresenter with setAlertPresenter; until
// then (tests, headless runs) every alert lands in HeadlessAlertQueue::instance().
// Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// One alert to show: buttons are laid out left to right in vector order.
struct Alert {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    // Called on the main thread with the index of the pressed button; may be empty.
    std::function<void(int buttonIndex)> onButton;
};

class AlertPresenter {
public:
    // Shows the alert; the answer, if any, comes through alert.onButton.
    virtual void present(const Alert& alert) = 0;

protected:
    ~AlertPresenter() = default;
};

// The installed presenter (not owned); the headless queue when none was set.
AlertPresenter& alertPresenter();
// presenter: not owned, must outlive its installation; null restores the queue.
void setAlertPresenter(AlertPresenter* presenter);

// Whether the calling thread is the process's main thread (the one that ran
// static initialisation).
bool isMainThread();

}  // namespace platform
