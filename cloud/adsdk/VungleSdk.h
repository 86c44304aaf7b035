// The adapter of Vungle ("sdk" "Vungle"): starts the network once per process
// (again while it reports itself not initialised), loads the first placement
// of the ad's list, follows the playability updates of that placement, and
// plays the ad as the one active adapter of the global delegate.
#pragma once

#include <memory>
#include <string>

#include <adnetworks/VungleSDK.h>
#include <adsdk/detail/Adapter.h>

namespace qvs {
namespace ads {

class VungleSdk : public detail::Adapter<VungleSdk> {
public:
    static std::shared_ptr<AdsSdkInterface> createSdk(int type);
    ~VungleSdk() override;

    // Null also leaves the global delegate and its active slot.
    void setDelegate(AdsSdkInterfaceDelegate* delegate) override;
    void load(const Settings& settings) override;
    void poke() override;
    void present() override;
    void dismiss() override {}

    // The network's callbacks, as the global delegate forwards them.
    void vungleAdPlayabilityUpdate(bool playable, const std::string& placementID);
    void vungleSDKDidInitialize();
    void vungleSDKFailedToInitialize();
    void vungleWillShowAdForPlacementID(const std::string& placementID);
    void vungleWillCloseAdWithViewInfo(const platform::VungleViewInfo& info, const std::string& placementID);

    // Tests: a new process, without the global delegate.
    static void resetForTesting();

private:
    void loadPlacement();

    platform::VungleSDK* vungleSdk_ = nullptr;
    bool isAdVisible_ = false;
    std::string zoneId_;
};

}  // namespace ads
}  // namespace qvs
