/*
 * Adapts the ads' video player controller to the player interface of the web ads. Calls go down to
 * the controller, and its callbacks come back up to the delegate, or are dropped while that is
 * null. registerMaker() has to run before the web ads can create players of this kind.
 */
#include <webads/InAdVideoPlayer.h>

namespace qvs {
namespace ads {

InAdVideoPlayer::InAdVideoPlayer(AdVideoPlayerDelegate* delegate)
    : delegate_(delegate), controller_(new ZVTVideoPlayerController(this)) {}

// The controller is reference counted and may live on if something else holds it, so it must lose
// its pointer to this object.
InAdVideoPlayer::~InAdVideoPlayer() { controller_->resetDelegate(); }

void InAdVideoPlayer::registerMaker() {
    setAdVideoPlayerMaker([](AdVideoPlayerDelegate* delegate) -> std::unique_ptr<AdVideoPlayer> {
        return std::unique_ptr<AdVideoPlayer>(new InAdVideoPlayer(delegate));
    });
}

void InAdVideoPlayer::setMode(int mode, const std::string& properties) { controller_->setMode(mode, properties); }

void InAdVideoPlayer::load(const std::string& url) { controller_->load(url); }

void InAdVideoPlayer::present(platform::ViewController&) { controller_->present(); }

// The failed flag is not passed on: the delegate learns of a failure as an end with its
// percentage.
void InAdVideoPlayer::onVideoEnded(bool, float percentCompleted) {
    AdVideoPlayerDelegate* d = delegate_;
    if (!d) return;
    d->onVideoPlayerDismissed();
    // The report may drop this player; the delegate pointer was taken before.
    d->onVideoPlayerEnded(percentCompleted);
}

void InAdVideoPlayer::onCustomControlClicked(const char*, float) {
    if (delegate_) delegate_->onVideoPlayerLinkTapped();
}

void InAdVideoPlayer::onVideoTrackEvent(const char* event) {
    // A null event becomes an empty text, since a std::string must not be built from a null
    // pointer.
    if (delegate_) delegate_->onVideoPlayerTrackEvent(event ? event : "");
}

}  // namespace ads
}  // namespace qvs
