// An image overlay over a playing movie that fades out after its own duration.
// Main thread only.
#pragma once

#include <memory>

#include <movieplayer/ScheduledTimer.h>
#include <movieplayer/ViewKit.h>

namespace pf {

class ExtraLayer : public platform::ImageView {
public:
    ~ExtraLayer() override { cancelTimer(); }

    float durationInSeconds = 0;

    void setVisibility(int visibility, bool withTimer);
    void switchVisibilityWithTimer(bool withTimer);
    void startTimer();
    void cancelTimer() { platform::cancelTimer(disappearTimer); }
    void onTimeout();

    std::shared_ptr<platform::ScheduledTimer> disappearTimer;

private:
    bool timerInitiated_ = false;
};

}  // namespace pf
