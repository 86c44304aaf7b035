// A player of one item: rate (1 playing, 0 paused or stalled), play, pause,
// current time and a periodic time observer that fires through the default event
// processor while the rate is not 0. The current time follows the clock seam at
// rate 1. Rate observers run synchronously. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <av/AVPlayerItem.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <movieplayer/ScheduledTimer.h>

namespace platform {

class AVPlayer : public lang::Object {
public:
    using TimeObserver = std::shared_ptr<ScheduledTimer>;

    // Takes the item: its status settles from now on.
    explicit AVPlayer(const lang::Ptr<AVPlayerItem>& item);
    ~AVPlayer() override;

    AVPlayerItem* currentItem() const { return item_.get(); }
    float rate() const { return rate_; }
    void play();
    void pause();
    // Seconds.
    double currentTime() const;

    bool automaticallyWaitsToMinimizeStalling = true;
    // The "rate" observer; may be empty.
    std::function<void()> onRateChanged;

    // fn(current seconds) every interval seconds while the rate is not 0.
    TimeObserver addPeriodicTimeObserver(double intervalSeconds, std::function<void(double)> fn);
    void removeTimeObserver(TimeObserver& observer);

    // The network's side: playback stalls at the current time (rate 0).
    void stall();

private:
    void setRate(float rate);

    lang::Ptr<AVPlayerItem> item_;
    float rate_ = 0;
    std::vector<std::weak_ptr<ScheduledTimer>> observers_;  // invalidated with the player
};

}  // namespace platform
