// The Facebook Audience Network's rewarded-video adapter: closed after the
// video's completion it reports hidden YES, before it hidden NO.
#pragma once

#include <adsdk/detail/FBAudienceNetworkAdapter.h>

namespace qvs {
namespace ads {

class FBAudienceNetworkSdkRewardVideo : public detail::FBAudienceNetworkAdapter {
public:
    FBAudienceNetworkSdkRewardVideo() : FBAudienceNetworkAdapter(true, "Ads/FBAudienceNetworkSdkRewardVideo") {}
};

}  // namespace ads
}  // namespace qvs
