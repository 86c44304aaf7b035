// Remaining time and bar of the video overlay.
#include <video/VideoProgressView.h>

#include <cmath>
#include <cstdio>

#include <device/DeviceProfile.h>

namespace qvs {
namespace ads {

// Shows a time label at the left with a progress bar filling the width beside it. The label's size
// is fixed here by device type; the bar starts with no width and gets its real frame in setFrame,
// which measures from the label.
VideoProgressView::VideoProgressView() : label_(new detail::Label()), bar_(new detail::ProgressBar()) {
    const bool tablet = platform::currentDevice().isTablet();
    label_->patternImage = "ads_progressbar_timer_bg";
    label_->fontSize = tablet ? 20 : 13;
    label_->View::setFrame(tablet ? platform::Rect{0, 0, 60, 36} : platform::Rect{0, 0, 40, 24});
    bar_->View::setFrame(platform::Rect{0, 0, 0, detail::ProgressBar::HEIGHT});
    addSubview(label_);
    addSubview(bar_);
}

void VideoProgressView::setFrame(const platform::Rect& rect) {
    View::setFrame(rect);
    const bool tablet = platform::currentDevice().isTablet();
    const platform::Rect& l = label_->frame();
    platform::Rect b;
    // On a phone the bar starts at 40 + 15 = 55, so a view 255 wide leaves it 200. Rounding down
    // keeps the frame on whole points.
    b.x = std::floor(l.width + (tablet ? 23 : 15));
    b.y = std::floor((l.height - detail::ProgressBar::HEIGHT) / 2);
    b.width = std::floor(rect.width - b.x);
    b.height = detail::ProgressBar::HEIGHT;
    bar_->View::setFrame(b);
}

void VideoProgressView::setElapsedTime(int seconds) {
    // The caller's remaining time drops below zero when playback runs past the stated duration;
    // the label then stays at 0:00.
    if (seconds < 0) seconds = 0;
    char text[32];
    // Seconds are padded to two digits, so 65 reads 1:05.
    std::snprintf(text, sizeof text, "%d:%02d", (seconds / 60) % 60, seconds % 60);
    label_->text = text;
}

void VideoProgressView::setProgress(float value) { bar_->progress = value; }

}  // namespace ads
}  // namespace qvs
