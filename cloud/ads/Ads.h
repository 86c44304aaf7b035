// The cloud client's advertising service as the game sees it: named placements,
// ad sessions, custom parameters and the state of every placement through a
// callback. A thin handle over the ad manager (Ads::Impl). Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qvs {

class IdentitySessionBase;

class Ads {
public:
    enum State { HIDDEN = 0, SHOWN = 1, EXPANDED = 2, READY = 3, FAILED = 4 };
    enum RewardResult { CANCELED = 0, COMPLETED = 1, CONFIRMED = 2, REWARD_FAILED = 3 };

    using Renderer = std::function<bool(const std::string& placement, const std::string& mimeType,
                                        const std::vector<unsigned char>& data)>;
    using StateChanged = std::function<void(const std::string& placement, State state)>;
    using SizeChanged = std::function<void(const std::string& placement, int width, int height)>;
    using RewardResultChanged =
        std::function<void(const std::string& placement, RewardResult result, const std::string& detail)>;

    // Throws qvs::Exception for an empty identity.
    explicit Ads(std::shared_ptr<IdentitySessionBase> identity);
    virtual ~Ads();
    Ads(const Ads&) = delete;
    Ads& operator=(const Ads&) = delete;

    // An empty or already registered name is ignored.
    void addPlacement(const std::string& name);
    void addPlacement(const std::string& name, Renderer renderer);
    void addPlacement(const std::string& name, int x, int y, int width, int height);
    void startSession();
    void setStateChangedCallback(StateChanged callback);
    void setSizeChangedCallback(SizeChanged callback);
    void setRewardResultCallback(RewardResultChanged callback);
    // Sent as "cs" with the device's advertising parameters (which win on a clash).
    void setCustomParameters(const std::map<std::string, std::string>& params);

    // True when the ad began to show. False for an unknown placement, while an
    // ad of equal or higher "priority" is up, before the ad has arrived (the show
    // stays pending: a rotating banner then shows by itself), or while a banner
    // waits for its off time (it shows when that has passed).
    bool show(const std::string& placement);
    // Hides the ad and ends its display timer and rotation; unknown names are ignored.
    void hide(const std::string& placement);
    // A click on a native placement's ad (one registered with a renderer): opens
    // the ad's link and reports the click.
    void handleClick(const std::string& placement);
    // For a native placement, event 0 reports an impression, 1 a click; event 2
    // ("ads_placement_available") works for any placement. Others do nothing.
    void trackEvent(const std::string& placement, int event);

    // "HIDDEN" ... "FAILED"; "UNKNOWN" for any other value.
    static const char* stateName(int state);

    class Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace qvs
