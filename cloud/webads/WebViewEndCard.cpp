/*
 * Adapts a web view controller to the end-card interface that the video player uses. Loads and
 * settings go down to the controller, while page, link and tracking reports come up through the
 * private delegate methods to the player's delegate. Presenting remembers the player, and the
 * hidden report uses that pointer once to make the player appear again.
 */
#include <webads/WebViewEndCard.h>

#include <video/ZVTVideoPlayerController.h>

namespace qvs {
namespace ads {

WebViewEndCard::WebViewEndCard(VideoEndCardDelegate* delegate)
    : delegate_(delegate), controller_(ZVTWebViewController::makeEndCard(this)) {}

WebViewEndCard::~WebViewEndCard() {
    // The controller may have other holders, so it must lose its pointer to this card before the
    // card is gone.
    controller_->setDelegate(nullptr);
    controller_->shutDown();
}

void WebViewEndCard::registerMaker() {
    setVideoEndCardMaker([](VideoEndCardDelegate* delegate) -> std::unique_ptr<VideoEndCard> {
        return std::unique_ptr<VideoEndCard>(new WebViewEndCard(delegate));
    });
}

void WebViewEndCard::setRichMediaStandard(const std::string& standard) {
    controller_->setRichMediaStandard(standard);
}

void WebViewEndCard::load(const std::string& url) { controller_->load(url); }

void WebViewEndCard::loadHTML(const std::string& html, const std::string& baseUrl) {
    controller_->loadHTML(html, baseUrl);
}

void WebViewEndCard::setUIProperties(const std::string& json) { controller_->setUIProperties(json); }

void WebViewEndCard::present(ZVTVideoPlayerController& parent, std::function<void()> completion) {
    // Stored before presenting, so that a hidden report at any later moment finds the player.
    parent_ = &parent;
    controller_->present(parent, std::move(completion));
}

void WebViewEndCard::removeViewFromSuperview() { controller_->removeViewFromSuperview(); }

void WebViewEndCard::onWebViewHidden() {
    if (!parent_) return;
    ZVTVideoPlayerController* parent = parent_;
    // Cleared before the calls below, so a repeated or nested hidden report returns early and the
    // player gets one appear pair per presentation.
    parent_ = nullptr;
    parent->viewWillAppear();
    parent->viewDidAppear();
}

void WebViewEndCard::onWebViewLinkClicked(const std::string& url) {
    if (delegate_) delegate_->onWebViewLinkClicked(url);
}

void WebViewEndCard::onWexelTrackEvent(const std::string& type, const std::string& eventId) {
    if (delegate_) delegate_->onWexelTrackEvent(type, eventId);
}

void WebViewEndCard::onWebViewPageLoaded(bool success) {
    if (delegate_) delegate_->onWebViewPageLoaded(success);
}

}  // namespace ads
}  // namespace qvs
