/*
 * Imitates a video-ad SDK through one shared object whose outcomes tests set in script. Start,
 * load and play record the call first, then either refuse through the return value and *error or
 * go on, with the delegate told by a queued function. A load fills cached_, playAd() spends that
 * entry and hands over to screen_, and one callback handles the close whether the timer or
 * closeShown() caused it.
 */
#include <adnetworks/VungleSDK.h>

namespace platform {

using detail::later;

VungleSDK& VungleSDK::sharedSDK() {
    // Never freed, because the queued functions below capture this without any guard.
    static VungleSDK* sdk = new VungleSDK();
    return *sdk;
}

bool VungleSDK::startWithAppId(const std::string& appID, const std::vector<std::string>& placements,
                               AdNetworkError* error) {
    ++script.starts;
    script.appID = appID;
    script.placements = placements;
    if (script.startError) {
        if (error) *error = *script.startError;
        script.startError.reset();
        return false;
    }
    // Taken out of the script now and carried by value, so the failure belongs to this start
    // alone.
    std::optional<AdNetworkError> failure = script.initializeError;
    script.initializeError.reset();
    later([this, failure] {
        initialized_ = !failure;
        if (!delegate_) return;
        if (failure)
            delegate_->vungleSDKFailedToInitializeWithError(*failure);
        else
            delegate_->vungleSDKDidInitialize();
    });
    return true;
}

bool VungleSDK::isAdCachedForPlacementID(const std::string& placementID) const {
    auto it = cached_.find(placementID);
    // An entry can hold false, after a play or an unfilled load, so finding it is not enough.
    return it != cached_.end() && it->second;
}

bool VungleSDK::loadPlacementWithID(const std::string& placementID, AdNetworkError* error) {
    script.loads.push_back(placementID);
    if (script.loadError || !initialized_) {
        if (error) *error = script.loadError ? *script.loadError : AdNetworkError{1, "The SDK is not initialized.", ""};
        script.loadError.reset();
        return false;
    }
    const bool fill = script.loadsFill;
    later([this, placementID, fill] {
        cached_[placementID] = fill;
        if (delegate_) delegate_->vungleAdPlayabilityUpdate(fill, placementID);
    });
    return true;
}

bool VungleSDK::playAd(ViewController*, const std::string& placementID, AdNetworkError* error) {
    script.plays.push_back(placementID);
    AdNetworkError refused{0, "", ""};
    // The first reason found wins: a scripted error hides a missing ad, which hides an ad already
    // playing.
    if (script.playError)
        refused = *script.playError;
    else if (!isAdCachedForPlacementID(placementID))
        refused = AdNetworkError{2, "No ad is cached for the placement.", ""};
    else if (screen_.isOnScreen())
        refused = AdNetworkError{3, "An ad is already playing.", ""};
    if (!refused.description.empty()) {
        if (error) *error = refused;
        script.playError.reset();
        return false;
    }
    showing_ = placementID;
    cached_[placementID] = false;
    const bool shown = screen_.present(
        KIND,
        [this, placementID] {
            if (delegate_) delegate_->vungleWillShowAdForPlacementID(placementID);
        },
        [this](bool completed) {
            // closeShown() leaves its info here; a timed close leaves none and reports completed
            // without a download.
            const VungleViewInfo info = closingInfo_ ? *closingInfo_ : VungleViewInfo{completed, false};
            closingInfo_.reset();
            const std::string placement = showing_;
            showing_.clear();
            if (delegate_) delegate_->vungleWillCloseAdWithViewInfo(info, placement);
        });
    if (!shown) {
        if (error) *error = AdNetworkError{4, "No view controller to play the ad from.", ""};
        return false;
    }
    return true;
}

void VungleSDK::setCached(const std::string& placementID, bool cached) { cached_[placementID] = cached; }

void VungleSDK::closeShown(const VungleViewInfo& info) {
    // Stored before close(), which runs the callback above before returning. Dropped when nothing
    // was showing, or the next ad's close would report it.
    closingInfo_ = info;
    if (!screen_.close(info.completedView)) closingInfo_.reset();
}

void VungleSDK::resetForTesting() {
    delegate_ = nullptr;  // first: the close below reaches no one
    screen_.close(false);
    initialized_ = false;
    cached_.clear();
    showing_.clear();
    closingInfo_.reset();
    script = Script();
}

}  // namespace platform
