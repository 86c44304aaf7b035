// The Facebook Audience Network's interstitial adapter.
#pragma once

#include <adsdk/detail/FBAudienceNetworkAdapter.h>

namespace qvs {
namespace ads {

class FBAudienceNetworkSdkInterstitial : public detail::FBAudienceNetworkAdapter {
public:
    FBAudienceNetworkSdkInterstitial() : FBAudienceNetworkAdapter(false, "Ads/FBAudienceNetworkSdkInterstitial") {}
};

}  // namespace ads
}  // namespace qvs
