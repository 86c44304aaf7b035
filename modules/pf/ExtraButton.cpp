// Timed visibility of the video player's overlays.
#include <pf/ExtraButton.h>
#include <pf/ExtraLayer.h>

namespace pf {
namespace {

// Shows and hides the overlays through their alpha and fades them out with a one-shot timer.
// Setting the visibility starts or cancels that timer, and when it fires, onTimeout runs the fade.
// The button and the layer share both templates and differ in how long their timers run.
constexpr double FADE_SECONDS = 0.5;

template <class Overlay>
void setVisibilityOf(Overlay& o, int visibility, bool withTimer) {
    o.setAlpha(static_cast<float>(visibility));
    if (visibility != 1)
        o.cancelTimer();
    else if (withTimer)
        o.startTimer();
}

template <class Overlay>
void fadeOut(Overlay& o) {
    platform::View* view = &o;
    platform::animate("fadeOut", FADE_SECONDS, [view]() { view->setAlpha(0.0f); });
    o.cancelTimer();
}

}  // namespace

void ExtraButton::setVisibility(int visibility, bool withTimer) { setVisibilityOf(*this, visibility, withTimer); }

// Any alpha other than exactly 1 counts as hidden, so a button at 0.5 is shown, not hidden.
void ExtraButton::switchVisibilityWithTimer(bool withTimer) { setVisibility(alpha() != 1.0f ? 1 : 0, withTimer); }

void ExtraButton::startTimer() {
    // Without this, a repeated start would leave the older timer running, and it would fade the
    // button too early.
    cancelTimer();
    // The flag records timer starts, not showings: a button first shown without the timer still
    // gets 8 s at its first timed showing.
    const float seconds = timerInitiated_ ? 5.0f : 8.0f;
    timerInitiated_ = true;
    disappearTimer = platform::ScheduledTimer::schedule(seconds, false, [this]() { onTimeout(); });
}

void ExtraButton::onTimeout() { fadeOut(*this); }

void ExtraLayer::setVisibility(int visibility, bool withTimer) { setVisibilityOf(*this, visibility, withTimer); }

void ExtraLayer::switchVisibilityWithTimer(bool withTimer) { setVisibility(alpha() != 1.0f ? 1 : 0, withTimer); }

void ExtraLayer::startTimer() {
    cancelTimer();
    timerInitiated_ = true;
    // The duration is read at each start, so changing it does not affect a timer already running.
    disappearTimer = platform::ScheduledTimer::schedule(durationInSeconds, false, [this]() { onTimeout(); });
}

void ExtraLayer::onTimeout() { fadeOut(*this); }

}  // namespace pf
