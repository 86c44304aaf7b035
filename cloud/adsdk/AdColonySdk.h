// The adapter of the AdColony network ("sdk" "AdColony"): configures the
// network once per process with the ad's zones, requests an interstitial in the
// first zone and shows it from the root view controller.
#pragma once

#include <memory>
#include <string>

#include <adnetworks/AdColony.h>
#include <adsdk/detail/Adapter.h>

namespace qvs {
namespace ads {

class AdColonySdk : public detail::Adapter<AdColonySdk> {
public:
    static std::shared_ptr<AdsSdkInterface> createSdk(int type);

    void load(const Settings& settings) override;
    void poke() override;
    void present() override;
    void dismiss() override;

    // Tests: a new process, whose network is not configured yet.
    static void resetForTesting();

private:
    void request();

    std::string zoneId_;
    lang::Ptr<platform::AdColonyInterstitial> ad_;
    bool presented_ = false;
};

}  // namespace ads
}  // namespace qvs
