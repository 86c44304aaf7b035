// The image ad view's download and its hand-over to the renderer.
#include <adrender/RendererView.h>

#include <algorithm>
#include <cctype>
#include <exception>

#include <ads/Ad.h>
#include <ads/AdRequester.h>
#include <ads/ViewFactory.h>
#include <ads/ViewListener.h>
#include <core/ContentCache.h>
#include <core/Log.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>

namespace qvs {
namespace ads {
namespace {

// Downloads the content an ad points to, hands the bytes to the renderer and reports the outcome
// to the listener. load notes the URL and asks the cache for it; the cache's DownloadEvent later
// brings onDownload, and finish sends the state. contentUrl_ joins the two halves, since only an
// event for the URL loaded last counts.
const char* TAG = "Ads/RendererView";

}  // namespace

RendererView::RendererView(core::AsyncServiceBase& service, ViewListener* listener, Renderer renderer,
                           const std::string& placementName)
    : View(listener), renderer_(std::move(renderer)), placementName_(placementName) {
    acceptance = &ViewFactory::rendererCanHandle;
    cache_ = std::make_shared<ContentCache>(service, placementName_, CACHE_BYTES);
    const std::string userAgent = AdRequester::getUserAgentHeader();
    if (!userAgent.empty()) cache_->setHeaders({userAgent});
    // The lambda holds a bare this, so the link must not outlive the view; the destructor drops
    // it.
    downloadLink_ = lang::event::EventProcessor::getDefault().doListen(
        cache_->DownloadEvent, [this](const std::string& url, bool success) { onDownload(url, success); });
}

RendererView::~RendererView() {
    cache_.reset();
    downloadLink_ = nullptr;
}

std::string RendererView::mimeTypeOf(const std::string& extension) {
    std::string ext = extension;
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char may hold.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpg";
    if (ext == "json") return "application/json";
    return "application/octet-stream";
}

void RendererView::load(const AdMap& ad) {
    auto content = ad.find("content");
    if (content == ad.end()) return;
    loadStartedAt = lang::currentTimeMillis();
    contentUrl_ = content->second;
    qvs::log(TAG, __FILE__, __func__, __LINE__, "load(%s)", contentUrl_.c_str());
    ready_ = false;
    loading_ = true;
    cache_->requestData(contentUrl_);
}

void RendererView::onDownload(const std::string& url, bool success) {
    // A later load replaces contentUrl_, so the event of an earlier download ends here and leaves
    // loading_ set for the current one.
    if (url != contentUrl_) return;
    const std::string mimeType =
        mimeTypeOf(ContentCache::getFileExtension(cache_->getCachedFilePath(contentUrl_)));
    const std::vector<uint8_t> data = cache_->takeData(contentUrl_);
    loading_ = false;
    // A download that succeeds with no bytes also counts as failed, and so does a view without a
    // renderer.
    if (!success || data.empty() || !renderer_) {
        finish(Ads::FAILED);
        return;
    }
    bool accepted = false;
    try {
        accepted = renderer_(placementName_, mimeType, data);
    } catch (const std::exception& e) {
        // A renderer that cannot decode the content must not end the frame that
        // delivered it: the load counts as failed.
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "Renderer failed for %s: %s",
                       contentUrl_.c_str(), e.what());
        finish(Ads::FAILED);
        return;
    }
    ready_ = accepted;
    // A renderer that returns false leaves the view idle and not ready, and the listener hears
    // nothing.
    if (accepted) finish(Ads::READY);
}

void RendererView::finish(int state) {
    if (state == Ads::FAILED) ready_ = false;
    loadFinishedAt = lang::currentTimeMillis();
    // Cleared before the report, so the listener gets an empty placement even if show stored one
    // earlier.
    placement.clear();
    listener->stateChanged(this, state, placement);
}

void RendererView::registerMaker() {
    ViewFactory::setMaker(ViewFactory::RENDERER, [](const ViewFactory::Spec& spec) -> std::shared_ptr<View> {
        // The constructor takes the service by reference and the renderer from the ad, so neither
        // pointer may be null.
        if (!spec.service || !spec.ad) return nullptr;
        return std::make_shared<RendererView>(*spec.service, spec.listener, spec.ad->renderer, spec.placement);
    });
}

}  // namespace ads
}  // namespace qvs
