// The game's cloud start-up with cloud settings given: its frames poll the account
// login, which runs against the local cloud while frames go on, and the game
// learns of the identity service once the outcome reached the main thread. The
// account, server time and ads parameters then work over that one identity and
// its one login.
#include "GameLuaFixture.h"
#include "GameCloudsim.h"

#include <chrono>
#include <functional>
#include <thread>

#include <cloudsim/AccountService.h>
#include <cloudsim/IdentityService.h>
#include <cloudsim/Server.h>
#include <GameLua/services/CloudSession.h>
#include <core/CloudRegistry.h>
#include <core/NetworkTime.h>
#include <core/test/Await.h>
#include <identity/detail/IdentityImpl.h>
#include <payment/TransactionQueue.h>

namespace gameluatest {
namespace {

constexpr const char* SESSIONS = "/session/1/apps/PlumoraFull/sessions";
constexpr const char* TIME = "/session/1/apps/PlumoraFull/time";

struct GameCloudLogin : GameLuaTest {
    void TearDown() override {
        GameLuaTest::TearDown();
        // An accepted login set the payment service up; its process-wide queue goes with the game.
        qvs::payment::TransactionQueue::shutdown();
    }
    // Frames until done, at most 20 s of them; the scripts' sendEvent calls are
    // collected in sent.
    bool playUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            game->update(0.01f);
            pump();
            for (const std::string& c : takeCalls())
                if (c.rfind("sendEvent(", 0) == 0) sent.push_back(c);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // The sent events that start with prefix.
    std::vector<std::string> sentStarting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& c : sent)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    std::function<bool()> sentOne(const std::string& prefix) const {
        return [this, prefix] { return !sentStarting(prefix).empty(); };
    }
    // Where in the server's journal the first request to path is; -1 when none.
    int firstRequest(const std::string& path) const {
        const auto journal = server.journal();
        for (size_t i = 0; i < journal.size(); ++i)
            if (journal[i].path == path) return static_cast<int>(i);
        return -1;
    }

    cloudsim::Server server{gameSimOptions()};
    iotest::LogCapture log;
    std::vector<std::string> sent;
};

TEST_F(GameCloudLogin, TheGameStartsWithTheAccountLoggedIn) {
    services.script.cloud = services::CloudSettings{server.url(), false};
    makeGame();
    loadRecordingLogic();
    EXPECT_FALSE(game->cloudConfiguration->getIdentity()->isLoggedIn());
    ASSERT_TRUE(playUntil(sentOne("sendEvent(EID_SERVICE_AVAILABILITY")));
    EXPECT_EQ(sentStarting("sendEvent(EID_SERVICE_AVAILABILITY"),
              std::vector<std::string>{
                  "sendEvent(EID_SERVICE_AVAILABILITY_CHANGED,{available=true,serviceName=identityLevel2})"});
    EXPECT_TRUE(game->cloudConfiguration->getIdentity()->isLoggedIn());
    EXPECT_TRUE(log.has(lang::log::INFO, "cloud: account logged in, segment \"3, 7\", account state 0, public account id \"pub-"));
    EXPECT_EQ(server.count(SESSIONS), 1u);
    EXPECT_EQ(services.record.cloudPolls, 0) << "the scripted stand-in is not used";
    EXPECT_EQ(services.record.accountInitializations, 1);
    EXPECT_EQ(services.record.accountLogins, 1);

    // The account's login and the server time, made before the first frame, both
    // go on the configuration's login: still one session request.
    ASSERT_TRUE(playUntil(sentOne("sendEvent(EID_WEXEL_ID_LOGIN_ACCEPTED")));
    ASSERT_TRUE(playUntil(sentOne("sendEvent(EID_SERVER_TIME_")));
    EXPECT_EQ(sentStarting("sendEvent(EID_SERVER_TIME_"),
              std::vector<std::string>{"sendEvent(EID_SERVER_TIME_SYNCHRONIZED_OK,nil)"});
    EXPECT_EQ(server.count(SESSIONS), 1u);
    ASSERT_EQ(server.count(TIME), 1u);
    EXPECT_GT(firstRequest(TIME), firstRequest(SESSIONS)) << "the server time waited for the login";
    for (const auto& x : server.journal())
        if (x.path == TIME) {
            EXPECT_TRUE(server.identity().isValidAccessToken(x.header("X-Access-Token"))) << "the login's token";
        }
    const std::string accepted = sentStarting("sendEvent(EID_WEXEL_ID_LOGIN_ACCEPTED")[0];
    EXPECT_NE(accepted.find("promptLogin=false"), std::string::npos) << accepted;
    EXPECT_NE(accepted.find("profileId=acc-"), std::string::npos) << accepted;
}

// A service made over the game's identity that asks before the first frame (as
// the ads service does) waits for the configuration's login and asks again with
// its token: the device still logs in once.
TEST_F(GameCloudLogin, AServiceAskingBeforeTheLoginWaitsForIt) {
    services.script.cloud = services::CloudSettings{server.url(), false};
    makeGame();
    loadRecordingLogic();
    qvs::NetworkTime early(services::cloudSessionOf(game->cloudConfiguration->getIdentity()));
    bool answered = false, ok = false;
    early.sync(
        [&](unsigned long long) {
            ok = true;
            answered = true;
        },
        [&](int, const std::string&) { answered = true; });
    ASSERT_TRUE(cloudtest::awaitTrue([&] { return server.count(TIME) >= 1; }, 10000));
    // Its refusal handled, the service waits: no login of its own.
    cloudtest::pumpUntil([] { return false; }, 300);
    EXPECT_FALSE(answered);
    EXPECT_EQ(server.count(SESSIONS), 0u) << "nothing logs in before the first frame";
    ASSERT_TRUE(playUntil([&] { return answered; }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(server.count(SESSIONS), 1u);
    const auto journal = server.journal();
    const int login = firstRequest(SESSIONS);
    ASSERT_GT(login, 0);
    EXPECT_EQ(journal[0].path, TIME);
    EXPECT_EQ(journal[0].header("X-Access-Token"), "");
    for (size_t i = static_cast<size_t>(login) + 1; i < journal.size(); ++i)
        if (journal[i].path == TIME) {
            EXPECT_TRUE(server.identity().isValidAccessToken(journal[i].header("X-Access-Token")));
        }
    // The configuration hears the shared login's outcome on a later frame than
    // the service may.
    EXPECT_TRUE(playUntil([&] { return log.has(lang::log::INFO, "cloud: account logged in, segment "); }))
        << "the configuration's own login";
}

// A configuration login the server refuses: the server time, waiting for it,
// sends its request without a token and logs nothing in by itself.
TEST_F(GameCloudLogin, AfterAFailedLoginTheServerTimeDoesNotLogIn) {
    cloudsim::Fault refused;
    refused.path = SESSIONS;
    refused.kind = cloudsim::Fault::REPLY;
    refused.status = 503;
    refused.count = 1;
    server.addFault(refused);
    services.script.cloud = services::CloudSettings{server.url(), false};
    makeGame();
    loadRecordingLogic();
    ASSERT_TRUE(playUntil(sentOne("sendEvent(EID_SERVER_TIME_")));
    EXPECT_EQ(sentStarting("sendEvent(EID_SERVER_TIME_"),
              std::vector<std::string>{"sendEvent(EID_SERVER_TIME_ERROR,{error=ERROR_COULD_NOT_RESOLVE_HOST})"});
    EXPECT_TRUE(log.has(lang::log::INFO, "cloud: offline (Login failed: "));
    for (int i = 0; i < 20; ++i) {
        game->update(0.01f);
        pump();
    }
    EXPECT_EQ(server.count(SESSIONS), 1u) << "only the configuration's login";
    EXPECT_EQ(server.count(TIME), 1u);
    EXPECT_FALSE(game->cloudConfiguration->getIdentity()->isLoggedIn());
}

TEST_F(GameCloudLogin, OfflineTheGamePlaysOnWithoutTheService) {
    services.script.cloud = services::CloudSettings{server.url(), true};
    makeGame();
    loadRecordingLogic();
    for (int i = 0; i < 20; ++i) {
        game->update(0.01f);
        pump();
    }
    EXPECT_TRUE(log.has(lang::log::INFO, "cloud: offline (offline setting)"));
    EXPECT_EQ(server.count(SESSIONS), 0u);
    EXPECT_EQ(server.journal().size(), 0u) << "offline, nothing is sent";
    EXPECT_FALSE(game->cloudConfigurationApplied);
    int updates = 0;
    for (const std::string& c : takeCalls()) updates += c.rfind("update(", 0) == 0;
    EXPECT_EQ(updates, 20) << "every frame ran the script's update";
}

// The stand-ins with the ads object that records what the game hands it.
class RecordedAdsServices : public services::StandInServices {
public:
    struct Ads : WexelAds {
        explicit Ads(std::vector<std::map<std::string, std::string>>& p) : parameters(p) {}
        void initializeAdsService() override {}
        void setCustomParameters(const std::map<std::string, std::string>& p) override { parameters.push_back(p); }
        void setActive(bool) override {}
        std::vector<std::map<std::string, std::string>>& parameters;
    };
    WexelAds* makeAds(CloudConfiguration*, WexelAccount*, lua::LuaState*, gr::Context*, game::Resources*, int, int,
                      bool, const std::vector<uint8_t>&) override {
        ads.push_back(std::make_unique<Ads>(parameters));
        return ads.back().get();
    }
    std::vector<std::map<std::string, std::string>> parameters;
    std::vector<std::unique_ptr<Ads>> ads;
};

struct GameCloudLoginProfile : GameCloudLogin {
    RecordedAdsServices recorded;
    services::ScopedServices scopedRecorded{recorded};
};

// A returning player whose profile at the server holds age and gender: the
// accepted login hands the ads object all four parameters, and a second
// accepted login sets the payment service up no second time.
TEST_F(GameCloudLoginProfile, AProfileWithAgeAndGenderGivesAllFourAdParameters) {
    util::JSON personal(util::JSON::Type::Object);
    personal["age"] = std::string("34");
    personal["gender"] = std::string("female");
    const std::string accountId = server.accounts().createAccount(personal);
    qvs::CloudRegistry().setValue(qvs::identity::IdentityImpl::REFRESH_TOKEN_KEY,
                                  server.accounts().issueRefreshToken(accountId));
    recorded.script.cloud = services::CloudSettings{server.url(), false};
    makeGame();
    loadRecordingLogic();
    run("customerString = 'c-77'");
    ASSERT_TRUE(playUntil(sentOne("sendEvent(EID_WEXEL_ID_LOGIN_ACCEPTED")));
    const std::map<std::string, std::string> all = {
        {"age", "34"}, {"customer", "c-77"}, {"gender", "female"}, {"version", "2.6.9"}};
    ASSERT_EQ(recorded.parameters.size(), 1u);
    EXPECT_EQ(recorded.parameters[0], all);
    // Other events (the server time's) may follow in the same frame.
    const std::vector<std::string> accepted = sentStarting("sendEvent(EID_WEXEL_ID_LOGIN_ACCEPTED");
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_NE(accepted[0].find("profileId=" + accountId), std::string::npos) << accepted[0];
    EXPECT_EQ(recorded.record.paymentsMade, 1);
    ASSERT_NE(game->payment, nullptr);

    sent.clear();
    run("_G.native_WexelAccount.loginWexelId()");
    ASSERT_TRUE(playUntil(sentOne("sendEvent(EID_WEXEL_ID_LOGIN_ACCEPTED")));
    ASSERT_EQ(recorded.parameters.size(), 2u);
    EXPECT_EQ(recorded.parameters[1], all);
    EXPECT_EQ(recorded.record.paymentsMade, 1) << "the payment set-up runs once across two logins";
    EXPECT_EQ(recorded.record.accountLogins, 2);
    EXPECT_EQ(server.count(SESSIONS), 1u) << "the logged-in identity sends no second login";
}

}  // namespace
}  // namespace gameluatest
