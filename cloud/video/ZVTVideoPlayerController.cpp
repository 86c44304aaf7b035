// The video player controller: creation, mode, loading into the media-player
// stand-in, its observations and watchdog, application activity and the full stop.
#include <video/ZVTVideoPlayerController.h>

#include <cctype>

#include <core/Log.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>
#include <util/JSON.h>

namespace qvs {
namespace ads {
namespace {

// Loads a video in stages and keeps loadState_ in step: load checks the URL, the asset loads its
// values asynchronously, onAssetLoaded builds the item and player, and observeChange marks them
// ready and starts playing if the controller is presented. Failures of the asset, the item or the
// watchdog meet in loadingFailed. Application activity pauses and resumes playback through a
// shared event. fullyStop undoes every stage and returns to LOAD_NONE, after which load is
// accepted again.
const char* TAG = "Ads/VideoPlayer";

// Shared by all controllers and created at first use. onAssetLoaded passes the current event to
// doListen, so a replacement must be set before the load that should use it.
lang::event::Event<void(bool)>& activation() {
    static lang::event::Event<void(bool)> event("Ads/VideoPlayer::activation");
    return event;
}

// A file path becomes a "file://" URL; anything else must start with a scheme.
bool stringToURL(const std::string& text, std::string* url) {
    if (!text.empty() && text[0] == '/') {
        *url = "file://" + text;
        return true;
    }
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (size_t i = 1; i < colon; ++i) {
        // The character tests are undefined for negative values, which a plain char can hold.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    *url = text;
    return true;
}

VideoEndCardMaker& endCardMakerSlot() {
    static VideoEndCardMaker maker;
    return maker;
}

}  // namespace

void setVideoEndCardMaker(VideoEndCardMaker maker) { endCardMakerSlot() = std::move(maker); }
const VideoEndCardMaker& videoEndCardMaker() { return endCardMakerSlot(); }

void ZVTVideoPlayerController::setActivationEvent(const lang::event::Event<void(bool)>& event) {
    activation() = event;
}
const lang::event::Event<void(bool)>& ZVTVideoPlayerController::activationEvent() { return activation(); }

ZVTVideoPlayerController::ZVTVideoPlayerController(ZVTVideoPlayerControllerDelegate* delegate)
    : platform::ViewController("ZVTVideoPlayerController"), delegate_(delegate) {
    // A load that takes too long is treated like one that failed.
    watchdog_.setCallback([this]() { loadingFailed(); });
}

ZVTVideoPlayerController::~ZVTVideoPlayerController() {
    // The timers go first, so neither fires into a controller being taken apart.
    watchdog_.stop();
    platform::cancelTimer(transition_);
    spinner_ = nullptr;
    // Cleared before fullyStop, whose calls to the overlay could otherwise lead back to the
    // delegate.
    delegate_ = nullptr;
    fullyStop();
    if (overlay_) overlay_->setDelegate(nullptr);
    destroyEndCard();
}

ZVTVideoPlayerView& ZVTVideoPlayerController::playerView() {
    if (!view_) loadView();
    return *view_;
}

// The overlay may exist already if setMode ran first; setMode in turn adds it to an existing view,
// so either order works.
void ZVTVideoPlayerController::loadView() {
    view_ = new ZVTVideoPlayerView();
    setView(view_);
    if (!spinner_) {
        spinner_ = new platform::ActivityIndicator();
        spinner_->setHidden(true);
    }
    view_->addSubview(spinner_);
    if (overlay_) view_->addSubview(overlay_);
}

void ZVTVideoPlayerController::viewDidLayoutSubviews() {
    // Must come first: it loads the view if needed, and with it the spinner used below.
    ZVTVideoPlayerView& v = playerView();
    const platform::Rect& b = v.frame();
    if (overlay_) overlay_->setFrame({0, 0, b.width, b.height});
    platform::Rect s = spinner_->frame();
    // Cut to a whole number: width 375 with a spinner of 20 gives 177, not 177.5.
    s.x = static_cast<float>(static_cast<int>((b.width - s.width) / 2));
    s.y = static_cast<float>(static_cast<int>((b.height - s.height) / 2));
    spinner_->setFrame(s);
}

// Mode 2 has the overlay, and every other mode removes it. A repeated call with mode 2 keeps the
// overlay and gives it the new properties; keys missing from them leave the earlier threshold and
// auto-hide values.
void ZVTVideoPlayerController::setMode(int mode, const std::string& properties) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "Setting mode %d with properties %s", mode, properties.c_str());
    if (mode == 2) {
        if (!overlay_) {
            overlay_ = new AdsVideoOverlay();
            overlay_->setDelegate(this);
            if (view_) view_->addSubview(overlay_);
        }
        overlay_->setProperties(properties);
        if (!properties.empty()) {
            try {
                util::JSON p = util::JSON::parse(properties);
                if (p.has("videoCompletePercentage"))
                    videoCompletionThreshold_ = static_cast<float>(p.getInt("videoCompletePercentage"));
                if (p.has("autoHideSeconds")) autoHideEndCard_ = p.getInt("autoHideSeconds");
            } catch (const std::exception&) {
                // malformed properties: the values read before the fault stay
            }
        }
    } else if (overlay_) {
        overlay_->setDelegate(nullptr);
        overlay_->removeFromSuperview();
        overlay_ = nullptr;
    }
}

bool ZVTVideoPlayerController::load(const std::string& pathOrUrl) {
    // Refused while a video is loading or ready; fullyStop makes room for another. A URL that
    // cannot be read leaves the state as it was.
    if (loadState_ != LOAD_NONE && loadState_ != LOAD_FAILED) return false;
    qvs::log(TAG, __FILE__, __func__, __LINE__, "loading url: %s", pathOrUrl.c_str());
    std::string url;
    if (!stringToURL(pathOrUrl, &url)) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR,
                       "Failed to create an NSURL for the given resource");
        return false;
    }
    setupPlayerWithURL(url);
    return true;
}

void ZVTVideoPlayerController::setupPlayerWithURL(const std::string& url) {
    // Set before the asynchronous work starts, so a second load meanwhile is refused.
    loadState_ = LOAD_LOADING;
    asset_ = new platform::AVURLAsset(url);
    asset_->loadValuesAsynchronously([this]() { onAssetLoaded(); });
}

void ZVTVideoPlayerController::onAssetLoaded() {
    if (asset_->statusOfValue("tracks") != platform::AVURLAsset::STATUS_LOADED) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING, "status = %ld, error = %s",
                       static_cast<long>(asset_->statusOfValue("tracks")), asset_->error().c_str());
        loadingFailed();
        return;
    }
    playerItem_ = new platform::AVPlayerItem(asset_);
    // These callbacks capture this; fullyStop clears them before it lets the item go.
    playerItem_->onStatusChanged = [this]() { observeChange(false); };
    playerItem_->onPlayedToEnd = [this]() { playedToEnd(false); };
    playerItem_->onFailedToPlayToEnd = [this]() { playedToEnd(true); };
    player_ = new platform::AVPlayer(playerItem_);
    // True for a URL without a file path, so a stream may wait for data; a local file starts
    // without waiting.
    player_->automaticallyWaitsToMinimizeStalling = platform::AVURLAsset::filePath(asset_->url()).empty();
    player_->onRateChanged = [this]() { observeChange(true); };
    ZVTVideoPlayerView& v = playerView();
    v.player = player_;
    v.videoGravity = "aspectFit";
    activation_ = lang::event::EventProcessor::getDefault().doListen(activation(), [this](bool active) {
        if (active)
            applicationDidBecomeActive();
        else
            applicationWillResignActive();
    });
    // Covers the wait for the item's status, not the asset loading before it. The first observed
    // change stops it.
    watchdog_.start(LOAD_WATCHDOG_SECONDS);
}

void ZVTVideoPlayerController::observeChange(bool rateChanged) {
    watchdog_.stop();
    if (rateChanged) {
        // playing_ holds what the controller wants. A rate of 0 while it is true means playback
        // stopped without being asked to, so the viewer gets the skip button.
        if (playing_ && player_->rate() == 0 && overlay_) overlay_->enableSkipButton();
        return;
    }
    if (playerItem_->status() == platform::AVPlayerItem::STATUS_READY_TO_PLAY) {
        loadState_ = LOAD_READY;
        // Without a presentation the video just stays ready.
        if (presented_) startPlaying();
    } else {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING, "AVPlayerItem failed: %s",
                       playerItem_->error().c_str());
        loadingFailed();
    }
}

// Before presentation only the state changes, and load may be tried again. When presented, the
// video ends as failed at once, or, during a transition, the flag leaves the dismissal for later.
void ZVTVideoPlayerController::loadingFailed() {
    watchdog_.stop();
    loadState_ = LOAD_FAILED;
    if (!presented_) return;
    if (!isBeingPresentedOrDismissed_)
        handleVideoEnd(true, false, 0);
    else
        shouldDismissWhenVisible_ = true;
}

void ZVTVideoPlayerController::applicationDidBecomeActive() {
    // Resumes only a ready video that is on screen.
    if (loadState_ == LOAD_READY && view_ && onScreen_) {
        playing_ = true;
        player_->play();
    }
}

void ZVTVideoPlayerController::applicationWillResignActive() {
    // Cleared before pause, so that the resulting rate of 0 is not taken for a stall by
    // observeChange.
    playing_ = false;
    if (player_) player_->pause();
    if (overlay_) overlay_->onHidden();
}

// Can be called at any stage, since parts not yet built are skipped.
void ZVTVideoPlayerController::fullyStop() {
    playing_ = false;
    activation_ = nullptr;
    if (overlay_) overlay_->onEnd();
    if (player_) {
        // The time observer belongs to this player, so it is removed before either is dropped.
        player_->removeTimeObserver(timer_);
        // Cleared before pause, so stopping does not call observeChange.
        player_->onRateChanged = nullptr;
        player_->pause();
    }
    timer_.reset();
    if (view_) view_->player = nullptr;
    player_ = nullptr;
    if (playerItem_) {
        playerItem_->onStatusChanged = nullptr;
        playerItem_->onPlayedToEnd = nullptr;
        playerItem_->onFailedToPlayToEnd = nullptr;
    }
    playerItem_ = nullptr;
    asset_ = nullptr;
    loadState_ = LOAD_NONE;
    quartile_ = 0;
    destroyEndCard();
}

}  // namespace ads
}  // namespace qvs
