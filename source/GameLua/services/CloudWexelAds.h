// The real "native_WexelAds" Lua object over the cloud client's ads service: the
// scripts register, show and hide placements and hear each placement's state,
// size and reward through functions they store in the object's table; native
// ads become sprite sheets of the game's resources. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <GameLua/services/CloudConfiguration.h>
#include <GameLua/services/WexelAccount.h>
#include <GameLua/services/WexelAds.h>
#include <ads/Ads.h>
#include <lang/Ptr.h>
#include <lua/LuaObject.h>

namespace gr {
class Context;
}
namespace game {
class Resources;
}
namespace qvs {
class IdentitySessionBase;
}

namespace services {

namespace detail {
// Keeps the Lua state alive until the object's table was cleared: the object
// may outlive the game that made it (the service factory keeps it).
struct KeptLuaState {
    explicit KeptLuaState(lua::LuaState* s) : keptState(s) {}
    lang::Ptr<lua::LuaState> keptState;
};
}  // namespace detail

class CloudWexelAds : private detail::KeptLuaState, public WexelAds, public lua::LuaObject {
public:
    // How the object reaches the cloud: the session behind the configuration's
    // identity (null when there is none) and whether a service is offered.
    struct Cloud {
        std::function<std::shared_ptr<qvs::IdentitySessionBase>(const std::shared_ptr<Identity>&)> sessionOf;
        std::function<bool(const std::string&)> isServiceAvailable;
    };

    // cloud, context and resources: not owned; they outlive every ad delivered.
    // account, width, height and flag are taken as the game passes them; the
    // ads service needs none of them. Makes the ads service
    // when "ads" is offered and publishes the global "native_WexelAds".
    CloudWexelAds(CloudConfiguration* cloud, Cloud access, WexelAccount* account, lua::LuaState* state,
                  gr::Context* context, game::Resources* resources, int width, int height, bool flag,
                  const std::vector<uint8_t>& bundleKey);
    ~CloudWexelAds() override;

    // Makes the ads service once (registering the ad view makers on the first
    // one of the process), hands it the custom parameters, calls the script's
    // "serviceAvailable" and starts the session.
    void initializeAdsService() override;
    void setCustomParameters(const std::map<std::string, std::string>& parameters) override;
    // A deactivation stamps the time; an activation 10 minutes or more after it
    // starts a new ad session.
    void setActive(bool active) override;
    // The first call with the service starts its session and sets its callbacks.
    void startSession();

    // The service's reports, forwarded to the script's fields of those names.
    virtual void adStateChanged(const std::string& placement, qvs::Ads::State state);
    virtual void adSizeChanged(const std::string& placement, int width, int height);
    // True only for "OpenQuibs" with the channel offered and "adOpenQuibs" set.
    virtual bool handleAction(const std::string& placement, const std::string& action);
    virtual void onShow(const std::string& placement);
    virtual void onHide(const std::string& placement);
    virtual void adRewardStateChanged(const std::string& placement, qvs::Ads::RewardResult result,
                                      const std::string& detail);

    // Lua methods.
    void addPlacement(std::string name);
    void addPlacementWithGeometry(std::string name, int x, int y, int width, int height);
    void addPlacementNative(std::string name, lua::LuaFunction callback);
    void refresh(std::string name);
    bool show(std::string name);
    void hide(std::string name);
    void click(std::string name);
    void trackConversion();
    void trackImpression(std::string name);

    // "hidden" ... "failed"; "unknown" for any other value.
    static const char* stateName(int state);
    // "canceled" ... "failed"; "unknown" for any other value.
    static const char* rewardName(int result);

    // Null until the service was made.
    qvs::Ads* adService() const { return ads_.get(); }

private:
    // Calls the script's field name with args when it is not nil.
    template <class... A>
    void callField(const char* name, const A&... args) {
        if (!isNil(name)) call(name, args...);
    }
    void renderableAdReady(const std::string& placement);

    CloudConfiguration* cloud_;
    Cloud access_;
    gr::Context* context_;
    game::Resources* resources_;
    bool sessionStarted_ = false;
    int64_t lastDeactivationTime_ = 0;  // ms since boot
    std::optional<std::vector<uint8_t>> bundleKey_;  // none when the game gave an empty key
    std::map<std::string, std::string> customParameters_;
    std::shared_ptr<qvs::Ads> ads_;
};

}  // namespace services
