// The other networks' ad view.
#include <adsdk/AdsSdkView.h>

#include <ads/AdsRequest.h>
#include <ads/ViewFactory.h>
#include <ads/ViewListener.h>
#include <adsdk/FacebookBidderToken.h>
#include <adsdk/SdkConfig.h>
#include <core/Log.h>
#include <lang/Clock.h>

namespace qvs {
namespace ads {
namespace {

const char* const TAG = "Ads/AdsSdkView";
// The numbers that stateChanged passes on. There is no 2, since this view does not expand.
enum { STATE_HIDDEN = 0, STATE_SHOWN = 1, STATE_READY = 3, STATE_FAILED = 4 };

// Null means the key is absent, which an empty value is not. The pointer reaches into the map and
// is good only as long as the map is.
const std::string* param(const View::AdMap& ad, const char* key) {
    auto it = ad.find(key);
    return it == ad.end() ? nullptr : &it->second;
}

}  // namespace

AdsSdkView::AdsSdkView(ViewListener* listener) : View(listener) {
    acceptance = &ViewFactory::sdkCanHandle;
    // When a load takes too long, the poke makes the adapter say at once whether it has an ad.
    // That answer comes back through onAdReady and ends the load.
    watchdog_.setCallback([this] {
        if (bridge_) bridge_->poke();
    });
}

AdsSdkView::~AdsSdkView() {
    // The timer's callback uses this view and its bridge, so it is stopped before the bridge goes.
    watchdog_.stop();
    bridge_.reset();
}

void AdsSdkView::registerMaker() {
    setFacebookBidderTokenSource(&facebookBidderToken);
    ViewFactory::setMaker(ViewFactory::SDK, [](const ViewFactory::Spec& spec) -> std::shared_ptr<View> {
        return std::make_shared<AdsSdkView>(spec.listener);
    });
}

void AdsSdkView::load(const AdMap& ad) {
    const std::string* rewardable = param(ad, "rewardable");
    rewardable_ = rewardable && *rewardable == "true";
    const std::string* adType = param(ad, "adType");
    int type;
    // The rewardable flag matters for the type of an interstitial alone; a rewardable banner stays
    // a banner. Any other adType leaves the view as it was.
    if (adType && *adType == "interstitial")
        type = rewardable_ ? AdsSdk::REWARDED_VIDEO : AdsSdk::INTERSTITIAL;
    else if (adType && *adType == "banner")
        type = AdsSdk::BANNER;
    else
        return;
    // The bridge is kept from load to load, so the type of the first load stays in force until
    // unload() drops the bridge.
    if (!bridge_) {
        type_ = type;
        bridge_.reset(new AdsSdk(type));
        bridge_->setListener(this);
    }
    const std::string* text = param(ad, "sdkConfig");
    if (!text) return;

    const SdkConfig read = SdkConfig::read(*text, ad);
    if (read.isArray) {
        ready_ = false;
        // An empty list has no network left to try. The view fails at once, without starting the
        // watchdog or the bridge.
        if (read.isEmpty) {
            loadFinishedAt = lang::currentTimeMillis();
            placement.clear();
            listener->stateChanged(this, STATE_FAILED, placement);
            return;
        }
    }
    sdk_ = read.sdk;
    config_ = read.config;
    adId_ = read.adId;
    linkId_ = read.linkId;

    qvs::log(TAG, __FILE__, "load", __LINE__, "Load sdk %s", sdk_.c_str());
    // All this is set before the bridge loads, because an adapter may answer within that call. Set
    // afterwards, the flag and the watchdog would outlast a load already finished.
    loading_ = true;
    watchdog_.start(WATCHDOG_SECONDS);
    loadStartedAt = lang::currentTimeMillis();
    bridge_->load(sdk_, config_);
}

bool AdsSdkView::show(const std::string& p) {
    // Stored before the checks, so the placement is kept even when the show is refused, as in the
    // base view.
    placement = p;
    if (!bridge_ || !ready_ || showRequested_) return false;
    // Blocks a second show, and is raised before present(): a failed present may call onAdHidden
    // at once, which lowers it again. The result is true even then, and the failure arrives as a
    // state.
    showRequested_ = true;
    bridge_->present();
    return true;
}

bool AdsSdkView::hide(const std::string& p) {
    placement = p;
    // Only a banner can be taken down from here; the other kinds refuse and report their own
    // close.
    if (!bridge_ || type_ != AdsSdk::BANNER) return false;
    if (!showRequested_) return true;
    bridge_->dismiss();
    showRequested_ = false;
    return true;
}

void AdsSdkView::unload() {
    watchdog_.stop();
    ready_ = false;
    // onAdReady ignores a closed view, so a view that was shown and closed must be unloaded before
    // a new load can report ready.
    closed_ = false;
    bridge_.reset();
    loadStartedAt = loadFinishedAt = 0;
}

void AdsSdkView::report(int state) {
    // Ready and failed end a load and carry no placement, so it is cleared before the report. A
    // hide still needs it and clears it afterwards.
    if (state == STATE_READY || state == STATE_FAILED) {
        loadFinishedAt = lang::currentTimeMillis();
        placement.clear();
    } else if (state == STATE_HIDDEN) {
        hiddenAt = lang::currentTimeMillis();
    } else if (state == STATE_SHOWN) {
        shownAt = lang::currentTimeMillis();
    }
    // A copy: the listener may call show or hide, which store a new placement.
    const std::string where = placement;
    listener->stateChanged(this, state, where);
    if (state == STATE_HIDDEN) placement.clear();
}

void AdsSdkView::onAdReady(AdsSdk*, bool ready) {
    watchdog_.stop();
    // An ad that is on screen or already closed does not change its state through a late answer;
    // the answer is logged, and the watchdog is stopped in either case.
    if (visible_ || closed_) {
        qvs::log(TAG, __FILE__, "onAdReady", __LINE__, "onAdReady while ad is %s", visible_ ? "visible" : "hidden");
        return;
    }
    ready_ = ready;
    loading_ = false;
    showRequested_ = false;
    report(ready ? STATE_READY : STATE_FAILED);
}

void AdsSdkView::onAdShown(AdsSdk*) {
    visible_ = true;
    // A rewardable ad skips this report and is counted by videoCompleted when it closes.
    if (!rewardable_ && !placement.empty()) listener->shown(this, adId_, placement);
    shownAt = lang::currentTimeMillis();
    listener->stateChanged(this, STATE_SHOWN, placement);
}

// Passes the error on and stamps the time, without changing the state; that follows with the
// onAdReady or onAdHidden that comes after it.
void AdsSdkView::onAdError(AdsSdk*, int code, const std::string& message) {
    loadFinishedAt = lang::currentTimeMillis();
    listener->error(this, code, message);
}

void AdsSdkView::onAdHidden(AdsSdk*, bool completed) {
    // Sent before the fields are reset, as it needs visible_ and the placement of the show. A
    // completed video counts as 100, one broken off as 0.
    if (rewardable_ && visible_ && !placement.empty())
        listener->videoCompleted(this, completed ? 100 : 0, adId_, placement);
    // Kept aside because the fields are reset before the report, where the listener may call back
    // in. A hide without a shown ad is a failed show: a present of an expired ad ends here with
    // visible_ false and reports 4, not 0.
    const bool wasVisible = visible_;
    showRequested_ = false;
    closed_ = wasVisible;
    ready_ = false;
    visible_ = false;
    report(wasVisible ? STATE_HIDDEN : STATE_FAILED);
}

void AdsSdkView::onClick(AdsSdk*) {
    // Without a placement there is no show to credit, so the click is dropped; size changes follow
    // the same rule.
    if (!placement.empty()) listener->clicked(this, linkId_, placement);
}

void AdsSdkView::onAdSizeChanged(AdsSdk*, int width, int height) {
    if (!placement.empty()) listener->sizeChanged(this, width, height, placement);
}

}  // namespace ads
}  // namespace qvs
