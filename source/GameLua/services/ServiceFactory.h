// The one seam through which the game core reaches the cloud client and the
// platform's game services: a factory of the service objects, replaceable for
// tests like the clock (a ScopedServices installs one for its lifetime). The
// default factory makes the stand-ins (services/StandIns.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <GameLua/services/AnalyticsManager.h>
#include <GameLua/services/CloudConfiguration.h>
#include <GameLua/services/GameCenter.h>
#include <GameLua/services/PaymentService.h>
#include <GameLua/services/PushService.h>
#include <GameLua/services/ServerTime.h>
#include <GameLua/services/StickerAssets.h>
#include <GameLua/services/VariantConfig.h>
#include <GameLua/services/WexelAccount.h>
#include <GameLua/services/WexelAds.h>
#include <lang/Ptr.h>

class GameLua;
namespace gr {
class Context;
}
namespace lua {
class LuaState;
}
namespace game {
class Resources;
}

namespace services {

class ServiceFactory {
public:
    virtual ~ServiceFactory() = default;
    virtual std::unique_ptr<CloudConfiguration> makeCloudConfiguration(GameLua* owner,
                                                                       const CloudConfiguration::Parameters& p) = 0;
    virtual std::unique_ptr<AnalyticsManager> makeAnalyticsManager(CloudConfiguration* cloud, lua::LuaState* state,
                                                                   unsigned sessionCount) = 0;
    virtual lang::Ptr<WexelAccount> makeAccount(CloudConfiguration* cloud, lua::LuaState* state, GameLua* owner) = 0;
    // The caller never deletes the ads object; the factory keeps it.
    virtual WexelAds* makeAds(CloudConfiguration* cloud, WexelAccount* account, lua::LuaState* state,
                              gr::Context* context, game::Resources* resources, int width, int height, bool flag,
                              const std::vector<uint8_t>& bundleKey) = 0;
    virtual lang::Ptr<VariantConfig> makeVariantConfig(lua::LuaState* state, const std::string& name,
                                                       const std::string& fileName,
                                                       const std::vector<uint8_t>& bundleKey,
                                                       const std::vector<uint8_t>& saveFileKey) = 0;
    virtual lang::Ptr<ServerTime> makeServerTime(lua::LuaState* state, const std::shared_ptr<Identity>& identity) = 0;
    // The start-up's Game Center bridge; it is also recorded as the game's
    // applicationGameCenter, through which initGameCenter authenticates before a
    // player was reported.
    virtual std::unique_ptr<GameCenter> makeGameCenter(GameLua* game, gr::Context* context) = 0;
    // The payment bridge's service over the account's identity; throws
    // qvs::Exception when it cannot be made.
    virtual std::unique_ptr<PaymentService> makePayment(const std::shared_ptr<Identity>& identity,
                                                        const std::string& bundleId) = 0;
    // The stickers' asset service over the account's identity (segment backend 0).
    virtual std::unique_ptr<StickerAssets> makeStickerAssets(const std::shared_ptr<Identity>& identity) = 0;
    // The push registration over identity (main thread); null without identity.
    // The service is handed to a registration thread and may outlive the game.
    virtual std::shared_ptr<PushService> makePushService(const std::shared_ptr<Identity>& identity) = 0;
    // The start-up privacy dialogs and the privacy page over the identity.
    virtual void showGdprStartupDialogs(const std::shared_ptr<Identity>& identity) = 0;
    virtual void openPrivacyWeb(const std::shared_ptr<Identity>& identity, const std::string& locale) = 0;
};

// The installed factory (main thread).
ServiceFactory& current();

// Installs factory while it lives; the destructor restores the previous one.
class ScopedServices {
public:
    explicit ScopedServices(ServiceFactory& factory);
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    ServiceFactory* previous_;
};

}  // namespace services
