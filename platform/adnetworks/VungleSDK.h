// Stand-in of the Vungle SDK: the shared object, its one delegate, start-up
// with an app id and placements, cached ads per placement, placement loads and
// playing an ad. Answers come at later pumps: initialisation after a start, a
// playability update after a load, will-show at the pump after a play and
// will-close after 5 s (watched to the end, no download). Tests script start,
// initialisation, load and play failures and send playability updates and
// closes themselves. Main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <adnetworks/AdNetworkError.h>
#include <adnetworks/detail/FullScreenAd.h>

namespace platform {

class ViewController;

struct VungleViewInfo {
    bool completedView = false;
    bool didDownload = false;
};

class VungleSDKDelegate {
public:
    virtual void vungleAdPlayabilityUpdate(bool isAdPlayable, const std::string& placementID) = 0;
    virtual void vungleSDKDidInitialize() = 0;
    virtual void vungleSDKFailedToInitializeWithError(const AdNetworkError& error) = 0;
    virtual void vungleWillShowAdForPlacementID(const std::string& placementID) = 0;
    virtual void vungleWillCloseAdWithViewInfo(const VungleViewInfo& info, const std::string& placementID) = 0;

protected:
    ~VungleSDKDelegate() = default;
};

class VungleSDK {
public:
    static constexpr const char* KIND = "VungleAd";

    static VungleSDK& sharedSDK();

    // Not retained.
    void setDelegate(VungleSDKDelegate* delegate) { delegate_ = delegate; }
    VungleSDKDelegate* delegate() const { return delegate_; }
    // False with *error set when the start is refused; else initialisation is reported later.
    bool startWithAppId(const std::string& appID, const std::vector<std::string>& placements, AdNetworkError* error);
    bool isInitialized() const { return initialized_; }
    bool isAdCachedForPlacementID(const std::string& placementID) const;
    // False with *error when the load is refused; else a playability update follows.
    bool loadPlacementWithID(const std::string& placementID, AdNetworkError* error);
    // options are not modelled. False with *error when the ad cannot play.
    bool playAd(ViewController* controller, const std::string& placementID, AdNetworkError* error);

    // Tests.
    struct Script {
        std::optional<AdNetworkError> startError;      // the next start is refused
        std::optional<AdNetworkError> initializeError;  // the next start fails to initialise
        std::optional<AdNetworkError> loadError;       // the next load is refused
        std::optional<AdNetworkError> playError;       // the next play is refused
        bool loadsFill = true;                         // a load's update: playable or not
        // Record.
        int starts = 0;
        std::string appID;
        std::vector<std::string> placements;
        std::vector<std::string> loads, plays;
    };
    Script script;
    void setCached(const std::string& placementID, bool cached);
    // The player closes the shown ad.
    void closeShown(const VungleViewInfo& info);
    bool isShowing() const { return screen_.isOnScreen(); }
    void resetForTesting();

private:
    VungleSDK() = default;

    VungleSDKDelegate* delegate_ = nullptr;
    bool initialized_ = false;
    std::map<std::string, bool> cached_;
    std::string showing_;
    std::optional<VungleViewInfo> closingInfo_;
    detail::FullScreenAd screen_;
};

}  // namespace platform
