/*
 * Supplies the game's default service factory and chooses, call by call, between cloud-backed
 * objects and local fakes. For several services the choice hangs on whether the identity yields a
 * cloud session; the variant configuration goes by a shipped file and Game Center by the script.
 * The fakes take their answers from the factory's script and write what was asked of them into its
 * record, both reached by reference, so the factory has to outlive them. The process-wide factory
 * pointer sits at the end: current() reads it and ScopedServices swaps it for a scope.
 */
#include <GameLua/services/StandIns.h>

#include <stdexcept>

#include <GameLua/GameLua.h>
#include <GameLua/services/CloudPayment.h>
#include <GameLua/services/CloudAnalyticsManager.h>
#include <GameLua/services/CloudPush.h>
#include <GameLua/services/CloudServerTime.h>
#include <GameLua/services/CloudVariantConfig.h>
#include <GameLua/services/CloudWexelAds.h>
#include <GameLua/services/CloudSession.h>
#include <GameLua/services/CloudWexelAccount.h>
#include <GameLua/services/DeviceCloudConfiguration.h>
#include <GameLua/services/SessionLogin.h>
#include <GameLua/services/GameKitGameCenter.h>
#include <core/Exception.h>
#include <identity/Identity.h>
#include <io/BundleFileSystem.h>
#include <lang/EventProcessor.h>
#include <privacy/GDPRContext.h>
#include <privacy/PrivacyWeb.h>

const std::string& CloudConfiguration::identityServiceName() {
    // Built on the first call and kept until the process ends, so callers may hold on to the
    // returned reference.
    static const std::string name = "identityLevel2";
    return name;
}

// These two objects are the single definitions behind the ServerTime declarations. The cloud clock
// and the fake below post the same events, so a listener needs no knowledge of which one is
// running.
const lang::event::Event<void(ServerTime::EServerTimeError)> ServerTime::EVENT_ERROR("ServerTime::EVENT_ERROR");
const lang::event::Event<void()> ServerTime::EVENT_SYNCHRONIZED("ServerTime::EVENT_SYNCHRONIZED");

namespace services {

namespace {

// Holds a reference to the script's flag rather than a copy, so flipping script.loggedIn changes
// the answer of identities already handed out. The identity is shared and can outlive its cloud
// configuration, but not the factory that owns the flag.
class StandInIdentity : public Identity {
public:
    explicit StandInIdentity(const bool& loggedIn) : loggedIn_(loggedIn) {}
    bool isLoggedIn() const override { return loggedIn_; }

private:
    const bool& loggedIn_;
};

class StandInCloud : public CloudConfiguration {
public:
    // One identity is made per configuration and returned by each getIdentity() call, so accounts
    // made over the same cloud share it.
    StandInCloud(StandInServices& s) : s_(s), identity_(std::make_shared<StandInIdentity>(s.script.loggedIn)) {}
    std::shared_ptr<Identity> getIdentity() override { return identity_; }
    bool pollCloudConfiguration() override {
        ++s_.record.cloudPolls;
        // Stays true on repeated polls until clearFetched() resets it.
        return s_.script.cloudFetched;
    }
    void clearFetched() override {
        ++s_.record.cloudCleared;
        // Writes back into the script, so a later fetch has to be scripted by setting the flag
        // again.
        s_.script.cloudFetched = false;
    }

private:
    StandInServices& s_;
    std::shared_ptr<Identity> identity_;
};

class StandInAnalytics : public AnalyticsManager {
public:
    explicit StandInAnalytics(StandInServices& s) : s_(s) {}
    void start() override { ++s_.record.analyticsStarts; }
    void logEvent(const std::string& name, const std::map<std::string, std::string>& parameters) override {
        s_.record.analyticsEvents.emplace_back(name, parameters);
    }
    // Continues from the count makeAnalyticsManager() stored: made with 4, the first call returns
    // 5 and leaves 5 in the record.
    int incrementSessionCount() override { return ++s_.record.sessionCounter; }

private:
    StandInServices& s_;
};

class StandInAccount : public WexelAccount {
public:
    StandInAccount(StandInServices& s, CloudConfiguration* cloud) : s_(s), cloud_(cloud) {}
    void initializeIdentity() override {
        ++s_.record.accountInitializations;
        // Until this runs getIdentity() returns null, and without a cloud it stays null
        // afterwards. Later calls keep the first identity and only raise the counter. The cloud
        // pointer is not owned and must still be valid here.
        if (!identity_ && cloud_) identity_ = cloud_->getIdentity();
    }
    void loginWexelId() override { ++s_.record.accountLogins; }
    std::shared_ptr<Identity> getIdentity() override { return identity_; }
    // Needs both halves: a scripted login still reads as logged out before initializeIdentity()
    // has fetched an identity.
    bool isLoggedIn() override { return identity_ && s_.script.loggedIn; }
    std::string getProfileParameter(const std::string& name) override {
        auto it = s_.script.profile.find(name);
        return it == s_.script.profile.end() ? std::string() : it->second;
    }

private:
    StandInServices& s_;
    CloudConfiguration* cloud_;
    std::shared_ptr<Identity> identity_;
};

// The real account over a cloud identity, its calls counted as the stand-in's are.
class RecordedAccount : public CloudWexelAccount {
public:
    RecordedAccount(StandInServices& s, CloudConfiguration* cloud, lua::LuaState* state, GameLua* owner)
        : CloudWexelAccount(cloud, state, owner), s_(s) {}
    void initializeIdentity() override {
        // Counted before forwarding, so a call that throws in the real account still shows in the
        // record.
        ++s_.record.accountInitializations;
        CloudWexelAccount::initializeIdentity();
    }
    void loginWexelId() override {
        ++s_.record.accountLogins;
        CloudWexelAccount::loginWexelId();
    }

private:
    StandInServices& s_;
};

class StandInAds : public WexelAds {
public:
    explicit StandInAds(StandInServices& s) : s_(s) {}
    void initializeAdsService() override { ++s_.record.adsServiceStarts; }
    void setCustomParameters(const std::map<std::string, std::string>& p) override {
        // Appends a copy per call, so the record keeps the order and repeats of the settings;
        // setActive() does the same.
        s_.record.adsCustomParameters.push_back(p);
    }
    void setActive(bool active) override { s_.record.adsActivations.push_back(active); }

private:
    StandInServices& s_;
};

class StandInVariant : public VariantConfig {
public:
    explicit StandInVariant(StandInServices& s) : s_(s) {}
    void setIdentity(const std::shared_ptr<Identity>&, int retryDelaySeconds) override {
        ++s_.record.variantIdentities;
        // Keeps the delay of the latest call only, while the counter above covers all of them. The
        // identity itself is ignored.
        s_.record.variantRetryDelay = retryDelaySeconds;
    }
    void downloadConfig() override { ++s_.record.variantDownloads; }

private:
    StandInServices& s_;
};

class StandInServerTime : public ServerTime {
public:
    explicit StandInServerTime(StandInServices& s) : s_(s) {}
    // Queues exactly one event per call, as ServerTime requires, and reads the script at the time
    // of the call, not when the event is delivered.
    void synchronize() override {
        ++s_.record.serverTimeSyncs;
        auto& events = lang::event::EventProcessor::getDefault();
        if (s_.script.serverTimeSucceeds) {
            events.enqueue(0, 0, EVENT_SYNCHRONIZED);
        } else {
            // The enum's fixed underlying type lets a kind outside the named three through
            // unchanged: a scripted 7 arrives as 7.
            events.enqueue(0, 0, EVENT_ERROR, static_cast<EServerTimeError>(s_.script.serverTimeError));
        }
    }

private:
    StandInServices& s_;
};

// Records the call first and then lets ScriptedGameCenter act on it; availability comes straight
// from the script.
class StandInGameCenter : public ScriptedGameCenter {
public:
    StandInGameCenter(StandInServices& s, GameLua* game) : ScriptedGameCenter(game), s_(s) {}
    bool isAvailable() override { return s_.script.gameCenterAvailable; }
    void authenticate() override {
        ++s_.record.gameCenterAuthentications;
        ScriptedGameCenter::authenticate();
    }
    void setOrientationType(int orientation) override {
        s_.record.gameCenterOrientations.push_back(orientation);
        ScriptedGameCenter::setOrientationType(orientation);
    }

private:
    StandInServices& s_;
};

}  // namespace

// Destroys the objects in ads_, so the raw pointers makeAds() returned end with the factory.
StandInServices::~StandInServices() = default;

std::unique_ptr<CloudConfiguration> StandInServices::makeCloudConfiguration(GameLua*,
                                                                            const CloudConfiguration::Parameters& p) {
    record.cloudParameters = p;
    // Settings in the script win over cloudSettings(); null from both means no cloud, and the fake
    // configuration is made.
    const CloudSettings* settings = script.cloud ? &*script.cloud : cloudSettings();
    // Offline, its identity offers the cloud objects no session, so nothing is ever sent.
    if (settings) return std::make_unique<DeviceCloudConfiguration>(p, *settings);
    return std::make_unique<StandInCloud>(*this);
}

// Ads, payment, stickers and push get their session through this method, whereas the account,
// analytics, server time and privacy calls use cloudSessionOf() directly. A change made here alone
// reaches just the first group.
std::shared_ptr<qvs::IdentitySessionBase> StandInServices::sessionFor(const std::shared_ptr<Identity>& identity) const {
    return cloudSessionOf(identity);
}

std::unique_ptr<AnalyticsManager> StandInServices::makeAnalyticsManager(CloudConfiguration* cloud, lua::LuaState* state,
                                                                       unsigned sessionCount) {
    // Thrown before anything is recorded, so a scripted failure leaves the previous counts in
    // place.
    if (script.analyticsThrows) throw std::runtime_error("analytics unavailable");
    record.analyticsSessionCount = sessionCount;
    record.sessionCounter = static_cast<int>(sessionCount);
    // Over a cloud identity the real manager; the cloud configuration already
    // owns that identity's upload pipeline, so the manager makes no second one.
    if (cloud && cloudSessionOf(cloud->getIdentity()))
        return std::make_unique<CloudAnalyticsManager>(nullptr, state, static_cast<int>(sessionCount));
    return std::make_unique<StandInAnalytics>(*this);
}

lang::Ptr<WexelAccount> StandInServices::makeAccount(CloudConfiguration* cloud, lua::LuaState* state,
                                                     GameLua* owner) {
    // Precedes the counter, so accountsMade leaves out scripted failures. A null cloud is accepted
    // and leads to the fake account.
    if (script.accountThrows) throw std::runtime_error("account unavailable");
    ++record.accountsMade;
    // Over a cloud identity the real account, which logs that identity in.
    if (cloud && cloudSessionOf(cloud->getIdentity()))
        return lang::Ptr<WexelAccount>(new RecordedAccount(*this, cloud, state, owner));
    return lang::Ptr<WexelAccount>(new StandInAccount(*this, cloud));
}

WexelAds* StandInServices::makeAds(CloudConfiguration* cloud, WexelAccount* account, lua::LuaState* state,
                                   gr::Context* context, game::Resources* resources, int width, int height, bool flag,
                                   const std::vector<uint8_t>& bundleKey) {
    if (script.adsThrows) throw std::runtime_error("ads unavailable");
    ++record.adsMade;
    record.adsAccount = account;
    // Over a cloud session the real object; the recording stand-in otherwise.
    if (cloud && sessionFor(cloud->getIdentity())) {
        // The lambda keeps a pointer to this factory, which holds because the factory also owns
        // the ads object that receives it.
        CloudWexelAds::Cloud access{[this](const std::shared_ptr<Identity>& id) { return sessionFor(id); },
                                    &DeviceCloudConfiguration::isServiceAvailable};
        ads_.push_back(std::make_unique<CloudWexelAds>(cloud, std::move(access), account, state, context, resources,
                                                       width, height, flag, bundleKey));
        // Ownership stays in ads_. Adding later entries does not move the objects themselves, so
        // pointers returned earlier remain valid.
        return ads_.back().get();
    }
    ads_.push_back(std::make_unique<StandInAds>(*this));
    return ads_.back().get();
}

// Unlike its neighbours this looks at neither cloud nor identity, so the real object can appear in
// a run without any cloud.
lang::Ptr<VariantConfig> StandInServices::makeVariantConfig(lua::LuaState* state, const std::string& name,
                                                            const std::string& fileName,
                                                            const std::vector<uint8_t>& bundleKey,
                                                            const std::vector<uint8_t>& saveFileKey) {
    // The real object wherever the bundle ships the file; the stand-in otherwise.
    if (io::BundleFileSystem::exists(CloudVariantConfig::shippedPath(name, fileName)))
        return lang::Ptr<VariantConfig>(new CloudVariantConfig(state, name, fileName, bundleKey, saveFileKey));
    return lang::Ptr<VariantConfig>(new StandInVariant(*this));
}

lang::Ptr<ServerTime> StandInServices::makeServerTime(lua::LuaState* state, const std::shared_ptr<Identity>& identity) {
    ++record.serverTimesMade;
    // Over the configuration's shared login, the server time waits for it and
    // never logs in by itself.
    if (auto login = sessionLoginOf(identity))
        return lang::Ptr<ServerTime>(new CloudServerTime(state, login->waitingSession(), login));
    // Tried second on purpose: an identity with a shared login may have a session too, and taking
    // this branch first would skip the wait for that login.
    if (auto session = cloudSessionOf(identity)) return lang::Ptr<ServerTime>(new CloudServerTime(state, session));
    return lang::Ptr<ServerTime>(new StandInServerTime(*this));
}

std::unique_ptr<GameCenter> StandInServices::makeGameCenter(GameLua* game, gr::Context* context) {
    if (script.gameKit) {
        auto glue = std::make_unique<GameKitGameCenter>(game, context);
        // A borrowed pointer, taken while glue still owns the bridge. Returning the unique_ptr
        // moves ownership, not the object, so the address stays right for as long as the caller
        // keeps the bridge.
        if (game) game->applicationGameCenter = glue.get();
        return glue;
    }
    auto bridge = std::make_unique<StandInGameCenter>(*this, game);
    // Set only for the fake; with script.gameKit the record keeps its earlier value.
    record.gameCenter = bridge.get();
    if (game) game->applicationGameCenter = bridge.get();
    return bridge;
}

std::unique_ptr<PaymentService> StandInServices::makePayment(const std::shared_ptr<Identity>& identity,
                                                             const std::string& bundleId) {
    // Recorded ahead of both exceptions, so the bundle id is there even when no service results.
    record.paymentBundleId = bundleId;
    if (script.paymentThrows) throw qvs::Exception("Payment: Identity is null.");
    // Counts attempts that got past the scripted failure: starting from 0, script.paymentThrows
    // leaves 0, while a null identity without a session throws below with the count at 1.
    ++record.paymentsMade;
    if (auto session = sessionFor(identity)) return std::make_unique<CloudPayment>(session, 1, bundleId, "", true);
    if (!identity) throw qvs::Exception("Payment: Identity is null.");
    auto scripted = std::make_unique<ScriptedPayment>();
    // Borrowed from the service the caller receives; it must not be used after the caller drops
    // that service.
    record.payment = scripted.get();
    return scripted;
}

std::unique_ptr<StickerAssets> StandInServices::makeStickerAssets(const std::shared_ptr<Identity>& identity) {
    ++record.stickerAssetsMade;
    if (auto session = sessionFor(identity)) return std::make_unique<CloudStickerAssets>(session, 0);
    // Comes after the session lookup and the count, in the same order as makePayment().
    if (!identity) throw qvs::Exception("Assets: Identity is null.");
    auto scripted = std::make_unique<ScriptedStickerAssets>();
    record.stickerAssets = scripted.get();
    return scripted;
}

std::shared_ptr<PushService> StandInServices::makePushService(const std::shared_ptr<Identity>& identity) {
    if (auto session = sessionFor(identity)) return std::make_shared<CloudPush>(session);
    // A missing identity is an ordinary result here, not an exception, so callers have to check
    // for null.
    if (!identity) return nullptr;
    return push.makeService();
}

void StandInServices::showGdprStartupDialogs(const std::shared_ptr<Identity>& identity) {
    // Counted with or without a session; without one nothing is shown.
    ++record.gdprDialogs;
    // Over a cloud identity the real dialogs; the context keeps itself alive.
    if (auto session = cloudSessionOf(identity)) std::make_shared<qvs::GDPRContext>(session)->initAndShowDialogs();
}

void StandInServices::openPrivacyWeb(const std::shared_ptr<Identity>& identity, const std::string& locale) {
    // The requested locale is kept even when no session exists and no page opens.
    record.privacyPages.push_back(locale);
    if (auto session = cloudSessionOf(identity)) qvs::PrivacyWeb::open(session, locale);
}

namespace {

// Returns the pointer itself by reference, so ScopedServices can assign through it. Both statics
// are set up on first use; later reads and writes take no lock, which is why they belong on the
// main thread.
ServiceFactory*& installed() {
    // Never destroyed: a detached push-registration thread may still use its
    // stand-ins while the process's statics go away.
    static StandInServices* defaults = new StandInServices();
    static ServiceFactory* factory = defaults;
    return factory;
}

}  // namespace

ServiceFactory& current() { return *installed(); }

// The old pointer is saved before the body overwrites it. Only the address of factory is kept, so
// it must live at least as long as this scope.
ScopedServices::ScopedServices(ServiceFactory& factory) : previous_(installed()) { installed() = &factory; }

// Nested scopes must end in reverse order: with A then B installed, ending B brings back A, and
// ending A brings back the default. Ending A first would leave A installed once B ends.
ScopedServices::~ScopedServices() { installed() = previous_; }

}  // namespace services
