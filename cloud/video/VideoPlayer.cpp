// The video player facade.
#include <video/VideoPlayer.h>

#include <lang/Ptr.h>
#include <video/ZVTVastParser.h>
#include <video/ZVTVideoPlayerController.h>
#include <video/detail/AdsVideoPlayerDelegate.h>

namespace qvs {
namespace ads {

// Holds the two objects behind the public player: the full-screen controller that does the work,
// and the delegate that stores the listener and receives the controller's events. The delegate is
// built first, because the controller is given its bare pointer, and is released last for the same
// reason. The other methods pass their arguments straight to one of the two, except parseVast,
// which needs no player.
struct VideoPlayer::Impl {
    lang::Ptr<ZVTVideoPlayerController> controller;
    std::unique_ptr<detail::AdsVideoPlayerDelegate> delegate;
};

VideoPlayer::VideoPlayer() : impl_(new Impl) {
    impl_->delegate.reset(new detail::AdsVideoPlayerDelegate(this));
    impl_->controller = new ZVTVideoPlayerController(impl_->delegate.get());
}

VideoPlayer::~VideoPlayer() {
    // Detached before the dismissal, so that nothing raised by it goes through a delegate that is
    // about to be destroyed.
    impl_->controller->resetDelegate();
    // A presented controller stays with its presenter until it is dismissed.
    impl_->controller->dismiss();
    impl_->controller = nullptr;
    impl_->delegate.reset();
}

void VideoPlayer::setListener(Listener* listener) { impl_->delegate->setListener(listener); }
bool VideoPlayer::load(const std::string& pathOrUrl) { return impl_->controller->load(pathOrUrl); }
void VideoPlayer::loadEndCard(const std::string& content, const std::string& standard) {
    impl_->controller->loadEndCard(content, standard);
}
void VideoPlayer::present() { impl_->controller->present(); }
void VideoPlayer::dismiss() { impl_->controller->dismiss(); }
void VideoPlayer::setMode(int mode, const std::string& properties) { impl_->controller->setMode(mode, properties); }
ZVTVideoPlayerController& VideoPlayer::controller() { return *impl_->controller; }

VastValues VideoPlayer::parseVast(const std::string& text) { return ZVTVastParser(text).parse(); }

}  // namespace ads
}  // namespace qvs
