// The Vungle network's one delegate: playability and initialisation go to
// every registered adapter (a snapshot; one gone by its turn is skipped), show
// and close only to the active adapter, which the close clears. Adapters are
// held weakly, so a destroyed one is never called.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <adnetworks/VungleSDK.h>

namespace qvs {
namespace ads {

class VungleSdk;

namespace detail {

class GlobalVungleDelegate final : public platform::VungleSDKDelegate {
public:
    static GlobalVungleDelegate* instance();
    static GlobalVungleDelegate& create();
    static void resetForTesting();

    void addDelegate(const std::shared_ptr<VungleSdk>& adapter);
    void removeDelegate(const VungleSdk* adapter);
    // Only when no adapter is active.
    void setActiveDelegate(const std::shared_ptr<VungleSdk>& adapter);
    // Only when adapter is the active one.
    void clearActiveDelegate(const VungleSdk* adapter);
    const VungleSdk* activeDelegate() const { return activeKey_; }
    size_t size() const { return delegates_.size(); }
    // Whether the network reported itself initialised.
    bool initialized() const { return initialized_; }

    void vungleAdPlayabilityUpdate(bool playable, const std::string& placementID) override;
    void vungleSDKDidInitialize() override;
    void vungleSDKFailedToInitializeWithError(const platform::AdNetworkError& error) override;
    void vungleWillShowAdForPlacementID(const std::string& placementID) override;
    void vungleWillCloseAdWithViewInfo(const platform::VungleViewInfo& info, const std::string& placementID) override;

private:
    template <class F>
    void forEach(F f);

    std::map<const VungleSdk*, std::weak_ptr<VungleSdk>> delegates_;
    const VungleSdk* activeKey_ = nullptr;
    std::weak_ptr<VungleSdk> active_;
    bool initialized_ = false;
};

}  // namespace detail
}  // namespace ads
}  // namespace qvs
