// The Facebook Audience Network adapters.
#include <adsdk/FBAudienceNetworkSdk.h>

#include <ads/ErrorCode.h>
#include <adnetworks/FBAdSettings.h>
#include <adsdk/AdsSdk.h>
#include <adsdk/FBAudienceNetworkSdkInterstitial.h>
#include <adsdk/FBAudienceNetworkSdkRewardVideo.h>
#include <lang/Log.h>
#include <ui/Window.h>

namespace qvs {
namespace ads {

std::shared_ptr<AdsSdkInterface> FBAudienceNetworkSdk::createSdk(int type) {
    if (type == AdsSdk::INTERSTITIAL) return std::make_shared<FBAudienceNetworkSdkInterstitial>();
    if (type == AdsSdk::REWARDED_VIDEO) return std::make_shared<FBAudienceNetworkSdkRewardVideo>();
    return nullptr;
}

namespace detail {

// The ad object keeps a plain pointer to this adapter as its delegate, so it is detached here in
// case something else still holds the ad object and reports later.
FBAudienceNetworkAdapter::~FBAudienceNetworkAdapter() {
    if (ad_) ad_->setDelegate(nullptr);
}

void FBAudienceNetworkAdapter::setDelegate(AdsSdkInterfaceDelegate* delegate) {
    delegate_ = delegate;
    if (!delegate && ad_) ad_->setDelegate(nullptr);
}

void FBAudienceNetworkAdapter::load(const Settings& settings) {
    std::string placement = setting(settings, "zoneId"), other = setting(settings, "appId");
    // The placement may arrive in either field. With zoneId "testing" and appId "P1" the swap
    // gives placement "P1" and other "testing", which also turns on test mode below; with zoneId
    // empty, appId alone becomes the placement.
    if (placement.empty() || placement == "testing") std::swap(placement, other);
    if (placement.empty()) {
        lang::log::log(tag_, __FILE__, "load", __LINE__, lang::log::ERROR, "Invalid zoneId");
        error(INVALID_CONFIG);
        ready(false);
        return;
    }
    if (other == "testing" || other == FBAudienceNetworkSdk::TEST_APP_ID) {
        platform::FBAdSettings::addTestDevice(platform::FBAdSettings::testDeviceHash());
        platform::FBAdSettings::setLogLevel(6);
    }
    if (rewarded_) {
        platform::FBAdSettings::setIsChildDirected(setting(settings, "coppaEnabled") == "true");
        // The adapter can load again, and a completion left from the previous video would make the
        // next close count as completed.
        videoFinished_ = false;
    }
    // The callbacks below ignore which ad object calls them, so the old one must be silenced
    // before it is replaced or its late report would pass for the new ad's.
    if (ad_) ad_->setDelegate(nullptr);
    if (rewarded_)
        ad_ = new platform::FBRewardedVideoAd(placement);
    else
        ad_ = new platform::FBInterstitialAd(placement);
    // Set before the load starts, so that no answer can come while the ad object has no delegate.
    ad_->setDelegate(this);
    const std::string markup = setting(settings, "markup");
    if (!markup.empty())
        ad_->loadAdWithBidPayload(markup);
    else
        ad_->loadAd();
}

// Answers from the ad object's present validity instead of waiting for a callback; the error goes
// out before ready(false).
void FBAudienceNetworkAdapter::poke() {
    const bool valid = ad_ && ad_->isAdValid();
    if (!valid) error(WATCHDOG);
    ready(valid);
}

void FBAudienceNetworkAdapter::present() {
    if (!ad_ || !ad_->isAdValid()) {
        error(SHOW_FAILED);
        hidden(false);
        return;
    }
    // Shown is reported before the network is asked, so a refusal below still ends with
    // hidden(false) to close the pair.
    shown();
    // The local handle keeps the ad object alive through the call, even if a report made during it
    // leads to a load that replaces ad_.
    lang::Ptr<platform::FBFullScreenAd> ad = ad_;
    if (!ad->showAdFromRootViewController(platform::Window::keyRootViewController())) {
        error(SHOW_FAILED);
        hidden(false);
    }
}

void FBAudienceNetworkAdapter::adDidLoad(platform::FBFullScreenAd*) { ready(true); }

void FBAudienceNetworkAdapter::didFailWithError(platform::FBFullScreenAd*, const platform::AdNetworkError& e) {
    error(e.code, e.description);
    ready(false);
}

void FBAudienceNetworkAdapter::didClick(platform::FBFullScreenAd*) { click(); }

// An interstitial has nothing to complete, so its close always counts as completed.
void FBAudienceNetworkAdapter::didClose(platform::FBFullScreenAd*) { hidden(rewarded_ ? videoFinished_ : true); }

// Only noted here; the listener learns of it when the ad closes.
void FBAudienceNetworkAdapter::videoComplete(platform::FBFullScreenAd*) { videoFinished_ = true; }

}  // namespace detail
}  // namespace ads
}  // namespace qvs
