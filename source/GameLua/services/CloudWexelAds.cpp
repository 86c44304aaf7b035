/*
 * Connects Lua scripts to the ads service. initializeAdsService makes the service once ads are
 * available and a session exists, then starts the ad session. From then on the Lua methods pass
 * placements to the service, and its callbacks reach the script through named fields of this
 * object's table, with states and results turned into words. While there is no service, the Lua
 * methods do nothing or return false. The callbacks hold a bare pointer to this object, so the
 * service must not outlive it.
 */
#include <GameLua/services/CloudWexelAds.h>

#include <GameLua/detail/NativeAdRenderer.h>
#include <adrender/RendererView.h>
#include <adsdk/AdsSdkView.h>
#include <framework/App.h>
#include <lang/Clock.h>
#include <lua/LuaState.h>
#include <video/VideoView.h>
#include <webview/WebViewStandIn.h>
#include <video/ZVTVideoPlayerController.h>
#include <webads/InAdVideoPlayer.h>
#include <webads/RichMediaView.h>
#include <webads/WebViewEndCard.h>

namespace services {

namespace {

// A deactivation at least this long makes the next activation start a new session.
const int64_t SESSION_RESTART_MS = 600000;

// The view kinds of the ads service and the video player's activity, installed
// once for the process before its first ads service exists.
void registerAdViewMakers() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    qvs::ads::RendererView::registerMaker();
    qvs::ads::RichMediaView::registerMaker();
    qvs::ads::VideoView::registerMaker();
    qvs::ads::AdsSdkView::registerMaker();
    qvs::ads::WebViewEndCard::registerMaker();
    qvs::ads::InAdVideoPlayer::registerMaker();
    qvs::ads::ZVTVideoPlayerController::setActivationEvent(framework::App::EVENT_ACTIVATE);
    // Web-page ads load their pages from the ad server.
    platform::WebViewStandIn::setFetchingByDefault(true);
}

}  // namespace

CloudWexelAds::CloudWexelAds(CloudConfiguration* cloud, Cloud access, WexelAccount* /*account*/, lua::LuaState* state,
                             gr::Context* context, game::Resources* resources, int /*width*/, int /*height*/,
                             bool /*flag*/, const std::vector<uint8_t>& bundleKey)
    : KeptLuaState(state),
      lua::LuaObject(state),
      cloud_(cloud),
      access_(std::move(access)),
      context_(context),
      resources_(resources) {
    // An empty key leaves bundleKey_ as the class initialises it instead of clearing it.
    if (!bundleKey.empty()) bundleKey_ = bundleKey;
    // The service may still be missing after this call. The methods are set all the same, since
    // those that use the service test ads_ themselves.
    initializeAdsService();
    setMethod("addPlacement", this, &CloudWexelAds::addPlacement);
    setMethod("addPlacementWithGeometry", this, &CloudWexelAds::addPlacementWithGeometry);
    setMethod("addPlacementNative", this, &CloudWexelAds::addPlacementNative);
    setMethod("refresh", this, &CloudWexelAds::refresh);
    setMethod("show", this, &CloudWexelAds::show);
    setMethod("hide", this, &CloudWexelAds::hide);
    setMethod("click", this, &CloudWexelAds::click);
    setMethod("trackConversion", this, &CloudWexelAds::trackConversion);
    setMethod("startSession", this, &CloudWexelAds::startSession);
    setMethod("trackImpression", this, &CloudWexelAds::trackImpression);
    state->getGlobals()->set("native_WexelAds", static_cast<const lua::LuaObject*>(this));
}

CloudWexelAds::~CloudWexelAds() {
    // The service and the renderers it holds go first: nothing it reports may
    // reach this object's table once that is being cleared.
    ads_.reset();
}

void CloudWexelAds::initializeAdsService() {
    if (ads_) return;
    // The members of access_ are callables that may be unset, so each is tested before it is
    // called. An unset availability check counts as no ads.
    if (!access_.isServiceAvailable || !access_.isServiceAvailable("ads")) return;
    std::shared_ptr<qvs::IdentitySessionBase> session =
        access_.sessionOf && cloud_ ? access_.sessionOf(cloud_->getIdentity()) : nullptr;
    // The service cannot exist without a session; a later call may find one.
    if (!session) return;
    registerAdViewMakers();
    ads_ = std::make_shared<qvs::Ads>(std::move(session));
    // Parameters given while there was no service were kept in customParameters_; they reach it
    // here, before its session starts.
    ads_->setCustomParameters(customParameters_);
    // Comes after ads_ is set and before the session starts, so placements that a script adds in
    // response already reach the service.
    callField("serviceAvailable");
    startSession();
}

void CloudWexelAds::setCustomParameters(const std::map<std::string, std::string>& parameters) {
    customParameters_ = parameters;
    if (ads_) ads_->setCustomParameters(customParameters_);
}

void CloudWexelAds::setActive(bool active) {
    if (!sessionStarted_ || !ads_) return;
    const int64_t now = lang::currentTimeMillis();
    // A deactivation only stores its time; the decision falls on the next activation. An absence
    // of 599999 ms keeps the session and one of 600000 ms starts a new one. A stored time below 1
    // counts as no deactivation.
    if (!active) {
        lastDeactivationTime_ = now;
    } else if (lastDeactivationTime_ >= 1 && now - lastDeactivationTime_ >= SESSION_RESTART_MS) {
        // Goes to the service directly, because this object's own startSession returns at once
        // when sessionStarted_ is set.
        ads_->startSession();
    }
}

void CloudWexelAds::startSession() {
    // The constructor's path and Lua can both call this; the flag lets the first call with a
    // service through, and later ones return before installing the callbacks again.
    if (sessionStarted_ || !ads_) return;
    sessionStarted_ = true;
    ads_->startSession();
    ads_->setRewardResultCallback(
        [this](const std::string& placement, qvs::Ads::RewardResult result, const std::string& detail) {
            adRewardStateChanged(placement, result, detail);
        });
    ads_->setStateChangedCallback(
        [this](const std::string& placement, qvs::Ads::State state) { adStateChanged(placement, state); });
    ads_->setSizeChangedCallback(
        [this](const std::string& placement, int width, int height) { adSizeChanged(placement, width, height); });
}

const char* CloudWexelAds::stateName(int state) {
    static const char* const names[] = {"hidden", "shown", "expanded", "ready", "failed"};
    // The number of the state is the index, so the names must stay in the order of the service's
    // enum. 3 gives "ready"; -1 or 5 gives "unknown" instead of reading outside the array.
    return state >= 0 && state < 5 ? names[state] : "unknown";
}

const char* CloudWexelAds::rewardName(int result) {
    static const char* const names[] = {"canceled", "completed", "confirmed", "failed"};
    // The same rule with four names: 2 gives "confirmed" and 4 gives "unknown".
    return result >= 0 && result < 4 ? names[result] : "unknown";
}

void CloudWexelAds::adStateChanged(const std::string& placement, qvs::Ads::State state) {
    callField("adStateChanged", placement, stateName(static_cast<int>(state)));
}

void CloudWexelAds::adSizeChanged(const std::string& placement, int width, int height) {
    callField("adSizeChanged", placement, width, height);
}

// Returns true only when the script was called. Another action, an unavailable channel service or
// a script without "adOpenQuibs" gives false, which tells the caller that nothing was done here.
bool CloudWexelAds::handleAction(const std::string&, const std::string& action) {
    if (action != "OpenQuibs") return false;
    if (!access_.isServiceAvailable || !access_.isServiceAvailable("channel")) return false;
    if (isNil("adOpenQuibs")) return false;
    call("adOpenQuibs");
    return true;
}

void CloudWexelAds::onShow(const std::string& placement) { callField("onShow", placement); }

void CloudWexelAds::onHide(const std::string& placement) { callField("onHide", placement); }

void CloudWexelAds::adRewardStateChanged(const std::string& placement, qvs::Ads::RewardResult result,
                                         const std::string& detail) {
    callField("adRewardStateChanged", placement, rewardName(static_cast<int>(result)), detail);
}

void CloudWexelAds::renderableAdReady(const std::string& placement) {
    callField("onRenderableAdReady", placement);
}

// A placement added before the service exists is dropped, not remembered, so a script has to add
// it again once "serviceAvailable" is called.
void CloudWexelAds::addPlacement(std::string name) {
    if (ads_) ads_->addPlacement(name);
}

void CloudWexelAds::addPlacementWithGeometry(std::string name, int x, int y, int width, int height) {
    if (ads_) ads_->addPlacement(name, x, y, width, height);
}

void CloudWexelAds::addPlacementNative(std::string name, lua::LuaFunction callback) {
    if (!ads_) return;
    // The renderer is moved into the service and stays there after this call. Its lambda reports
    // back through this object, which is one reason why the destructor lets the service go first.
    gamelua::detail::NativeAdRenderer renderer(context_, resources_, bundleKey_, std::move(callback),
                                               [this](const std::string& placement) { renderableAdReady(placement); });
    ads_->addPlacement(name, qvs::Ads::Renderer(std::move(renderer)));
}

void CloudWexelAds::refresh(std::string) {}

// False covers both a missing service and a show that the service itself answers with false.
bool CloudWexelAds::show(std::string name) { return ads_ ? ads_->show(name) : false; }

void CloudWexelAds::hide(std::string name) {
    if (!ads_) return;
    ads_->hide(name);
    // The script's "onHide" is called from here, right after the service has been told, and
    // therefore not at all when there is no service.
    onHide(name);
}

void CloudWexelAds::click(std::string name) {
    if (ads_) ads_->handleClick(name);
}

void CloudWexelAds::trackConversion() {}

// An impression reported without a service is lost; it is not kept for a later one.
void CloudWexelAds::trackImpression(std::string name) {
    if (ads_) ads_->trackEvent(name, 0);
}

}  // namespace services
