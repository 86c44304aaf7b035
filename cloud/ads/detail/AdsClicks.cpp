// Impressions, clicks, video ends and rewards as the views and the game report
// them: tracking posts, other parties' pixels and reward results. Main thread.
#include <ads/detail/AdsImpl.h>

#include <ads/AdText.h>
#include <ads/detail/AdLinks.h>
#include <ads/detail/AdParam.h>
#include <ads/detail/AnswerReader.h>
#include <core/Log.h>
#include <lang/Analytics.h>
#include <lang/Log.h>
#include <util/JSON.h>

namespace qvs {

namespace {

const char* TAG = "Ads/Manager";
// The share of a rewarded video that must have played, in percent.
const int DEFAULT_REWARD_THRESHOLD = 96;

// Takes the caller's function and line so the log entry points there and not here. It returns
// nothing, which lets void methods leave with "return logError(...)".
void logError(const char* function, int line, const char* message) {
    lang::log::log(TAG, __FILE__, function, line, lang::log::ERROR, "%s", message);
}

}  // namespace

void Ads::Impl::shown(ads::View*, const std::string& impressionId, const std::string& placement) {
    auto it = placements.find(placement);
    if (it == placements.end() || !it->second.requester) return;
    ads::Ad& ad = it->second;
    // The id reported by the view wins; the ad's own "adId" is the substitute.
    const std::string id = !impressionId.empty() ? impressionId : ads::detail::adParam(ad, "adId");
    const std::shared_ptr<ads::AdRequester> requester = ad.requester;
    const int unseen = ad.unseenAds;
    // The post holds copies of the id and count, and a share of the requester, because it may run
    // after the ad's fields have changed.
    std::function<void()> post = [requester, id, unseen] { requester->sendImpressionImage(id, unseen); };
    // Other parties' pixels go out at once, even when the post below is held back.
    for (const std::string& link : ad.impressionLinks) trackingSender->track3rdParty(link);
    const std::string content = ads::detail::adParam(ad, "contentType");
    // For these ads the post waits in the ad itself. onTrackingResult treats a "track/image"
    // answer as settling an awaited reward.
    if (ads::detail::adParam(ad, "rewardable") == "true" && (content == "rich-media" || content == "inline-rich-media"))
        ad.deferredImpression = std::move(post);  // sent when the ad is hidden
    else
        post();
}

void Ads::Impl::clicked(ads::View*, const std::string& trackingId, const std::string& placement) {
    auto it = placements.find(placement);
    if (it == placements.end() || !it->second.requester) return;
    ads::Ad& ad = it->second;
    ad.requester->sendClickImage(!trackingId.empty() ? trackingId : ads::detail::adParam(ad, "linkId"));
    // The click pixels come from the placement the requester names as its context, which need not
    // be the reported one. If that placement is unknown, the click post above has still gone out.
    auto owner = placements.find(ad.requester->getContext());
    if (owner == placements.end()) return;
    for (const std::string& link : owner->second.clickLinks) trackingSender->track3rdParty(link);
}

// Sends only the requester's post, with the percentage played; the ad's click links are not fired
// here.
void Ads::Impl::videoClicked(ads::View*, int percent, const std::string& linkId, const std::string& placement) {
    auto it = placements.find(placement);
    if (it == placements.end() || !it->second.requester) return;
    ads::Ad& ad = it->second;
    ad.requester->sendClickVideo(!linkId.empty() ? linkId : ads::detail::adParam(ad, "linkId"), percent);
}

// Posts the video's end for any ad with a requester, then gives a first reward result if the ad is
// rewardable. The final result comes later, through onTrackingResult.
void Ads::Impl::videoCompleted(ads::View*, int percent, const std::string& adId, const std::string& placement) {
    auto it = placements.find(placement);
    if (it == placements.end() || !it->second.requester) return;
    ads::Ad& ad = it->second;
    ad.requester->sendImpressionVideo(!adId.empty() ? adId : ads::detail::adParam(ad, "adId"), percent);
    if (ads::detail::adParam(ad, "rewardable") != "true") return;
    const std::string given = ads::detail::adParam(ad, "videoCompletePercentage");
    // With the default of 96, a percent of 96 is COMPLETED and 95 is CANCELED; the ad's own
    // "videoCompletePercentage" replaces the default when present.
    const int threshold = given.empty() ? DEFAULT_REWARD_THRESHOLD : ads::toInt(given);
    // A negative percent is a player that could not tell: it counts as complete.
    const bool reached = percent >= threshold || percent < 0;
    // Opens the second stage, in which the tracking answer becomes CONFIRMED or REWARD_FAILED. A
    // canceled video clears the flag, so no second result follows it.
    ad.awaitingRewardConfirmation = reached;
    notifyRewardResult(ad.requester->getContext(), reached ? Ads::COMPLETED : Ads::CANCELED);
}

// With no callback set the result is dropped.
void Ads::Impl::notifyRewardResult(const std::string& name, Ads::RewardResult result) {
    if (rewardResultCallback) rewardResultCallback(name, result, std::string());
}

void Ads::Impl::onTrackingResult(const std::string& name, const std::string& path, bool handled, int unseenAds) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "%s: %s %s, unseen ads %d", name.c_str(), path.c_str(),
             handled ? "handled" : "not handled", unseenAds);
    // An answer to a link post settles no reward and its unseen count is not taken.
    if (path == "track/link") return;
    auto it = placements.find(name);
    if (it == placements.end()) return;
    ads::Ad& ad = it->second;
    if (ad.awaitingRewardConfirmation && (path == "track/video" || path == "track/image")) {
        // Cleared before the callback runs, so one completed video gets one final result even if
        // several answers arrive.
        ad.awaitingRewardConfirmation = false;
        notifyRewardResult(name, handled ? Ads::CONFIRMED : Ads::REWARD_FAILED);
    }
    // A negative count carries no news and leaves the ad's number alone. A stored count goes out
    // again with later impression posts.
    if (unseenAds >= 0 && unseenAdsCallback) {
        ad.unseenAds = unseenAds;
        unseenAdsCallback(name, unseenAds);
    }
}

void Ads::Impl::trackThirdParty(ads::View*, const std::string& url, const std::string&) {
    trackingSender->track3rdParty(url);
}

// Serves placements that have a renderer: opens the ad's link, then records the click through
// trackEvent. An ad without a link is neither opened nor tracked.
void Ads::Impl::handleClick(const std::string& name) {
    auto it = placements.find(name);
    if (it == placements.end()) return logError(__func__, __LINE__, "handleClick() called for an unknown placement");
    ads::Ad& ad = it->second;
    if (!ad.renderer)
        return logError(__func__, __LINE__, "handleClick() called for a placement w/o a renderer");
    const std::string link = ads::detail::adParam(ad, "link");
    if (link.empty()) return;
    handleLink(name, link, ads::detail::adParam(ad, "linkEmbeddable") == "true");
    // The empty id makes trackEvent use the ad's "linkId".
    trackEvent(name, 1, std::string());
}

// Event 0 is an impression, 1 a click and 2 an availability notice; other values send nothing.
void Ads::Impl::trackEvent(const std::string& name, int event, const std::string& id) {
    auto it = placements.find(name);
    if (it == placements.end()) return logError(__func__, __LINE__, "trackEvent() called for an unknown placement");
    // Handled before the renderer test, so availability is reported for any known placement.
    if (event == 2) {
        lang::analytics::analyticsEvent("ads_placement_available", {{"placement", name}});
        return;
    }
    ads::Ad& ad = it->second;
    if (!ad.renderer) return logError(__func__, __LINE__, "trackEvent() called for a placement w/o a renderer");
    if (event == 1) {
        ad.requester->sendClickImage(!id.empty() ? id : ads::detail::adParam(ad, "linkId"));
        for (const std::string& link : ad.clickLinks) trackingSender->track3rdParty(link);
    } else if (event == 0) {
        ad.requester->sendImpressionImage(!id.empty() ? id : ads::detail::adParam(ad, "adId"), ad.unseenAds);
        for (const std::string& link : ad.impressionLinks) trackingSender->track3rdParty(link);
        // Only the first impression marks the ad consumed and starts the timer; a repeated event 0
        // still sends its post and pixels.
        if (!ad.consumed) {
            ad.consumed = true;
            startNextAvailableTimer(ad);
        }
    }
}

// Adds to the ad's link lists without clearing them, so a second run on the same ad would fire
// each pixel twice.
void Ads::Impl::parse3rdPartyTrackingLinks(ads::Ad& ad) {
    if (ads::detail::adParam(ad, "contentType") == "video") return;  // the video view tracks itself
    auto links = ad.params.find("trackingLinks");
    if (links == ad.params.end()) return;
    // A fault in the text ends the reading and is logged, but the ad is kept.
    try {
        ads::detail::readTrackingLinks(links->second, ad.impressionLinks, ad.clickLinks);
    } catch (const util::JSON::JSONException& e) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "Error parsing tracking links: %s",
                       e.what());
    }
}

}  // namespace qvs
