/*
 * Relays the Vungle network's process-wide callbacks to the adapters through one heap object kept
 * behind slot(). Adapters register by address; initialisation and playability are broadcast
 * through forEach, while show and close go to the one adapter set active beforehand. An adapter
 * that never became active therefore hears of no show or close.
 */
#include <adsdk/detail/GlobalVungleDelegate.h>

#include <vector>

#include <adsdk/VungleSdk.h>
#include <lang/Log.h>

namespace qvs {
namespace ads {
namespace detail {
namespace {

// Returned by reference so that create() and resetForTesting() can assign the pointer itself.
GlobalVungleDelegate*& slot() {
    static GlobalVungleDelegate* d = nullptr;
    return d;
}

}  // namespace

GlobalVungleDelegate* GlobalVungleDelegate::instance() { return slot(); }

GlobalVungleDelegate& GlobalVungleDelegate::create() {
    // Process-wide: the network keeps its delegate pointer for good.
    if (!slot()) slot() = new GlobalVungleDelegate();
    return *slot();
}

void GlobalVungleDelegate::resetForTesting() {
    delete slot();
    slot() = nullptr;
}

void GlobalVungleDelegate::addDelegate(const std::shared_ptr<VungleSdk>& adapter) {
    // The key is the raw address, so adding an adapter twice keeps one entry.
    delegates_[adapter.get()] = adapter;
}

void GlobalVungleDelegate::removeDelegate(const VungleSdk* adapter) { delegates_.erase(adapter); }

void GlobalVungleDelegate::setActiveDelegate(const std::shared_ptr<VungleSdk>& adapter) {
    // A living active adapter keeps its place. One that died without clearing leaves a stale key
    // but an expired pointer, and may be replaced.
    if (activeKey_ && active_.lock()) return;
    activeKey_ = adapter.get();
    active_ = adapter;
}

void GlobalVungleDelegate::clearActiveDelegate(const VungleSdk* adapter) {
    if (activeKey_ != adapter) return;
    activeKey_ = nullptr;
    active_.reset();
}

template <class F>
void GlobalVungleDelegate::forEach(F f) {
    // A callback may add or remove adapters, which could invalidate an iterator into the map.
    std::vector<std::weak_ptr<VungleSdk>> snapshot;
    for (const auto& entry : delegates_) snapshot.push_back(entry.second);
    for (const std::weak_ptr<VungleSdk>& weak : snapshot)
        if (std::shared_ptr<VungleSdk> adapter = weak.lock()) {
            // An adapter still alive may have been removed by an earlier callback of this round.
            if (delegates_.count(adapter.get())) f(*adapter);
        }
}

void GlobalVungleDelegate::vungleAdPlayabilityUpdate(bool playable, const std::string& placementID) {
    forEach([&](VungleSdk& a) { a.vungleAdPlayabilityUpdate(playable, placementID); });
}

void GlobalVungleDelegate::vungleSDKDidInitialize() {
    // Set before the broadcast, so an adapter asking initialized() from its callback sees true.
    initialized_ = true;
    forEach([&](VungleSdk& a) { a.vungleSDKDidInitialize(); });
}

void GlobalVungleDelegate::vungleSDKFailedToInitializeWithError(const platform::AdNetworkError& error) {
    initialized_ = false;
    lang::log::log("Ads/Vungle", __FILE__, "vungleSDKFailedToInitializeWithError", __LINE__, lang::log::ERROR,
                   "Failed to initialize SDK: %s", error.description.c_str());
    forEach([&](VungleSdk& a) { a.vungleSDKFailedToInitialize(); });
}

void GlobalVungleDelegate::vungleWillShowAdForPlacementID(const std::string& placementID) {
    if (std::shared_ptr<VungleSdk> a = active_.lock()) a->vungleWillShowAdForPlacementID(placementID);
}

void GlobalVungleDelegate::vungleWillCloseAdWithViewInfo(const platform::VungleViewInfo& info,
                                                         const std::string& placementID) {
    // Locked first to keep the adapter alive through the call, then cleared, so that its callback
    // can already make another adapter active.
    std::shared_ptr<VungleSdk> a = active_.lock();
    activeKey_ = nullptr;
    active_.reset();
    if (a) a->vungleWillCloseAdWithViewInfo(info, placementID);
}

}  // namespace detail
}  // namespace ads
}  // namespace qvs
