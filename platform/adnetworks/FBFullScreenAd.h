// Stand-in of the Facebook Audience Network's full-screen ad objects, the
// interstitial and the rewarded video: made for a placement, loaded plainly or
// with a bid payload, valid once loaded until shown or expired, shown from a
// root view controller. Their delegates hear load, failure, click and close;
// the rewarded video's also the video's completion. Unscripted, a load fills at
// the next pump and a shown ad closes after 5 s (a rewarded video completes
// first). Main thread only.
#pragma once

#include <deque>
#include <optional>
#include <string>

#include <adnetworks/AdNetworkError.h>
#include <adnetworks/detail/FullScreenAd.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace platform {

class ViewController;
class FBFullScreenAd;

class FBAdDelegate {
public:
    virtual void adDidLoad(FBFullScreenAd* ad) = 0;
    virtual void didFailWithError(FBFullScreenAd* ad, const AdNetworkError& error) = 0;
    virtual void didClick(FBFullScreenAd* ad) = 0;
    virtual void willClose(FBFullScreenAd*) {}
    virtual void didClose(FBFullScreenAd* ad) = 0;
    virtual void willLogImpression(FBFullScreenAd*) {}
    // Rewarded videos only.
    virtual void videoComplete(FBFullScreenAd*) {}

protected:
    ~FBAdDelegate() = default;
};

class FBFullScreenAd : public lang::Object {
public:
    const std::string& placementID() const { return placement_; }
    // Not retained; null stops every report.
    void setDelegate(FBAdDelegate* delegate) { delegate_ = delegate; }
    void loadAd() { load(std::nullopt); }
    void loadAdWithBidPayload(const std::string& payload) { load(payload); }
    bool isAdValid() const { return valid_; }
    bool showAdFromRootViewController(ViewController* root);

    // Record and tests.
    bool rewarded() const { return rewarded_; }
    const std::optional<std::string>& bidPayload() const { return payload_; }
    int loads() const { return loads_; }
    void setValid(bool valid) { valid_ = valid; }
    void clickNow();
    // The player closes the shown ad; a rewarded video watched to the end
    // reports its completion first.
    void closeNow(bool watchedToTheEnd);
    bool isOnScreen() const { return screen_.isOnScreen(); }

    struct Script {
        // Outcomes of the next loads of any ad: an error, or none for a fill.
        std::deque<std::optional<AdNetworkError>> loads;
        lang::Ptr<FBFullScreenAd> lastAd;
    };
    static Script& script();
    static void resetForTesting();

protected:
    FBFullScreenAd(const std::string& placement, bool rewarded);

private:
    void load(const std::optional<std::string>& payload);

    std::string placement_;
    bool rewarded_;
    FBAdDelegate* delegate_ = nullptr;
    bool valid_ = false;
    std::optional<std::string> payload_;
    int loads_ = 0;
    detail::FullScreenAd screen_;
};

class FBInterstitialAd : public FBFullScreenAd {
public:
    static constexpr const char* KIND = "FBInterstitialAd";
    explicit FBInterstitialAd(const std::string& placement) : FBFullScreenAd(placement, false) {}
};

class FBRewardedVideoAd : public FBFullScreenAd {
public:
    static constexpr const char* KIND = "FBRewardedVideoAd";
    explicit FBRewardedVideoAd(const std::string& placement) : FBFullScreenAd(placement, true) {}
};

}  // namespace platform
