// Plays a movie full screen over the game: a spinning indicator over a dark
// backdrop while loading (20 s time-out, then one retry with 40 s), the movie
// player with or without its own controls, a close button, image buttons that
// fade out on a timer and come back on a tap, timed image overlays, and a cue
// poll every 0.1 s while playing. Everything is reported to the observer, a
// pf::VideoPlayerImplBase. All timers run on the default event processor.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <movieplayer/MoviePlayer.h>
#include <movieplayer/ScheduledTimer.h>
#include <movieplayer/ViewKit.h>
#include <pf/ExtraButton.h>
#include <pf/ExtraLayer.h>
#include <pf/TSVideoPlayerView.h>

namespace pf {

// The engine-side state of a video player, as the delegate sees it.
class VideoPlayerImplBase {
public:
    virtual ~VideoPlayerImplBase() = default;

    // Bundle image names of the close button; an empty normal image gives the title "x".
    std::string closeButtonImage;
    std::string closeButtonHighlightedImage;

    virtual void onPlaybackStarted() = 0;
    virtual void updateCuePoints(float seconds) = 0;
    virtual void onPaused(float seconds) = 0;
    virtual void onPlaying(float seconds) = 0;
    // reason: FINISH_* below; position and duration in seconds (0, 0 without a player).
    virtual void onFinished(int reason, float position, float duration) = 0;
    virtual void onCloseButtonClicked() = 0;
    virtual void onExtraButtonPressed(const std::string& buttonId) = 0;
};

class TSVideoPlayerDelegate : public lang::Object, public platform::MoviePlayerObserver {
public:
    enum FinishReason { FINISH_ENDED = 0, FINISH_USER = 2, FINISH_LOAD_FAILED = 4, FINISH_ERROR = 6 };

    static constexpr float LOAD_TIMEOUT_SECONDS = 20.0f;
    static constexpr float RETRY_TIMEOUT_SECONDS = 40.0f;
    static constexpr float CUE_POLL_SECONDS = 0.1f;

    // observer: not owned; may be null until a movie is started.
    explicit TSVideoPlayerDelegate(VideoPlayerImplBase* observer);
    ~TSVideoPlayerDelegate() override;

    void firstAttempt() { m_playbackRetries = 0; }
    // url: "file:name.ext" for a bundle movie, else a network URL. startPos in seconds.
    void playMovieAtURL(const std::string& url, VideoPlayerImplBase* observer, bool userControl, float startPos);
    void showThePlayer();
    void hideThePlayer();
    void pause();
    void resume();
    bool isPaused() const;
    // The engine stops the movie: reports FINISH_USER; the backdrop stays.
    void closeVideo();
    // Closes and hides without a report.
    void closePlayer();
    // The close button: closePlayer, then onCloseButtonClicked.
    void closeButtonClicked();
    // position 0: left, 1: centred, other: right; vertically centred.
    void addExtraButtonWithIdentifier(const std::string& identifier, const std::string& image, int position);
    // position 0..8: a 3 x 3 grid (column = position % 3, row = position / 3);
    // other: right, vertically centred. text is not shown.
    void addExtraLayer(const std::string& image, const std::string& text, int position, float seconds);
    static bool supportExtraButton();

    // Platform events (the application's and the gesture recognizers').
    void applicationWillResignActive() {}
    void applicationDidBecomeActive();
    void onTap();
    void onDoubleTap() {}
    // A prepared-to-play change of player carrying an error (hasError).
    void moviePlaybackIsPreparedToPlayDidChange(platform::MoviePlayer* player, bool hasError);

    // platform::MoviePlayerObserver
    void moviePlayerLoadStateChanged(platform::MoviePlayer* player) override;
    void moviePlayerPlaybackStateChanged(platform::MoviePlayer* player) override;
    void moviePlayerDidFinish(platform::MoviePlayer* player, int reason, const platform::MovieError* error) override;

    // --- state, for the facade and tests
    platform::MoviePlayer* player() const { return m_player.get(); }
    TSVideoPlayerView* underView() const { return m_underView.get(); }
    platform::ActivityIndicator* activityIndicator() const { return m_activityIndicator.get(); }
    platform::Button* closeButton() const { return m_closeButton.get(); }
    const std::vector<lang::Ptr<ExtraButton>>& extraButtons() const { return m_extraButtons; }
    const std::vector<lang::Ptr<ExtraLayer>>& extraLayers() const { return m_extraLayers; }
    bool isUnderViewHidden() const { return m_underViewHidden; }
    bool hasLoadTimeout() const { return m_checkLoadingStatusTimeout != nullptr; }
    bool hasCuePointTimer() const { return m_cuePointTimer != nullptr; }
    bool tapRecognizersAttached() const { return m_tapRecognizersAttached; }
    int playbackRetries() const { return m_playbackRetries; }

private:
    void stopPlayerTimers();
    void deallocPlayer();
    void stopObserving();
    void checkLoadState();
    void checkLoadStateTimeout();
    void checkCuePoints();
    void showExtraLayers();
    void showExtraButtons();
    void onButtonPressed(ExtraButton* button);
    // Pauses and releases the player; position and duration as they were (0 without one).
    void takePlayerDown(float* position, float* duration, bool pauseFirst);
    platform::Rect rootBounds() const;

    VideoPlayerImplBase* m_observer;
    lang::Ptr<platform::MoviePlayer> m_player;
    lang::Ptr<TSVideoPlayerView> m_underView;
    lang::Ptr<platform::ActivityIndicator> m_activityIndicator;
    lang::Ptr<platform::Button> m_closeButton;
    std::shared_ptr<platform::ScheduledTimer> m_checkLoadingStatusTimeout;
    std::shared_ptr<platform::ScheduledTimer> m_cuePointTimer;
    std::string m_path;
    float m_startPositionSeconds = 0;
    bool m_playingStartedCallbackCalled = false;
    bool m_underViewHidden = true;
    bool m_enableUserControl = false;
    bool m_observing = false;  // the player's and the application's notices
    bool m_tapRecognizersAttached = false;
    int m_playbackRetries = 0;
    std::vector<lang::Ptr<ExtraLayer>> m_extraLayers;
    std::vector<lang::Ptr<ExtraButton>> m_extraButtons;
    platform::Rect m_frameBeforeHide;
    bool m_hiding = false;  // the hide animation has not completed
    // Expires with this object; animation completions check it.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

}  // namespace pf
