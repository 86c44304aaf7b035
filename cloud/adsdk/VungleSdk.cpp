// The Vungle adapter.
#include <adsdk/VungleSdk.h>

#include <ads/ErrorCode.h>
#include <adsdk/ZoneList.h>
#include <adsdk/detail/GlobalVungleDelegate.h>
#include <lang/Log.h>
#include <ui/Window.h>

namespace qvs {
namespace ads {

using detail::GlobalVungleDelegate;

namespace {
const char* const TAG = "Ads/Vungle";
}

std::shared_ptr<AdsSdkInterface> VungleSdk::createSdk(int) { return std::make_shared<VungleSdk>(); }

void VungleSdk::resetForTesting() { GlobalVungleDelegate::resetForTesting(); }

VungleSdk::~VungleSdk() {
    if (GlobalVungleDelegate* d = GlobalVungleDelegate::instance()) {
        // Both the callback list and the active slot are left, as the adapter can be in either.
        d->removeDelegate(this);
        d->clearActiveDelegate(this);
    }
}

void VungleSdk::setDelegate(AdsSdkInterfaceDelegate* delegate) {
    delegate_ = delegate;
    if (delegate) return;
    if (GlobalVungleDelegate* d = GlobalVungleDelegate::instance()) {
        d->removeDelegate(this);
        d->clearActiveDelegate(this);
    }
}

void VungleSdk::load(const Settings& settings) {
    isAdVisible_ = false;
    if (!vungleSdk_) vungleSdk_ = &platform::VungleSDK::sharedSDK();
    const std::string appId = detail::setting(settings, "appId"), zones = detail::setting(settings, "zoneId");
    if (appId.empty() || zones.empty()) {
        error(INVALID_CONFIG);
        ready(false);
        return;
    }
    // Text made only of separators, such as ", ", passes the empty check above but yields no zone,
    // which is why it has an error of its own.
    const std::vector<std::string> list = splitZoneList(zones);
    if (list.empty()) {
        lang::log::log(TAG, __FILE__, "load", __LINE__, lang::log::ERROR, "Failed to parse zones");
        error(PARSE_ERROR);
        ready(false);
        return;
    }
    // For "z1, z2" this adapter loads and plays "z1", while the start call below is given the
    // whole list.
    zoneId_ = list[0];
    GlobalVungleDelegate& global = GlobalVungleDelegate::create();
    global.addDelegate(shared_from_this());
    // Once the network is initialised the placement can be loaded at once. Otherwise the load
    // continues in vungleSDKDidInitialize(), so zoneId_ and the delegate entry must be set before
    // this point.
    if (global.initialized()) {
        loadPlacement();
        return;
    }
    // Set before the start, so that the outcome of the initialisation has somewhere to go.
    vungleSdk_->setDelegate(&global);
    platform::AdNetworkError e;
    if (!vungleSdk_->startWithAppId(appId, list, &e)) {
        lang::log::log(TAG, __FILE__, "load", __LINE__, lang::log::ERROR, "Failed to start, error: %s",
                       e.description.c_str());
        error(INVALID_CONFIG);
        ready(false);
    }
}

void VungleSdk::loadPlacement() {
    // A cached ad is reported directly; otherwise a request that is accepted gets its answer later
    // through vungleAdPlayabilityUpdate().
    if (vungleSdk_->isAdCachedForPlacementID(zoneId_)) {
        ready(true);
        return;
    }
    platform::AdNetworkError e;
    if (!vungleSdk_->loadPlacementWithID(zoneId_, &e)) {
        lang::log::log(TAG, __FILE__, "loadPlacement", __LINE__, lang::log::ERROR,
                       "Failed to load placement, error: %s", e.description.c_str());
        error(LOADING_FAILED);
        ready(false);
    }
}

void VungleSdk::vungleSDKDidInitialize() {
    // Without a zone no load has got far enough to have something to continue.
    if (!zoneId_.empty()) loadPlacement();
}

void VungleSdk::vungleSDKFailedToInitialize() {
    error(LOADING_FAILED);
    ready(false);
}

void VungleSdk::vungleAdPlayabilityUpdate(bool playable, const std::string& placementID) {
    // An ad that is playing can make its own placement unplayable, and passing that on would
    // report NO_FILL in the middle of a show.
    if (placementID != zoneId_ || isAdVisible_) return;
    if (!playable) error(NO_FILL);
    ready(playable);
}

void VungleSdk::poke() {
    // The order matters: the network pointer is null until the first load, and a zone is set only
    // after the settings were accepted.
    const bool cached = vungleSdk_ && !zoneId_.empty() && vungleSdk_->isAdCachedForPlacementID(zoneId_);
    if (!cached) error(WATCHDOG);
    ready(cached);
}

void VungleSdk::present() {
    if (!vungleSdk_ || zoneId_.empty() || !vungleSdk_->isAdCachedForPlacementID(zoneId_)) {
        error(SHOW_FAILED);
        ready(false);
        return;
    }
    // The active slot is taken before playAd, so callbacks made during that call find it set; the
    // failure branch gives it back.
    if (GlobalVungleDelegate* d = GlobalVungleDelegate::instance()) d->setActiveDelegate(shared_from_this());
    platform::AdNetworkError e;
    if (!vungleSdk_->playAd(platform::Window::keyRootViewController(), zoneId_, &e)) {
        error(SHOW_FAILED);
        lang::log::log(TAG, __FILE__, "present", __LINE__, lang::log::ERROR, "Error when presenting ad: %s",
                       e.description.c_str());
        // The will-show callback may already have set this during the failed call, and a stale
        // true would make the playability updates be ignored.
        isAdVisible_ = false;
        if (GlobalVungleDelegate* d = GlobalVungleDelegate::instance()) d->clearActiveDelegate(this);
        hidden(false);
        return;
    }
    isAdVisible_ = true;
}

void VungleSdk::vungleWillShowAdForPlacementID(const std::string& placementID) {
    if (placementID != zoneId_) return;
    isAdVisible_ = true;
    shown();
}

// The view info arrives only at the close, so a click is reported here, at most once per show and
// ahead of hidden(). The visible flag is cleared before hidden() so that playability updates count
// again from then on.
void VungleSdk::vungleWillCloseAdWithViewInfo(const platform::VungleViewInfo& info, const std::string& placementID) {
    if (placementID != zoneId_) return;
    if (info.didDownload) click();
    isAdVisible_ = false;
    hidden(info.completedView);
}

}  // namespace ads
}  // namespace qvs
