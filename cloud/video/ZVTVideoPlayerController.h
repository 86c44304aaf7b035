// The full-screen ad video player: loads one file or stream into the media-player
// stand-in, presents itself over the top-most controller, plays with the overlay
// in mode 2, sends the VAST tracking events (impression, start, quartiles,
// complete, skip, error) and shows an optional end card after the video. The end
// report reaches the delegate only once the controller is off screen. Appearance
// changes take TRANSITION_SECONDS of event-processor time. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <av/AVPlayer.h>
#include <av/AVURLAsset.h>
#include <core/Timer.h>
#include <lang/Event.h>
#include <lang/Link.h>
#include <lang/Ptr.h>
#include <movieplayer/ScheduledTimer.h>
#include <movieplayer/ViewKit.h>
#include <ui/ViewController.h>
#include <video/AdsVideoOverlay.h>
#include <video/VideoEndCard.h>
#include <video/ZVTVideoPlayerControllerDelegate.h>
#include <video/ZVTVideoPlayerView.h>

namespace qvs {
namespace ads {

class ZVTVideoPlayerController : public platform::ViewController,
                                 private VideoEndCardDelegate,
                                 private AdsVideoOverlayDelegate {
public:
    enum LoadState { LOAD_NONE = 0, LOAD_LOADING = 1, LOAD_READY = 2, LOAD_FAILED = 3 };
    static constexpr float TRANSITION_SECONDS = 0.3f;
    static constexpr float LOAD_WATCHDOG_SECONDS = 10.0f;

    // delegate: not owned; cleared by resetDelegate.
    explicit ZVTVideoPlayerController(ZVTVideoPlayerControllerDelegate* delegate);
    ~ZVTVideoPlayerController() override;

    void resetDelegate() { delegate_ = nullptr; }
    void setMode(int mode, const std::string& properties);
    // A file path ("/..."), or a URL with a scheme. False while a load runs or is
    // done, or for a text that makes no URL.
    bool load(const std::string& pathOrUrl);
    void loadEndCard(const std::string& content, const std::string& standard);
    void present();
    void dismiss();
    float percentCompleted() const;
    // Seconds; 0 unless ready.
    double duration() const;
    float videoCompletionThreshold() const { return videoCompletionThreshold_; }

    // The activation event (true: became active) every controller made later
    // listens to; the application passes its own at start-up.
    static void setActivationEvent(const lang::event::Event<void(bool)>& event);
    static const lang::event::Event<void(bool)>& activationEvent();

    // --- the presentation framework's side
    void viewWillAppear();
    void viewDidAppear();
    void viewWillDisappear();
    void viewDidDisappear();
    void viewDidLayoutSubviews();
    // A tap on the video (not on a control).
    void handleTap();
    void applicationDidBecomeActive();
    void applicationWillResignActive();

    // --- for tests
    int loadState() const { return loadState_; }
    bool isPresented() const { return presented_; }
    bool isPlaying() const { return playing_; }
    AdsVideoOverlay* overlay() const { return overlay_.get(); }
    platform::ActivityIndicator& spinner() const { return *spinner_; }
    ZVTVideoPlayerView& playerView();
    platform::AVPlayer* player() const { return player_.get(); }
    VideoEndCard* endCard() const { return webView_.get(); }
    int autoHideEndCard() const { return autoHideEndCard_; }

private:
    // VideoEndCardDelegate
    void onWebViewPageLoaded(bool ok) override;
    void onWebViewLinkClicked(const std::string& url) override;
    void onWexelTrackEvent(const std::string& type, const std::string& id) override;
    // AdsVideoOverlayDelegate
    void onSkipped() override;
    void onLinkTapped() override;

    void loadView();
    void setupPlayerWithURL(const std::string& url);
    void onAssetLoaded();
    void observeChange(bool rateChanged);
    void loadingFailed();
    void startPlaying();
    void doUpdate();
    void playedToEnd(bool failed);
    void handleVideoEnd(bool failed, bool skip, int percent);
    void signalVideoEnded(bool failed, int percent);
    void signalTrackEvent(const char* event);
    void presentEndCard();
    void destroyEndCard();
    void fullyStop();
    void transition(std::function<void()> done);

    ZVTVideoPlayerControllerDelegate* delegate_;
    lang::Ptr<platform::AVURLAsset> asset_;
    lang::Ptr<platform::AVPlayer> player_;
    lang::Ptr<platform::AVPlayerItem> playerItem_;
    platform::AVPlayer::TimeObserver timer_;
    lang::Ptr<platform::ActivityIndicator> spinner_;
    lang::Ptr<AdsVideoOverlay> overlay_;
    std::unique_ptr<VideoEndCard> webView_;
    lang::Ptr<ZVTVideoPlayerView> view_;
    bool presented_ = false;
    bool isBeingPresentedOrDismissed_ = false;
    bool shouldDismissWhenVisible_ = false;
    // The end held for did-appear was a playback failure.
    bool heldEndFailed_ = false;
    bool playing_ = false;
    bool showEndCard_ = false;
    bool endCardIsVisible_ = false;
    bool completedEmitted_ = false;
    bool onScreen_ = false;
    int quartile_ = 0;
    float videoCompletionThreshold_ = 96.0f;
    int autoHideEndCard_ = 0;
    int percentCompletedAtPlayEnd_ = 0;
    std::function<void()> onVideoEndedCallback_;
    int loadState_ = LOAD_NONE;
    Timer watchdog_;
    std::shared_ptr<platform::ScheduledTimer> transition_;
    lang::Ptr<lang::event::Link> activation_;
};

}  // namespace ads
}  // namespace qvs
