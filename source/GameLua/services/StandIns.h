// The stand-in services until the cloud client and the platform's game services
// exist: deterministic, recording what the game asks of them, scriptable by
// tests. A logged-out identity; the cloud configuration is never fetched, the
// server time fails as offline (kind 1) and Game Center is absent unless scripted.
// Once cloud settings are given (the script's, else the program's), the cloud
// configuration is the real one: a device login against the settings' URL, and
// over its identity the real account, analytics manager, server time, variant
// configuration (where the bundle ships it) and privacy dialogs; offline, the
// stand-ins, so that nothing is sent.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <GameLua/services/CloudSettings.h>
#include <GameLua/services/ScriptedGameCenter.h>
#include <GameLua/services/ScriptedPayment.h>
#include <GameLua/services/ScriptedPush.h>
#include <GameLua/services/ScriptedStickerAssets.h>
#include <GameLua/services/ServiceFactory.h>

namespace qvs {
class IdentitySessionBase;
}

namespace services {

class StandInServices : public ServiceFactory {
public:
    // What the next objects do.
    struct Script {
        bool cloudFetched = false;       // pollCloudConfiguration's answer
        std::optional<CloudSettings> cloud;  // set: the device login (before cloudSettings())
        bool loggedIn = false;           // the identity's and the account's login state
        std::map<std::string, std::string> profile;
        bool serverTimeSucceeds = false;
        int serverTimeError = ServerTime::ERROR_COULD_NOT_RESOLVE_HOST;
        bool gameCenterAvailable = false;
        bool gameKit = false;            // makeGameCenter makes the GameKit glue instead
        bool analyticsThrows = false;    // the constructors throw std::runtime_error
        bool accountThrows = false;
        bool adsThrows = false;
        bool paymentThrows = false;     // makePayment throws qvs::Exception
    };
    // What was asked, in order.
    struct Record {
        std::vector<std::pair<std::string, std::map<std::string, std::string>>> analyticsEvents;
        int analyticsStarts = 0;
        int sessionCounter = 0;          // starts at the count the manager was made with
        unsigned analyticsSessionCount = 0;
        int cloudPolls = 0;
        int cloudCleared = 0;
        int accountsMade = 0, accountInitializations = 0, accountLogins = 0;
        int adsMade = 0, adsServiceStarts = 0;
        const WexelAccount* adsAccount = nullptr;
        std::vector<std::map<std::string, std::string>> adsCustomParameters;
        std::vector<bool> adsActivations;
        int variantIdentities = 0, variantRetryDelay = 0, variantDownloads = 0;
        int serverTimesMade = 0, serverTimeSyncs = 0;
        int gameCenterAuthentications = 0;
        ScriptedGameCenter* gameCenter = nullptr;  // the last one made
        ScriptedPayment* payment = nullptr;        // the last scripted one made, owned by the game
        ScriptedStickerAssets* stickerAssets = nullptr;
        std::string paymentBundleId;
        int paymentsMade = 0, stickerAssetsMade = 0;
        std::vector<int> gameCenterOrientations;
        int gdprDialogs = 0;
        std::vector<std::string> privacyPages;  // locales
        CloudConfiguration::Parameters cloudParameters;
    };

    StandInServices() = default;
    ~StandInServices() override;

    std::unique_ptr<CloudConfiguration> makeCloudConfiguration(GameLua* owner,
                                                               const CloudConfiguration::Parameters& p) override;
    std::unique_ptr<AnalyticsManager> makeAnalyticsManager(CloudConfiguration* cloud, lua::LuaState* state,
                                                           unsigned sessionCount) override;
    lang::Ptr<WexelAccount> makeAccount(CloudConfiguration* cloud, lua::LuaState* state, GameLua* owner) override;
    WexelAds* makeAds(CloudConfiguration* cloud, WexelAccount* account, lua::LuaState* state, gr::Context* context,
                      game::Resources* resources, int width, int height, bool flag,
                      const std::vector<uint8_t>& bundleKey) override;
    lang::Ptr<VariantConfig> makeVariantConfig(lua::LuaState* state, const std::string& name,
                                               const std::string& fileName, const std::vector<uint8_t>& bundleKey,
                                               const std::vector<uint8_t>& saveFileKey) override;
    lang::Ptr<ServerTime> makeServerTime(lua::LuaState* state, const std::shared_ptr<Identity>& identity) override;
    std::unique_ptr<GameCenter> makeGameCenter(GameLua* game, gr::Context* context) override;
    // Over a cloud identity the real services (the account identity of the cloud
    // configuration); otherwise the scripted ones below.
    std::unique_ptr<PaymentService> makePayment(const std::shared_ptr<Identity>& identity,
                                                const std::string& bundleId) override;
    std::unique_ptr<StickerAssets> makeStickerAssets(const std::shared_ptr<Identity>& identity) override;
    std::shared_ptr<PushService> makePushService(const std::shared_ptr<Identity>& identity) override;
    void showGdprStartupDialogs(const std::shared_ptr<Identity>& identity) override;
    void openPrivacyWeb(const std::shared_ptr<Identity>& identity, const std::string& locale) override;

    Script script;
    Record record;
    // The push registrations of every scripted push service (any thread).
    ScriptedPush push;

private:
    // The session for the ads, payment, sticker and push services: the
    // identity's own (services/CloudSession.h); over the device cloud
    // configuration the one that waits for its shared login.
    std::shared_ptr<qvs::IdentitySessionBase> sessionFor(const std::shared_ptr<Identity>& identity) const;

    std::vector<std::unique_ptr<WexelAds>> ads_;  // the game never deletes its ads object
};

}  // namespace services
