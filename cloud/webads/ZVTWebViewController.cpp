/*
 * Drives the web view of one ad and gives the script bridge the page, geometry and delegate access
 * it needs. A load clears the loaded flag and injects the bridge's scripts first; navigations then
 * come back through shouldStartLoad, which separates bridge commands, link clicks and ordinary
 * loads. A finished page goes to the bridge before the delegate hears of it. A two-part expansion
 * adds a second controller, linked to this one in both directions, and those links must be cut
 * before either side goes away.
 */
#include <webads/ZVTWebViewController.h>

#include <cmath>
#include <cstdlib>

#include <adui/AdsUtils.h>
#include <core/Log.h>
#include <device/DeviceProfile.h>
#include <lang/Log.h>
#include <util/JSON.h>

namespace qvs {
namespace ads {
namespace {

const char* const TAG = "Ads/WebView";

// strtod reads only the leading number, so "9.3.5" gives 9.3 and qualifies, while text without a
// number gives 0 and selects UIWebView. A news feed placement is required as well.
std::string engineFor(bool newsFeed) {
    const double version = std::strtod(platform::currentDevice().systemVersion.c_str(), nullptr);
    return version >= 9.0 && newsFeed ? "WKWebView" : "UIWebView";
}

}  // namespace

ZVTWebViewController::ZVTWebViewController(ZVTWebViewControllerDelegate* delegate, bool newsFeed)
    : platform::ViewController("ZVTWebViewController"),
      delegate_(delegate),
      webView_(new AdsWebViewProvider(engineFor(newsFeed), platform::Rect())),
      bridge_(*this) {
    webView_->setConfiguration();
    webView_->setDelegateView(this);
    closeButtonTimer_.setCallback([this] {
        // The extra reference keeps the controller, and the timer it owns, alive until the
        // callback returns.
        lang::Ptr<ZVTWebViewController> keep(this);
        showCloseButtonAnimated(true);
    });
    hideTimer_.setCallback([this] {
        lang::Ptr<ZVTWebViewController> keep(this);
        dismissAnimated(true);
    });
    setScrollable(false);
}

lang::Ptr<ZVTWebViewController> ZVTWebViewController::makeEndCard(ZVTWebViewControllerDelegate* delegate) {
    lang::Ptr<ZVTWebViewController> c(new ZVTWebViewController(delegate, false));
    c->isEndCard_ = true;
    return c;
}

ZVTWebViewController::~ZVTWebViewController() { shutDown(); }

// May run more than once, since an owner calls it and the destructor calls it again. It leaves
// delegate_ alone, so owners clear that first if they want silence during the teardown itself.
void ZVTWebViewController::shutDown() {
    closeButtonTimer_.stop();
    hideTimer_.stop();
    stopAnimations();
    dropSecondPart();
    webView_->setDelegateView(nullptr);
    bridge_.dropVideoPlayer();
}

void ZVTWebViewController::setFrame(double x, double y, double w, double h) {
    fullScreen_ = false;
    closable_ = false;
    ensureViewLoaded();
    const double scale = platform::currentDevice().scale;
    // The integral rectangle: origin rounded down, far edges rounded up.
    const double left = std::floor(x / scale), top = std::floor(y / scale);
    // At scale 2, x = 3 and w = 10 cover 1.5 to 6.5 points: left is 1, right is 7 and the width 6.
    // Rounding the width by itself would give 5 and cut off the right edge.
    const double right = std::ceil((x + w) / scale), bottom = std::ceil((y + h) / scale);
    view()->setFrame(platform::Rect{static_cast<float>(left), static_cast<float>(top),
                                    static_cast<float>(right - left), static_cast<float>(bottom - top)});
    doLayout();
}

// Converts a pixel-based scale to points: 3 on a device of scale 2 becomes 1.5.
void ZVTWebViewController::setScale(double scale) { webView_->setScale(scale / platform::currentDevice().scale); }

// The defaults are restored first, so these values do not carry over from an earlier call. This
// includes closable_, which setFrame clears, so the later of the two calls decides it.
void ZVTWebViewController::setUIProperties(const std::string& json) {
    animation_ = SLIDE;
    closeButtonTimeoutSeconds_ = 0;
    closable_ = true;
    hideTimeoutSeconds_ = 0;
    if (json.empty()) return;
    // Unparsable text leaves the defaults. If a value fails to read later on, the properties
    // handled before it stay applied and the rest are skipped.
    try {
        const util::JSON p = util::JSON::parse(json);
        if (p.has("animation")) {
            const std::string& a = p.getString("animation");
            // An unknown animation name falls back to the slide.
            animation_ = a == "fade" ? FADE : a == "fade-in" ? FADE_IN : a == "none" ? NONE : SLIDE;
        }
        if (p.has("minViewTimeSeconds")) closeButtonTimeoutSeconds_ = p.getInt("minViewTimeSeconds");
        if (p.has("userClosable")) closable_ = p.getBool("userClosable");
        if (p.has("scrollable")) setScrollable(p.getBool("scrollable"));
        if (p.has("autoHideSeconds")) hideTimeoutSeconds_ = p.getInt("autoHideSeconds");
    } catch (const lang::Exception& e) {
        qvs::log(TAG, __FILE__, __func__, __LINE__, "Failed to read properties: %s", e.what());
    }
}

void ZVTWebViewController::setRichMediaStandard(const std::string& name) {
    bridge_.setRichMediaStandard(name);
    // The playback settings follow from the standard just stored: MRAID gets inline playback
    // without a user action, the others the reverse.
    webView_->allowInlineMediaPlayback(bridge_.allowsInlineMediaPlayback(), bridge_.playbackRequiresUserAction());
}

void ZVTWebViewController::load(const std::string& url) {
    // Arms the load report again: the next finish or failure is passed to the delegate.
    loaded_ = false;
    bridge_.injectScripts();
    webView_->loadRequestWithStringUrl(url);
}

void ZVTWebViewController::loadHTML(const std::string& html, const std::string& baseUrl) {
    loaded_ = false;
    bridge_.injectScripts();
    webView_->loadHTMLString(html, baseUrl);
}

// The loaded flag is not cleared, so reloading a page that has already loaded brings no second
// report.
void ZVTWebViewController::reload() { webView_->reloadView(); }

void ZVTWebViewController::setScrollable(bool scrollable) { webView_->setScrollEnabled(scrollable); }

void ZVTWebViewController::executeJavaScript(const std::string& script, bool async) {
    bridge_.executeJavaScript(script, async);
}

void ZVTWebViewController::evaluateScript(const std::string& script) { webView_->evaluateJavaScript(script, nullptr); }

void ZVTWebViewController::webViewDidFinishLoad() {
    // The delegate may release this controller in answer to the report, so a reference is held
    // until the end.
    lang::Ptr<ZVTWebViewController> keep(this);
    // Runs for every finish, even a repeated one, and comes before the report so the bridge has
    // taken its own step when the delegate is told.
    bridge_.pageFinished();
    if (loaded_) return;
    loaded_ = true;
    if (delegate_) delegate_->onWebViewPageLoaded(true);
}

void ZVTWebViewController::webViewDidFailLoad(const std::string& domain, int code) {
    // A cancelled request is not a page failure; a navigation stopped or replaced by another ends
    // with this code.
    if (domain == platform::URL_ERROR_DOMAIN && code == platform::URL_ERROR_CANCELLED) return;
    lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR,
                   "webView didFailLoadOrNavigation: Error Domain=%s Code=%d", domain.c_str(), code);
    // A failure after a successful load is only logged. One before it leaves the flag clear, so a
    // later finish can still report success.
    if (!loaded_ && delegate_) delegate_->onWebViewPageLoaded(false);
}

bool ZVTWebViewController::shouldStartLoad(const std::string& url, int navigationType) {
    lang::Ptr<ZVTWebViewController> keep(this);
    static const std::string prefix = "js-call:";
    // With a wexel or MRAID page, "js-call:abc" hands "abc" to the bridge and the navigation is
    // refused. On a plain page the same URL gets the ordinary treatment below.
    if (bridge_.standard() != ScriptBridge::PLAIN && url.compare(0, prefix.size(), prefix) == 0) {
        bridge_.handleCommand(url.substr(prefix.size()));
        return false;
    }
    // A clicked link never replaces the ad, even without a delegate. Other navigation types, such
    // as the page's own load, go ahead.
    if (navigationType == platform::NAVIGATION_LINK_CLICKED) {
        if (delegate_) delegate_->onWebViewLinkClicked(url);
        return false;
    }
    return true;
}

platform::Rect ZVTWebViewController::viewFrame() { return view()->frame(); }

void ZVTWebViewController::setViewFrame(const platform::Rect& frame) { view()->setFrame(frame); }

platform::Rect ZVTWebViewController::superviewBounds() {
    platform::View* parent = view()->parent();
    if (!parent) return platform::Rect();
    // The origin is zero because child frames are measured from the parent's own corner, wherever
    // the parent itself lies.
    return platform::Rect{0, 0, parent->frame().width, parent->frame().height};
}

platform::Rect ZVTWebViewController::screenBounds() const {
    const platform::DeviceProfile& d = platform::currentDevice();
    const bool landscape = d.statusBarOrientation == platform::ORIENTATION_LANDSCAPE_LEFT ||
                           d.statusBarOrientation == platform::ORIENTATION_LANDSCAPE_RIGHT;
    const float w = d.widthPoints(), h = d.heightPoints();
    // In landscape the sides are swapped, so 375 by 667 points becomes 667 by 375.
    return landscape ? platform::Rect{0, 0, h, w} : platform::Rect{0, 0, w, h};
}

void ZVTWebViewController::setDimmedBackground(bool dimmed) {
    background_ = dimmed ? Color{0, 0, 0, 0.5f} : Color{};
}

void ZVTWebViewController::dropSecondPart() {
    if (!secondPart_) return;
    // The local reference keeps the second part alive after the member is cleared. Both links are
    // cut before the dismissal, so nothing it sets off can reach the other controller through
    // them.
    lang::Ptr<ZVTWebViewController> second = secondPart_;
    secondPart_ = nullptr;
    second->firstPart_ = nullptr;
    if (platform::ViewController* presenter = second->presentingViewController()) {
        presenter->dismissViewController(false);
    }
    second->shutDown();
}

void ZVTWebViewController::openSecondPart(const std::string& url, bool customClose) {
    // One second part at a time: the one an earlier expansion left goes first.
    dropSecondPart();
    // The second part has no delegate, so it sends no reports of its own; the owner hears of the
    // expansion through the first part.
    lang::Ptr<ZVTWebViewController> second(new ZVTWebViewController(nullptr, false));
    secondPart_ = second;
    second->firstPart_ = this;
    // The order matters: the standard and the second-part state must be in place before load,
    // which injects the scripts for that standard.
    second->setRichMediaStandard("mraid");
    second->bridge_.becomeSecondPart(customClose);
    second->showCloseButtonAnimated(false);
    second->load(url);
    AdsUtils::presentViewController(second, true);
}

void ZVTWebViewController::closeSecondPart() {
    lang::Ptr<ZVTWebViewController> keep(this);
    // Read before the dismissal, during which the link may be cut. The first part is told last,
    // when the dismissal has already been requested.
    ZVTWebViewController* first = firstPart_;
    AdsUtils::dismissViewController(this, false);
    if (first) first->bridge_.secondPartClosed();
}

void ZVTWebViewController::releaseSecondPart() { dropSecondPart(); }

// This and the reports below are dropped when delegate_ is null, as in a second part or after the
// owner has detached.
void ZVTWebViewController::reportExpanded() {
    if (delegate_) delegate_->onWebViewExpanded();
}

void ZVTWebViewController::reportCollapsed() {
    if (delegate_) delegate_->onWebViewCollapsed();
}

void ZVTWebViewController::reportLinkClicked(const std::string& url) {
    if (delegate_) delegate_->onWebViewLinkClicked(url);
}

void ZVTWebViewController::reportTrackEvent(const std::string& type, const std::string& id) {
    if (delegate_) delegate_->onWexelTrackEvent(type, id);
}

void ZVTWebViewController::reportOpenAppStore(const std::string& storeId) {
    if (delegate_) delegate_->onOpenAppStore(storeId);
}

void ZVTWebViewController::reportVideoStarted() {
    if (delegate_) delegate_->onVideoStarted();
}

void ZVTWebViewController::reportVideoEnded(const std::string& videoId, float percentCompleted) {
    if (delegate_) delegate_->onVideoEnded(videoId, percentCompleted);
}

}  // namespace ads
}  // namespace qvs
