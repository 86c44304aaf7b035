// The ad view of other networks' ads ("type" "otherSDK"): reads the ad's
// "sdkConfig", drives the network's adapter through one AdsSdk bridge, pokes it
// when a load has not been answered after 60 s, and turns the adapter's
// reports into the view reports of the ads service. Main thread.
#pragma once

#include <memory>
#include <string>

#include <ads/View.h>
#include <adsdk/AdsSdk.h>
#include <core/Timer.h>

namespace qvs {
namespace ads {

class AdsSdkView : public View, public AdsSdk::Listener {
public:
    static constexpr float WATCHDOG_SECONDS = 60.0f;

    // listener (not owned) outlives the view.
    explicit AdsSdkView(ViewListener* listener);
    ~AdsSdkView() override;

    // The view factory's maker of this kind, and the network's bidder token as
    // the ads configuration's token source.
    static void registerMaker();

    void load(const AdMap& ad) override;
    bool show(const std::string& placement) override;
    bool hide(const std::string& placement) override;
    bool isShown() const override { return showRequested_; }
    void unload() override;
    bool isLoading() const override { return loading_; }
    bool isReady() const override { return ready_; }

    void onAdReady(AdsSdk* sdk, bool ready) override;
    void onAdError(AdsSdk* sdk, int code, const std::string& message) override;
    void onAdShown(AdsSdk* sdk) override;
    void onAdHidden(AdsSdk* sdk, bool completed) override;
    void onClick(AdsSdk* sdk) override;
    void onAdSizeChanged(AdsSdk* sdk, int width, int height) override;

    // Tests: what the last load read.
    AdsSdk* bridge() const { return bridge_.get(); }
    const std::string& sdk() const { return sdk_; }
    const std::string& config() const { return config_; }
    bool isWatchdogRunning() const { return watchdog_.isRunning(); }

private:
    void report(int state);

    bool ready_ = false;
    bool visible_ = false;
    bool loading_ = false;
    bool showRequested_ = false;
    bool closed_ = false;
    bool rewardable_ = false;
    std::string sdk_;
    std::string config_;
    std::string adId_;
    std::string linkId_;
    std::unique_ptr<AdsSdk> bridge_;
    int type_ = AdsSdk::INTERSTITIAL;
    Timer watchdog_;
};

}  // namespace ads
}  // namespace qvs
