// An image button over a playing movie that fades out on a timer: 8 s after it
// is first shown, 5 s after every later showing. Main thread only.
#pragma once

#include <memory>
#include <string>

#include <movieplayer/ScheduledTimer.h>
#include <movieplayer/ViewKit.h>

namespace pf {

class ExtraButton : public platform::Button {
public:
    ~ExtraButton() override { cancelTimer(); }

    std::string buttonId;

    // visibility 0 or 1 becomes the alpha; 1 with the timer flag starts the
    // fade-out timer, anything but 1 cancels it.
    void setVisibility(int visibility, bool withTimer);
    // Shows a hidden button (with the timer flag) or hides a shown one.
    void switchVisibilityWithTimer(bool withTimer);
    void startTimer();
    void cancelTimer() { platform::cancelTimer(disappearTimer); }
    void onTimeout();
    bool hasRunningTimer() const { return disappearTimer && disappearTimer->isValid(); }

    std::shared_ptr<platform::ScheduledTimer> disappearTimer;

private:
    bool timerInitiated_ = false;
};

}  // namespace pf
