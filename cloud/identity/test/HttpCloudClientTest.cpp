// Token-carrying service requests: login before sending, one re-login after a
// 401, statuses outside 2xx thrown, and faults on a service request.
#include <identity/test/CloudFixture.h>

#include <core/Exception.h>
#include <core/test/RecordingProxy.h>
#include <identity/HttpCloudClient.h>
#include <identity/LevelOneLogin.h>

namespace {

// Posts service requests through a blocking client to a simulated server whose ping route checks
// the access token itself, so a 204 proves that the token sent was valid. The tests judge a call
// by its returned status or its exception, then by the requests recorded and the number of logins.
// Faults are set up before the post they are meant for. Because the counts are totals for a test,
// each expected number includes the logins made earlier in it.
const std::string PING = "/svc/1/apps/app/ping";

class CloudClientTest : public cloudtest::CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        server.route("POST", PING, [this](cloudsim::Exchange& x) {
            const bool valid = server.identity().isValidAccessToken(x.header("X-Access-Token"));
            x.status = valid ? 204 : 401;
            if (!valid) x.responseBody = "{\"error\":\"unknown token\"}";
        });
    }
    qvs::ServiceRequest ping(int timeout = -1) {
        qvs::ServiceRequest r("svc", "1", "ping", true);
        // A negative timeout leaves the request's own default in place, while 0 is passed on; the
        // second STALL case below needs that difference.
        if (timeout >= 0) r.setTimeout(timeout);
        return r;
    }
    size_t logins() { return server.count(qvs::ACCESS_PATH); }
    qvs::HttpCloudClient client;
};

TEST_F(CloudClientTest, EmptyTokenLogsInFirst) {
    const net::HttpResponse r = client.post(*identity, ping(), false);
    EXPECT_EQ(204, r.statusCode);
    EXPECT_EQ(1u, logins());
    const auto journal = server.journal();
    // Entry 0 is the login and entry 1 the ping, so a size of two also shows that no ping went out
    // before the token was there.
    ASSERT_EQ(2u, journal.size());
    EXPECT_EQ(identity->getCurrentAccessToken(), journal[1].header("X-Access-Token"));
    EXPECT_EQ("3, 7", journal[1].header("Wexel-Sgs"));
    client.post(*identity, ping(), false);
    EXPECT_EQ(1u, logins()) << "a held token is used as it is";
}

TEST_F(CloudClientTest, OneReloginAfter401ThenThrows) {
    identity->login();
    const std::string first = identity->getCurrentAccessToken();
    // One refusal gives four requests in all: login, refused ping, second login, accepted ping.
    // The pings are therefore entries 1 and 3.
    fault(PING, cloudsim::Fault::EXPIRED_TOKEN, 1);
    EXPECT_EQ(204, client.post(*identity, ping(), false).statusCode);
    EXPECT_EQ(2u, logins());
    auto journal = server.journal();
    ASSERT_EQ(4u, journal.size());
    EXPECT_EQ(first, journal[1].header("X-Access-Token"));
    EXPECT_NE(first, journal[3].header("X-Access-Token")) << "the re-send carries the new token";

    // Two refusals hit both the ping and its re-send. The logins go from 2 to 3, and the second
    // 401 reaches the caller with its body as the message.
    fault(PING, cloudsim::Fault::EXPIRED_TOKEN, 2);
    try {
        client.post(*identity, ping(), false);
        FAIL() << "no exception";
    } catch (const qvs::Exception& e) {
        EXPECT_EQ(401, e.getCode());
        EXPECT_STREQ("{\"error\":\"access token expired\"}", e.what());
    }
    EXPECT_EQ(3u, logins()) << "at most one login per call";
    expectNoSecretsIn(log.all(), {first, identity->getCurrentAccessToken(), identity->getRefreshToken()});
}

TEST_F(CloudClientTest, OnlyStatusesIn2xxReturn) {
    // Tokens set by hand make a login unnecessary and give the two headers known values: "T" for
    // the access token and "s" for the segments.
    identity->setTokens(qvs::Tokens("T", "R", 0, "s"));
    cloudtest::RecordingProxy proxy;
    const struct {
        int status;
        bool returns;
    } cases[] = {{200, true}, {204, true}, {299, true}, {199, false}, {300, false}, {404, false}, {0, false}};
    // The cases sit on the borders of the range: 200 and 299 return, 199 and 300 throw. A thrown
    // status becomes the exception's code and the body its message, even for status 0.
    for (const auto& c : cases) {
        proxy.answer(c.status, "body" + std::to_string(c.status));
        try {
            EXPECT_EQ(c.status, client.post(*identity, ping(), false).statusCode);
            EXPECT_TRUE(c.returns) << c.status;
        } catch (const qvs::Exception& e) {
            EXPECT_FALSE(c.returns) << c.status;
            EXPECT_EQ(c.status, e.getCode());
            EXPECT_EQ("body" + std::to_string(c.status), e.what());
        }
    }
    EXPECT_EQ(7u, proxy.calls().size()) << "no re-login without a 401";
    EXPECT_EQ((std::vector<std::string>{"Wexel-Sgs: s", "X-Access-Token: T"}), proxy.calls()[0].headers);
}

// One clear exception each; the tokens unchanged and the thread free again.
TEST_F(CloudClientTest, FaultsOnAServiceRequest) {
    identity->login();
    // A copy taken before the faults, so the comparison in the loop is with the old tokens.
    const qvs::Tokens before = identity->getTokens();
    net::setDefaultIdleTimeoutMillis(300);
    const struct {
        cloudsim::Fault::Kind kind;
        int timeout;
        std::string start;
        int code;
    } cases[] = {
        {cloudsim::Fault::REPLY, -1, "", 500},
        {cloudsim::Fault::CLOSE_AFTER, -1, "HTTP Exception: HTTP request failed with code ", -1},
        {cloudsim::Fault::RESET, -1, "HTTP Exception: HTTP request failed with code ", -1},
        {cloudsim::Fault::STALL, 300, "HTTP Exception: HTTP request failed with code -1001", -1},
        {cloudsim::Fault::STALL, 0, "HTTP Exception: HTTP request failed with code -1001", -1},
    };
    for (const auto& c : cases) {
        fault(PING, c.kind, 1, 3);
        const auto started = std::chrono::steady_clock::now();
        try {
            client.post(*identity, ping(c.timeout), false);
            ADD_FAILURE() << "no exception for fault " << c.kind;
        } catch (const qvs::Exception& e) {
            // The text is compared as a prefix, because find returns 0 only for a match at the
            // very start.
            EXPECT_EQ(0u, std::string(e.what()).find(c.start)) << e.what();
            EXPECT_EQ(c.code, e.getCode()) << e.what();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_EQ(before.getAccessToken(), identity->getCurrentAccessToken());
        // The fault covers one request, so this plain ping must get through with the same client
        // and identity.
        EXPECT_EQ(204, client.post(*identity, ping(), false).statusCode);
    }
    EXPECT_EQ(1u, logins());
    expectNoSecretsIn(log.all(), {before.getAccessToken(), before.getRefreshToken()});
}

}  // namespace
