// The Facebook Audience Network ("sdk" "FBAudienceNetwork"): only a factory,
// which makes the interstitial adapter for type 0, the rewarded-video adapter
// for type 2 and nothing for a banner.
#pragma once

#include <memory>

#include <adsdk/AdsSdkInterface.h>

namespace qvs {
namespace ads {

class FBAudienceNetworkSdk {
public:
    static std::shared_ptr<AdsSdkInterface> createSdk(int type);
    // The application id of ours whose ads always run in test mode (15 digits).
    static constexpr const char* TEST_APP_ID = "100000000000017";
};

}  // namespace ads
}  // namespace qvs
