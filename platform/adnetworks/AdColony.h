// Stand-in of the AdColony network's SDK: configuration with an app id and
// zone ids, interstitial requests per zone, and the interstitial object with
// its open, close, expire and click blocks. Answers come at a later pump of the
// main thread. Unscripted, every zone is configured and every request fills; a
// shown ad opens at the next pump and closes after 5 s. Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <adnetworks/AdNetworkError.h>
#include <adnetworks/detail/FullScreenAd.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace platform {

class ViewController;

struct AdColonyZone {
    std::string identifier;
};

class AdColonyInterstitial : public lang::Object {
public:
    static constexpr const char* KIND = "AdColonyInterstitial";
    using Block = std::function<void()>;

    void setOpen(Block block) { open_ = std::move(block); }
    void setClose(Block block) { close_ = std::move(block); }
    void setExpire(Block block) { expire_ = std::move(block); }
    void setClick(Block block) { click_ = std::move(block); }
    bool expired() const { return expired_; }
    const std::string& zoneID() const { return zone_; }
    // Shows the ad over controller's root; false when it cannot.
    bool showWithPresentingViewController(ViewController* controller);
    // Takes a shown ad away (its close block runs).
    void cancel();

    // Tests: the network expires the ad (expire block), the player taps it or closes it.
    void expireNow();
    void clickNow();
    void closeNow();
    bool isOnScreen() const { return screen_.isOnScreen(); }

private:
    friend class AdColony;
    explicit AdColonyInterstitial(const std::string& zone) : zone_(zone) {}

    std::string zone_;
    Block open_, close_, expire_, click_;
    bool expired_ = false;
    detail::FullScreenAd screen_;
};

class AdColony {
public:
    using ConfigureCompletion = std::function<void(const std::vector<AdColonyZone>& zones)>;
    using Success = std::function<void(const lang::Ptr<AdColonyInterstitial>& ad)>;
    using Failure = std::function<void(const AdNetworkError& error)>;
    // The network's own no-fill code.
    static constexpr int NO_FILL = 2;

    // options are not modelled. The completion gets the zones the network knows.
    static void configureWithAppID(const std::string& appID, const std::vector<std::string>& zoneIDs,
                                   const ConfigureCompletion& completion);
    static void requestInterstitialInZone(const std::string& zoneID, const Success& success, const Failure& failure);

    // What tests script and read.
    struct Script {
        // Set: the zones configuration returns (of those asked); unset: all asked.
        std::optional<std::vector<std::string>> knownZones;
        // Outcomes of the next requests, in order: an error, or none for a fill.
        std::deque<std::optional<AdNetworkError>> requests;
        // Record.
        int configurations = 0;
        std::string appID;
        std::vector<std::string> configuredZoneIDs;
        std::vector<std::string> requestedZones;
        lang::Ptr<AdColonyInterstitial> lastAd;
    };
    static Script& script();
    static void resetForTesting();
};

}  // namespace platform
