// The player over the item's playback core.
#include <av/AVPlayer.h>

namespace platform {

// Turns play, pause and stall into calls on the item's playback core plus a rate of 1 or 0, and
// announces the rate only when it changes. Taking the item attaches it, which starts the timer
// that settles its status. Periodic observers are repeating timers that check both the rate and
// the core's state before they report the time.
AVPlayer::AVPlayer(const lang::Ptr<AVPlayerItem>& item) : item_(item) { item_->attach(); }

AVPlayer::~AVPlayer() {
    onRateChanged = nullptr;
    for (auto& weak : observers_)
        if (auto timer = weak.lock()) timer->invalidate();
    item_->core().pause();
}

void AVPlayer::play() {
    if (item_->status() == AVPlayerItem::STATUS_READY_TO_PLAY) item_->core().play();
    setRate(1);
}

void AVPlayer::pause() {
    item_->core().pause();
    setRate(0);
}

void AVPlayer::stall() { pause(); }

double AVPlayer::currentTime() const { return item_->core().currentPlaybackTime(); }

void AVPlayer::setRate(float rate) {
    if (rate == rate_) return;
    rate_ = rate;
    // Called through a copy, so an observer that replaces or clears onRateChanged does not destroy
    // the function while it runs.
    std::function<void()> fn = onRateChanged;
    if (fn) fn();
}

AVPlayer::TimeObserver AVPlayer::addPeriodicTimeObserver(double intervalSeconds, std::function<void(double)> fn) {
    // The timer holds no reference to the player; the player invalidates it when it goes.
    TimeObserver timer = ScheduledTimer::schedule(static_cast<float>(intervalSeconds), true, [this, fn]() {
        if (rate_ != 0 && item_->core().playbackState() == MoviePlayer::STATE_PLAYING) fn(currentTime());
    });
    observers_.push_back(timer);
    return timer;
}

void AVPlayer::removeTimeObserver(TimeObserver& observer) { cancelTimer(observer); }

}  // namespace platform
