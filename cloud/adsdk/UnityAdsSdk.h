// The adapter of Unity Ads ("sdk" "UnityAds"): initialises the network once per
// process, follows its placement's state (every 2 s until it is final), sends
// each ready state once, commits the session depth as the ordinal before the
// next show, and hears the network's callbacks through the one static delegate.
#pragma once

#include <memory>
#include <string>

#include <adsdk/detail/Adapter.h>
#include <core/Timer.h>

namespace qvs {
namespace ads {

class UnityAdsSdk : public detail::Adapter<UnityAdsSdk> {
public:
    static constexpr float STATUS_INTERVAL_SECONDS = 2.0f;

    static std::shared_ptr<AdsSdkInterface> createSdk(int type);
    ~UnityAdsSdk() override;

    // Null also leaves the static delegate.
    void setDelegate(AdsSdkInterfaceDelegate* delegate) override;
    void load(const Settings& settings) override;
    void poke() override;
    void present() override;
    void dismiss() override {}

    // The network's callbacks, as the static delegate forwards them.
    void unityAdsReady(const std::string& placementID);
    void unityAdsDidError(int error, const std::string& message);
    void unityAdsDidStart(const std::string& placementID);
    void unityAdsDidFinish(const std::string& placementID, int finishState);
    void unityAdsDidClick(const std::string& placementID);

    bool isCheckingStatus() const { return checkStatusTimer_.isRunning(); }
    // Tests: a new process, without the static delegate.
    static void resetForTesting();

private:
    // True when the placement's state is final (and reported).
    bool checkPlacementState();
    void stateReport(bool ready);

    std::string zoneId_;
    int sessionDepth_ = 0;
    bool presented_ = false;
    bool completed_ = false;
    bool stateSent_ = false;
    bool prevState_ = false;
    Timer checkStatusTimer_;  // repeats by restarting itself on each tick
};

}  // namespace ads
}  // namespace qvs
