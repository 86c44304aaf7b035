// The Unity Ads network's one delegate: forwards every callback to each
// registered adapter, iterating a snapshot; an adapter that is gone by its turn
// is skipped. It holds adapters weakly, so a destroyed one is never called.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <adnetworks/UnityAds.h>

namespace qvs {
namespace ads {

class UnityAdsSdk;

namespace detail {

class UnityAdsStaticDelegate final : public platform::UnityAdsExtendedDelegate {
public:
    // Null until the first load made it; made at most once per process.
    static UnityAdsStaticDelegate* instance();
    static UnityAdsStaticDelegate& create();
    static void resetForTesting();

    void addDelegate(const std::shared_ptr<UnityAdsSdk>& adapter);
    void removeDelegate(const UnityAdsSdk* adapter);
    size_t size() const { return delegates_.size(); }

    void unityAdsReady(const std::string& placementID) override;
    void unityAdsDidError(int error, const std::string& message) override;
    void unityAdsDidStart(const std::string& placementID) override;
    void unityAdsDidFinish(const std::string& placementID, int finishState) override;
    void unityAdsDidClick(const std::string& placementID) override;
    void unityAdsPlacementStateChanged(const std::string&, int, int) override {}

private:
    template <class F>
    void forEach(F f);

    std::map<const UnityAdsSdk*, std::weak_ptr<UnityAdsSdk>> delegates_;
};

}  // namespace detail
}  // namespace ads
}  // namespace qvs
