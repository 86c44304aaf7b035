// The video player controller's presentation: present and dismiss, playback and
// its tracking events, the end of the video, the end card and the appearance steps.
#include <video/ZVTVideoPlayerController.h>


#include <core/Log.h>
#include <lang/Log.h>
#include <ui/Window.h>
#include <util/JSON.h>

namespace qvs {
namespace ads {
namespace {

// Runs one showing of the video from present() to the owner's report. present() and dismiss() each
// start a timed transition that ends in viewDidAppear() or viewDidDisappear(); an end or dismissal
// arriving while the controller appears is held in shouldDismissWhenVisible_ until
// viewDidAppear(). A video that ends, fails or is skipped goes through handleVideoEnd(), which
// sends the closing event, then shows the end card or stores the report and dismisses. After an
// end card, the next viewDidAppear() finishes the job. viewDidDisappear() runs the stored report.
const char* TAG = "Ads/VideoPlayer";

platform::ViewController* topMostController() {
    platform::ViewController* top = platform::Window::keyRootViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Removes %XX escapes (bytes, so UTF-8 sequences come back whole); a "%" not
// followed by two hex digits stays.
std::string removePercentEscapes(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Two characters must follow the "%", so "%4" at the end is copied as it is. "%2F" gives 2
        // * 16 + 15 = 47, a slash. Decoded output is not scanned again, so "%2541" becomes "%41".
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

void ZVTVideoPlayerController::transition(std::function<void()> done) {
    platform::cancelTimer(transition_);
    transition_ = platform::ScheduledTimer::schedule(TRANSITION_SECONDS, false, std::move(done));
}

void ZVTVideoPlayerController::present() {
    if (presented_ || isBeingPresentedOrDismissed_) return;
    // A load still running may be presented: viewWillAppear() then shows the spinner and nothing
    // plays yet.
    if (loadState_ == LOAD_NONE || loadState_ == LOAD_FAILED) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "Show without load");
        return;
    }
    playerView().setHidden(false);
    endCardIsVisible_ = false;
    presented_ = true;
    shouldDismissWhenVisible_ = false;
    heldEndFailed_ = false;
    completedEmitted_ = false;
    qvs::log(TAG, __FILE__, __func__, __LINE__, "presenting");
    if (loadState_ == LOAD_READY) startPlaying();
    lang::Ptr<ViewController> self(this);
    if (platform::ViewController* top = topMostController()) top->presentViewController(self, true);
    viewWillAppear();
    transition([this]() { viewDidAppear(); });
}

void ZVTVideoPlayerController::dismiss() {
    if (!presented_) return;
    if (isBeingPresentedOrDismissed_) {
        shouldDismissWhenVisible_ = true;
        return;
    }
    // Cleared before the transition, since viewDidDisappear() calls fullyStop() only when
    // presented_ is false; a controller merely covered by another keeps its player.
    presented_ = false;
    qvs::log(TAG, __FILE__, __func__, __LINE__, "dismissing");
    lang::Ptr<ViewController> keep(this);
    if (platform::ViewController* parent = presentingViewController()) parent->dismissViewController(true);
    viewWillDisappear();
    transition([this]() { viewDidDisappear(); });
}

void ZVTVideoPlayerController::startPlaying() {
    // An existing time observer means playback has begun, so a second call can't send "Impression"
    // and "start" again. player_ and playerItem_ must be set before the call.
    if (timer_) return;
    if (spinner_) spinner_->stopAnimating();
    playing_ = true;
    player_->play();
    if (overlay_) overlay_->onStart(playerItem_->duration());
    doUpdate();
    timer_ = player_->addPeriodicTimeObserver(1.0, [this](double) { doUpdate(); });
    signalTrackEvent("Impression");
    signalTrackEvent("start");
}

void ZVTVideoPlayerController::doUpdate() {
    if (!player_) return;
    const double current = player_->currentTime();
    const double d = playerItem_->duration();
    // Each event needs the count left by the one before, so updates within one quarter send it
    // once. In a 40 s video, 10 s is 25 percent and sends firstQuartile, 20 s midpoint and 30 s
    // thirdQuartile. A duration of 0 sends none, but the overlay is still updated.
    if (d > 0) {
        const double percent = current / d * 100;
        if (percent >= 25 && percent < 50 && quartile_ == 0) {
            ++quartile_;
            signalTrackEvent("firstQuartile");
        } else if (percent >= 50 && percent < 75 && quartile_ == 1) {
            ++quartile_;
            signalTrackEvent("midpoint");
        } else if (percent >= 75 && percent < 100 && quartile_ == 2) {
            ++quartile_;
            signalTrackEvent("thirdQuartile");
        }
    }
    if (overlay_) overlay_->onUpdate(current, d);
}

float ZVTVideoPlayerController::percentCompleted() const {
    if (!playerItem_ || !player_) return 0;
    const double d = playerItem_->duration();
    return d > 0 ? static_cast<float>(player_->currentTime() / d * 100) : 0.0f;
}

double ZVTVideoPlayerController::duration() const {
    return loadState_ == LOAD_READY && playerItem_ ? playerItem_->duration() : 0;
}

void ZVTVideoPlayerController::playedToEnd(bool failed) {
    if (failed)
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING, "video failed to play to end: %s",
                       playerItem_ ? playerItem_->error().c_str() : "");
    // The percent is taken before a held end too, so that did-appear reports it.
    percentCompletedAtPlayEnd_ = static_cast<int>(percentCompleted());
    if (isBeingPresentedOrDismissed_) {
        shouldDismissWhenVisible_ = true;
        // Once a failure is held, a later clean end can't hide it.
        heldEndFailed_ = heldEndFailed_ || failed;
        return;
    }
    doUpdate();
    handleVideoEnd(failed, false, percentCompletedAtPlayEnd_);
}

void ZVTVideoPlayerController::onSkipped() {
    // The button stays on screen while the player leaves: one skip per presentation.
    if (completedEmitted_ || !presented_) return;
    percentCompletedAtPlayEnd_ = static_cast<int>(percentCompleted());
    // A skip past the threshold also counts as completed: at 97 percent against 96, "skip" is
    // followed by "complete".
    signalTrackEvent("skip");
    handleVideoEnd(false, true, percentCompletedAtPlayEnd_);
}

void ZVTVideoPlayerController::onLinkTapped() {
    if (delegate_) delegate_->onCustomControlClicked("link", percentCompleted());
}

void ZVTVideoPlayerController::handleVideoEnd(bool failed, bool, int percent) {
    // One closing event per presentation. A clean end below the threshold sends neither, yet still
    // sets the flag, which makes onSkipped() ignore further taps.
    if (!completedEmitted_) {
        if (failed)
            signalTrackEvent("Error");
        else if (percent >= videoCompletionThreshold_)
            signalTrackEvent("complete");
        completedEmitted_ = true;
    }
    // No report is stored here: presentEndCard() clears showEndCard_, so the later call from
    // viewDidAppear() takes the path below.
    if (showEndCard_) {
        presentEndCard();
        return;
    }
    signalVideoEnded(failed, percent);
    dismiss();
}

// Only stores the report, so it must come before dismiss(). The values are captured now but the
// delegate is looked up when the report runs, so a resetDelegate() in between silences it.
void ZVTVideoPlayerController::signalVideoEnded(bool failed, int percent) {
    onVideoEndedCallback_ = [this, failed, percent]() {
        if (delegate_) delegate_->onVideoEnded(failed, static_cast<float>(percent));
    };
}

void ZVTVideoPlayerController::signalTrackEvent(const char* event) {
    if (delegate_) delegate_->onVideoTrackEvent(event);
}

void ZVTVideoPlayerController::handleTap() {
    if (overlay_) overlay_->onTap(playing_);
}

// --- end card

void ZVTVideoPlayerController::loadEndCard(const std::string& content, const std::string& standard) {
    destroyEndCard();
    const VideoEndCardMaker& maker = videoEndCardMaker();
    if (maker) webView_ = maker(this);
    if (!webView_) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "No end card available");
        if (delegate_) delegate_->onEndCardReady(false);
        return;
    }
    webView_->setRichMediaStandard(standard);
    if (standard == "mraid")
        webView_->loadHTML(content, "");
    else
        webView_->load(content);
    if (autoHideEndCard_ >= 1 && webView_) {
        util::JSON ui(util::JSON::Type::Object);
        ui["autoHideSeconds"] = util::JSON(autoHideEndCard_);
        webView_->setUIProperties(ui.toString());
    }
}

void ZVTVideoPlayerController::onWebViewPageLoaded(bool ok) {
    showEndCard_ = ok;
    if (delegate_) delegate_->onEndCardReady(ok);
}

void ZVTVideoPlayerController::onWebViewLinkClicked(const std::string& url) {
    const std::string plain = removePercentEscapes(url);
    if (!plain.empty() && delegate_) delegate_->onEndCardClick(plain.c_str());
}

void ZVTVideoPlayerController::onWexelTrackEvent(const std::string& type, const std::string& id) {
    if (delegate_) delegate_->onEndCardTrackEvent(type.c_str(), id.c_str());
}

void ZVTVideoPlayerController::presentEndCard() {
    if (!showEndCard_ || !webView_) return;
    // The callback holds the view and not the controller, so it doesn't depend on the controller's
    // lifetime. present() unhides the view for the next showing.
    lang::Ptr<ZVTVideoPlayerView> v = view_;
    webView_->present(*this, [v]() {
        if (v) v->setHidden(true);
    });
    shouldDismissWhenVisible_ = true;
    showEndCard_ = false;
    endCardIsVisible_ = true;
}

void ZVTVideoPlayerController::destroyEndCard() {
    if (webView_) {
        // Detached first, so that removing the card can't call back into the controller.
        webView_->setDelegate(nullptr);
        webView_->removeViewFromSuperview();
        webView_.reset();
    }
    showEndCard_ = false;
    endCardIsVisible_ = false;
}

// --- appearance

void ZVTVideoPlayerController::viewWillAppear() {
    isBeingPresentedOrDismissed_ = true;
    if (loadState_ != LOAD_READY && !shouldDismissWhenVisible_ && spinner_) spinner_->startAnimating();
    viewDidLayoutSubviews();
}

void ZVTVideoPlayerController::viewDidAppear() {
    // Cleared first: handleVideoEnd() may call dismiss(), which would otherwise only note the
    // request again.
    isBeingPresentedOrDismissed_ = false;
    onScreen_ = true;
    if (shouldDismissWhenVisible_) {
        shouldDismissWhenVisible_ = false;
        // After an end card the video's own result has already gone out as an event, so this end
        // counts as no failure. The flags are reset before handleVideoEnd(), since
        // presentEndCard() may set them again.
        const bool failed = endCardIsVisible_ ? false : (loadState_ == LOAD_FAILED || heldEndFailed_);
        heldEndFailed_ = false;
        endCardIsVisible_ = false;
        handleVideoEnd(failed, false, percentCompletedAtPlayEnd_);
    } else if (loadState_ == LOAD_READY) {
        playing_ = true;
        player_->play();
    }
}

void ZVTVideoPlayerController::viewWillDisappear() {
    isBeingPresentedOrDismissed_ = true;
    if (loadState_ == LOAD_READY && playing_) {
        playing_ = false;
        player_->pause();
    }
}

void ZVTVideoPlayerController::viewDidDisappear() {
    isBeingPresentedOrDismissed_ = false;
    onScreen_ = false;
    lang::Ptr<ViewController> keep(this);
    if (overlay_) overlay_->onHidden();
    if (!presented_) fullyStop();
    // Moved out and cleared before it runs, and run last, so the owner finds the state settled if
    // it presents again from the callback; keep holds the controller should the owner let go of
    // it.
    std::function<void()> report = std::move(onVideoEndedCallback_);
    onVideoEndedCallback_ = nullptr;
    if (spinner_) spinner_->stopAnimating();
    if (report) report();
}

}  // namespace ads
}  // namespace qvs
