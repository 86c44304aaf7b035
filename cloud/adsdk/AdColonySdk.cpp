// The AdColony adapter.
#include <adsdk/AdColonySdk.h>

#include <algorithm>
#include <optional>
#include <vector>

#include <ads/ErrorCode.h>
#include <adsdk/ZoneList.h>
#include <lang/Log.h>
#include <ui/Window.h>

namespace qvs {
namespace ads {
namespace {

const char* const TAG = "Ads/AdColony";

// The zones the network's configuration returned; unset until it completed.
std::optional<std::vector<platform::AdColonyZone>>& configuredZones() {
    // Made on first use and not destroyed, so a network callback that comes late, even while the
    // process ends, still finds it.
    static auto* zones = new std::optional<std::vector<platform::AdColonyZone>>();
    return *zones;
}

}  // namespace

// The type is ignored: whatever kind is asked for, the adapter requests an interstitial.
std::shared_ptr<AdsSdkInterface> AdColonySdk::createSdk(int) { return std::make_shared<AdColonySdk>(); }

void AdColonySdk::resetForTesting() { configuredZones().reset(); }

void AdColonySdk::load(const Settings& settings) {
    // Cleared first, so a load that fails below leaves no zone from an earlier one.
    zoneId_.clear();
    const std::string appId = detail::setting(settings, "appId"), zones = detail::setting(settings, "zoneId");
    if (appId.empty() || zones.empty()) {
        lang::log::log(TAG, __FILE__, "load", __LINE__, lang::log::ERROR, "appId/zoneId absent or empty");
        error(INVALID_CONFIG);
        ready(false);
        return;
    }
    const std::vector<std::string> list = splitZoneList(zones);
    // The text can be non-empty and still hold no zone, so the result of the split needs its own
    // check.
    if (list.empty()) {
        lang::log::log(TAG, __FILE__, "load", __LINE__, lang::log::ERROR, "Failed to parse zones");
        error(PARSE_ERROR);
        ready(false);
        return;
    }
    zoneId_ = list[0];
    // Once the network is configured, a later load goes straight to its request. Its appId is not
    // used again, and a zone the first configuration did not return fails in request().
    if (configuredZones()) {
        request();
        return;
    }
    // The callbacks here and in request() hold the adapter weakly, so a pending network call does
    // not keep a dropped adapter alive.
    std::weak_ptr<AdColonySdk> weak = weakSelf();
    platform::AdColony::configureWithAppID(appId, list, [weak](const std::vector<platform::AdColonyZone>& zones) {
        // Kept for the process even when this adapter is gone.
        configuredZones() = zones;
        if (std::shared_ptr<AdColonySdk> self = weak.lock()) self->request();
    });
}

// Needs the configuration to have completed, since it reads the zones without a check; load() and
// the configuration callback both see to that.
void AdColonySdk::request() {
    const std::vector<platform::AdColonyZone>& zones = *configuredZones();
    const bool known = std::any_of(zones.begin(), zones.end(),
                                   [&](const platform::AdColonyZone& z) { return z.identifier == zoneId_; });
    // A zone the network did not return fails here, before any request is made for it.
    if (!known) {
        error(INVALID_CONFIG);
        ready(false);
        return;
    }
    std::weak_ptr<AdColonySdk> weak = weakSelf();
    platform::AdColony::requestInterstitialInZone(
        zoneId_,
        [weak](const lang::Ptr<platform::AdColonyInterstitial>& ad) {
            std::shared_ptr<AdColonySdk> self = weak.lock();
            if (!self) return;
            // The handlers are in place before ad_ is stored and ready(true) goes out, since the
            // listener may present the ad from within that report.
            ad->setOpen([weak] {
                std::shared_ptr<AdColonySdk> s = weak.lock();
                // An open counts as shown only while a present is under way.
                if (s && s->presented_) s->shown();
            });
            ad->setClose([weak] {
                std::shared_ptr<AdColonySdk> s = weak.lock();
                if (!s) return;
                // Dropped before any report, so a poke from the listener no longer finds the
                // closed ad. A close without a present counts as lost availability; after a
                // present it is a completed hide.
                s->ad_ = nullptr;
                if (!s->presented_) {
                    s->ready(false);
                } else {
                    // Lowered before the report, so that the listener finds the adapter at rest if
                    // it calls back in.
                    s->presented_ = false;
                    s->hidden(true);
                }
            });
            ad->setExpire([weak] {
                std::shared_ptr<AdColonySdk> s = weak.lock();
                if (!s) return;
                s->ad_ = nullptr;
                s->error(EXPIRED);
                s->ready(false);
            });
            ad->setClick([weak] {
                if (std::shared_ptr<AdColonySdk> s = weak.lock()) s->click();
            });
            self->ad_ = ad;
            self->ready(true);
        },
        [weak](const platform::AdNetworkError& e) {
            std::shared_ptr<AdColonySdk> self = weak.lock();
            if (!self) return;
            lang::log::log(TAG, __FILE__, "request", __LINE__, lang::log::ERROR,
                           "Request failed with error: %s and suggestion: %s", e.description.c_str(),
                           e.recoverySuggestion.c_str());
            // An empty answer gets the shared NO_FILL code and its standard name; other failures
            // keep the network's own code and description.
            if (e.code == platform::AdColony::NO_FILL)
                self->error(NO_FILL);
            else
                self->error(e.code, e.description);
            self->ready(false);
        });
}

void AdColonySdk::poke() {
    if (!ad_) error(WATCHDOG);
    ready(ad_ != nullptr);
}

void AdColonySdk::present() {
    // A present without a loaded ad is a failed show, like an expired one.
    if (!ad_ || ad_->expired()) {
        presented_ = false;
        error(SHOW_FAILED);
        hidden(false);
        return;
    }
    // Raised before the call, because the open handler checks it and may run while the ad is being
    // shown. A refused show lowers it again below.
    presented_ = true;
    // The close and expire handlers reset ad_; this copy keeps the ad alive until its own call has
    // returned.
    lang::Ptr<platform::AdColonyInterstitial> ad = ad_;
    if (!ad->showWithPresentingViewController(platform::Window::keyRootViewController())) {
        presented_ = false;
        error(SHOW_FAILED);
        hidden(false);
    }
}

void AdColonySdk::dismiss() {
    // Asks the ad to go and changes nothing here; ad_ and presented_ are settled in the close
    // handler.
    if (ad_) ad_->cancel();
}

}  // namespace ads
}  // namespace qvs
