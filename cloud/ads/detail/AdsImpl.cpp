/*
 * Turns placements into ad requests and the answers into views. A placement gets a record and a
 * requester, asks for an ad once the configuration is ready, and queues if another fetch is
 * running, since requestInFlight admits one at a time. The requester's state event comes back
 * here: the answer replaces the record's parameters, and a view is created or taken from the cache
 * by ad id. After a READY or FAILED answer the next queued request goes out. From then on the
 * view's own reports move the record along, up to the next request.
 */
#include <ads/detail/AdsImpl.h>

#include <exception>

#include <ads/AdText.h>
#include <ads/Config.h>
#include <ads/View.h>
#include <ads/ViewFactory.h>
#include <ads/detail/AdParam.h>
#include <ads/detail/AnswerReader.h>
#include <adui/AppStoreView.h>  // complete for the members' destruction
#include <adui/EmbeddedBrowser.h>
#include <core/ContentCache.h>
#include <core/Log.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>

namespace qvs {

namespace {
const char* TAG = "Ads/Manager";
}

Ads::Impl::Impl(std::shared_ptr<IdentitySessionBase> identity) : AsyncServiceBase("Ads") {
    config = std::make_shared<ads::Config>(std::move(identity), *this, [this] { handleConfigReady(); });
    trackingSender.reset(new ads::DefaultTrackingEventSender(*this));
}

Ads::Impl::~Impl() {
    // Both handlers capture this, so the links go before anything they touch is torn down.
    resumeLink = lang::Ptr<lang::event::Link>();
    suspendLink = lang::Ptr<lang::event::Link>();
    unlinkRun();
    // An exception leaving a destructor would end the program. Catching it here also makes sure
    // that the worker thread is still stopped.
    try {
        aggregator.flush();
    } catch (const std::exception& e) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "%s", e.what());
    }
    // Tasks on this thread write members such as conversionState, so it has to stop while they
    // still exist.
    stopThread();
}

// Stores the state before calling out, so a callback that reads the record sees the new one. It
// doesn't compare states itself: callers check ad.state first to avoid reporting the same state
// twice in a row.
void Ads::Impl::report(ads::Ad& ad, const std::string& name, Ads::State state) {
    ad.state = state;
    if (stateChangedCallback) stateChangedCallback(name, state);
}

void Ads::Impl::addPlacement(const std::string& name, const std::function<void(ads::Ad&)>& fill) {
    // A second add of a known name keeps the first record, and its fill is not run.
    if (name.empty() || placements.count(name)) return;
    ads::Ad& ad = createAd(name);
    // Must run before the request, which reads the size and passback flags from the record.
    if (fill) fill(ad);
    if (config->isReady())
        requestAd(ad, name);
    else
        pendingPlacements.push_back(name);
}

// The returned reference stays valid as more placements are added, because map nodes don't move.
// The listeners and the timer carry the name instead and look the record up when they run.
ads::Ad& Ads::Impl::createAd(const std::string& name) {
    ads::Ad& ad = placements[name];
    // Starting as FAILED makes the first READY count as a change that is reported, while a failure
    // of the very first request stays silent.
    ad.state = Ads::FAILED;
    ad.requester = std::make_shared<ads::AdRequester>(name, config, *this);
    lang::event::EventProcessor& processor = lang::event::EventProcessor::getDefault();
    ad.stateLink = processor.doListen(
        ad.requester->stateEvent,
        [this](const std::string& context, ads::AdRequester::State state, const AdMap& map) {
            adRequesterStateChanged(context, state, map);
        });
    ad.trackingLink = processor.doListen(
        ad.requester->trackingEvent,
        [this](const std::string& context, const std::string& path, bool handled, int unseen) {
            onTrackingResult(context, path, handled, unseen);
        });
    // The flag is a wish, not a request: if the view is on screen or not yet consumed,
    // refetchIfRequested leaves it set, and a later call, such as the one after the view hides,
    // acts on it.
    ad.refreshTimer.setCallback([this, name] {
        auto it = placements.find(name);
        if (it == placements.end()) return;
        it->second.refetchRequested = true;
        refetchIfRequested(name);
    });
    return ad;
}

void Ads::Impl::handleConfigReady() {
    trackConversion();
    qvs::log(TAG, __FILE__, __func__, __LINE__, "Config ready");
    // Works on a copy and clears the member first, so nothing done by a request can disturb the
    // loop. With three names waiting and nothing in flight, the first is fetched and the other two
    // are queued.
    const std::vector<std::string> names = pendingPlacements;
    pendingPlacements.clear();
    for (const std::string& name : names) {
        auto it = placements.find(name);
        if (it != placements.end()) requestAd(it->second, name);
    }
}

void Ads::Impl::requestAd(ads::Ad& ad, const std::string& name) {
    trackConversion();
    if (!requestInFlight) {
        // Set before fetch(), so a request made during that call is queued instead of started.
        requestInFlight = true;
        ad.requester->fetch(ad.width, ad.height, ad.takeNextPassback, ad.passbackFlag, getCachedAdIds(name));
        return;
    }
    // The values are copied because callers reset takeNextPassback as soon as this returns;
    // reading the record at sending time would lose it.
    requestQueue.push_back({name, ad.width, ad.height, ad.takeNextPassback, ad.passbackFlag, ad.requester});
}

// Lists the cached ads that the answer may name again with type "cached" instead of delivering a
// new one. Placements whose name doesn't start with "RewardVideo" send an empty list, and views on
// screen are left out because they are already being used.
std::vector<std::string> Ads::Impl::getCachedAdIds(const std::string& name) const {
    std::vector<std::string> ids;
    if (!ads::startsWith(name, "RewardVideo")) return ids;
    for (const auto& entry : viewCache) {
        const ads::View& view = *entry.second;
        if (view.isShown()) continue;
        const AdMap& p = view.adParams;
        auto get = [&p](const char* key) {
            auto it = p.find(key);
            return it == p.end() ? std::string() : it->second;
        };
        const std::string content = get("contentType");
        const bool video = content == "video" || content == "vast";
        const bool sdkInterstitial = get("type") == "otherSDK" && get("adType") == "interstitial";
        if (video || sdkInterstitial) ids.push_back(entry.first);
    }
    return ids;
}

// Unparsable JSON counts as having no SDK name, so the provider is then taken from "from".
std::string Ads::Impl::getConfigSdkName(const AdMap& ad) {
    try {
        return ads::detail::readConfigSdkName(ad);
    } catch (const util::JSON::JSONException& e) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "Error parsing sdkConfig: %s", e.what());
        return "";
    }
}

// Keeps the countdown running across answers. With a limit of 3, a counter of 0 starts at 3 and a
// counter of 2 stays 2; if the limit then falls to 1, the 2 becomes 1. A missing or non-positive
// limit sets both to 0, which switches the countdown off.
void Ads::Impl::setConfigCounter(ads::Ad& ad, const AdMap& params) {
    const int n = ads::detail::readNumber(params, "configCounter", 0);
    if (n >= 1) {
        ad.maxConfigAds = n;
        if (ad.configCounter < 1 || ad.configCounter > n) ad.configCounter = n;
        qvs::log(TAG, __FILE__, __func__, __LINE__, "max config ads: %d, counter: %d", n, ad.configCounter);
        return;
    }
    ad.maxConfigAds = ad.configCounter = 0;
}

// Decides which ads reach the aggregator. It relies on viewType, so a READY answer must set that
// field before asking.
bool Ads::Impl::isMeteredAd(const ads::Ad& ad) {
    return ad.viewType == "sdk" || ad.viewType == "video" || ad.viewType == "vast";
}

std::shared_ptr<ContentCache> Ads::Impl::getContentCache() {
    if (!contentCache) {
        contentCache = std::make_shared<ContentCache>(*this, "wexelAdsCache", 10485760);
        const std::string agent = ads::AdRequester::getUserAgentHeader();
        if (!agent.empty()) contentCache->setHeaders({agent});
    }
    return contentCache;
}

void Ads::Impl::adRequesterStateChanged(const std::string& name, ads::AdRequester::State state, const AdMap& map) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "%s changed state to %s", name.c_str(),
             ads::AdRequester::stateName(state));
    auto found = placements.find(name);
    if (found == placements.end()) return;
    ads::Ad& ad = found->second;
    // Done for each state, not just the final ones. A view that is also in viewCache survives this
    // reset.
    ad.view.reset();
    ad.params = map;
    ad.passbackFlag = false;
    ad.unseenAds = 0;
    ad.impressionLinks.clear();
    ad.clickLinks.clear();
    if (state == ads::AdRequester::READY) {
        const bool cachedAd = ads::detail::adParam(ad, "type") == "cached";
        const std::string adId = ads::detail::adParam(ad, "adId");
        std::shared_ptr<ads::View> cached;
        if (cachedAd) {
            auto hit = viewCache.find(adId);
            if (hit != viewCache.end()) {
                cached = hit->second;
                const AdMap& own = cached->adParams;
                auto passback = own.find("passback");
                ad.requester->setNextPassback(passback == own.end() ? std::string() : passback->second);
                // insert() keeps keys that are present, so the answer wins over the cached view's
                // parameters. Only "type" is then overwritten, since the answer says "cached"
                // there: with {type: cached} and the view's {type: video, from: x} the record ends
                // up with type video and from x.
                ad.params.insert(own.begin(), own.end());
                auto type = own.find("type");
                ad.params["type"] = type == own.end() ? std::string() : type->second;
            }
        }
        const std::string sdk = getConfigSdkName(ad.params);
        // The countdown belongs to one SDK. On a change it is zeroed here, and setConfigCounter
        // below then starts it at the full new limit.
        if (sdk != ad.sdkName) ad.maxConfigAds = ad.configCounter = 0;
        ad.sdkName = sdk;
        ad.provider = !sdk.empty() ? sdk : ads::detail::adParam(ad, "from");
        if (ad.provider.empty()) ad.provider = "unknown";
        ad.viewType = ads::ViewFactory::getViewType(ad);
        if (isMeteredAd(ad)) aggregator.onConfigReceived(ad.provider, ad.viewType);
        std::shared_ptr<ads::View> view =
            cachedAd ? cached : ads::ViewFactory::createView(*this, name, this, ad, config, getContentCache());
        ad.view = view;
        if (!view && cachedAd) {
            qvs::log(TAG, __FILE__, __func__, __LINE__, "%s was not found as cached ad .. fetching again",
                     name.c_str());
            // The callback finds no view on the record, so after this second nothing holds the new
            // request back.
            ad.refreshTimer.start(1);
        } else if (!view) {
            ad.maxConfigAds = ad.configCounter = 0;
            if (ad.state != Ads::FAILED) report(ad, name, Ads::FAILED);
        } else {
            setConfigCounter(ad, ad.params);
            // A fresh view is not consumed, which keeps refetchIfRequested from replacing it
            // before it has been used.
            ad.consumed = ad.refetchRequested = false;
            if (!cachedAd) {
                if (isMeteredAd(ad)) aggregator.onRequest(ad.provider, ad.viewType);
                view->adParams = ad.params;
                if (!adId.empty()) {
                    qvs::log(TAG, __FILE__, __func__, __LINE__, "add cache view with id %s", adId.c_str());
                    // Cached, and already set on the record, before load(): a view that reports
                    // during that call must be found through its placement and be removable from
                    // the cache.
                    viewCache[adId] = view;
                }
                view->load(ad.params);
            } else if (view->isReady()) {
                // A cached view that finished loading earlier won't report READY again for this
                // placement, so the step is made by hand. One that is still loading gets here
                // through its own report.
                markReady(ad, name);
            }
        }
        parse3rdPartyTrackingLinks(ad);
        // Read by refreshStalePlacements to judge the ad's age.
        ad.loadedAt = lang::currentTimeMillis();
    } else if (state == ads::AdRequester::FAILED) {
        auto next = ad.params.find("nextAvailableSeconds");
        if (next == ad.params.end()) {
            // Without a hint from the answer the retry comes after 60 seconds. A hint of zero or
            // less starts no timer at all, so the placement waits for another trigger, such as a
            // session start.
            ad.refreshTimer.start(60);
        } else {
            const int seconds = ads::toInt(next->second);
            if (seconds >= 1) ad.refreshTimer.start(static_cast<float>(seconds));
        }
        if (ad.state != Ads::FAILED) report(ad, name, Ads::FAILED);
    } else {
        // The request is still running, so requestInFlight stays set and the queue waits.
        return;
    }
    requestInFlight = false;
    if (requestQueue.empty()) return;
    // Copied, because pop_front() destroys the entry; the copy also holds the requester during the
    // fetch.
    PendingRequest next = requestQueue.front();
    requestQueue.pop_front();
    requestInFlight = true;
    // The cached ids are collected now and not when queuing, since views may have been shown or
    // dropped in between.
    next.requester->fetch(next.width, next.height, next.takeNextPassback, next.passbackFlag,
                          getCachedAdIds(next.placement));
}

}  // namespace qvs
