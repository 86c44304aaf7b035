// The video player's overlays, taps, backdrop and playback-state handling.
#include <pf/TSVideoPlayerDelegate.h>

#include <ui/ViewController.h>
#include <ui/Window.h>

namespace pf {
namespace {

constexpr float MARGIN = 10.0f;
constexpr float ROW_ONE_Y = 68.0f;
constexpr double TOGGLE_SECONDS = 0.3;
constexpr double HIDE_SECONDS = 0.3;

// With an area 480 wide and an image 64 wide, columns 0, 1 and 2 give x = 10, 208 and 406; any
// other column counts as the right one.
float columnX(int column, float width, float areaWidth) {
    if (column == 0) return MARGIN;
    if (column == 1) return (areaWidth - width) / 2;
    return areaWidth - MARGIN - width;
}

}  // namespace

// The button is placed against the backdrop's present frame and stored; showExtraButtons puts it
// on the player's view once playback starts.
void TSVideoPlayerDelegate::addExtraButtonWithIdentifier(const std::string& identifier, const std::string& image,
                                                         int position) {
    lang::Ptr<ExtraButton> button(new ExtraButton());
    button->buttonId = identifier;
    button->backgroundImage = image;
    const platform::Size size = platform::bundleImageSize(image);
    const platform::Rect& area = m_underView->frame();
    const int column = position == 0 ? 0 : position == 1 ? 1 : 2;
    button->setFrame(platform::Rect{columnX(column, size.width, area.width), (area.height - size.height) / 2,
                                    size.width, size.height});
    // The handler holds a raw pointer: a counted one would make the button keep itself alive
    // through its own callback.
    ExtraButton* raw = button.get();
    button->onTouchUpInside = [this, raw]() { onButtonPressed(raw); };
    m_extraButtons.push_back(button);
}

void TSVideoPlayerDelegate::addExtraLayer(const std::string& image, const std::string&, int position, float seconds) {
    lang::Ptr<ExtraLayer> layer(new ExtraLayer());
    layer->image = image;
    layer->durationInSeconds = seconds;
    const platform::Size size = platform::bundleImageSize(image);
    const platform::Rect& area = m_underView->frame();
    float x, y;
    if (position >= 0 && position <= 8) {
        x = columnX(position % 3, size.width, area.width);
        const int row = position / 3;
        // Rows do not run from top to bottom: row 0 is centred, row 1 sits at 68 and row 2 touches
        // the bottom edge. In a 480 x 320 area a 100 x 40 image gets (10, 140) for position 0,
        // (190, 68) for 4 and (370, 280) for 8.
        y = row == 0 ? (area.height - size.height) / 2 : row == 1 ? ROW_ONE_Y : area.height - size.height;
    } else {
        x = columnX(2, size.width, area.width);
        y = (area.height - size.height) / 2;
    }
    layer->setFrame(platform::Rect{x, y, size.width, size.height});
    m_extraLayers.push_back(layer);
}

// Layers become children of the player's view, which checkLoadState stretches over the backdrop
// from 0, 0, so positions computed against the backdrop still fit. They leave the screen with that
// view.
void TSVideoPlayerDelegate::showExtraLayers() {
    if (!m_player) return;
    for (auto& l : m_extraLayers) {
        m_player->view()->addSubview(l);
        l->setVisibility(1, true);
    }
}

void TSVideoPlayerDelegate::showExtraButtons() {
    if (!m_player) return;
    for (auto& b : m_extraButtons) {
        m_player->view()->addSubview(b);
        b->setVisibility(1, true);
    }
}

void TSVideoPlayerDelegate::onTap() {
    const bool playing = m_player && m_player->playbackState() == platform::MoviePlayer::STATE_PLAYING;
    std::vector<lang::Ptr<ExtraButton>> buttons = m_extraButtons;
    // The list is captured by reference, so the block has to run before onTap returns. Being a
    // copy, it is not disturbed by changes to m_extraButtons.
    platform::animate("toggleExtraButtons", TOGGLE_SECONDS, [&buttons, playing]() {
        for (auto& b : buttons) b->switchVisibilityWithTimer(playing);
    });
}

void TSVideoPlayerDelegate::onButtonPressed(ExtraButton* button) {
    for (auto& b : m_extraButtons) {
        if (b.get() == button) {
            if (m_observer) m_observer->onExtraButtonPressed(button->buttonId);
            // Returns at once: the observer may add a button during the call, which can reallocate
            // the list being looped over.
            return;
        }
    }
}

void TSVideoPlayerDelegate::moviePlayerPlaybackStateChanged(platform::MoviePlayer* player) {
    if (player != m_player.get()) return;
    const int state = player->playbackState();
    // Cancelled on each change, so a repeated playing report leaves one poll timer instead of two,
    // and states other than playing have none.
    platform::cancelTimer(m_cuePointTimer);
    if (state == platform::MoviePlayer::STATE_PLAYING)
        m_cuePointTimer = platform::ScheduledTimer::schedule(CUE_POLL_SECONDS, true, [this]() { checkCuePoints(); });
    if (state == platform::MoviePlayer::STATE_PAUSED) {
        // Without a running timer the buttons do not fade out during a pause.
        for (auto& b : m_extraButtons) b->cancelTimer();
        if (m_observer) m_observer->onPaused(static_cast<float>(player->currentPlaybackTime()));
    } else if (state == platform::MoviePlayer::STATE_PLAYING) {
        // Every button's timer starts again, shown, hidden or still running. The
        // player reports playing from inside play(), before the start of playback
        // puts the buttons on its view: those get their first (8 s) timer then.
        for (auto& b : m_extraButtons) {
            if (b->parent()) b->startTimer();
        }
        if (m_observer) m_observer->onPlaying(static_cast<float>(player->currentPlaybackTime()));
    }
}

void TSVideoPlayerDelegate::checkCuePoints() {
    const float seconds = m_player ? static_cast<float>(m_player->currentPlaybackTime()) : 0.0f;
    if (m_observer) m_observer->updateCuePoints(seconds);
}

void TSVideoPlayerDelegate::showThePlayer() {
    platform::statusBar().hidden =
        !(m_player && m_player->playbackState() == platform::MoviePlayer::STATE_PLAYING);
    if (!m_underView->parent()) {
        if (platform::ViewController* root = platform::Window::keyRootViewController())
            root->view()->addSubview(m_underView);
    } else {
        m_underView->parent()->addSubview(m_underView);  // to the front
    }
    // An unfinished hide has already shrunk the frame to 1 x 1, so the saved one is put back.
    // Clearing m_hiding makes the pending completion leave the view alone.
    if (m_hiding) {
        m_hiding = false;
        m_underView->setFrame(m_frameBeforeHide);
    }
    m_underView->setAlpha(1.0f);
    m_underView->setHidden(false);
    m_underViewHidden = false;
}

void TSVideoPlayerDelegate::hideThePlayer() {
    // A second hide during the animation would save the shrunken frame as the one to restore.
    if (m_underViewHidden) return;
    m_underViewHidden = true;
    m_hiding = true;
    m_frameBeforeHide = m_underView->frame();
    // The closures hold the view themselves, as the animation may outlast this object; m_lifetime
    // tells the completion whether this still exists.
    lang::Ptr<TSVideoPlayerView> view = m_underView;
    const platform::Rect before = m_frameBeforeHide;
    platform::animate(
        "hideThePlayer", HIDE_SECONDS,
        [view, before]() {
            view->setFrame(platform::Rect{before.x + before.width / 2, before.y + before.height / 2, 1, 1});
            view->setAlpha(0.0f);
        },
        [this, alive = std::weak_ptr<int>(m_lifetime), view, before]() {
            // Shown again meanwhile: the newer state wins.
            if (alive.expired() || !m_hiding) return;
            m_hiding = false;
            view->removeFromSuperview();
            // The full size is put back once the view is off screen, ready for the next
            // showThePlayer, which resets the alpha itself.
            view->setFrame(before);
        });
}

}  // namespace pf
