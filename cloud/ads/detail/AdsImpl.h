// The ad manager behind qvs::Ads: one record and requester per placement, the
// shared configuration, the view cache by ad id, one ad request in flight with
// the rest queued in order, display priorities and timers, clicks, links and
// rewards, the SDK metrics and conversion tracking. It is the views' listener
// and the "Ads" service base (worker thread "Ads"). Everything here runs on the
// main thread except the HTTP handlers of conversion tracking.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ads/Ad.h>
#include <ads/AdRequester.h>
#include <ads/Ads.h>
#include <ads/AnalyticsAggregator.h>
#include <ads/DefaultTrackingEventSender.h>
#include <ads/ViewListener.h>
#include <core/AsyncServiceBase.h>
#include <lang/Link.h>
#include <lang/Ptr.h>

namespace qvs {

class ContentCache;

namespace ads {
class AppStoreView;
class Config;
class EmbeddedBrowser;
}

class Ads::Impl : public ads::ViewListener, public core::AsyncServiceBase {
public:
    using AdMap = std::map<std::string, std::string>;

    struct PendingRequest {
        std::string placement;
        int width = 0, height = 0;
        bool takeNextPassback = false, passbackFlag = false;
        std::shared_ptr<ads::AdRequester> requester;
    };

    explicit Impl(std::shared_ptr<IdentitySessionBase> identity);
    virtual ~Impl();

    // ViewListener: the views' reports, on the main thread.
    void stateChanged(ads::View* view, int state, const std::string& placement) override;
    void sizeChanged(ads::View* view, int width, int height, const std::string& placement) override;
    void clicked(ads::View* view, const std::string& trackingId, const std::string& placement) override;
    void videoClicked(ads::View* view, int percent, const std::string& linkId, const std::string& placement) override;
    void shown(ads::View* view, const std::string& impressionId, const std::string& placement) override;
    void videoCompleted(ads::View* view, int percent, const std::string& adId,
                        const std::string& placement) override;
    void trackThirdParty(ads::View* view, const std::string& url, const std::string& placement) override;
    void linkClicked(ads::View* view, const std::string& url, bool embeddable, const std::string& placement) override;
    void error(ads::View* view, int code, const std::string& message) override;
    void openAppStoreRequested(const std::string& appId) override;

    void addPlacement(const std::string& name, const std::function<void(ads::Ad&)>& fill);
    void handleConfigReady();
    ads::Ad& createAd(const std::string& name);
    void requestAd(ads::Ad& ad, const std::string& name);
    std::vector<std::string> getCachedAdIds(const std::string& name) const;
    void adRequesterStateChanged(const std::string& name, ads::AdRequester::State state, const AdMap& ad);
    static std::string getConfigSdkName(const AdMap& ad);
    void setConfigCounter(ads::Ad& ad, const AdMap& params);
    static bool isMeteredAd(const ads::Ad& ad);
    std::shared_ptr<ContentCache> getContentCache();
    void refetchIfRequested(const std::string& name);
    void startNextAvailableTimer(ads::Ad& ad);
    void refresh(const std::string& name);
    void startSession();
    void refreshStalePlacements();
    void markReady(ads::Ad& ad, const std::string& name);
    void onTrackingResult(const std::string& name, const std::string& path, bool handled, int unseenAds);
    void trackConversion();
    void report(ads::Ad& ad, const std::string& name, Ads::State state);

    // Display (AdsDisplay.cpp).
    bool show(const std::string& name);
    void hide(const std::string& name);
    bool resolvePriority(ads::Ad& ad);
    // True when the show must wait for the banner's off time to pass.
    bool scheduleDisplayTimer(ads::Ad& ad, const std::string& name);
    void runDisplayTask(const std::string& name, int interval, int display);
    void runPendingShow(ads::Ad& ad, const std::string& name);
    void settlePending(ads::Ad& ad, const ads::View* view);

    // Clicks, links, impressions and rewards (AdsClicks.cpp, AdsLinks.cpp).
    void handleClick(const std::string& name);
    // event: 0 impression, 1 click, 2 placement available.
    void trackEvent(const std::string& name, int event, const std::string& id);
    void notifyRewardResult(const std::string& name, Ads::RewardResult result);
    void parse3rdPartyTrackingLinks(ads::Ad& ad);
    void handleLink(const std::string& name, const std::string& url, bool embeddable);
    void openUrl(const std::string& url, bool embeddable);

    // View reports (AdsViewReports.cpp).
    std::vector<std::string> getPlacementsOfView(const ads::View* view) const;
    void removeViewFromCache(const ads::View* view);

    // 0 not tracked, 1 in flight, 2 tracked; written on the worker thread.
    std::atomic<int> conversionState{0};
    std::shared_ptr<ads::Config> config;
    std::map<std::string, ads::Ad> placements;
    ads::AnalyticsAggregator aggregator;
    std::map<std::string, std::shared_ptr<ads::View>> viewCache;
    Ads::StateChanged stateChangedCallback;
    Ads::SizeChanged sizeChangedCallback;
    std::vector<std::function<bool(const std::string&, const std::string&)>> actionHandlers;
    Ads::RewardResultChanged rewardResultCallback;
    std::function<void(const std::string&, int)> unseenAdsCallback;
    // The in-app browser and the store page while open; their close callbacks
    // release them.
    std::unique_ptr<ads::EmbeddedBrowser> browser;
    std::shared_ptr<ads::AppStoreView> appStoreView;
    int64_t lastHiddenAt = -1;
    int64_t suspendedAt = -1;
    lang::Ptr<lang::event::Link> suspendLink;
    lang::Ptr<lang::event::Link> resumeLink;
    std::shared_ptr<ContentCache> contentCache;
    std::unique_ptr<ads::DefaultTrackingEventSender> trackingSender;
    std::deque<PendingRequest> requestQueue;
    bool requestInFlight = false;
    std::vector<std::string> pendingPlacements;
    // Views dropped from the cache while they report, released on the next pump
    // (after the view's call has returned) or with the manager, before the
    // content cache they may hold.
    std::vector<std::shared_ptr<ads::View>> retiredViews;
};

}  // namespace qvs
