// The Unity Ads adapter.
#include <adsdk/UnityAdsSdk.h>

#include <ads/AdText.h>
#include <ads/ErrorCode.h>
#include <adnetworks/UnityAds.h>
#include <adsdk/detail/UnityAdsStaticDelegate.h>
#include <ui/Window.h>

namespace qvs {
namespace ads {

using detail::UnityAdsStaticDelegate;
using platform::UnityAds;

std::shared_ptr<AdsSdkInterface> UnityAdsSdk::createSdk(int) { return std::make_shared<UnityAdsSdk>(); }

void UnityAdsSdk::resetForTesting() { UnityAdsStaticDelegate::resetForTesting(); }

UnityAdsSdk::~UnityAdsSdk() {
    if (UnityAdsStaticDelegate* d = UnityAdsStaticDelegate::instance()) d->removeDelegate(this);
}

void UnityAdsSdk::setDelegate(AdsSdkInterfaceDelegate* delegate) {
    delegate_ = delegate;
    if (!delegate) {
        // Leaving the static delegate stops the network's callbacks and stopping the timer ends
        // the polling, so neither reports for an adapter that was let go.
        if (UnityAdsStaticDelegate* d = UnityAdsStaticDelegate::instance()) d->removeDelegate(this);
        checkStatusTimer_.stop();
    }
}

void UnityAdsSdk::load(const Settings& settings) {
    if (!settings.count("appId") || !settings.count("zoneId")) {
        error(INVALID_CONFIG);
        stateReport(false);
        return;
    }
    zoneId_ = settings.at("zoneId");
    const std::string depth = detail::setting(settings, "sessionDepth");
    // 0 stands for no depth, and present() then commits no ordinal.
    sessionDepth_ = depth.empty() ? 0 : toInt(depth);
    completed_ = false;

    std::shared_ptr<UnityAdsSdk> self = shared_from_this();
    // An existing static delegate is the sign that the network was already initialised, so later
    // loads only join it, and their appId is not passed on.
    if (UnityAdsStaticDelegate* d = UnityAdsStaticDelegate::instance()) {
        d->addDelegate(self);
        // The network may have become ready before this adapter joined, in which case no further
        // ready callback need come. The check below can find the same state again; stateReport
        // drops the repeat.
        if (UnityAds::isReady(zoneId_)) stateReport(true);
    } else {
        UnityAdsStaticDelegate& created = UnityAdsStaticDelegate::create();
        // Joined before initialize, so that callbacks made during that call already find this
        // adapter.
        created.addDelegate(self);
        platform::UADSMediationMetaData meta;
        meta.setName("Wexel");
        const std::string version = detail::setting(settings, "wexelSdkVersion");
        if (!version.empty()) meta.setVersion(version);
        meta.commit();
        UnityAds::initialize(settings.at("appId"), &created);
    }
    if (!checkPlacementState()) {
        // The timer belongs to the adapter, so a strong handle in its callback would keep the
        // adapter alive through itself. The lock holds it for the length of one tick.
        std::weak_ptr<UnityAdsSdk> weak = weakSelf();
        checkStatusTimer_.setCallback([weak] {
            std::shared_ptr<UnityAdsSdk> s = weak.lock();
            if (!s) return;
            // Restarted before the check, because a final state reported by the check stops the
            // timer; in the other order the restart would undo that stop.
            s->checkStatusTimer_.start(STATUS_INTERVAL_SECONDS);  // the next tick, unless this one is final
            s->checkPlacementState();
        });
        checkStatusTimer_.start(STATUS_INTERVAL_SECONDS);
    }
}

bool UnityAdsSdk::checkPlacementState() {
    switch (UnityAds::getPlacementState(zoneId_)) {
    case UnityAds::READY: stateReport(true); return true;
    case UnityAds::DISABLED:
        error(INVALID_CONFIG);
        stateReport(false);
        return true;
    case UnityAds::NO_FILL:
        error(NO_FILL);
        stateReport(false);
        return true;
    // Any other state is not final yet, so the caller goes on polling.
    default: return false;
    }
}

// The callbacks, the polling and poke() can all find the same state, so only the first report or a
// change goes out: true, true, false gives two reports.
void UnityAdsSdk::stateReport(bool value) {
    if (stateSent_ && prevState_ == value) return;
    stateSent_ = true;
    prevState_ = value;
    checkStatusTimer_.stop();
    ready(value);
}

void UnityAdsSdk::poke() {
    const bool r = UnityAds::isReady(zoneId_);
    if (!r) error(WATCHDOG);
    stateReport(r);
}

void UnityAdsSdk::present() {
    if (!UnityAds::isReady(zoneId_)) {
        presented_ = false;
        error(SHOW_FAILED);
        hidden(false);
        return;
    }
    presented_ = true;
    // The depth goes with one show only: a depth of 3 is committed as ordinal 3, then cleared, so
    // a second show without a new load commits nothing.
    if (sessionDepth_ >= 1) {
        platform::UADSMediationMetaData meta;
        meta.setOrdinal(sessionDepth_);
        meta.commit();
        sessionDepth_ = 0;
    }
    UnityAds::show(platform::Window::keyRootViewController(), zoneId_);
}

// While this ad is on screen or after it has ended, a ready placement means a following ad, not
// this one, so it is not reported; load() clears completed_ again.
void UnityAdsSdk::unityAdsReady(const std::string& placementID) {
    if (placementID == zoneId_ && !presented_ && !completed_) stateReport(true);
}

// The error names no placement, so it is taken as this adapter's own. During a show it ends the
// show as not completed; otherwise it means the ad is not ready.
void UnityAdsSdk::unityAdsDidError(int code, const std::string& message) {
    error(code, message);
    if (presented_) {
        presented_ = false;
        completed_ = true;
        hidden(false);
    } else {
        ready(false);
    }
}

void UnityAdsSdk::unityAdsDidStart(const std::string& placementID) {
    if (placementID == zoneId_ && presented_) shown();
}

void UnityAdsSdk::unityAdsDidFinish(const std::string& placementID, int finishState) {
    if (placementID != zoneId_) return;
    if (presented_) {
        // The flags change before hidden() is sent, so a ready callback or a new load that follows
        // from the report meets the finished state.
        presented_ = false;
        completed_ = true;
        hidden(finishState == UnityAds::COMPLETED);
    } else if (!UnityAds::isReady(zoneId_)) {
        stateReport(false);
    }
}

void UnityAdsSdk::unityAdsDidClick(const std::string& placementID) {
    if (placementID == zoneId_ && presented_) click();
}

}  // namespace ads
}  // namespace qvs
