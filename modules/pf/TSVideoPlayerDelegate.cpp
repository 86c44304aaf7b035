// The video player's construction, loading with its time-out, and ending.
#include <pf/TSVideoPlayerDelegate.h>

#include <cstdlib>

#include <device/DeviceProfile.h>
#include <io/BundleFileSystem.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

namespace pf {
namespace {

constexpr float INDICATOR_SIZE = 37.0f;  // the large indicator's side in points
constexpr int MEDIA_NO_NETWORK = -1009;

// Uses the size of the area and ignores its origin, so the result is in the area's own
// coordinates. The view's size must be set first: 37 points in a width of 320 give x = (320 - 37)
// / 2 = 141.5.
void centre(platform::View& view, const platform::Rect& in) {
    platform::Rect f = view.frame();
    f.x = (in.width - f.width) / 2;
    f.y = (in.height - f.height) / 2;
    view.setFrame(f);
}

}  // namespace

// The origin is dropped, leaving the root view's size. Without a root view controller the device's
// size in points stands in, so the constructor can lay out its views before a window has a root.
platform::Rect TSVideoPlayerDelegate::rootBounds() const {
    if (platform::ViewController* root = platform::Window::keyRootViewController()) {
        const platform::Rect& f = root->view()->frame();
        return platform::Rect{0, 0, f.width, f.height};
    }
    const platform::DeviceProfile& d = platform::currentDevice();
    return platform::Rect{0, 0, d.widthPoints(), d.heightPoints()};
}

// Builds the backdrop and its children once, hidden and without a parent; showThePlayer attaches
// it. The close button's image is chosen now, so an observer passed later to playMovieAtURL does
// not change it.
TSVideoPlayerDelegate::TSVideoPlayerDelegate(VideoPlayerImplBase* observer) : m_observer(observer) {
    const platform::Rect bounds = rootBounds();
    m_underView = new TSVideoPlayerView(bounds);
    m_activityIndicator = new platform::ActivityIndicator();
    m_activityIndicator->setFrame(platform::Rect{0, 0, INDICATOR_SIZE, INDICATOR_SIZE});
    centre(*m_activityIndicator, bounds);
    m_underView->addSubview(m_activityIndicator);

    m_closeButton = new platform::Button();
    // 74 is the 64-point side plus a 10-point margin: a width of 320 gives x = 246 and a right
    // edge at 310.
    m_closeButton->setFrame(platform::Rect{bounds.width - 74, 10, 64, 64});
    m_closeButton->onTouchUpInside = [this]() { closeButtonClicked(); };
    if (m_observer && !m_observer->closeButtonImage.empty()) {
        m_closeButton->image = m_observer->closeButtonImage;
        m_closeButton->highlightedImage = m_observer->closeButtonHighlightedImage;
    } else {
        m_closeButton->title = "x";
        m_closeButton->titleFontSize = 32;
    }
    m_underView->addSubview(m_closeButton);
    m_underView->setHidden(true);
    m_underViewHidden = true;
}

TSVideoPlayerDelegate::~TSVideoPlayerDelegate() {
    // The timers' callbacks hold a raw this, so they stop first. Buttons are reference-counted and
    // may outlive this object on a view, which is why their handlers are emptied as well.
    stopPlayerTimers();
    stopObserving();
    m_closeButton->onTouchUpInside = nullptr;
    deallocPlayer();
    for (auto& l : m_extraLayers) l->cancelTimer();
    for (auto& b : m_extraButtons) {
        b->cancelTimer();
        b->onTouchUpInside = nullptr;
    }
}

void TSVideoPlayerDelegate::playMovieAtURL(const std::string& url, VideoPlayerImplBase* observer, bool userControl,
                                           float startPos) {
    // A retry passes m_path itself as url; this is then a self-assignment, which leaves the string
    // intact.
    m_path = url;
    m_startPositionSeconds = startPos;
    m_enableUserControl = userControl;
    m_observer = observer;
    centre(*m_activityIndicator, m_underView->frame());
    m_activityIndicator->startAnimating();
    deallocPlayer();

    std::string playerURL = url;
    if (url.compare(0, 5, "file:") == 0) {
        // A bundle movie: the resource name without the scheme and the extension.
        std::string resource = url.substr(5);
        while (!resource.empty() && resource[0] == '/') resource.erase(0, 1);
        const size_t dot = resource.rfind('.');
        const size_t slash = resource.rfind('/');
        // A dot starts the extension when it follows the last slash. "movies/intro.mp4" has its
        // dot at 12 and its slash at 6, giving "movies/intro" and "mp4"; "a.b/clip" has them at 1
        // and 3, so it is a name without extension.
        const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        const std::string type = hasExtension ? resource.substr(dot + 1) : std::string();
        const std::string name = hasExtension ? resource.substr(0, dot) : resource;
        const std::string file = type.empty() ? name : name + "." + type;
        // An empty name (as in "file:.mp4"), a ".." anywhere, even in "a..b.mp4", and a file
        // absent from the bundle end here. The observer hears of it before this method returns.
        if (name.empty() || file.find("..") != std::string::npos || !io::BundleFileSystem::isFile(file)) {
            if (m_observer) m_observer->onFinished(FINISH_ERROR, 0, 0);
            return;
        }
        playerURL = "file://" + io::BundleFileSystem::abspath(file);
    }
    m_player = new platform::MoviePlayer(playerURL);
    m_player->setCurrentPlaybackTime(startPos);
    m_player->initialPlaybackTime = startPos;
    m_playingStartedCallbackCalled = false;
    m_player->controlStyle = userControl ? platform::MoviePlayer::CONTROL_FULLSCREEN
                                         : platform::MoviePlayer::CONTROL_NONE;
    m_player->fullscreen = true;
    m_player->prepareToPlay();

    m_player->observer = this;
    m_observing = true;

    platform::statusBar().style = 1;
    platform::statusBar().hidden = true;

    platform::cancelTimer(m_checkLoadingStatusTimeout);
    // checkLoadStateTimeout raises the count before it calls this method again, so the retry gets
    // the longer wait. The count is not reset here: after a retry, a later movie started without
    // firstAttempt() waits 40 s and gets no retry of its own.
    const float timeout = m_playbackRetries > 0 ? RETRY_TIMEOUT_SECONDS : LOAD_TIMEOUT_SECONDS;
    m_checkLoadingStatusTimeout =
        platform::ScheduledTimer::schedule(timeout, false, [this]() { checkLoadStateTimeout(); });
}

void TSVideoPlayerDelegate::moviePlayerLoadStateChanged(platform::MoviePlayer* player) {
    if (player == m_player.get()) checkLoadState();
}

void TSVideoPlayerDelegate::checkLoadState() {
    // The local reference keeps the player alive if the observer closes the movie from inside
    // play().
    lang::Ptr<platform::MoviePlayer> player = m_player;
    if (!player) return;
    const int state = player->loadState();
    if (state & platform::MoviePlayer::LOAD_PLAYTHROUGH_OK) {
        platform::cancelTimer(m_checkLoadingStatusTimeout);
        // A pause made while loading holds: buffered data does not start playback, though the
        // time-out is already dropped.
        if (isPaused()) return;
        m_activityIndicator->stopAnimating();
        const platform::Rect& f = m_underView->frame();
        player->view()->setFrame(platform::Rect{0, 0, f.width, f.height});
        m_underView->addSubview(player->view());
        m_underViewHidden = false;
        m_underView->setHidden(false);
        platform::statusBar().hidden = false;
        player->play();
        // The observer may have closed the movie while told it plays.
        if (m_player != player) return;
        // Moves forward only: with a start at 30 s, a player at 0 jumps to 30, while one at 42
        // after rebuffering stays there.
        if (player->currentPlaybackTime() < m_startPositionSeconds)
            player->setCurrentPlaybackTime(m_startPositionSeconds);
        showExtraLayers();
        if (supportExtraButton()) {
            m_tapRecognizersAttached = true;
            showExtraButtons();
        }
        // Later load reports can enter this branch again; the flag limits the start report to one
        // per player. The observer hears onPlaying earlier, from within play().
        if (!m_playingStartedCallbackCalled) {
            m_playingStartedCallbackCalled = true;
            if (m_observer) m_observer->onPlaybackStarted();
        }
    } else if (state & platform::MoviePlayer::LOAD_STALLED) {
        m_activityIndicator->startAnimating();
    }
}

void TSVideoPlayerDelegate::checkLoadStateTimeout() {
    if (!m_checkLoadingStatusTimeout) return;
    platform::cancelTimer(m_checkLoadingStatusTimeout);
    // Either flag spares the movie the retry. With LOAD_PLAYABLE alone checkLoadState starts
    // nothing yet; playback waits for a later load-state report.
    if (m_player && (m_player->loadState() & (platform::MoviePlayer::LOAD_PLAYTHROUGH_OK |
                                              platform::MoviePlayer::LOAD_PLAYABLE))) {
        checkLoadState();
        return;
    }
    if (m_playbackRetries <= 0) {
        ++m_playbackRetries;
        stopObserving();
        playMovieAtURL(m_path, m_observer, m_enableUserControl, m_startPositionSeconds);
        return;
    }
    stopObserving();
    float position = 0, duration = 0;
    takePlayerDown(&position, &duration, true);
    if (m_observer) m_observer->onFinished(FINISH_LOAD_FAILED, position, duration);
}

void TSVideoPlayerDelegate::takePlayerDown(float* position, float* duration, bool pauseFirst) {
    *position = 0;
    *duration = 0;
    if (!m_player) return;
    lang::Ptr<platform::MoviePlayer> player = m_player;
    // Cleared before the player is paused and stopped, so notices it sends meanwhile fail the
    // callbacks' comparison with m_player. The local reference keeps it alive until its times are
    // read and its view is removed.
    m_player = nullptr;
    *position = static_cast<float>(player->currentPlaybackTime());
    *duration = static_cast<float>(player->duration());
    player->observer = nullptr;
    if (pauseFirst) player->pause();
    player->stop();
    player->view()->removeFromSuperview();
}

void TSVideoPlayerDelegate::moviePlayerDidFinish(platform::MoviePlayer* player, int reason,
                                                 const platform::MovieError* error) {
    if (player != m_player.get()) return;
    m_activityIndicator->stopAnimating();
    // Nothing of this movie may report after its finish.
    stopPlayerTimers();
    stopObserving();
    platform::statusBar().hidden = true;
    float position = 0, duration = 0;
    takePlayerDown(&position, &duration, true);
    int report = FINISH_ENDED;
    // A playback error in the media player's domain with code -1009 reports 4, another code or a
    // null error 6, a user exit 2, and other reasons keep 0.
    if (reason == platform::MoviePlayer::FINISH_PLAYBACK_ERROR)
        report = error && error->domain == platform::MEDIA_PLAYER_ERROR_DOMAIN && error->code == MEDIA_NO_NETWORK
                     ? FINISH_LOAD_FAILED
                     : FINISH_ERROR;
    else if (reason == platform::MoviePlayer::FINISH_USER_EXITED)
        report = FINISH_USER;
    // The report is the last step, because the observer may start the next movie from inside it.
    if (m_observer) m_observer->onFinished(report, position, duration);
}

void TSVideoPlayerDelegate::closeVideo() {
    m_activityIndicator->stopAnimating();
    stopPlayerTimers();
    stopObserving();
    float position = 0, duration = 0;
    takePlayerDown(&position, &duration, false);
    if (m_observer) m_observer->onFinished(FINISH_USER, position, duration);
}

void TSVideoPlayerDelegate::closePlayer() {
    stopPlayerTimers();
    stopObserving();
    platform::statusBar().hidden = true;
    deallocPlayer();
    hideThePlayer();
}

void TSVideoPlayerDelegate::closeButtonClicked() {
    closePlayer();
    if (m_observer) m_observer->onCloseButtonClicked();
}

void TSVideoPlayerDelegate::moviePlaybackIsPreparedToPlayDidChange(platform::MoviePlayer* player, bool hasError) {
    // A preparation error is not retried. Closing can release the player, so the pointer is not
    // used after it.
    if (player != m_player.get() || !hasError) return;
    closePlayer();
    if (m_observer) m_observer->onFinished(FINISH_LOAD_FAILED, 0, 0);
}

void TSVideoPlayerDelegate::deallocPlayer() {
    if (!m_player) return;
    lang::Ptr<platform::MoviePlayer> player = m_player;
    m_player = nullptr;
    player->initialPlaybackTime = -1;
    player->observer = nullptr;
    player->stop();
    player->view()->removeFromSuperview();
}

void TSVideoPlayerDelegate::stopPlayerTimers() {
    platform::cancelTimer(m_checkLoadingStatusTimeout);
    platform::cancelTimer(m_cuePointTimer);
}

void TSVideoPlayerDelegate::stopObserving() {
    m_observing = false;
    if (m_player) m_player->observer = nullptr;
}

void TSVideoPlayerDelegate::applicationDidBecomeActive() {
    // After a finish or a close m_observing is false, so returning to the application does not
    // restart the movie.
    if (!m_observing) return;
    if (m_player)
        m_player->prepareToPlay();
    else
        playMovieAtURL(m_path, m_observer, m_enableUserControl, m_startPositionSeconds);
}

void TSVideoPlayerDelegate::pause() {
    if (m_player) m_player->pause();
}

void TSVideoPlayerDelegate::resume() {
    if (m_player) m_player->play();
}

bool TSVideoPlayerDelegate::isPaused() const {
    return m_player && m_player->playbackState() == platform::MoviePlayer::STATE_PAUSED;
}

bool TSVideoPlayerDelegate::supportExtraButton() {
    // atof stops at the second dot: "10.3.1" reads as 10.3 and passes, where a text comparison
    // would place it before "6.0". Text without a leading number reads as 0 and fails.
    return std::atof(platform::currentDevice().systemVersion.c_str()) >= 6.0;
}

}  // namespace pf
