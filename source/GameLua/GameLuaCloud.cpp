// The cloud start-up, the login follow-ups, server time, the privacy dialogs and
// the motion and NFC natives.
#include <GameLua/GameLua.h>

#include <cstring>
#include <exception>

#include <GameLua/detail/Keys.h>
#include <gr/Context.h>
#include <lang/EventProcessor.h>

namespace {

// Gives the error text that onServerTimeError sends to Lua; a code outside these three yields an
// empty text.
const char* serverTimeErrorName(int error) {
    switch (error) {
        case ServerTime::ERROR_INVALID_ARGUMENT: return "ERROR_INVALID_ARGUMENT";
        case ServerTime::ERROR_COULD_NOT_RESOLVE_HOST: return "ERROR_COULD_NOT_RESOLVE_HOST";
        case ServerTime::ERROR_SSL_CONNECT_ERROR: return "ERROR_SSL_CONNECT_ERROR";
        default: return "";
    }
}

const char* const CLIENT_VERSION = "2.6.9";

}  // namespace

// Builds the services in dependency order: the configuration first, because server time,
// analytics, account and ads are all made from it, and the account before the ads, which take its
// pointer. A std::exception from analytics, account or ads is swallowed, so the later ones still
// get their turn.
void GameLua::initCloudServices(lua::LuaState* state, gr::Context* ctx, unsigned sessionCount) {
    services::ServiceFactory& factory = services::current();
    const std::string secret = gamelua::detail::cloudClientSecret();
    std::strncpy(clientSecret, secret.c_str(), sizeof clientSecret - 1);
    cloudConfiguration = factory.makeCloudConfiguration(
        this, CloudConfiguration::Parameters{"PlumoraFull", CLIENT_VERSION, clientSecret, "apple", "HD"});
    startServerTime();
    if (!analyticsManager) {
        try {
            analyticsManager = factory.makeAnalyticsManager(cloudConfiguration.get(), state, sessionCount);
            analyticsManager->start();
            analyticsManager->logEvent("Session Started", "Customer_ID", "apple");
        } catch (const std::exception&) {
        }
    }
    if (!wexelAccount) {
        try {
            wexelAccount = factory.makeAccount(cloudConfiguration.get(), state, this);
        } catch (const std::exception&) {
        }
    }
    if (!wexelAds) {
        try {
            // The account pointer may be null here, since a failed account step above does not
            // stop the ads from being made.
            wexelAds = factory.makeAds(cloudConfiguration.get(), wexelAccount.ptr(), state, ctx, resources,
                                       ctx->getWidth(), ctx->getHeight(), true, bundleKey);
        } catch (const std::exception&) {
        }
    }
}

void GameLua::updateAdCustomParameters() {
    std::map<std::string, std::string> parameters;
    if (isString("customerString")) {
        // get<std::string> stops at the first zero byte.
        parameters["customer"] = get<std::string>("customerString");
    }
    parameters["version"] = CLIENT_VERSION;
    // Age and gender are read from the account while it is logged in; an empty value is left out
    // of the map rather than sent.
    if (wexelAccount && wexelAccount->isLoggedIn()) {
        for (const char* name : {"age", "gender"}) {
            const std::string value = wexelAccount->getProfileParameter(name);
            if (!value.empty()) parameters[name] = value;
        }
    }
    if (wexelAds) wexelAds->setCustomParameters(parameters);
}

// Payment is set up even when there is no ads object.
void GameLua::onLoginAccepted() {
    if (wexelAds) wexelAds->initializeAdsService();
    setUpPayment();
}

// Creates the time source once and needs cloudConfiguration for its identity. Both listeners are
// connected before synchronize, so an event raised during that call finds them. A later call skips
// the set-up and just synchronizes again.
void GameLua::startServerTime() {
    if (serverTime.ptr() == nullptr && cloudConfiguration) {
        serverTime = services::current().makeServerTime(getState(), cloudConfiguration->getIdentity());
        auto& events = lang::event::EventProcessor::getDefault();
        serverTimeErrorLink = events.doListen(
            ServerTime::EVENT_ERROR, [this](ServerTime::EServerTimeError e) { onServerTimeError(e); }, false);
        serverTimeErrorLink->connect();
        serverTimeSynchronizedLink =
            events.doListen(ServerTime::EVENT_SYNCHRONIZED, [this]() { onServerTimeSynchronized(); }, false);
        serverTimeSynchronizedLink->connect();
    }
    if (serverTime.ptr() == nullptr) return;
    serverTime->synchronize();
}

void GameLua::onServerTimeError(ServerTime::EServerTimeError error) {
    lua::LuaTable params(getState());
    params.set("error", serverTime.ptr() ? serverTimeErrorName(error) : "");
    sendEvent("EID_SERVER_TIME_ERROR", params);
}

void GameLua::onServerTimeSynchronized() { sendEvent("EID_SERVER_TIME_SYNCHRONIZED_OK", lua::LuaTable()); }

void GameLua::enableMotion(bool) {}
bool GameLua::isMotionEnabled() { return false; }
// Writes false whatever was asked, so a script that reads nfcEnabled back sees it off even after
// asking for on.
void GameLua::toggleNFC(bool) { set("nfcEnabled", false); }

void GameLua::showGdprStartupDialogs() {
    // The identity is passed as null while initCloudServices has not yet made a configuration.
    services::current().showGdprStartupDialogs(cloudConfiguration ? cloudConfiguration->getIdentity() : nullptr);
}

void GameLua::showPrivacyInfo() {
    services::current().openPrivacyWeb(cloudConfiguration ? cloudConfiguration->getIdentity() : nullptr, "");
}
