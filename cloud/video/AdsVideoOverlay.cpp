// Layout, properties, countdown and progress slide of the video overlay.
#include <video/AdsVideoOverlay.h>

#include <cmath>
#include <memory>

#include <core/Log.h>
#include <device/DeviceProfile.h>
#include <util/JSON.h>

namespace qvs {
namespace ads {
namespace {

// Drives the skip, link and progress controls from three inputs: JSON properties, the playback
// clock and taps. setProperties stores the flags and the countdown and shows the matching
// controls; onStart trims the countdown to the video's length, and onUpdate runs it down until the
// skip button replaces the label. The progress view's hidden flag is also layout state, since it
// decides whether the view is placed inside or just below the bottom edge. onEnd hides the
// controls and clears what belonged to one playback, and updateControls is what brings the link
// button back.
const char* TAG = "Ads/VideoPlayer";

bool isTablet() { return platform::currentDevice().isTablet(); }

}  // namespace

AdsVideoOverlay::AdsVideoOverlay()
    : skipLabel_(new detail::Label()),
      skipButton_(new platform::Button()),
      linkButton_(new platform::Button()),
      progressView_(new VideoProgressView()),
      alive_(std::make_shared<bool>(true)) {
    skipLabel_->patternImage = "ads_skip_empty_dim";
    skipLabel_->fontSize = isTablet() ? 24 : 16;
    skipButton_->image = "ads_skip";
    skipButton_->highlightedImage = "ads_skip_down";
    skipButton_->onTouchUpInside = [this]() { skipTapped(); };
    linkButton_->backgroundImage = "ads_gotobutton";
    linkButton_->highlightedImage = "ads_gotobutton_down";
    linkButton_->onTouchUpInside = [this]() { linkTapped(); };
    skipLabel_->setHidden(true);
    skipButton_->setHidden(true);
    linkButton_->setHidden(true);
    progressView_->setHidden(true);
    addSubview(skipLabel_);
    addSubview(skipButton_);
    addSubview(linkButton_);
    addSubview(progressView_);
}

AdsVideoOverlay::~AdsVideoOverlay() {
    *alive_ = false;
    // Both handlers capture a bare this, so they are cleared in case a button is still held
    // elsewhere after the overlay is gone.
    skipButton_->onTouchUpInside = nullptr;
    linkButton_->onTouchUpInside = nullptr;
}

void AdsVideoOverlay::skipTapped() {
    if (delegate_) delegate_->onSkipped();
}

void AdsVideoOverlay::linkTapped() {
    // Set before the delegate is told, so that an onHidden raised from inside that call already
    // sees the link as opened.
    didOpenLink_ = true;
    if (delegate_) delegate_->onLinkTapped();
}

void AdsVideoOverlay::setFrame(const platform::Rect& frame) {
    // The base frame is set first because updateProgressViewFrame reads the height back through
    // frame().
    View::setFrame(frame);
    const float W = frame.width, H = frame.height;
    if (isTablet()) {
        skipButton_->setFrame({W - 53, 0, 53, 59});
        skipLabel_->setFrame({W - 53, 23, 30, 30});
        linkButton_->setFrame({W - 105, H - 75, 98, 75});
        // Of the 53 by 59 button these insets leave 36 by 36 points for the image, starting at the
        // label's top left corner, so the countdown and the button appear in the same spot. The
        // phone values leave 24 by 24.
        skipImageInsets_ = {23, 0, 0, 17};
    } else {
        skipButton_->setFrame({W - 35, 0, 35, 39});
        skipLabel_->setFrame({W - 35, 15, 20, 20});
        linkButton_->setFrame({W - 70, H - 50, 65, 50});
        skipImageInsets_ = {15, 0, 0, 11};
    }
    updateProgressViewFrame(frame);
}

void AdsVideoOverlay::updateProgressViewFrame(const platform::Rect& frame) {
    const bool tablet = isTablet();
    platform::Rect r;
    r.x = tablet ? 23 : 15;
    r.y = this->frame().height;
    // In an overlay 320 high, a visible view 41 high starts at 279; a hidden one starts at 320,
    // just past the edge, ready to slide up.
    if (!progressView_->isHidden()) r.y -= progressView_->frame().height;
    // With the link button in use the view stops short of it: on a phone it ends at 15 + (W - 105)
    // = W - 90, 20 points before the button at W - 70. Without it the left margin is repeated on
    // the right.
    if (linkDisabled_)
        r.width = frame.width - (tablet ? 46 : 30);
    else
        r.width = frame.width - (tablet ? 158 : 105);
    r.height = tablet ? 62 : 41;
    progressView_->setFrame(r);
}

void AdsVideoOverlay::setProperties(const std::string& json) {
    // Reset on each call, so a key left out falls back to its default and not to the value of an
    // earlier call.
    skippable_ = true;
    skipCountdownSecs_ = 0;
    linkDisabled_ = false;
    bool rewardable = false;
    if (!json.empty()) {
        try {
            util::JSON p = util::JSON::parse(json);
            if (p.has("userClosable")) skippable_ = p.getBool("userClosable");
            if (p.has("minViewTimeSeconds")) skipCountdownSecs_ = p.getInt("minViewTimeSeconds");
            if (p.has("linkDisabled")) linkDisabled_ = p.getBool("linkDisabled");
            if (p.has("rewardable")) rewardable = p.getBool("rewardable");
        } catch (const std::exception& e) {
            qvs::log(TAG, __FILE__, __func__, __LINE__, "Failed to read properties: %s", e.what());
            rewardable = false;
        }
    }
    updateSkipImages(rewardable);
    updateControls();
    // Runs after the parsing because the width depends on linkDisabled_.
    updateProgressViewFrame(frame());
}

void AdsVideoOverlay::updateSkipImages(bool close) {
    // The early return is right on the first call too: the constructor sets the skip images while
    // skipIsClose_ starts false.
    if (close == skipIsClose_) return;
    skipIsClose_ = close;
    skipButton_->image = close ? "ads_close" : "ads_skip";
    skipButton_->highlightedImage = close ? "ads_close_down" : "ads_skip_down";
}

void AdsVideoOverlay::showCountdownOrSkip() {
    // A countdown of zero or less shows the skip button at once.
    const bool counting = skipCountdownSecs_ >= 1;
    skipLabel_->setHidden(!counting);
    skipButton_->setHidden(counting);
    if (counting) skipLabel_->text = std::to_string(skipCountdownSecs_);
}

void AdsVideoOverlay::updateControls() {
    linkButton_->setHidden(linkDisabled_);
    if (!skippable_) {
        skipLabel_->setHidden(true);
        skipButton_->setHidden(true);
        return;
    }
    showCountdownOrSkip();
}

void AdsVideoOverlay::onStart(double duration) {
    if (!skippable_) return;
    const int d = static_cast<int>(std::floor(duration + 0.5));
    // A countdown of 30 with a 14.6 second video becomes 15, so the wait never exceeds the rounded
    // length. A duration that rounds to 0 leaves the countdown alone.
    if (d >= 1 && skipCountdownSecs_ > d) skipCountdownSecs_ = d;
    showCountdownOrSkip();
}

void AdsVideoOverlay::onUpdate(double current, double duration) {
    // The value passed is the time remaining, rounded to the nearest second: 3.2 of 15 gives
    // floor(12.3) = 12.
    progressView_->setElapsedTime(static_cast<int>(std::floor(0.5 - current + duration)));
    progressView_->setProgress(duration > 0 ? static_cast<float>(current / duration) : 0.0f);
    // The visible label is what marks a running countdown. Once the button has replaced it, a
    // later update with a smaller time can't bring it back. With 5 seconds set, 4.4 still shows 1
    // and 4.5 shows the button.
    if (skippable_ && !skipLabel_->isHidden()) {
        const int left = skipCountdownSecs_ - static_cast<int>(std::floor(current + 0.5));
        if (left < 1) {
            skipLabel_->setHidden(true);
            skipButton_->setHidden(false);
        } else {
            skipLabel_->text = std::to_string(left);
        }
    }
}

void AdsVideoOverlay::onTap(bool playing) {
    if (!playing) return;
    shouldShowProgress_ = !shouldShowProgress_;
    const bool show = shouldShowProgress_;
    std::weak_ptr<bool> alive = alive_;
    platform::animate(
        "progress", 0.5,
        [this, show]() {
            platform::Rect r = progressView_->frame();
            if (show) {
                // Unhidden before the move, or the slide in would not be seen.
                progressView_->setHidden(false);
                r.y = frame().height - r.height;
            } else {
                r.y = frame().height;
            }
            progressView_->setFrame(r);
        },
        [this, alive]() {
            std::shared_ptr<bool> a = alive.lock();
            if (!a || !*a) return;
            // Reads the current flag and not the captured show, so a second tap during the slide
            // decides the final state.
            progressView_->setHidden(!shouldShowProgress_);
        });
}

void AdsVideoOverlay::onHidden() {
    // Being hidden matters only after a link tap; it then ends the countdown early, and with the
    // label hidden onUpdate leaves the skip button alone.
    if (!didOpenLink_) return;
    skipLabel_->setHidden(true);
    if (skippable_) skipButton_->setHidden(false);
}

void AdsVideoOverlay::onEnd() {
    progressView_->setHidden(true);
    skipLabel_->setHidden(true);
    skipButton_->setHidden(true);
    linkButton_->setHidden(true);
    if (shouldShowProgress_) {
        platform::Rect r = progressView_->frame();
        // Puts the view back below the bottom edge (279 + 41 = 320), so that the next tap slides
        // it in from there.
        r.y += r.height;
        progressView_->setFrame(r);
        shouldShowProgress_ = false;
    }
    didOpenLink_ = false;
}

void AdsVideoOverlay::enableSkipButton() {
    // Overrides a userClosable of false, and the zero countdown makes updateControls choose the
    // button over the label.
    skippable_ = true;
    skipCountdownSecs_ = 0;
    updateControls();
}

}  // namespace ads
}  // namespace qvs
