// The progress indicator: an image view cycling through "dot-1" to "dot-6", one
// step every 0.6 seconds on the main thread's timers, from the moment it is
// loaded until it dies. Main thread only.
#pragma once

#include <account/AccountScreen.h>
#include <account/ImageView.h>
#include <core/Timer.h>

namespace qvs {
namespace account {

class SProgressView : public AccountScreen {
public:
    static constexpr float STEP_SECONDS = 0.6f;
    static constexpr int DOTS = 6;

    static lang::Ptr<SProgressView> progressView();

    lang::Ptr<ImageView> progressImageView;

private:
    SProgressView();
    void step();

    int dot_ = 1;  // 1 to DOTS: the image shown
    qvs::Timer timer_;  // stops with the view: its destructor disconnects the callback
};

}  // namespace account
}  // namespace qvs
