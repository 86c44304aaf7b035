// The MRAID container's geometry (expand, resize, close) and the in-ad video of
// both dialects.
#include <webads/ScriptBridge.h>

#include <algorithm>

#include <lang/Strings.h>
#include <webads/ScriptBridgeHost.h>
#include <webads/detail/Scripts.h>
#include <webads/detail/UrlArgs.h>

namespace qvs {
namespace ads {
namespace {

// Carries out the container commands of a page by combining the stored state with calls on host_,
// which owns the view, the close button and any second part. defaultFrame_ is saved on leaving
// DEFAULT and put back by collapse, so a resize followed by an expand still returns to the first
// frame. customClose_ and closeGravity_ have to be set before the close button is shown, because
// its look and place are read from them. The video half keeps at most one player and guards it
// with videoRunning_, clearing its own fields before it reports an end.
int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// Works only from DEFAULT or RESIZED and never in full screen; other calls are dropped without an
// error to the page. With a url the host opens a second part and this view keeps its frame;
// without one this view grows to its superview's bounds. The width and height the page sends along
// are not read.
void ScriptBridge::expand(const Args& args) {
    if (host_.isFullScreen() || (mraidState_ != DEFAULT && mraidState_ != RESIZED)) return;
    const std::string url = detail::percentDecode(detail::argument(args, "url"));
    customClose_ = detail::argument(args, "useCustomClose") == "true";
    // Replaces any position a resize chose, so the expanded ad has its button at the top right.
    closeGravity_ = TOP | RIGHT;
    // In RESIZED the view already has the ad's own frame, so saving it here would lose the frame
    // that collapse must restore.
    if (mraidState_ != RESIZED) defaultFrame_ = host_.viewFrame();
    setState(EXPANDED);
    if (!url.empty()) {
        host_.openSecondPart(url, customClose_);
    } else {
        host_.setDimmedBackground(true);
        host_.setViewFrame(host_.superviewBounds());
        host_.layoutChanged();
        // A button left by a resize has the ad's own look; it is drawn anew.
        host_.removeCloseButton();
        host_.showCloseButtonNow();
    }
    host_.reportExpanded();
}

// May run again while already RESIZED: each call sets a new frame, but the default frame is saved
// only the first time.
void ScriptBridge::resize(const Args& args) {
    if (host_.isFullScreen() || (mraidState_ != DEFAULT && mraidState_ != RESIZED)) return;
    using detail::argument;
    using detail::intValue;
    const int width = intValue(argument(args, "width"));
    const int height = intValue(argument(args, "height"));
    const int offsetX = intValue(argument(args, "offsetX"));
    const int offsetY = intValue(argument(args, "offsetY"));
    const bool allowOffscreen = argument(args, "allowOffscreen") == "true";
    if (mraidState_ != RESIZED) defaultFrame_ = host_.viewFrame();
    platform::Rect frame{static_cast<float>(offsetX), static_cast<float>(offsetY), static_cast<float>(width),
                         static_cast<float>(height)};
    // With allowOffscreen the numbers are used as they came; without it, size is limited first and
    // the offset afterwards, since the room left for the offset depends on the limited size.
    if (!allowOffscreen) {
        const platform::Rect screen = host_.screenBounds();
        // The longer side counts as width, whichever way round the bounds are. A 320 by 480 screen
        // gives w = 480 and h = 320; a request of 600 by 100 at offset 50, 300 becomes 480 by 100,
        // x is clamped to 0..0 and y to 0..220, so the frame is 0, 220, 480, 100.
        const int w = static_cast<int>(std::max(screen.width, screen.height));
        const int h = static_cast<int>(std::min(screen.width, screen.height));
        const int fw = width < 1 ? 1 : std::min(width, w);
        const int fh = height < 1 ? 1 : std::min(height, h);
        frame.width = static_cast<float>(fw);
        frame.height = static_cast<float>(fh);
        frame.x = static_cast<float>(offsetX < 0 ? 0 : clampInt(offsetX, 0, w - fw));
        frame.y = static_cast<float>(offsetY < 0 ? 0 : clampInt(offsetY, 0, h - fh));
    }
    host_.setViewFrame(frame);
    // Must come before the button is shown: the controller reads this flag only when it creates a
    // button, which is also why the old button is removed first.
    customClose_ = true;
    closeGravity_ = gravityOfPosition(argument(args, "customClosePosition"));
    host_.removeCloseButton();
    host_.showCloseButtonNow();
    host_.layoutChanged();
    setState(RESIZED);
}

// From EXPANDED this goes one step back, to the default frame; from DEFAULT or RESIZED the whole
// ad is dismissed. While a presentation or dismissal is still under way the call is ignored.
void ScriptBridge::close() {
    if (mraidState_ == LOADING || mraidState_ == HIDDEN) return;
    if (mraidState_ == EXPANDED) {
        collapse();
        return;
    }
    if (host_.isVisibilityChangeExpected()) return;
    // Set before the dismissal, so that a further close arriving during it returns at the first
    // check.
    setState(HIDDEN);
    host_.dismissSelf(true);
}

// The close button's handler asks this first: true means the tap was used up by collapsing, false
// leaves the caller to dismiss the ad.
bool ScriptBridge::collapseIfExpanded() {
    if (standard_ != MRAID || mraidState_ != EXPANDED) return false;
    collapse();
    return true;
}

void ScriptBridge::collapse() {
    // A second part has no state of its own to restore here; it only asks the host to close it.
    if (secondPart_) {
        host_.closeSecondPart();
        return;
    }
    // A first part collapsing takes its second part off the screen with it.
    host_.releaseSecondPart();
    host_.setDimmedBackground(false);
    // This is the frame from before any resize, so an ad that went from RESIZED to EXPANDED does
    // not come back to its resized frame.
    host_.setViewFrame(defaultFrame_);
    host_.removeCloseButton();
    setState(DEFAULT);
    host_.reportCollapsed();
}

// Setting the standard matters as well as the flag, since collapseIfExpanded refuses anything that
// is not MRAID.
void ScriptBridge::becomeSecondPart(bool customClose) {
    standard_ = MRAID;
    secondPart_ = true;
    customClose_ = customClose;
}

void ScriptBridge::secondPartClosed() {
    // The owner may let go of the ad when told of the collapse; this reference keeps the host, and
    // with it the bridge, alive until the method returns.
    lang::Ptr<lang::Object> keep = host_.keepAlive();
    setState(DEFAULT);
    host_.releaseSecondPart();
    host_.reportCollapsed();
}

// Does nothing while a video runs, without a url, or when no player maker is installed. If the
// maker returns null, videoRunning_ stays false and a later call can try again.
void ScriptBridge::playVideo(const std::string& url, const std::string& id, const std::string& link,
                             const std::string& linkId) {
    if (videoRunning_ || url.empty() || !adVideoPlayerMaker()) return;
    videoId_ = id;
    videoLink_ = link;
    videoLinkId_ = linkId;
    // A video that ended leaves its player object in place, so it is detached here before a new
    // one is made.
    dropVideoPlayer();
    videoPlayer_ = adVideoPlayerMaker()(this);
    if (!videoPlayer_) return;
    // Set before load and present, so that an end reported from inside either of them is not
    // overwritten afterwards.
    videoRunning_ = true;
    videoPlayer_->setMode(2, lang::format(detail::VIDEO_PLAYER_PROPERTIES, link.empty() ? "true" : "false"));
    videoPlayer_->load(url);
    videoPlayer_->present(host_.videoPresenter());
}

// Ends the video silently: the delegate is cleared before the reference is dropped, so a player
// that lives on elsewhere cannot call back, and no end is reported to the owner.
void ScriptBridge::dropVideoPlayer() {
    if (!videoPlayer_) return;
    videoPlayer_->setDelegate(nullptr);
    videoPlayer_.reset();
    videoRunning_ = false;
}

void ScriptBridge::onVideoPlayerTrackEvent(const std::string& event) {
    if (event == "start") host_.reportVideoStarted();
}

void ScriptBridge::onVideoPlayerLinkTapped() {
    if (videoLink_.empty()) return;
    lang::Ptr<lang::Object> keep = host_.keepAlive();
    // Copies, because the first report runs the owner's code, which may end the video and clear
    // these fields before the second report needs the link id.
    const std::string link = videoLink_, linkId = videoLinkId_;
    host_.reportLinkClicked(link);
    host_.reportTrackEvent("click", linkId);
}

void ScriptBridge::onVideoPlayerEnded(float percentCompleted) {
    // The id is copied out and all fields are reset before the report, so the owner can start the
    // next video from inside it without having the new ids wiped. The player itself is kept, as it
    // is the one calling.
    const std::string id = videoId_;
    videoId_.clear();
    videoLink_.clear();
    videoLinkId_.clear();
    videoRunning_ = false;
    host_.reportVideoEnded(id, percentCompleted);
}

void ScriptBridge::onVideoPlayerDismissed() { host_.videoPlayerDismissed(); }

}  // namespace ads
}  // namespace qvs
