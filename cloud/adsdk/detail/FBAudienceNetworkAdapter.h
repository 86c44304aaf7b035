// The steps both Facebook adapters share: placement and test-mode choice, the
// ad object with this adapter as its delegate, poke, present and the reports.
// The rewarded kind adds the child-directed flag and the video's completion.
#pragma once

#include <string>

#include <adnetworks/FBFullScreenAd.h>
#include <adsdk/detail/Adapter.h>

namespace qvs {
namespace ads {
namespace detail {

class FBAudienceNetworkAdapter : public AdapterBase, public platform::FBAdDelegate {
public:
    ~FBAudienceNetworkAdapter() override;
    // Null also stops the ad object's reports.
    void setDelegate(AdsSdkInterfaceDelegate* delegate) override;
    void load(const Settings& settings) override;
    void poke() override;
    void present() override;
    void dismiss() override {}

    void adDidLoad(platform::FBFullScreenAd* ad) override;
    void didFailWithError(platform::FBFullScreenAd* ad, const platform::AdNetworkError& e) override;
    void didClick(platform::FBFullScreenAd* ad) override;
    void didClose(platform::FBFullScreenAd* ad) override;
    void videoComplete(platform::FBFullScreenAd* ad) override;

    platform::FBFullScreenAd* ad() const { return ad_.get(); }

protected:
    FBAudienceNetworkAdapter(bool rewarded, const char* tag) : rewarded_(rewarded), tag_(tag) {}

private:
    bool rewarded_;
    const char* tag_;  // the log tag of the kind
    lang::Ptr<platform::FBFullScreenAd> ad_;
    bool videoFinished_ = false;
};

}  // namespace detail
}  // namespace ads
}  // namespace qvs
