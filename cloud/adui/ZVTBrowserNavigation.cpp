// The browser's loads: the navigation policy, the load count behind the spinner,
// the back/forward state and the load-error alert.
#include <adui/ZVTBrowserController.h>

#include <adui/AdsUtils.h>
#include <adui/detail/ErrorText.h>
#include <alerts/AlertPresenter.h>
#include <launcher/UrlLauncher.h>
#include <lang/Log.h>

namespace qvs {
namespace ads {
namespace {

// Starts loads, decides which navigations a page may make, and keeps the toolbar state in step.
// load() and the back and forward taps go through goTo(), while the web view asks
// shouldStartLoad() about navigations of its own. Both raise pendingLoads_, and the finish and
// failure callbacks lower it. updateToolbar() derives the spinner and the back and forward flags
// from that count and history_, so it has to follow a change to either.
const char* TAG = "Ads/Browser";

bool isWebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

}  // namespace

void ZVTBrowserController::load(const char* text) {
    url_ = text ? text : "";
    // Cleared before parsing, so a text that makes no URL does not leave the previous address for
    // "Open in Safari".
    loadedUrl_.clear();
    std::optional<AdsUtils::URL> url = AdsUtils::stringToURL(text);
    if (!url || url->scheme.empty()) url = AdsUtils::stringToURL(("http://" + url_).c_str());
    if (!url) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING, "Not a URL: %s", url_.c_str());
        return;
    }
    loadedUrl_ = url->text;
    goTo(url->text);
    // Recorded here and not in goTo(), which back and forward also use. The toolbar is updated
    // again because goTo() did so before this visit was added.
    history_.visit(url->text);
    updateToolbar();
}

void ZVTBrowserController::goTo(const std::string& url) {
    // Counted before the request, so a result reported during loadRequest() would find its load
    // already in the count.
    ++pendingLoads_;
    webView_->loadRequest(url);
    updateToolbar();
}

bool ZVTBrowserController::shouldStartLoad(const std::string& url, int navigationType) {
    updateToolbar();
    std::optional<AdsUtils::URL> parsed = AdsUtils::stringToURL(url.c_str());
    const std::string scheme = parsed ? parsed->scheme : std::string();
    // Both conditions are needed to leave the browser: a scheme other than http or https that no
    // application can open is still passed to the web view.
    if (!isWebScheme(scheme) && platform::UrlLauncher::canOpenURL(url)) {
        // Only a tap may take the player out of the game; a redirect or a page
        // script asking for another application is cancelled.
        if (navigationType == platform::NAVIGATION_LINK_CLICKED) {
            platform::UrlLauncher::openURL(url);
            dismiss();
        } else {
            lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
                           "Navigation to another application without a tap cancelled: %s", url.c_str());
        }
        return false;
    }
    ++pendingLoads_;
    // Back, forward and reload return to pages already listed; recording them as visits could drop
    // the pages ahead of the current one.
    if (navigationType != platform::NAVIGATION_BACK_FORWARD && navigationType != platform::NAVIGATION_RELOAD)
        history_.visit(url);
    updateToolbar();
    return true;
}

void ZVTBrowserController::loadFinished() {
    // A finish may arrive with nothing counted, for example after dismiss() has cleared the count;
    // it must not go below zero, since any non-zero count turns the spinner.
    if (pendingLoads_ >= 1) --pendingLoads_;
    updateToolbar();
}

void ZVTBrowserController::webViewDidFinishLoad() { loadFinished(); }

void ZVTBrowserController::webViewDidFailLoad(const std::string& domain, int code) {
    // Comes before the early returns, so that failures without an alert still end their pending
    // load.
    loadFinished();
    if (errorAlertOpen_) return;
    if (domain == WEB_KIT_ERROR_DOMAIN && code == WEB_KIT_FRAME_LOAD_INTERRUPTED) return;
    if (domain == platform::URL_ERROR_DOMAIN && code == platform::URL_ERROR_CANCELLED) return;
    showError(detail::describeLoadError(domain, code));
}

void ZVTBrowserController::showError(const std::string& message) {
    errorAlertOpen_ = true;
    // The alert can outlive the controller, so its button holds a weak reference and does nothing
    // once the controller is gone.
    std::weak_ptr<ZVTBrowserController*> weak = self_;
    platform::Alert alert;
    alert.title = "Error";
    alert.message = message;
    alert.buttons = {"OK"};
    alert.onButton = [weak](int) {
        auto self = weak.lock();
        if (self && *self) (*self)->errorAlertOpen_ = false;
    };
    platform::alertPresenter().present(alert);
}

void ZVTBrowserController::updateToolbar() {
    backEnabled_ = history_.canGoBack();
    fwdEnabled_ = history_.canGoForward();
    // The two flags are valid before the views are built; the spinner does not exist until
    // viewDidLoad().
    if (!spinner_) return;
    if (pendingLoads_ != 0) {
        spinner_->startAnimating();
    } else {
        spinner_->stopAnimating();
    }
}

}  // namespace ads
}  // namespace qvs
