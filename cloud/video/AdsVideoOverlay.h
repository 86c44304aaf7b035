// The controls laid over a playing ad video: a skip button (after an optional
// countdown) top right, a link button bottom right, and a progress bar that taps
// slide in and out along the bottom. Settings come from the mode's JSON
// properties; sizes are points, for a phone or a tablet. Main thread only.
#pragma once

#include <memory>
#include <string>

#include <lang/Ptr.h>
#include <movieplayer/ViewKit.h>
#include <ui/View.h>
#include <video/AdsVideoOverlayDelegate.h>
#include <video/VideoProgressView.h>
#include <video/detail/OverlayControls.h>

namespace qvs {
namespace ads {

class AdsVideoOverlay : public platform::View {
public:
    // Points inside the skip button's frame around its image.
    struct Insets {
        float top = 0, left = 0, bottom = 0, right = 0;
        bool operator==(const Insets& o) const {
            return top == o.top && left == o.left && bottom == o.bottom && right == o.right;
        }
    };

    AdsVideoOverlay();
    ~AdsVideoOverlay() override;

    // Not owned; may be null.
    void setDelegate(AdsVideoOverlayDelegate* delegate) { delegate_ = delegate; }
    AdsVideoOverlayDelegate* delegate() const { return delegate_; }

    // {"userClosable", "minViewTimeSeconds", "linkDisabled", "rewardable"}, all
    // optional; malformed text is logged and leaves the defaults in force.
    void setProperties(const std::string& json);
    void setFrame(const platform::Rect& frame);
    // Seconds.
    void onStart(double duration);
    void onUpdate(double current, double duration);
    void onTap(bool playing);
    void onHidden();
    void onEnd();
    // The skip button at once (the video stalled).
    void enableSkipButton();

    bool isSkippable() const { return skippable_; }
    int skipCountdownSecs() const { return skipCountdownSecs_; }
    bool isLinkDisabled() const { return linkDisabled_; }
    bool shouldShowProgress() const { return shouldShowProgress_; }
    detail::Label& skipLabel() const { return *skipLabel_; }
    platform::Button& skipButton() const { return *skipButton_; }
    const Insets& skipImageInsets() const { return skipImageInsets_; }
    platform::Button& linkButton() const { return *linkButton_; }
    VideoProgressView& progressView() const { return *progressView_; }

private:
    void skipTapped();
    void linkTapped();
    void updateControls();
    void updateSkipImages(bool close);
    void updateProgressViewFrame(const platform::Rect& frame);
    void showCountdownOrSkip();

    bool linkDisabled_ = false;
    bool skippable_ = true;
    int skipCountdownSecs_ = 0;
    bool shouldShowProgress_ = false;
    bool didOpenLink_ = false;
    bool skipIsClose_ = false;
    Insets skipImageInsets_;
    lang::Ptr<detail::Label> skipLabel_;
    lang::Ptr<platform::Button> skipButton_;
    lang::Ptr<platform::Button> linkButton_;
    lang::Ptr<VideoProgressView> progressView_;
    AdsVideoOverlayDelegate* delegate_ = nullptr;
    // Set while this overlay lives; the slide's completion checks it.
    std::shared_ptr<bool> alive_;
};

}  // namespace ads
}  // namespace qvs
