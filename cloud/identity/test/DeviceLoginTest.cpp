// The level-1 login against cloudsim: the form cloudsim verifies, the answers it
// can give, the account UUID, and faults on the way.
#include <identity/test/CloudFixture.h>

#include <core/Exception.h>
#include <identity/AccountUUID.h>
#include <identity/LevelOneLogin.h>
#include <lang/Clock.h>
#include <pf/InstallationID.h>

namespace {

using cloudtest::formKeys;
using cloudtest::formValue;

using DeviceLogin = cloudtest::CloudFixture;

// Logs in twice with one identity, so that the two forms can be compared: some fields must change
// with each login and others must not.
TEST_F(DeviceLogin, SignedFormVerifiedByTheServerAndTokensHeld) {
    identity->login();
    identity->login();
    const auto journal = server.journal();
    // Two requests show that a level-1 login goes to the server even while a token from the
    // previous one is held.
    ASSERT_EQ(2u, journal.size());
    EXPECT_EQ(2u, server.identity().issuedCount()) << "cloudsim accepted both signatures";
    const std::vector<std::string> fixed = {"clientId",       "clientSignature", "clientSalt", "clientVersion",
                                            "persistentGuid", "installationId",  "deviceType", "os",
                                            "osVersion",      "sdkVersion",      "tessloVersion"};
    std::vector<std::string> keys = formKeys(journal[0].body);
    // An ASSERT, because the iterator range and keys[11] below would run past the end of a shorter
    // list.
    ASSERT_GE(keys.size(), 12u);
    // The first eleven keys are compared with their order, so adding or moving a field in the form
    // breaks this test.
    EXPECT_EQ(fixed, std::vector<std::string>(keys.begin(), keys.begin() + 11));
    EXPECT_EQ("distributionChannel", keys[11]);
    EXPECT_EQ("Apple", formValue(journal[0].body, "distributionChannel"));
    EXPECT_EQ("4050200", formValue(journal[0].body, "sdkVersion"));
    EXPECT_EQ("67090", formValue(journal[0].body, "tessloVersion"));
    EXPECT_EQ("application/x-www-form-urlencoded", journal[0].header("Content-type"));
    EXPECT_EQ(std::string::npos, journal[0].body.find(cloudtest::SECRET));
    // A new salt for each login also gives a new signature, though the secret and the device
    // fields stay the same.
    EXPECT_NE(formValue(journal[0].body, "clientSalt"), formValue(journal[1].body, "clientSalt"));
    EXPECT_NE(formValue(journal[0].body, "clientSignature"), formValue(journal[1].body, "clientSignature"));
    for (const char* same : {"clientId", "persistentGuid", "installationId", "os", "utcOffset"})
        EXPECT_EQ(formValue(journal[0].body, same), formValue(journal[1].body, same)) << same;

    const qvs::Tokens t = identity->getTokens();
    EXPECT_TRUE(server.identity().isValidAccessToken(t.getAccessToken()));
    EXPECT_EQ("3, 7", t.getSegment());
    // The expiry is held as an absolute time. At least 3590 seconds must remain when this line
    // runs, so the time spent since the login counts against it.
    EXPECT_GE(t.getExpiresAt(), qvs::nowSeconds() + 3590);
    EXPECT_FALSE(t.isExpired());
    expectNoSecretsIn(log.all(), {t.getAccessToken(), t.getRefreshToken()});
}

TEST_F(DeviceLogin, AWrongSecretIsRefused) {
    auto wrong = makeIdentity("NotTheSecret");
    // Known tokens are planted first, so the last check can show that a refused login didn't
    // replace them.
    wrong->setTokens(qvs::Tokens("old", "oldR", 0, "1"));
    try {
        wrong->login();
        FAIL() << "no exception";
    } catch (const qvs::Exception& e) {
        EXPECT_STREQ("Login level 1 failure: 401", e.what());
        EXPECT_EQ(401, e.getCode());
    }
    EXPECT_EQ("old", wrong->getCurrentAccessToken());
}

// Runs canned answers through the login. An expiresIn of 0 or -5 gives an expiry of 0, meaning
// never; a segment that is the number 5 counts as absent; a missing expiresIn is a parse error. An
// empty refresh token is refused with the same text as an empty access token, and 201 fails
// although its body is well formed.
TEST_F(DeviceLogin, AnswersTheParserAcceptsOrRefuses) {
    const std::string path = qvs::ACCESS_PATH;
    const struct {
        int status;
        std::string body;
        std::string error;  // "" when the login succeeds
        // The HTTP status when the status is refused, -1 when the body is.
        int code;
        bool neverExpires;
        std::string segment;
    } cases[] = {
        {200, "{\"accessToken\":\"a\",\"refreshToken\":\"r\",\"expiresIn\":0}", "", 0, true, ""},
        {200, "{\"accessToken\":\"a\",\"refreshToken\":\"r\",\"expiresIn\":-5,\"segment\":5}", "", 0, true, ""},
        {200, "{\"accessToken\":\"a\",\"refreshToken\":\"r\",\"expiresIn\":60,\"segment\":\"s\"}", "", 0, false, "s"},
        {200, "{\"accessToken\":\"a\",\"refreshToken\":\"\",\"expiresIn\":60}", "Server responded with empty access token",
         -1, false, ""},
        {200, "{\"accessToken\":\"\",\"refreshToken\":\"r\",\"expiresIn\":60}", "Server responded with empty access token",
         -1, false, ""},
        {201, "{\"accessToken\":\"a\",\"refreshToken\":\"r\",\"expiresIn\":60}", "Login level 1 failure: 201", 201, false,
         ""},
        {200, "not json", "JSON parse error when parsing access response", -1, false, ""},
        {200, "{\"accessToken\":\"a\",\"refreshToken\":\"r\"}", "JSON parse error when parsing access response", -1,
         false, ""},
        {200, "{\"accessToken\":1,\"refreshToken\":\"r\",\"expiresIn\":6}", "JSON parse error when parsing access response",
         -1, false, ""},
    };
    for (const auto& c : cases) {
        // A new identity for each case, so tokens accepted in one case can't hide a failure in the
        // next.
        auto id = makeIdentity(cloudtest::SECRET);
        id->setTokens(qvs::Tokens("before", "beforeR", 0, "old"));
        // The canned reply serves one request, so this login uses it up and the next case starts
        // without leftovers.
        reply(path, c.status, c.body);
        try {
            id->login();
            // Reached only when login() didn't throw; a case that expects an error then fails
            // here, because its text isn't empty. The catch does the reverse for cases that should
            // succeed.
            EXPECT_EQ("", c.error) << c.body;
            const qvs::Tokens t = id->getTokens();
            EXPECT_EQ("a", t.getAccessToken());
            EXPECT_EQ(c.neverExpires, t.getExpiresAt() == 0) << c.body;
            EXPECT_EQ(c.segment.empty() ? "old" : c.segment, t.getSegment()) << "an empty segment keeps the old one";
        } catch (const qvs::Exception& e) {
            EXPECT_EQ(c.error, e.what()) << c.body;
            EXPECT_EQ(c.code, e.getCode()) << c.body;
            EXPECT_EQ("before", id->getCurrentAccessToken()) << "a failed login leaves the tokens";
        }
    }
}

TEST_F(DeviceLogin, AccountUuidIsTheInstallationIdUntilRenewed) {
    const std::string installation = pf::getInstallationID();
    EXPECT_EQ(installation, qvs::getAccountUUID());
    identity->login();
    // The form's installationId carries the account UUID, which equals the installation id until
    // it is renewed.
    EXPECT_EQ(installation, formValue(server.journal()[0].body, "installationId"));

    qvs::generateNewAccountUUID();
    const std::string renewed = qvs::getAccountUUID();
    EXPECT_NE(installation, renewed);
    // 36 characters is the usual text form of a UUID: 32 hex digits and 4 hyphens.
    EXPECT_EQ(36u, renewed.size());
    EXPECT_EQ(installation, pf::getInstallationID()) << "the installation id itself stays";
    identity->login();
    // The same identity object sends the new value, so the UUID is looked up at each login and not
    // kept from construction.
    EXPECT_EQ(renewed, formValue(server.journal()[1].body, "installationId"));
    bool logged = false;
    for (const auto& m : log.messages()) logged |= m == "Generating New Account UUID : " + renewed;
    EXPECT_TRUE(logged);

    io::setAppDataPath(dir.path + "/");  // a restart reads the registry file again
    EXPECT_EQ(renewed, qvs::getAccountUUID());
}

// Each fault gives one clear exception, the tokens stay, and the next login works.
TEST_F(DeviceLogin, FaultsOnTheWayFailCleanly) {
    const std::string path = qvs::ACCESS_PATH;
    // Shortens the wait for the STALL case to 300 ms, well inside the five-second limit below.
    // TearDown sets the timeout back to 60000.
    net::setDefaultIdleTimeoutMillis(300);
    const struct {
        cloudsim::Fault::Kind kind;
        size_t bytes;
        // Just the beginning is compared, as the code at the end of a transport message can
        // differ. Only the stall names its own, -1001.
        std::string start;  // of the message
        int code;
    } cases[] = {
        {cloudsim::Fault::REPLY, 0, "Login level 1 failure: 500", 500},
        {cloudsim::Fault::MALFORMED, 0, "JSON parse error when parsing access response", -1},
        {cloudsim::Fault::CLOSE_AFTER, 10, "HTTP Exception: HTTP request failed with code ", -1},
        {cloudsim::Fault::RESET, 0, "HTTP Exception: HTTP request failed with code ", -1},
        {cloudsim::Fault::STALL, 0, "HTTP Exception: HTTP request failed with code -1001", -1},
    };
    std::vector<std::string> issued;
    for (const auto& c : cases) {
        identity->setTokens(qvs::Tokens("kept", "keptR", 0, "k"));
        // Armed for one request: the first login meets the fault and the second one below reaches
        // the working service.
        fault(path, c.kind, 1, c.bytes);
        const auto started = std::chrono::steady_clock::now();
        try {
            identity->login();
            ADD_FAILURE() << "no exception for fault " << c.kind;
        } catch (const qvs::Exception& e) {
            // Position 0 means that the message starts with the expected text.
            EXPECT_EQ(0u, std::string(e.what()).find(c.start)) << e.what();
            EXPECT_EQ(c.code, e.getCode()) << e.what();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_EQ("kept", identity->getCurrentAccessToken());
        identity->login();
        // Tokens are collected after every recovery, so the final log check covers all five
        // rounds.
        issued.push_back(identity->getCurrentAccessToken());
        issued.push_back(identity->getRefreshToken());
    }
    expectNoSecretsIn(log.all(), issued);
}

}  // namespace
