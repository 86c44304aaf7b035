// The overlay's progress bar: the remaining time as "m:ss" beside a bar of the
// part played. Main thread only.
#pragma once

#include <lang/Ptr.h>
#include <ui/View.h>
#include <video/detail/OverlayControls.h>

namespace qvs {
namespace ads {

class VideoProgressView : public platform::View {
public:
    VideoProgressView();

    void setFrame(const platform::Rect& rect);
    // Seconds still to play; negative counts as 0.
    void setElapsedTime(int seconds);
    // 0 to 1, without animation.
    void setProgress(float value);

    detail::Label& label() const { return *label_; }
    detail::ProgressBar& bar() const { return *bar_; }

private:
    lang::Ptr<detail::Label> label_;
    lang::Ptr<detail::ProgressBar> bar_;
};

}  // namespace ads
}  // namespace qvs
