// The video view: load, download, readiness, the VAST result, show and hide.
#include <video/VideoView.h>

#include <ads/AdRequester.h>
#include <ads/AdText.h>
#include <ads/ErrorCode.h>
#include <ads/ViewFactory.h>
#include <ads/ViewListener.h>
#include <ads/WrapperPage.h>
#include <core/ContentCache.h>
#include <core/Log.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>
#include <util/JSON.h>

#include <stdexcept>

namespace qvs {
namespace ads {
namespace {

// Turns an ad's map into a playable video and reports each change to the listener. A plain video
// goes from load straight to loadVideo, while a VAST ad goes through vastChain_ and reaches
// loadVideo from onVastResult. From there two flags, videoReady_ and endCardReady_, are filled by
// separate events, and checkReady reports state 3 once both hold. loading_ gates all this: while
// it is false, late downloads and end-card answers report nothing. show and hide then drive the
// player, and unload gives the cached file back.
const char* TAG = "Ads/VideoView";

// Gives the file extension for a media type, such as "mov" for "video/quicktime". A type that is
// not in the table makes onVastResult fail the load.
const std::map<std::string, std::string>& mediaTypes() {
    static const std::map<std::string, std::string> table = {
        {"video/mp4", "mp4"}, {"video/m4v", "m4v"}, {"video/quicktime", "mov"}};
    return table;
}

// A missing key and an empty value look the same here. Code that must tell them apart, as for
// "cacheable", asks the map itself.
std::string valueOf(const View::AdMap& ad, const char* key) {
    auto it = ad.find(key);
    return it == ad.end() ? std::string() : it->second;
}

}  // namespace

// Both lambdas capture this, so their links are kept in members and dropped in the destructor.
VideoView::VideoView(ViewListener* listener, std::shared_ptr<ContentCache> cache, core::AsyncServiceBase& service)
    : View(listener),
      contentCache_(std::move(cache)),
      service_(service),
      vastChain_(service, AdRequester::getUserAgentHeader()) {
    acceptance = &VideoView::canHandle;
    lang::event::EventProcessor& events = lang::event::EventProcessor::getDefault();
    cacheLink_ = events.doListen(contentCache_->DownloadEvent,
                                 [this](const std::string& url, bool success) { onDownload(url, success); });
    vastLink_ = events.doListen(vastChain_.resultEvent(),
                                [this](const AdMap& ad, const VastValues& values, const std::string& video,
                                       const std::string& click, int delivery) {
                                    onVastResult(ad, values, video, click, delivery);
                                });
}

// The file is released only if this view still counts it as ready; unload clears videoReady_, so a
// view unloaded earlier does not release twice. The player goes explicitly, while the members its
// listener calls use still exist.
VideoView::~VideoView() {
    if (videoReady_ && cacheable_ && !videoUrl_.empty()) contentCache_->release(videoUrl_);
    cacheLink_ = nullptr;
    vastLink_ = nullptr;
    player_.reset();
}

bool VideoView::canHandle(const AdMap& ad) {
    const std::string content = valueOf(ad, "contentType");
    return valueOf(ad, "type") == "ad" && valueOf(ad, "adType") == "interstitial" &&
           (content == "video" || content == "vast");
}

void VideoView::registerMaker() {
    // The constructor dereferences the cache and binds the service to a reference, so a spec
    // lacking either yields no view.
    ViewFactory::setMaker(ViewFactory::VIDEO, [](const ViewFactory::Spec& spec) -> std::shared_ptr<View> {
        if (!spec.service || !spec.cache) return nullptr;
        return std::make_shared<VideoView>(spec.listener, spec.cache, *spec.service);
    });
}

void VideoView::load(const AdMap& ad) {
    loadStartedAt = lang::currentTimeMillis();
    // The player is made at the first load and reused by later ones.
    if (!player_) {
        player_.reset(new VideoPlayer());
        player_->setListener(this);
    }
    if (!VideoPlayer::isSupported()) return;
    auto content = ad.find("content");
    if (content == ad.end()) return;
    vast_ = valueOf(ad, "contentType") == "vast";
    linkEmbeddable_ = valueOf(ad, "linkEmbeddable") == "true";
    showCount_ = 0;
    // 0 means no limit on shows; show and onVideoEnded both rely on this.
    maxShows_ = 0;
    if (ad.count("adDisplayTimes")) maxShows_ = toInt(ad.at("adDisplayTimes"));
    if (vast_) {
        // The URL, link and tracking links of a VAST ad are filled in by onVastResult, which then
        // continues to loadVideo.
        vastChain_.processVast(ad, content->second);
    } else {
        if (!acceptMediaUrl(content->second)) return;
        videoUrl_ = content->second;
        link_ = valueOf(ad, "link");
        // Without the key the file is cached; with it, any value but "true" means streaming.
        cacheable_ = !ad.count("cacheable") || ad.at("cacheable") == "true";
        if (ad.count("trackingLinks")) {
            try {
                // The text is an object of arrays, and each URL becomes its own entry:
                // {"start":["a","b"]} gives two entries under "start". A wrong type throws, and
                // the entries added before it stay.
                util::JSON links = util::JSON::parse(ad.at("trackingLinks"));
                links.checkType(util::JSON::Type::Object);
                for (const auto& member : links.asObject()) {
                    member.second.checkType(util::JSON::Type::Array);
                    for (const util::JSON& url : member.second.asArray())
                        trackingLinks_.emplace(member.first, url.asString());
                }
            } catch (const std::exception& e) {
                qvs::log(TAG, __FILE__, __func__, __LINE__, "Error parsing tracking links: %s", e.what());
            }
        }
        loadVideo(ad, "");
    }
    if (ad.count("storeId")) storeId_ = ad.at("storeId");
}

bool VideoView::acceptMediaUrl(const std::string& url) {
    if (isWebUrl(url)) return true;
    // Loading it would tell the ad's server, by the pixels that follow, whether
    // a file of the player's exists.
    lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR,
                   "Refusing video URL \"%s\": not an http(s) URL", url.c_str());
    fail(LOADING_FAILED);
    return false;
}

void VideoView::loadVideo(const AdMap& ad, const std::string& extension) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "Loading %s", videoUrl_.c_str());
    std::string properties = valueOf(ad, "uiProperties");
    const bool rewardable = valueOf(ad, "rewardable") == "true";
    const int percent = ad.count("videoCompletePercentage") ? toInt(ad.at("videoCompletePercentage")) : -1;
    // The properties are rewritten only when there is something to add. An ad with a link, no
    // reward and no percentage (-1) passes its text on as it came.
    if (rewardable || percent >= 0 || link_.empty()) {
        try {
            if (properties.empty()) throw std::runtime_error("no properties");
            util::JSON p = util::JSON::parse(properties);
            if (p.isNull()) p = util::JSON(util::JSON::Type::Object);
            p.checkType(util::JSON::Type::Object);
            p["linkDisabled"] = util::JSON(link_.empty());
            p["rewardable"] = util::JSON(rewardable);
            p["videoCompletePercentage"] = util::JSON(percent);
            // Assigned last, so a fault in any earlier step leaves the ad's own text for setMode.
            properties = p.toString();
        } catch (const std::exception& e) {
            qvs::log(TAG, __FILE__, __func__, __LINE__, "Error parsing uiProperties: %s", e.what());
        }
    }
    player_->setMode(2, properties);
    endCard_ = valueOf(ad, "landingPage");
    // Without an end card its half of the readiness is met at once, and only the video is awaited.
    endCardReady_ = endCard_.empty();
    // Must be set before the end card and the file are requested, since onDownload and checkReady
    // ignore answers while it is false.
    loading_ = true;
    if (!endCard_.empty()) {
        const std::string standard = valueOf(ad, "richMediaStandard");
        // An MRAID end card is markup, loaded as a page of its own.
        if (standard == "mraid") endCard_ = wrapperPage(endCard_, false);
        player_->loadEndCard(endCard_, standard);
    }
    if (cacheable_) {
        contentCache_->requestFile(videoUrl_, extension);
    } else {
        // A streamed video has nothing to download. If an end card is still pending, checkReady
        // stays silent and onEndCardReady completes the load.
        videoReady_ = true;
        checkReady(false);
    }
}

void VideoView::onDownload(const std::string& url, bool success) {
    // The cache's event carries the URL of the file concerned, so results for other files are
    // dropped here.
    if (!loading_ || url != videoUrl_) return;
    if (!success) track("Error");
    videoReady_ = success;
    checkReady(!success);
}

// The single exit of a load. loading_ is cleared before the listener is told, so a load ends in
// one report and a later failure or success is ignored.
void VideoView::checkReady(bool failed) {
    if (!loading_) return;
    if (failed) {
        loading_ = false;
        fail(LOADING_FAILED);
        return;
    }
    if (videoReady_ && endCardReady_) {
        loading_ = false;
        loadFinishedAt = lang::currentTimeMillis();
        placement.clear();
        reportState(3);
    }
}

void VideoView::fail(int code) {
    loadFinishedAt = lang::currentTimeMillis();
    listener->error(this, code, errorToString(code));
    // Cleared before the report, because reportState passes the current placement on.
    placement.clear();
    reportState(4);
}

// Takes over what the wrapper chain resolved and starts the load. DELIVERY_NONE leaves cacheable_
// as it was; otherwise only progressive delivery is cached. A URL with type "video/mp4" loads with
// extension "mp4", while an unlisted type such as "video/webm" ends in VAST_LOAD_FAILED despite
// its URL.
void VideoView::onVastResult(const AdMap& ad, const VastValues& values, const std::string& video,
                             const std::string& clickThrough, int delivery) {
    // An empty URL passes this test on purpose of the final branch, which reports it as
    // VAST_LOAD_FAILED.
    if (!video.empty() && !isWebUrl(video)) {
        // No pixel: an answer of the VAST reading never names a local file.
        acceptMediaUrl(video);
        return;
    }
    trackingLinks_ = values;
    videoUrl_ = video;
    link_ = clickThrough;
    // Set here, on the main thread, from what the resolution carried.
    if (delivery != VastChain::DELIVERY_NONE) cacheable_ = delivery == VastChain::DELIVERY_PROGRESSIVE;
    std::string extension;
    auto type = trackingLinks_.find("type");
    if (type != trackingLinks_.end()) {
        auto ext = mediaTypes().find(type->second);
        if (ext != mediaTypes().end()) extension = ext->second;
    }
    if (!videoUrl_.empty() && !extension.empty()) {
        loadVideo(ad, extension);
        return;
    }
    track("Error");
    fail(VAST_LOAD_FAILED);
}

bool VideoView::show(const std::string& where) {
    placement = where;
    if (!player_ || !videoReady_ || !endCardReady_ || shown_) return false;
    // With maxShows_ at 2, the third call is refused.
    if (maxShows_ != 0 && showCount_ >= maxShows_) return false;
    const std::string path = cacheable_ ? contentCache_->getCachedFilePath(videoUrl_) : videoUrl_;
    // The cache no longer has the file, so the view goes back to loading and requests it again.
    // This call shows nothing; state 3 follows when the download succeeds.
    if (path.empty()) {
        videoReady_ = false;
        loading_ = true;
        contentCache_->requestFile(videoUrl_, "");
        return false;
    }
    // Set before the player starts, as onVideoEnded reports the hidden state only while shown_ is
    // true.
    shown_ = true;
    player_->load(path);
    player_->present();
    shownAt = lang::currentTimeMillis();
    reportState(1);
    ++showCount_;
    return true;
}

// Works only while onCustomControlClicked is inside the listener's linkClicked call, the one time
// linkClickInProgress_ is set. At other times it returns false.
bool VideoView::hide(const std::string& where) {
    placement = where;
    if (!player_ || !shown_ || !linkClickInProgress_) return false;
    // Cleared before dismiss, so an end event arriving during it does not report state 0 a second
    // time.
    shown_ = false;
    player_->dismiss();
    hiddenAt = lang::currentTimeMillis();
    reportState(0);
    placement.clear();
    return true;
}

// Clearing loading_ makes answers still on their way harmless to the reported state. The player
// and the URL are kept.
void VideoView::unload() {
    if (videoReady_ && cacheable_ && !videoUrl_.empty()) contentCache_->release(videoUrl_);
    videoReady_ = false;
    loading_ = false;
    trackingLinks_.clear();
}

// As used here, 0 is hidden, 1 shown, 3 ready and 4 failed. The placement is read at the call, so
// callers clear it before or after depending on whether the listener needs it.
void VideoView::reportState(int state) { listener->stateChanged(this, state, placement); }

}  // namespace ads
}  // namespace qvs
