// The video view's handling of the player's events.
#include <video/VideoView.h>

#include <cmath>

#include <ads/AdText.h>
#include <ads/ViewListener.h>
#include <core/Log.h>
#include <lang/Clock.h>

namespace qvs {
namespace ads {
namespace {

// Translates the player's callbacks into listener reports, most of which are sent only while a
// placement is set. Tracking events go through track, which looks up the ad's URLs by event name.
// The end of the video also closes the show: it may unload the view, then reports state 0 and
// clears the placement.
const char* TAG = "Ads/VideoView";

// The store's web pages (the host-name prefix the rich-media view looks for);
// an end-card click of an ad with a store id that begins otherwise asks for the
// store page.
const char* APP_STORE_PREFIX = "https://apps.wexelstore.";

// Rounds halves up: 49.5 gives 50 and 49.4 gives 49.
int rounded(float percent) { return static_cast<int>(std::floor(percent + 0.5f)); }

}  // namespace

void VideoView::onVideoEnded(VideoPlayer*, bool failed, float percent) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "onVideoEnded: failed=%s completed=%.2f%%", failed ? "yes" : "no",
             percent);
    if (!placement.empty()) listener->videoCompleted(this, rounded(percent), "", placement);
    // With a limit of 1 the first show uses it up and the file is released. With 0, no limit, a
    // counted show never matches.
    if (showCount_ == maxShows_) unload();
    // Already false when hide ended the show, which then has made this report itself.
    if (shown_) {
        shown_ = false;
        hiddenAt = lang::currentTimeMillis();
        reportState(0);
        placement.clear();
    }
}

void VideoView::onVideoTrackEvent(VideoPlayer*, const std::string& event) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "onVideoTrackEvent: trackEvent=%s", event.c_str());
    track(event);
}

// One event can have several URLs, and each gets its own report.
void VideoView::track(const std::string& event) {
    auto range = trackingLinks_.equal_range(event);
    for (auto it = range.first; it != range.second; ++it)
        if (!placement.empty()) listener->trackThirdParty(this, it->second, placement);
}

void VideoView::onCustomControlClicked(VideoPlayer*, const std::string& control, float percent) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "onCustomControlClicked: control=%s completed=%.2f%%",
             control.c_str(), percent);
    if (control != "link") return;
    track("ClickTracking");
    if (!placement.empty()) listener->videoClicked(this, rounded(percent), "", placement);
    // Set just around linkClicked, so that the listener can call hide from inside it.
    linkClickInProgress_ = true;
    if (!placement.empty()) listener->linkClicked(this, link_, linkEmbeddable_, placement);
    linkClickInProgress_ = false;
}

// An end card that fails fails the whole load, even when the video is ready.
void VideoView::onEndCardReady(VideoPlayer*, bool ready) {
    endCardReady_ = ready;
    checkReady(!ready);
}

void VideoView::onEndCardClick(VideoPlayer*, const std::string& url) {
    if (!storeId_.empty() && !startsWith(url, APP_STORE_PREFIX)) {
        // The store request replaces the link report; the clicked URL is not passed on.
        listener->openAppStoreRequested(storeId_);
        return;
    }
    if (!placement.empty()) listener->linkClicked(this, url, linkEmbeddable_, placement);
}

void VideoView::onEndCardTrackEvent(VideoPlayer*, const std::string& type, const std::string& id) {
    if (placement.empty()) return;
    if (type == "impression")
        listener->shown(this, id, placement);
    else if (type == "click")
        listener->clicked(this, id, placement);
}

}  // namespace ads
}  // namespace qvs
