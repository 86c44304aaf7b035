// The ad web view controller on screen: presentation and dismissal (full screen
// or inline, with their animations), appearance, layout, the close button and
// the two timers. Animations are timed changes on the default event processor:
// the end state is applied when the animation's time is up.
#include <webads/ZVTWebViewController.h>

#include <adui/AdsUtils.h>
#include <device/DeviceProfile.h>
#include <ui/Window.h>

namespace qvs {
namespace ads {
namespace {

// Takes the ad on and off the screen along two paths that meet in the same four appearance
// methods. Showing or dismissing raises visibilityChangeExpected_, and viewDidAppear or
// viewDidDisappear clears it and reports the change once, so appearance calls with other causes
// report nothing. Inline ads run those methods themselves around a timer, while full-screen ads
// get them through didPresent and didDismiss. A full-screen ad dismissed while another controller
// covers it waits in dismissWhenVisible_ until it appears again. Methods that may end in the
// owner's code hold a reference to the controller, since the owner can release it there.
bool inWindow(const platform::View* view) {
    for (const platform::View* v = view; v; v = v->parent()) {
        if (dynamic_cast<const platform::Window*>(v)) return true;
    }
    return false;
}

}  // namespace

void ZVTWebViewController::ensureViewLoaded() {
    if (viewLoaded_) return;
    // Set before the call, so that anything in viewDidLoad that asks for the view again does not
    // load it twice.
    viewLoaded_ = true;
    viewDidLoad();
}

void ZVTWebViewController::viewDidLoad() {
    view()->addSubview(webView_->view());
    background_ = fullScreen_ ? Color{0, 0, 0, 1} : Color{};
}

// The bounds are in the view's own coordinates, and the insets count only in full screen. A 480 by
// 320 view with 44 left and right and 21 at the bottom gives 44, 0, 392, 299.
platform::Rect ZVTWebViewController::safeBounds() {
    const platform::Rect& f = view()->frame();
    platform::Rect b{0, 0, f.width, f.height};
    if (fullScreen_) {
        b.x += safeLeft_;
        b.y += safeTop_;
        b.width -= safeLeft_ + safeRight_;
        b.height -= safeTop_ + safeBottom_;
    }
    return b;
}

// Only stores the values; they take effect at the next doLayout.
void ZVTWebViewController::setSafeAreaInsets(float top, float left, float bottom, float right) {
    safeTop_ = top;
    safeLeft_ = left;
    safeBottom_ = bottom;
    safeRight_ = right;
}

void ZVTWebViewController::doLayout() {
    ensureViewLoaded();
    const platform::Rect bounds = safeBounds();
    webView_->view()->setFrame(bounds);
    layoutCloseButton();
    // Comes last, so the page hears of its new position once the web view already has it.
    bridge_.positionChanged(bounds);
}

// A full-screen ad covered by another controller, such as a video player, counts as not visible.
// An inline ad is visible only if its chain of parents reaches a window; having a parent is not
// enough.
bool ZVTWebViewController::visible() {
    if (fullScreen_) return presentingViewController() != nullptr && presentedViewController() == nullptr;
    return inWindow(view()->parent());
}

platform::ViewController* ZVTWebViewController::parentForPresentation() {
    return fullScreen_ ? AdsUtils::getCurrentViewController() : AdsUtils::getRootViewController();
}

void ZVTWebViewController::present() {
    platform::ViewController* parent = parentForPresentation();
    if (parent) present(*parent, nullptr);
}

// If the ad is already visible, the call only cancels a waiting dismissal and the completion is
// not run. In full screen the completion runs as soon as the parent accepts the presentation;
// inline it runs after the animation's time.
void ZVTWebViewController::present(platform::ViewController& parent, std::function<void()> completion) {
    lang::Ptr<ZVTWebViewController> keep(this);
    dismissWhenVisible_ = false;
    if (visible()) return;
    visibilityChangeExpected_ = true;
    ensureViewLoaded();
    if (fullScreen_) {
        if (platform::Window* window = platform::Window::keyWindow()) {
            const platform::Rect& w = window->frame();
            view()->setFrame(platform::Rect{0, 0, w.width, w.height});
        }
        if (!parent.presentViewController(keep, true)) {
            // Taken back on refusal: left set, it would make the bridge's close ignore the page
            // and keep dismissAnimated from reporting the ad hidden.
            visibilityChangeExpected_ = false;
            return;
        }
        if (completion) completion();
        return;
    }
    // If this were still set from an earlier dismissal, dismissAnimated would ignore requests for
    // the ad now being shown.
    inlineDismissing_ = false;
    const lang::Ptr<platform::View>& v = view();
    const lang::Ptr<platform::View>& target = parent.view();
    if (animation_ == FADE || animation_ == FADE_IN) {
        // Made transparent before it is added, so the ad does not flash up ahead of the fade. The
        // page is told it is viewable only when the fade's time is over.
        v->setAlpha(0);
        target->addSubview(v);
        viewWillAppear();
        animate("fade-in", FADE_SECONDS, [this, completion] {
            view()->setAlpha(1);
            viewDidAppear();
            if (completion) completion();
        });
    } else if (animation_ == SLIDE) {
        const platform::Rect frame = v->frame();
        // Starts one height above its place: a frame at y 0 with height 50 begins at y -50, and
        // the saved frame is put back at the end.
        v->setFrame(platform::Rect{frame.x, frame.y - frame.height, frame.width, frame.height});
        target->addSubview(v);
        viewWillAppear();
        animate("slide-in", SLIDE_SECONDS, [this, frame, completion] {
            view()->setFrame(frame);
            viewDidAppear();
            if (completion) completion();
        });
    } else {
        target->addSubview(v);
        viewWillAppear();
        viewDidAppear();
        if (completion) completion();
    }
}

// A visible ad is taken off, a covered full-screen ad is marked for later, and an ad that is not
// on screen is just reported hidden, unless a visibility change is still pending.
void ZVTWebViewController::dismissAnimated(bool animated) {
    lang::Ptr<ZVTWebViewController> keep(this);
    // An expanded ad's second part leaves with it.
    dropSecondPart();
    if (visible()) {
        // A second request during a fade-out or slide-out is dropped; the one under way finishes
        // the job.
        if (!fullScreen_ && inlineDismissing_) return;
        visibilityChangeExpected_ = true;
        if (fullScreen_) {
            AdsUtils::dismissViewController(this, animated && !isEndCard_);
            return;
        }
        bridge_.dropVideoPlayer();
        // A fade-in still waiting would otherwise run viewDidAppear during the dismissal and clear
        // visibilityChangeExpected_, and the owner would never hear that the ad was hidden. The
        // completion given to that present is not run.
        stopAnimations();
        viewWillDisappear();
        if (animated && animation_ == FADE) {
            inlineDismissing_ = true;
            animate("fade-out", FADE_SECONDS, [this] {
                view()->setAlpha(0);
                finishInlineDismissal();
                // Restored after removal, so the next presentation without a fade is not
                // transparent. The view is still there although the owner has been told, because
                // the timer's callback holds the controller.
                view()->setAlpha(1);
            });
        } else if (animated && animation_ == SLIDE) {
            inlineDismissing_ = true;
            const platform::Rect frame = view()->frame();
            // The move is applied at once here; when the time is up the view is detached first and
            // only then given its old frame back, so it is not seen jumping into place.
            view()->setFrame(platform::Rect{frame.x, frame.y - frame.height, frame.width, frame.height});
            animate("slide-out", SLIDE_SECONDS, [this, frame] {
                view()->removeFromSuperview();
                view()->setFrame(frame);
                finishInlineDismissal();
            });
        } else {
            finishInlineDismissal();
        }
        return;
    }
    if (fullScreen_ && presentedViewController()) {
        // viewDidAppear carries this out once the cover is gone; a new present cancels it.
        dismissWhenVisible_ = true;
    } else if (!visibilityChangeExpected_ && delegate_) {
        delegate_->onWebViewHidden();
    }
}

void ZVTWebViewController::finishInlineDismissal() {
    lang::Ptr<ZVTWebViewController> keep(this);
    // Cleared before viewDidDisappear, so the owner can present the ad again from its hidden
    // report.
    inlineDismissing_ = false;
    view()->removeFromSuperview();
    viewDidDisappear();
}

// Detaches an inline ad without the disappear methods, so neither the page nor the owner gets a
// report. A full-screen ad loses only its second part.
void ZVTWebViewController::removeViewFromSuperview() {
    dropSecondPart();
    if (!fullScreen_ && view()->parent()) view()->removeFromSuperview();
}

void ZVTWebViewController::didPresent() {
    viewWillAppear();
    viewDidAppear();
}

void ZVTWebViewController::didDismiss() {
    viewWillDisappear();
    viewDidDisappear();
}

// Brings a covered full-screen ad back to the front. As a rule no change is expected at this
// point, so the timers are not started again and nothing is reported, but a dismissal that had to
// wait is now carried out.
void ZVTWebViewController::videoPlayerDismissed() {
    if (!fullScreen_ || !presentingViewController()) return;
    viewWillAppear();
    viewDidAppear();
}

void ZVTWebViewController::viewWillAppear() {
    doLayout();
    longPressDisabled_ = true;
    // Past this point is only for a full-screen ad being presented: inline ads get no timed close
    // button and no automatic hide here, only the layout.
    if (!visibilityChangeExpected_ || !fullScreen_) return;
    if (!closeButton_ && !closeButtonTimer_.isRunning() && closable_) {
        // With 5 the button waits for the timer; with 0 or less it is there from the start.
        if (closeButtonTimeoutSeconds_ > 0) {
            closeButtonTimer_.start(static_cast<float>(closeButtonTimeoutSeconds_));
        } else {
            showCloseButtonAnimated(false);
        }
    }
    if (hideTimeoutSeconds_ > 0) {
        hideTimer_.start(static_cast<float>(hideTimeoutSeconds_));
        tapRecognizer_ = true;
    }
}

void ZVTWebViewController::viewDidAppear() {
    lang::Ptr<ZVTWebViewController> keep(this);
    // The waiting dismissal wins: the ad is not announced as viewable just before it leaves.
    if (dismissWhenVisible_) {
        dismissWhenVisible_ = false;
        dismissAnimated(true);
    } else if (visibilityChangeExpected_) {
        visibilityChangeExpected_ = false;
        bridge_.viewableChanged(true);
    }
}

void ZVTWebViewController::viewWillDisappear() {
    closeButtonTimer_.stop();
    // A hide due after the ad left would report it hidden a second time.
    hideTimer_.stop();
}

void ZVTWebViewController::viewDidDisappear() {
    if (!visibilityChangeExpected_) return;
    // Cleared ahead of the reports, so code they run sees the change as complete. The page is told
    // before the owner, who may release the ad.
    visibilityChangeExpected_ = false;
    bridge_.viewableChanged(false);
    if (delegate_) delegate_->onWebViewHidden();
}

// One tap cancels the automatic hide for good in this appearance, as the timer is only started
// again by viewWillAppear.
void ZVTWebViewController::tapWebView() {
    if (tapRecognizer_) hideTimer_.stop();
}

// Can be called again at will: an attached button is only laid out anew. Its look is fixed when it
// is created, so a change of customClose shows only after removeCloseButton.
void ZVTWebViewController::showCloseButtonAnimated(bool animated) {
    ensureViewLoaded();
    if (!closeButton_) {
        const bool invisible = bridge_.standard() == ScriptBridge::MRAID && bridge_.customClose();
        closeButton_ = new CloseButton(invisible ? "" : "ads_close", invisible ? "" : "ads_close_down", [this] {
            lang::Ptr<ZVTWebViewController> keep(this);
            onCloseClicked();
        });
    }
    layoutCloseButton();
    if (closeButton_->parent()) return;
    view()->addSubview(closeButton_);
    if (animated) {
        closeButton_->setAlpha(0);
        animate("close-button", CLOSE_FADE_SECONDS, [this] {
            // The button may have been removed while the fade was waiting, hence the check.
            if (closeButton_) closeButton_->setAlpha(1);
        });
    }
}

void ZVTWebViewController::removeCloseButton() {
    if (!closeButton_) return;
    closeButton_->removeFromSuperview();
    closeButton_ = nullptr;
}

// Centre wins over right or bottom, and with neither the coordinate is 0. On a phone with bounds
// of 480 by 320 and no insets, the 50 point button sits at x 430 for right and x 215 for centre.
void ZVTWebViewController::layoutCloseButton() {
    if (!closeButton_) return;
    const bool pad = platform::currentDevice().isTablet();
    const float s = pad ? 60.0f : 50.0f;
    closeButton_->setImageInsets(pad ? CloseButton::Insets{23, 7, 1, 17} : CloseButton::Insets{15, 15, 11, 11});
    const platform::Rect b = safeBounds();
    const float maxX = b.x + b.width, maxY = b.y + b.height;
    const int g = bridge_.closeGravity();
    const float x = (g & ScriptBridge::CENTER_HORIZONTAL) ? (maxX - s) / 2 : (g & ScriptBridge::RIGHT) ? maxX - s : 0;
    const float y = (g & ScriptBridge::CENTER_VERTICAL) ? (maxY - s) / 2 : (g & ScriptBridge::BOTTOM) ? maxY - s : 0;
    closeButton_->setFrame(platform::Rect{x, y, s, s});
}

void ZVTWebViewController::onCloseClicked() {
    // The first tap on an expanded ad returns it to its place; only an ad that is not expanded is
    // dismissed.
    if (!bridge_.collapseIfExpanded()) dismissAnimated(true);
}

// Draws no steps in between: it records the name and length, then runs done once when the time has
// passed. Callers set the start state before the call and the end state inside done.
void ZVTWebViewController::animate(const std::string& name, double seconds, std::function<void()> done) {
    animations_.push_back(AnimationRecord{name, seconds});
    // Timers that fired can go, unless one of them is firing now.
    if (animationsFiring_ == 0) {
        // done may itself start an animation, and erasing the timer whose callback is running
        // would destroy that callback in the middle of its work. The counter puts the cleanup off
        // to a later call.
        for (auto it = animationTimers_.begin(); it != animationTimers_.end();) {
            it = (*it)->isRunning() ? it + 1 : animationTimers_.erase(it);
        }
    }
    animationTimers_.emplace_back(new Timer());
    animationTimers_.back()->setCallback([this, done] {
        // Held for the length of the callback, because done may lead the owner to drop its last
        // reference and the counter is still touched afterwards. The lambda itself captures only
        // the plain pointer, so waiting timers do not keep the controller alive.
        lang::Ptr<ZVTWebViewController> keep(this);
        ++animationsFiring_;
        done();
        --animationsFiring_;
    });
    animationTimers_.back()->start(static_cast<float>(seconds));
}

// Stops the timers without erasing them, so their done functions do not run; the next animate
// clears them out.
void ZVTWebViewController::stopAnimations() {
    for (auto& t : animationTimers_) t->stop();
}

}  // namespace ads
}  // namespace qvs
