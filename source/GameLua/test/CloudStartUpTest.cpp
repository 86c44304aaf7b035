// The cloud start-up on the stand-in services: the objects made, the analytics
// session, the custom ad parameters, the availability event, and server time.
#include "GameLuaFixture.h"

namespace gameluatest {
namespace {

using CloudStartUp = GameLuaTest;

// Runs the game's cloud start-up against scripted services: services.script decides how they
// answer and services.record keeps what the game asked of them. makeGame already makes the cloud
// objects and asks for one time synchronisation, so script values meant for construction must be
// set before it. loadRecordingLogic then lets takeCalls return the Lua calls made since it was
// last asked, and pump delivers outcomes that are still waiting.
TEST_F(CloudStartUp, ConstructionStartsTheCloudObjects) {
    makeGame();
    const auto& r = services.record;
    EXPECT_EQ(r.cloudParameters.productId, "PlumoraFull");
    EXPECT_EQ(r.cloudParameters.clientVersion, "2.6.9");
    EXPECT_EQ(r.cloudParameters.clientSecret.size(), 32u);
    EXPECT_EQ(std::string(game->clientSecret), r.cloudParameters.clientSecret);
    EXPECT_EQ(r.cloudParameters.distributionChannel, "apple");
    EXPECT_EQ(r.cloudParameters.definition, "HD");
    EXPECT_EQ(r.analyticsStarts, 1);
    // Stops the test here when no event was recorded, since the next lines read the first element.
    ASSERT_FALSE(r.analyticsEvents.empty());
    EXPECT_EQ(r.analyticsEvents[0].first, "Session Started");
    EXPECT_EQ(r.analyticsEvents[0].second, (std::map<std::string, std::string>{{"Customer_ID", "apple"}}));
    EXPECT_EQ(r.accountsMade, 1);
    EXPECT_EQ(r.adsMade, 1);
    // Compares pointers: the ads object must get the very account the game holds, not a second
    // one.
    EXPECT_EQ(r.adsAccount, game->wexelAccount.ptr());
    EXPECT_EQ(r.serverTimesMade, 1);
    EXPECT_EQ(r.serverTimeSyncs, 1);
}

TEST_F(CloudStartUp, AFailingObjectDoesNotStopTheOthers) {
    // Set before makeGame because the constructor is where these objects are made. Both failures
    // leave a null member, and the ads object, which takes the account, is still made.
    services.script.analyticsThrows = true;
    services.script.accountThrows = true;
    makeGame();
    EXPECT_EQ(game->analyticsManager, nullptr);
    EXPECT_EQ(game->wexelAccount.ptr(), nullptr);
    EXPECT_EQ(services.record.adsMade, 1);
    EXPECT_EQ(services.record.adsAccount, nullptr) << "made with a null account";
}

TEST_F(CloudStartUp, CustomAdParameters) {
    using Params = std::map<std::string, std::string>;
    struct Case {
        const char* customer;  // Lua assignment
        bool loggedIn;
        Params profile;
        Params expected;
    };
    // A string or number customer is passed on as text, so 12 becomes "12", while nil and true
    // leave the key out. The profile is merged only when logged in, and its empty values are
    // dropped: age 30 stays, the empty gender goes.
    const Case cases[] = {
        {"customerString = 'c1'", false, {}, {{"customer", "c1"}, {"version", "2.6.9"}}},
        {"customerString = nil", false, {}, {{"version", "2.6.9"}}},
        {"customerString = 12", false, {}, {{"customer", "12"}, {"version", "2.6.9"}}},
        {"customerString = true", false, {}, {{"version", "2.6.9"}}},
        {"customerString = 'c'", true, {{"age", "30"}, {"gender", ""}},
         {{"customer", "c"}, {"version", "2.6.9"}, {"age", "30"}}},
        {"customerString = 'c'", false, {{"age", "30"}}, {{"customer", "c"}, {"version", "2.6.9"}}},
    };
    makeGame();
    game->wexelAccount->initializeIdentity();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.customer);
        services.script.loggedIn = c.loggedIn;
        services.script.profile = c.profile;
        run(c.customer);
        game->updateAdCustomParameters();
        ASSERT_FALSE(services.record.adsCustomParameters.empty());
        EXPECT_EQ(services.record.adsCustomParameters.back(), c.expected);
    }
    game->onLoginAccepted();
    // The count covers the whole test, so neither construction nor the parameter updates in the
    // loop may have started the ads service. Only the accepted login does.
    EXPECT_EQ(services.record.adsServiceStarts, 1);
}

TEST_F(CloudStartUp, TheFetchedConfigurationIsAppliedOnce) {
    makeGame();
    loadRecordingLogic();
    game->update(0.01f);
    // An update before anything is fetched must leave the configuration unapplied. The counts of 1
    // at the end therefore belong to the updates that follow.
    EXPECT_FALSE(game->cloudConfigurationApplied);
    services.script.cloudFetched = true;
    game->update(0.01f);
    game->update(0.01f);
    services.script.cloudFetched = true;  // fetched again later: not applied twice
    game->update(0.01f);
    std::vector<std::string> events;
    // Updates may call other Lua functions as well, so only the sendEvent calls are compared.
    // Exactly one may remain after three updates with a fetched configuration.
    for (const std::string& c : takeCalls())
        if (c.rfind("sendEvent", 0) == 0) events.push_back(c);
    EXPECT_EQ(events, std::vector<std::string>{
                          "sendEvent(EID_SERVICE_AVAILABILITY_CHANGED,{available=true,serviceName=identityLevel2})"});
    EXPECT_EQ(services.record.variantIdentities, 1);
    EXPECT_EQ(services.record.variantRetryDelay, 300);
    EXPECT_EQ(services.record.accountInitializations, 1);
    EXPECT_EQ(services.record.accountLogins, 1);
}

TEST_F(CloudStartUp, ServerTimeIsMadeOnceAndSynchronisedEachTime) {
    makeGame();
    loadRecordingLogic();
    lang::Ptr<ServerTime> first = game->serverTime;
    game->startServerTime();
    game->startServerTime();
    // makeGame made the object and synchronised once. The two further starts reuse that object and
    // only synchronise, which gives one object and 1 + 2 = 3 synchronisations.
    EXPECT_EQ(services.record.serverTimesMade, 1);
    EXPECT_EQ(game->serverTime.ptr(), first.ptr());
    EXPECT_EQ(services.record.serverTimeSyncs, 3);
    // Outcomes wait until they are pumped, so the one from construction also reaches the recording
    // logic, although that was loaded after makeGame.
    pump();
    // Three outcomes, each delivered once: two links, not one per call.
    const std::vector<std::string> calls = takeCalls();
    EXPECT_EQ(calls, std::vector<std::string>(
                         3, "sendEvent(EID_SERVER_TIME_ERROR,{error=ERROR_COULD_NOT_RESOLVE_HOST})"));
}

TEST_F(CloudStartUp, ServerTimeOutcomesReachTheScripts) {
    makeGame();
    loadRecordingLogic();
    // Delivers and discards the outcome of the start-up synchronisation. Otherwise it would turn
    // up among the calls of the first case and break its count of two.
    pump();
    takeCalls();
    struct Case {
        bool succeeds;
        int error;
        const char* call;
    };
    // A failure with code 0 is still reported as an error, under the invalid argument name. Code 5
    // yields an empty name rather than no event, and success sends nil instead of a table.
    for (const Case& c : {Case{false, 0, "sendEvent(EID_SERVER_TIME_ERROR,{error=ERROR_INVALID_ARGUMENT})"},
                          Case{false, 2, "sendEvent(EID_SERVER_TIME_ERROR,{error=ERROR_SSL_CONNECT_ERROR})"},
                          Case{false, 5, "sendEvent(EID_SERVER_TIME_ERROR,{error=})"},
                          Case{true, 0, "sendEvent(EID_SERVER_TIME_SYNCHRONIZED_OK,nil)"}}) {
        services.script.serverTimeSucceeds = c.succeeds;
        services.script.serverTimeError = c.error;
        game->activate(true, -1);  // becoming active synchronises
        pump();
        std::vector<std::string> calls = takeCalls();
        ASSERT_EQ(calls.size(), 2u);  // gameResumed(), then the event
        EXPECT_EQ(calls[1], c.call);
    }
}

}  // namespace
}  // namespace gameluatest
