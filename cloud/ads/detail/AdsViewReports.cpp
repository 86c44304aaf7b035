// The views' state, size and error reports: the states the game hears, the
// ready, start and close posts, the view cache, the configuration counter and
// the move to the passback ad. Main thread.
#include <ads/detail/AdsImpl.h>

#include <algorithm>

#include <ads/View.h>
#include <ads/detail/AdParam.h>
#include <ads/detail/AnswerReader.h>
#include <core/Log.h>
#include <lang/Clock.h>

namespace qvs {

namespace {

const char* TAG = "Ads/Manager";

// A duration of the view's stamps in ms, at least 1.
long long span(int64_t from, int64_t to) { return std::max<long long>(1, to - from); }

}  // namespace

// HIDDEN, SHOWN and EXPANDED act on the named placement, which may be unknown, hence the null
// checks. READY and FAILED ignore the name and go by the records that hold the view, since several
// can share a cached one.
void Ads::Impl::stateChanged(ads::View* view, int state, const std::string& placement) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "%s view changed state to %s", placement.c_str(),
             Ads::stateName(state));
    auto found = placements.find(placement);
    ads::Ad* ad = found == placements.end() ? nullptr : &found->second;
    switch (state) {
    case Ads::HIDDEN: {
        if (ad && ad->requester) ad->requester->sendHide(ads::detail::adParam(*ad, "adId"), span(view->shownAt, view->hiddenAt));
        // Must precede the requests below, or getCachedAdIds could offer the ad that was just used
        // up.
        removeViewFromCache(view);
        // One stamp for all placements, from which scheduleDisplayTimer works out how much of a
        // banner's off time is left.
        lastHiddenAt = lang::currentTimeMillis();
        if (!ad) break;
        if (ad->deferredImpression) {
            // Moved out and cleared before the call, so it runs once even if the call leads back
            // here.
            std::function<void()> impression = std::move(ad->deferredImpression);
            ad->deferredImpression = nullptr;
            impression();
            notifyRewardResult(placement, Ads::COMPLETED);
            ad->awaitingRewardConfirmation = true;
        }
        // For a rotating banner this hide is just its off time: the timer and the pending flag
        // have to survive for runDisplayTask to show it again.
        if (!ad->rotating) {
            ad->displayTimer.stop();
            ad->showPending = false;
        }
        ad->passbackFlag = true;
        // With a limit of 3, successive hides take the counter from 3 to 2, 1 and 0. The third
        // sees 1 beforehand and moves on to the passback at once; the earlier ones mark the ad
        // consumed and wait for its timer.
        const int before = ad->configCounter;
        if (ad->maxConfigAds >= 1) ad->configCounter--;
        if (ad->maxConfigAds >= 1 && before <= 1) {
            qvs::log(TAG, __FILE__, __func__, __LINE__, "config counter reached zero. moving on...");
            ad->takeNextPassback = ad->consumed = ad->refetchRequested = true;
        } else if (!ad->consumed) {
            ad->consumed = true;
            startNextAvailableTimer(*ad);
        }
        // Also serves a refetch that the timer asked for while the view was on screen.
        refetchIfRequested(placement);
        // The request has taken its copy of the flag by now, and later requests must not skip
        // ahead again.
        ad->takeNextPassback = false;
        if (ad->state != Ads::HIDDEN) report(*ad, placement, Ads::HIDDEN);
        // One showing uses up a shared view for the other placements too. They are asked for
        // directly, because refetchIfRequested would hold back a record that isn't consumed.
        for (const std::string& name : getPlacementsOfView(view)) {
            if (name == placement) continue;
            ads::Ad& other = placements.at(name);
            if (other.state != Ads::FAILED) report(other, name, Ads::FAILED);
            other.passbackFlag = other.refetchRequested = true;
            requestAd(other, name);
            other.takeNextPassback = false;
        }
        break;
    }
    case Ads::SHOWN:
        if (!ad) break;
        if (ad->requester) ad->requester->sendShow(ads::detail::adParam(*ad, "adId"));
        if (isMeteredAd(*ad)) aggregator.onImpression(ad->provider, ad->viewType);
        if (ad->state != Ads::SHOWN) report(*ad, placement, Ads::SHOWN);
        break;
    case Ads::EXPANDED:
        if (!ad) break;
        // Keeps the display timer from hiding the ad while it is expanded.
        ad->displayTimer.stop();
        if (ad->state != Ads::EXPANDED) report(*ad, placement, Ads::EXPANDED);
        break;
    case Ads::READY: {
        // The view clears its placement before this report: its records find it.
        const std::vector<std::string> names = getPlacementsOfView(view);
        for (size_t i = 0; i < names.size(); ++i) {
            ads::Ad& record = placements.at(names[i]);
            // The view loaded once, so one record sends the load time even if several become
            // ready.
            if (i == 0) {
                const long long dt = span(view->loadStartedAt, view->loadFinishedAt);
                record.requester->sendReady(ads::detail::adParam(record, "adId"), dt);
                if (isMeteredAd(record)) aggregator.onReady(record.provider, dt, record.viewType);
            }
            markReady(record, names[i]);
        }
        break;
    }
    case Ads::FAILED: {
        // Collected before the loop, which marks records consumed and may replace their view;
        // either would hide them from the search.
        const std::vector<std::string> names = getPlacementsOfView(view);
        removeViewFromCache(view);
        for (const std::string& name : names) {
            ads::Ad& record = placements.at(name);
            if (!record.rotating) {
                record.displayTimer.stop();
                record.showPending = false;
            }
            record.passbackFlag = false;
            record.maxConfigAds = record.configCounter = 0;
            // Without a passback the placement waits out its timer; with one it requests the next
            // ad immediately.
            if (!record.params.count("passback")) {
                if (!record.consumed) {
                    record.consumed = true;
                    startNextAvailableTimer(record);
                }
            } else {
                record.takeNextPassback = record.consumed = record.refetchRequested = true;
            }
            refetchIfRequested(name);
            record.takeNextPassback = false;
            // refetchIfRequested reports FAILED itself when it sends a request, so this covers the
            // records that are left waiting.
            if (record.state != Ads::FAILED) report(record, name, Ads::FAILED);
        }
        break;
    }
    default:
        break;
    }
}

// Reached from a view's READY report and from an answer that names a cached, loaded view. A show
// asked too early left showPending set, and it is taken up here.
void Ads::Impl::markReady(ads::Ad& ad, const std::string& name) {
    if (ad.state != Ads::READY) report(ad, name, Ads::READY);
    if (ad.showPending && ad.requester->getState() == ads::AdRequester::READY) runPendingShow(ad, name);
    const int unseen = ads::detail::readNumber(ad.params, "unseenAds", 0);
    if (unseen >= 1 && unseenAdsCallback) unseenAdsCallback(name, unseen);
    ad.unseenAds = unseen;
}

// Consumed records are left out, so late reports of a used view don't touch them. Names are
// returned because callers change the records while going through them.
std::vector<std::string> Ads::Impl::getPlacementsOfView(const ads::View* view) const {
    std::vector<std::string> names;
    for (const auto& entry : placements)
        if (entry.second.view.get() == view && !entry.second.consumed) names.push_back(entry.first);
    return names;
}

void Ads::Impl::removeViewFromCache(const ads::View* view) {
    for (auto it = viewCache.begin(); it != viewCache.end(); ++it) {
        if (it->second.get() != view) continue;
        qvs::log(TAG, __FILE__, __func__, __LINE__, "remove view with id %s", it->first.c_str());
        // The view is reporting: the cache's reference may be its last.
        retiredViews.push_back(std::move(it->second));
        viewCache.erase(it);
        // A size of 1 means no release is posted yet; views retired before it runs join the same
        // batch. The swap empties the member first, so a view retired during the release posts a
        // new one.
        if (retiredViews.size() == 1) {
            post([this] {
                std::vector<std::shared_ptr<ads::View>> done;
                done.swap(retiredViews);
            });
        }
        return;
    }
}

void Ads::Impl::sizeChanged(ads::View*, int width, int height, const std::string& placement) {
    if (sizeChangedCallback) sizeChangedCallback(placement, width, height);
}

// Counts a load error once, for the first metered record, even if several placements share the
// view.
void Ads::Impl::error(ads::View* view, int code, const std::string& message) {
    for (const std::string& name : getPlacementsOfView(view)) {
        const ads::Ad& ad = placements.at(name);
        if (!isMeteredAd(ad)) continue;
        aggregator.onError(ad.provider, span(view->loadStartedAt, view->loadFinishedAt), code, message, ad.viewType);
        return;
    }
}

}  // namespace qvs
