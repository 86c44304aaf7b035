// The real "native_WexelAccount" against cloudsim: one login for two calls in a
// frame, its completion through RUN with the game's post-login steps and event,
// a failed login's log line, logout's event, and the profile reads.
#include "GameLuaFixture.h"
#include "GameCloudsim.h"

#include <cloudsim/Server.h>

#include <GameLua/services/CloudSession.h>
#include <GameLua/services/CloudWexelAccount.h>
#include <core/test/Await.h>
#include <identity/Identity.h>

namespace gameluatest {
namespace {

// Login requests arrive here: the tests count them to tell one login from two, and put a fault
// here to make a login fail.
constexpr const char* SESSIONS = "/session/1/apps/app/sessions";

// A cloud configuration over one qvs::Identity, seen by the services as a cloud session.
class SessionCloud : public CloudConfiguration {
public:
    // One object carries both interfaces, so a service that got the Identity from getIdentity can
    // also reach the cloud session behind it. Both answers come from the same account and can't
    // disagree.
    struct View : services::Identity, services::CloudSessionHolder {
        explicit View(std::shared_ptr<qvs::Identity> a) : account(std::move(a)) {}
        bool isLoggedIn() const override { return account->isLoggedIn(); }
        std::shared_ptr<qvs::IdentitySessionBase> cloudSession() const override { return account; }
        std::shared_ptr<qvs::Identity> account;
    };
    // The view is made once and returned by each getIdentity call, so a login made through one
    // caller is seen by the others.
    explicit SessionCloud(std::shared_ptr<qvs::Identity> account) : view_(std::make_shared<View>(account)) {}
    std::shared_ptr<services::Identity> getIdentity() override { return view_; }
    bool pollCloudConfiguration() override { return false; }
    void clearFetched() override {}

private:
    std::shared_ptr<View> view_;
};

// Builds a game with recording logic, then the account object over a client pointed at the local
// server. Tests drive it from Lua or through the account pointer and read the result from the
// recorded events.
struct WexelAccountObject : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        makeGame();
        loadRecordingLogic();
        qvs::IdentitySessionParameters p;
        p.serverUrl = server.url();
        p.appId = "app";
        p.version = "2.6.9";
        p.clientSecret = gamelua::detail::cloudClientSecret();
        cloud = std::make_unique<SessionCloud>(std::make_shared<qvs::Identity>(p));
        // The account takes plain pointers to the cloud, the Lua state and the game, so all three
        // must exist by now.
        account = new services::CloudWexelAccount(cloud.get(), state.ptr(), game.ptr());
        // This counted reference keeps the object alive; account is a plain pointer for calls on
        // the concrete type and is not to be used once held is cleared.
        held = account;
    }
    // The reference goes first, then the game, and the cloud last, because the account was built
    // on a plain pointer to it.
    void TearDown() override {
        held = nullptr;
        GameLuaTest::TearDown();
        cloud.reset();
    }
    // Runs code in the globals.
    void global(const std::string& code) {
        io::ByteArrayInputStream in(code.data(), code.size());
        state->execute(&in, "=test", nullptr);
    }
    bool flag(const std::string& expression) {
        global("__flag = " + expression);
        return state->getGlobals()->get<bool>("__flag");
    }
    // Keeps the recorded calls that begin with the prefix, in order; rfind from position 0 can
    // match only at the start. Other script calls are dropped, so tests can compare exact counts.
    std::vector<std::string> events() {
        std::vector<std::string> out;
        for (const std::string& c : takeCalls())
            if (c.rfind("sendEvent(EID_WEXEL", 0) == 0) out.push_back(c);
        return out;
    }

    // Declared before the other members and so destroyed after them: the server outlives the cloud
    // session that talks to it.
    cloudsim::Server server{gameSimOptions()};
    iotest::LogCapture log;
    std::unique_ptr<SessionCloud> cloud;
    services::CloudWexelAccount* account = nullptr;
    lang::Ptr<WexelAccount> held;  // the counted reference, as the game core holds it
};

TEST_F(WexelAccountObject, TwoCallsInAFrameStartOneLoginCompletedOnTheMainThread) {
    EXPECT_TRUE(flag("native_WexelAccount.isAccountAvailable()"));
    // Start-up may already have recorded ads activity, so the test compares against these starting
    // values rather than fixed totals.
    const size_t parameters = services.record.adsCustomParameters.size();
    const int adsStarts = services.record.adsServiceStarts;
    // Both calls run in one chunk with no events pumped between them, so the second finds the
    // login in progress and must not open another session.
    global("native_WexelAccount.loginWexelId() native_WexelAccount.loginWexelId()");
    EXPECT_TRUE(flag("native_WexelAccount.isLoginInProgress()"));
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return !account->isLoginInProgress(); }, 10000));
    EXPECT_EQ(server.count(SESSIONS), 1u);
    const std::vector<std::string> sent = events();
    ASSERT_EQ(sent.size(), 1u);
    // Only the opening is matched as a prefix. The fields are searched for separately, so their
    // order in the printed table doesn't matter.
    EXPECT_EQ(sent[0].rfind("sendEvent(EID_WEXEL_ID_LOGIN_ACCEPTED,{", 0), 0u) << sent[0];
    EXPECT_NE(sent[0].find("promptLogin=false"), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find("profileId="), std::string::npos) << sent[0];
    // The game's post-login steps ran before the event: ad attributes, then the ads service.
    EXPECT_EQ(services.record.adsCustomParameters.size(), parameters + 1);
    EXPECT_EQ(services.record.adsServiceStarts, adsStarts + 1);
    EXPECT_TRUE(flag("native_WexelAccount.isLoggedIn()"));
    EXPECT_EQ(account->getProfileParameter("no such key"), "");
    // A value set as an account parameter must not show up among the profile parameters, so the
    // read gives an empty string.
    global("native_WexelAccount.setAccountParameter('k', 'v') p = native_WexelAccount.getProfileParameter('k')");
    EXPECT_EQ(state->getGlobals()->get<std::string>("p"), "");
}

TEST_F(WexelAccountObject, AFailedLoginIsLoggedAndSendsNothing) {
    cloudsim::Fault f;
    f.path = SESSIONS;
    f.kind = cloudsim::Fault::REPLY;
    f.status = 400;
    f.body = "{\"error\":\"refused\"}";
    server.addFault(f);
    account->loginWexelId();
    // The progress flag has to clear on failure too, or the second login below could not start.
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return !account->isLoginInProgress(); }, 10000));
    EXPECT_TRUE(events().empty());
    bool logged = false;
    // All the conditions must hold for one and the same record. The function pointer is tested
    // first because building a std::string from null is undefined.
    for (const auto& r : log.records)
        logged = logged || (r.tag == "WexelAccount" && r.level == lang::log::ERROR && r.function && std::string(r.function) == "loginFinished" &&
                            r.message.rfind("Login failed: ", 0) == 0 && r.message.find(" => ") != std::string::npos);
    EXPECT_TRUE(logged);
    server.clearFaults();
    account->loginWexelId();  // may be tried again
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return !account->isLoginInProgress(); }, 10000));
    // The failed attempt sent nothing, so the single event belongs to the second login.
    EXPECT_EQ(events().size(), 1u);
}

// No login comes before the logout here, yet the event is still sent, with an empty table.
TEST_F(WexelAccountObject, LogoutAlwaysSendsItsEvent) {
    global("native_WexelAccount.logoutWexelId()");
    EXPECT_EQ(events(), std::vector<std::string>{"sendEvent(EID_WEXEL_ID_LOGOUT_SUCCESS,{})"});
    // errorOf gives "no exception" when the code runs through, so this demands that a table passed
    // as the key raises an error, whatever its text.
    EXPECT_NE(errorOf("native_WexelAccount.getProfileParameter({})"), "no exception");
}

}  // namespace
}  // namespace gameluatest
