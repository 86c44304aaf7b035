/*
 * Runs a web page ad through its life: load() fills the web view, the page-loaded callback makes
 * the ad ready, show() puts it up and the hidden callback ends the showing. The flags loading_,
 * ready_ and shown_ decide which of these calls take effect, and showCount_ is held against
 * maxShows_. The placement name is shared by show(), hide() and the callbacks; many reports are
 * skipped while it is empty, and it is cleared once the ad is hidden.
 */
#include <webads/RichMediaView.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <ads/ViewFactory.h>
#include <ads/ViewListener.h>
#include <core/Log.h>
#include <lang/Analytics.h>
#include <lang/Clock.h>
#include <webads/detail/WrapperPage.h>

namespace qvs {
namespace ads {
namespace {

const char* const TAG = "Ads/RichMediaView";

// A missing key and an empty value look the same here; callers that must tell them apart ask
// ad.count() first.
std::string valueOf(const View::AdMap& ad, const char* key) {
    auto it = ad.find(key);
    return it == ad.end() ? std::string() : it->second;
}

// A decimal 32-bit integer; 0 for other characters or a value out of range.
int32_t decimal32(const std::string& text) {
    if (text.empty()) return 0;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // "12x" stops at the x and gives 0. "3000000000" fits a long long but exceeds INT32_MAX, so it
    // gives 0 too.
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return 0;
    // strtoll skips leading blanks by itself, so " 5" would have passed as 5 without this test.
    if (text[0] == ' ' || text[0] == '\t' || text[0] == '\n') return 0;
    return static_cast<int32_t>(v);
}

}  // namespace

const char* const RichMediaView::STORE_WEB_HOST_PREFIX = "://apps.wexelstore.";

RichMediaView::RichMediaView(ViewListener* listener, bool newsFeed, int x, int y, int width, int height,
                             float scale)
    : View(listener), newsFeed_(newsFeed), x_(x), y_(y), width_(width), height_(height), scale_(scale) {
    acceptance = &RichMediaView::canHandle;
}

// Inside a destructor a virtual call stops at this class, so this runs RichMediaView::unload()
// even for a derived object.
RichMediaView::~RichMediaView() { unload(); }

bool RichMediaView::canHandle(const AdMap& ad) {
    const std::string adType = valueOf(ad, "adType"), contentType = valueOf(ad, "contentType");
    return valueOf(ad, "type") == "ad" &&
           (adType == "banner" || adType == "expandable" || adType == "interstitial") &&
           (contentType == "rich-media" || contentType == "image" || contentType == "inline-rich-media");
}

void RichMediaView::registerMaker() {
    ViewFactory::setMaker(ViewFactory::RICH_MEDIA, [](const ViewFactory::Spec& spec) -> std::shared_ptr<View> {
        return std::make_shared<RichMediaView>(spec.listener, spec.newsFeed, spec.x, spec.y, spec.width,
                                               spec.height, spec.scale);
    });
}

void RichMediaView::load(const AdMap& ad) {
    loadStartedAt = lang::currentTimeMillis();
    const std::string contentType = valueOf(ad, "contentType");
    const std::string content = valueOf(ad, "content");
    // Such an ad leaves the earlier page and flags as they were and sends the listener no report.
    if (contentType.empty() || content.empty()) return;
    interstitial_ = valueOf(ad, "adType") == "interstitial";
    // One web view serves repeated loads; frame and scale are applied only when it is created, and
    // an interstitial gets neither.
    if (!webView_) {
        webView_.reset(new WebView(newsFeed_));
        webView_->setListener(this);
        if (!interstitial_) {
            webView_->setFrame(x_, y_, width_, height_);
            if (scale_ != 1.0f) webView_->setScale(scale_);
        }
    }
    if (ad.count("uiProperties")) webView_->setUIProperties(valueOf(ad, "uiProperties"));
    // The flags are set before the page is handed over, so a page-loaded callback that comes
    // during that call is not discarded by the loading_ test.
    ready_ = false;
    loading_ = true;
    track_ = valueOf(ad, "track") == "true";
    linkEmbeddable_ = valueOf(ad, "linkEmbeddable") == "true";
    showCount_ = 0;
    maxShows_ = 0;
    // A missing, malformed or zero value leaves maxShows_ at 0, which show() takes as no limit.
    // With showCount_ reset above, each load starts a fresh allowance.
    if (ad.count("adDisplayTimes")) maxShows_ = decimal32(valueOf(ad, "adDisplayTimes"));
    const std::string standard = ad.count("richMediaStandard") ? valueOf(ad, "richMediaStandard") : "html";
    webView_->setRichMediaStandard(standard);
    contentType_ = contentType;
    if (contentType == "inline-rich-media") {
        qvs::log(TAG, __FILE__, __func__, __LINE__, "Loading inline-rich-media");
        content_ = detail::wrapperPage(content, detail::fillsForStandard(content, standard, interstitial_));
        webView_->loadHtml(content_);
    } else {
        // For an image, content_ holds the image address while the web view gets a wrapper page;
        // for inline markup it holds the wrapped page itself.
        content_ = content;
        qvs::log(TAG, __FILE__, __func__, __LINE__, "Loading url: %s", content_.c_str());
        if (contentType == "image") {
            const std::string body =
                "<a href=\"" + valueOf(ad, "link") + "\" target=\"_blank\"><img src=\"" + content + "\"/></a>";
            webView_->loadHtml(detail::wrapperPage(body, interstitial_));
        } else {
            webView_->loadUrl(content_);
        }
    }
    if (ad.count("storeId")) storeId_ = valueOf(ad, "storeId");
}

bool RichMediaView::show(const std::string& name) {
    placement = name;
    if (!webView_ || !ready_ || shown_) return false;
    // With maxShows_ at 2, counts 0 and 1 pass and the third show is refused.
    if (maxShows_ != 0 && showCount_ >= maxShows_) return false;
    // Set before the listener and the web view are called, so a nested show() is refused and an
    // expansion during the call is still reported.
    shown_ = true;
    if (!interstitial_ && !placement.empty()) listener->sizeChanged(this, width_, height_, placement);
    webView_->show();
    shownAt = lang::currentTimeMillis();
    listener->stateChanged(this, 1, placement);
    ++showCount_;
    if (track_ && !placement.empty()) listener->shown(this, std::string(), placement);
    return true;
}

bool RichMediaView::hide(const std::string& name) {
    placement = name;
    // Only an image interstitial can be hidden from here; for other interstitials the call is
    // refused. Banners and expandables go on.
    if (contentType_ != "image" && interstitial_) return false;
    // shown_ stays set here: onWebViewHidden() clears it and sends the reports. The result is true
    // even when nothing was on screen.
    if (webView_ && shown_) webView_->hide(true);
    return true;
}

void RichMediaView::unload() {
    content_.clear();
    contentType_.clear();
    webView_.reset();
    ready_ = false;
    loading_ = false;
    showCount_ = 0;
}

void RichMediaView::onWebViewPageLoaded(WebView*, bool success) {
    // The first report clears loading_, so later page loads in the same view, or one arriving
    // after unload(), are ignored.
    if (!loading_) return;
    qvs::log(TAG, __FILE__, __func__, __LINE__, "%s", success ? "Loaded" : "Failed to load");
    ready_ = success;
    loading_ = false;
    // A page that loads well while the ad is on screen is not reported, which also keeps the
    // placement of the current showing. A failure is still reported.
    if (success && shown_) return;
    loadFinishedAt = lang::currentTimeMillis();
    placement.clear();
    listener->stateChanged(this, success ? 3 : 4, placement);
}

void RichMediaView::onWebViewLinkClicked(WebView*, const std::string& url) {
    if (url.empty()) return;
    if (track_ && !placement.empty()) listener->clicked(this, std::string(), placement);
    // Both conditions are needed: without a storeId there is nothing to open, so a store page goes
    // out as an ordinary link.
    const bool storeLink = !storeId_.empty() && url.find(STORE_WEB_HOST_PREFIX) != std::string::npos;
    // The hide below reports the ad hidden at once, which clears the placement;
    // the click belongs to the placement it was made in.
    const std::string where = placement;
    // A store link leaves the interstitial up; any other link takes it down before the click is
    // reported.
    if (!storeLink && interstitial_ && webView_) webView_->hide(false);
    if (storeLink) {
        listener->openAppStoreRequested(storeId_);
    } else if (!where.empty()) {
        listener->linkClicked(this, url, linkEmbeddable_, where);
    }
}

// Impressions and clicks need a placement to be reported, custom events go to analytics even
// without one, and other types are ignored.
void RichMediaView::onWexelTrackEvent(WebView*, const std::string& type, const std::string& eventId) {
    if (type == "impression") {
        if (!placement.empty()) listener->shown(this, eventId, placement);
    } else if (type == "click") {
        if (!placement.empty()) listener->clicked(this, eventId, placement);
    } else if (type == "custom") {
        lang::analytics::analyticsEvent(eventId, {{"placement", placement}});
    }
}

void RichMediaView::onVideoEnded(WebView*, const std::string& videoId, float percentCompleted) {
    if (placement.empty()) return;
    // The cast drops the fraction, so 99.9 is reported as 99. After that shownAt restarts and
    // state 1 is sent again.
    listener->videoCompleted(this, static_cast<int>(percentCompleted), videoId, placement);
    shownAt = lang::currentTimeMillis();
    listener->stateChanged(this, 1, placement);
}

void RichMediaView::onVideoStarted(WebView*) { listener->stateChanged(this, 2, placement); }

void RichMediaView::onOpenAppStore(WebView*, const std::string& storeId) { listener->openAppStoreRequested(storeId); }

void RichMediaView::onWebViewExpanded(WebView*) {
    if (shown_) listener->stateChanged(this, 2, placement);
}

// Passing placement itself keeps the name unchanged. An interstitial that is not an image stays
// up, because hide() refuses it.
void RichMediaView::onWebViewCollapsed(WebView*) { hide(placement); }

void RichMediaView::onWebViewHidden(WebView*) {
    // With a limit of 3, hiding the third showing releases the web view and clears ready_, so
    // show() fails until the next load().
    if (maxShows_ >= 1 && showCount_ == maxShows_) unload();
    shown_ = false;
    if (!interstitial_ && !placement.empty()) listener->sizeChanged(this, 0, 0, placement);
    hiddenAt = lang::currentTimeMillis();
    listener->stateChanged(this, 0, placement);
    // Cleared last, because the size and state reports above still carry the name.
    placement.clear();
}

}  // namespace ads
}  // namespace qvs
