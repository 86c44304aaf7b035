// The identity service's session login against cloudsim: the request, the
// answer's effects, the status policy, restarts, events and callbacks.
#include <identity/test/IdentityFixture.h>

#include <core/ServerLogger.h>
#include <core/test/EngineLogCapture.h>
#include <core/test/SecretAnswers.h>
#include <identity/IdentityBase.h>

#include <algorithm>

namespace {

using Strings = std::vector<std::string>;

// Follows the session login from the stored values through the request to the server's answer, and
// from there to events, callbacks and storage. Logins run in the background, so each test that
// starts one pumps before it looks at the notes. An identity reads its stored profile when it is
// built, which is why values are planted before makeIdentity() is called.
class IdentityLogin : public cloudtest::IdentityFixture {};

TEST_F(IdentityLogin, FirstLoginSendsTheSignedDefinitionAndStoresTheAnswer) {
    auto identity = makeIdentity();
    login(*identity);
    ASSERT_TRUE(awaitCallbacks(1));
    // The order is part of the check: on success the event comes before the caller's callback.
    EXPECT_EQ((Strings{"succeeded", "success"}), seen);

    ASSERT_EQ(1u, sessionPosts());
    const cloudsim::Exchange x = server.journal().back();
    EXPECT_EQ("", x.header("X-Access-Token"));
    const util::JSON body = util::JSON::parse(x.body);
    // With no refresh token stored, the request carries null in its place.
    EXPECT_TRUE(body["refresh"]["token"].isNull());
    EXPECT_EQ("app", body["access"].getString("clientId"));
    EXPECT_EQ("4050200", body["access"].getString("sdkVersion"));
    // The login definition is signed, but the secret itself must not appear in the request body.
    EXPECT_EQ(std::string::npos, x.body.find(cloudtest::SECRET));

    EXPECT_TRUE(identity->isLoggedIn());
    const std::string accountId = identity->getAccountId();
    EXPECT_EQ(accountId, accounts().accountOfAccessToken(identity->getCurrentAccessToken()));
    // The profile is compared as text, so the stored copy must match the service's compact form
    // character for character.
    EXPECT_EQ(accounts().profile(accountId).toString(false), cloudValue("CloudUserProfile_default"));
    EXPECT_EQ(accountId, accounts().accountOfRefreshToken(cloudValue("WexelIdentityRefreshToken")));
    EXPECT_EQ(0, identity->getAccountState());
    EXPECT_EQ(accounts().profile(accountId).getString("publicAccountId"), identity->getPublicAccountId());
    const Strings headers = identity->getHeaders();
    // The positions are fixed: the access token header comes first, the segments second.
    EXPECT_EQ("X-Access-Token: " + identity->getCurrentAccessToken(), headers.at(0));
    EXPECT_EQ("Wexel-Sgs: 3, 7", headers.at(1));
    expectNoSecretsIn(log.all(), {identity->getCurrentAccessToken(), cloudValue("WexelIdentityRefreshToken")});
}

TEST_F(IdentityLogin, ARestartLogsInAsThePreviousUser) {
    std::string accountId;
    {
        // The inner scope drops the first identity, so the second can know the user only from the
        // stored values.
        auto first = makeIdentity();
        login(*first);
        ASSERT_TRUE(awaitCallbacks(1));
        accountId = first->getAccountId();
    }
    // Read before the second login, which may replace the stored token, so that it can be compared
    // with the one sent.
    const std::string stored = cloudValue("WexelIdentityRefreshToken");
    auto second = makeIdentity();
    EXPECT_EQ(accountId, second->getAccountId()) << "the cached profile is there before any login";
    login(*second);
    // The count runs over the whole test, so the first login's callback is one of the two.
    ASSERT_TRUE(awaitCallbacks(2));
    EXPECT_EQ(stored, util::JSON::parse(server.journal().back().body)["refresh"].getString("token"));
    EXPECT_EQ(accountId, second->getAccountId());
    // A login that lost the refresh token would have created a second account.
    EXPECT_EQ(1u, accounts().accountCount());
    EXPECT_NE(std::string::npos,
              log.all().find("RefreshToken is available, login as previous user with account id " + accountId));
}

TEST_F(IdentityLogin, AHeldTokenMakesNoRequest) {
    auto identity = makeIdentity();
    login(*identity);
    ASSERT_TRUE(awaitCallbacks(1));
    login(*identity);
    ASSERT_TRUE(awaitCallbacks(2));
    // Still the one post of the first login: the second call finds a token and reports success
    // without asking the server.
    EXPECT_EQ(1u, sessionPosts());
    EXPECT_EQ("success", seen.back());
}

// An engine record at INFO or above with exactly this message, or null.
const lang::log::Record* infoRecord(const std::vector<lang::log::Record>& records, const std::string& message) {
    // Levels are compared as numbers from ERROR to INFO, which leaves out records outside that
    // range. The pointer returned refers into the given vector, so use it only while that lives;
    // the callers here just test it for null.
    for (const auto& r : records)
        if (r.message == message && r.level >= lang::log::ERROR && r.level <= lang::log::INFO) return &r;
    return nullptr;
}

TEST_F(IdentityLogin, ARefusedStoredTokenIsDroppedAndTheLoginRetriedWithoutIt) {
    cloudtest::EngineLogCapture engineLog;
    setCloudValue("WexelIdentityRefreshToken", "revoked-token");
    auto identity = makeIdentity();
    login(*identity);
    ASSERT_TRUE(awaitCallbacks(1));
    // The refused first attempt stays hidden from the caller, who sees one event and one callback
    // as in a plain login.
    EXPECT_EQ((Strings{"succeeded", "success"}), seen);
    // The first post carries the stored token and gets the 401, the second goes out with null.
    // ASSERT protects the two journal indexes below.
    ASSERT_EQ(2u, sessionPosts());
    const auto journal = server.journal();
    EXPECT_EQ("revoked-token", util::JSON::parse(journal[0].body)["refresh"].getString("token"));
    EXPECT_TRUE(util::JSON::parse(journal[1].body)["refresh"]["token"].isNull());
    // The new login's token has taken the place of the refused one, so the next start won't run
    // into the same 401.
    EXPECT_NE("revoked-token", cloudValue("WexelIdentityRefreshToken"));
    EXPECT_TRUE(infoRecord(engineLog.records(),
                           "Received an HTTP_UNAUTHORIZED (401) from the server. Retrying without a refresh token..."));
}

TEST_F(IdentityLogin, StatusPolicy) {
    cloudtest::EngineLogCapture engineLog;
    // Only this message makes a 403 log the user out; other JSON and text that isn't JSON just
    // fail the login.
    const std::string disabled = R"({"message":"Account doesn't exist or is disabled."})";
    struct Case {
        int status;
        std::string body;
        // The entries must come in this order, which depends on the status: 400, 403 and 412 call
        // back before the failure event, 401 and 503 after it.
        Strings expected;
    };
    const Case cases[] = {
        {400, "bad", {"failure 4 Client credentials are not valid", "failed 400"}},
        {401, "who", {"failed 401", "failure 401 Login failed: who"}},
        {403, "{\"message\":\"other\"}", {"failure 2 {\"message\":\"other\"}", "failed 403"}},
        {403, "not json", {"failure 2 not json", "failed 403"}},
        {403, disabled, {"failure 2 " + disabled, "logged out", "failed 403"}},
        {412, "later", {"failure 3 later", "failed 412"}},
        {503, "busy", {"failed 503", "failure 503 Login failed: busy"}},
    };
    for (const Case& c : cases) {
        seen.clear();
        // Planted again in every round, because the round with the disabled account clears it.
        setCloudValue("CloudUserProfile_default", "{\"accountId\":\"kept\"}");
        auto identity = makeIdentity();
        reply("/session/1/apps/app/sessions", c.status, c.body);
        login(*identity);
        // Waits for events and callbacks together, since an event may follow the callback. The
        // disabled account needs three entries, the others two.
        ASSERT_TRUE(awaitSeen(c.expected.size())) << c.status << "; seen " << ::testing::PrintToString(seen);
        EXPECT_EQ(c.expected, seen) << c.status << " " << c.body;
        EXPECT_FALSE(identity->isLoggedIn());
        const bool loggedOut = c.body == disabled;
        EXPECT_EQ(loggedOut ? "" : "{\"accountId\":\"kept\"}", cloudValue("CloudUserProfile_default")) << c.status;
    }
    // Seven cases and seven posts, so even the 401 is sent only once when there is no token to
    // leave out.
    EXPECT_EQ(7u, sessionPosts()) << "no retry without a refresh token";
    EXPECT_TRUE(infoRecord(engineLog.records(),
                           "Received an HTTP_UNAUTHORIZED (401) from the server when no refresh token was provided. "
                           "If the server was doing its job properly, this should have never occurred. Throwing "
                           "default exception..."));
}

TEST_F(IdentityLogin, UnreadableAnswersAndTransportFailuresAreReportedOnce) {
    setCloudValue("CloudUserProfile_default", "{\"accountId\":\"kept\"}");
    const std::string noConfig = R"({"segments":[1],"userAuth":{"accessToken":"a","refreshToken":"r","expiresIn":60}})";
    // Drops the last brace, adds a config member and closes the object again. The JSON is
    // therefore well formed, and what is wrong is the array [1] as the value of "k".
    const std::string badConfig = noConfig.substr(0, noConfig.size() - 1) + R"(,"config":{"k":[1]}})";
    using K = cloudsim::Fault;
    struct Case {
        K::Kind kind;
        int status;
        std::string body;
        const char* name;
    };
    const Case cases[] = {{K::MALFORMED, 0, "", "malformed"},    {K::REPLY, 200, noConfig, "no config"},
                          {K::REPLY, 200, badConfig, "bad config"}, {K::CLOSE_AFTER, 0, "", "cut"},
                          {K::RESET, 0, "", "reset"},             {K::REVOKED_REFRESH, 0, "", "revoked"},
                          {K::REPLY, 500, "x", "500"}};
    for (const Case& c : cases) {
        seen.clear();
        cloudsim::Fault f;
        f.path = "/session/1/apps/app/sessions";
        f.kind = c.kind;
        f.count = 1;
        f.status = c.status;
        f.body = c.body;
        f.bytes = 10;
        server.addFault(f);
        auto identity = makeIdentity();
        login(*identity);
        // The longer settling time of 200 ms gives a second callback the chance to arrive before
        // the count is checked.
        ASSERT_TRUE(awaitCallbacks(1, 200)) << c.name;
        EXPECT_EQ(1u, callbackCount()) << c.name;
        EXPECT_EQ(std::string::npos, seen.back().find("success")) << c.name;
        EXPECT_FALSE(identity->isLoggedIn()) << c.name;
        const std::string stored = cloudValue("WexelIdentityRefreshToken");
        // The answer without a config does contain a refresh token, "r", but nothing of an answer
        // that failed may be stored.
        EXPECT_TRUE(stored.empty() || stored == "<absent>") << c.name << ": " << stored;
        EXPECT_EQ("{\"accountId\":\"kept\"}", cloudValue("CloudUserProfile_default")) << c.name;
    }
    // A 200 the client cannot read also raises the failure event, with code -1.
    seen.clear();
    reply("/session/1/apps/app/sessions", 200, noConfig);
    auto identity = makeIdentity();
    login(*identity);
    ASSERT_TRUE(awaitCallbacks(1));
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("failed -1", seen[0]);
    // Only the start of the text is fixed, so the reason after the code can change without
    // breaking this.
    EXPECT_EQ(0u, seen[1].find("failure -1 ")) << seen[1];
}

// An unreadable session answer holds tokens: its failure quotes none of it, to
// the login's caller or to any log.
TEST_F(IdentityLogin, AnUnreadableSessionAnswerQuotesNoToken) {
    cloudtest::EngineLogCapture engineLog;
    for (const std::string& body : cloudtest::unreadableAnswersWithToken()) {
        seen.clear();
        auto identity = makeIdentity();
        reply("/session/1/apps/app/sessions", 200, body);
        login(*identity);
        ASSERT_TRUE(awaitCallbacks(1)) << body;
        // The whole message is compared, and it is the same for every body, so no part of the
        // answer can slip into it.
        EXPECT_EQ((Strings{"failed -1", "failure -1 JSON parse error when parsing session response"}), seen) << body;
    }
    // The captured log and the engine's records are checked separately, as a token could show up
    // in just one of them.
    EXPECT_FALSE(cloudtest::showsToken(log.all())) << log.all();
    for (const auto& r : engineLog.records()) EXPECT_FALSE(cloudtest::showsToken(r.message)) << r.message;
}

TEST_F(IdentityLogin, EachLoginCallHearsOfItsOwnFailure) {
    auto identity = makeIdentity();
    // Two replies with the same status, so that each login has a failure of its own to report.
    reply("/session/1/apps/app/sessions", 412, "first");
    reply("/session/1/apps/app/sessions", 412, "second");
    login(*identity, qvs::Identity::LOGIN_DEVICE, "A ");
    login(*identity, qvs::Identity::LOGIN_DEVICE, "B ");
    ASSERT_TRUE(awaitCallbacks(2, 300));
    Strings callbacks;
    // Failure events are skipped, and the first two characters of a callback are its label: "A
    // failure 3 first" becomes "A ".
    for (const auto& s : seen)
        if (s.find("failure") != std::string::npos) callbacks.push_back(s.substr(0, 2));
    // The callbacks may arrive in either order, so they are sorted before the comparison.
    std::sort(callbacks.begin(), callbacks.end());
    EXPECT_EQ((Strings{"A ", "B "}), callbacks);
}

TEST_F(IdentityLogin, DebugLoggingFollowsTheConfiguration) {
    util::JSON config(util::JSON::Type::Object);
    // The setting is sent as the text "false" and not as a JSON boolean.
    config["sdkDebugLoggingEnabled"] = std::string("false");
    server.setSection("configuration", config);
    auto identity = makeIdentity();
    login(*identity);
    ASSERT_TRUE(awaitCallbacks(1));
    EXPECT_FALSE(qvs::ServerLogger::isEnabled());

    config["sdkDebugLoggingEnabled"] = std::string("true");
    server.setSection("configuration", config);
    // Without this logout the identity would still hold its token, the next login would make no
    // request, and the changed configuration would never arrive.
    identity->logout();
    login(*identity);
    ASSERT_TRUE(awaitCallbacks(2));
    EXPECT_TRUE(qvs::ServerLogger::isEnabled());
    // The logger is reached through a static instance, so its state outlasts this test and is
    // cleared while the identity still exists.
    qvs::ServerLogger::getInstance().clearIdentity(nullptr);
}

TEST_F(IdentityLogin, AccountStates) {
    // A profile without a public account id gives 2. With one, an email or an external network
    // gives 1, but the network counts only with an id of its own: "G" gives 1, the same entry
    // without it 0.
    const std::pair<const char*, int> cases[] = {
        {"", 2},
        {R"({"accountId": "a"})", 2},
        {R"({"publicAccountId": "p", "personal": {"email": ""}})", 0},
        {R"({"publicAccountId": "p", "personal": {"email": "e@x"}})", 1},
        {R"({"publicAccountId": "p", "externalNetworks": [{"provider": "gamecenter", "id": "G"}]})", 1},
        {R"({"publicAccountId": "p", "externalNetworks": [{"provider": "gamecenter"}]})", 0},
    };
    for (const auto& c : cases) {
        setCloudValue("CloudUserProfile_default", c.first);
        // No login takes place; the state comes from the stored profile alone.
        EXPECT_EQ(c.second, makeIdentity()->getAccountState()) << c.first;
    }
}

TEST_F(IdentityLogin, LogoutEmptiesTheStoredValuesAndSaysSo) {
    auto identity = makeIdentity();
    login(*identity);
    ASSERT_TRUE(awaitCallbacks(1));
    identity->logout();
    // Three entries are expected in all: the login's event, its callback, and the logout event.
    cloudtest::pumpUntil([&] { return seen.size() == 3; });
    EXPECT_EQ("logged out", seen.back());
    EXPECT_EQ("", cloudValue("WexelIdentityRefreshToken"));
    EXPECT_EQ("", cloudValue("CloudUserProfile_default"));
    EXPECT_FALSE(identity->isLoggedIn());
    // Back to the state of an identity that has no public account id.
    EXPECT_EQ(2, identity->getAccountState());
}

}  // namespace
