/*
 * Wraps one platform web view, created with the provider, and forwards loads, reloads and scripts
 * to it. Playback, bounce, scroll and scale settings are kept as fields that the getters return,
 * and the engine name plays no part in which view is created.
 */
#include <webads/AdsWebViewProvider.h>

namespace qvs {
namespace ads {

AdsWebViewProvider::AdsWebViewProvider(const std::string& engine, const platform::Rect& frame)
    : engine_(engine), view_(platform::WebViewBackend::create(frame)) {}

AdsWebViewProvider::~AdsWebViewProvider() {
    // Detached before the stop, so that nothing the stop sets off can reach a delegate that may
    // itself be going away.
    view_->setDelegate(nullptr);
    view_->stopLoading();
}

void AdsWebViewProvider::setDelegateView(platform::WebViewDelegate* delegate) { view_->setDelegate(delegate); }

void AdsWebViewProvider::setConfiguration() {
    view_->setOpaque(false);
    view_->setClearBackground(true);
    bounces_ = false;
}

void AdsWebViewProvider::allowInlineMediaPlayback(bool allow, bool playbackRequiresUserAction) {
    inlineMediaPlayback_ = allow;
    requiresUserAction_ = playbackRequiresUserAction;
}

void AdsWebViewProvider::evaluateJavaScript(
    const std::string& script,
    const std::function<void(const std::string& result, const std::string& error)>& completion) {
    // The script's result is returned directly, so completion runs before this method returns. A
    // script with no result and one that yields an empty text look the same to it.
    const std::optional<std::string> result = view_->evaluateJavaScript(script);
    if (completion) completion(result ? *result : std::string(), std::string());
}

void AdsWebViewProvider::reloadView() { view_->reload(); }

void AdsWebViewProvider::loadRequestWithStringUrl(const std::string& url) { view_->loadRequest(stringToURL(url)); }

void AdsWebViewProvider::loadHTMLString(const std::string& html, const std::string& baseUrl) {
    view_->loadHTMLString(html, stringToURL(baseUrl));
}

std::string AdsWebViewProvider::stringToURL(const std::string& text) {
    if (!text.empty() && text[0] == '/') return "file://" + text;
    return text;
}

}  // namespace ads
}  // namespace qvs
