// The session against cloudsim: the signed environment, the refresh answers and
// their codes, the blocking update across threads, the access-token source, and
// both cloud clients refreshing a session's token once on refusal.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <cloudsim/SessionRefreshService.h>
#include <core/Exception.h>
#include <core/JsonBody.h>
#include <core/ServerLogger.h>
#include <core/ServiceRequest.h>
#include <core/test/Await.h>
#include <core/test/EngineLogCapture.h>
#include <core/test/SecretAnswers.h>
#include <identity/HttpCloudClient.h>
#include <identity/test/CloudFixture.h>
#include <lang/Clock.h>
#include <push/PushNotifications.h>
#include <session/Session.h>
#include <session/detail/SessionImpl.h>
#include <util/Base64.h>
#include <util/JSON.h>

namespace {

using qvs::Session;
using qvs::SessionImpl;

const char* const REFRESH = "/session/1/apps/app/sessions/refresh";
const char* const REGISTER = "/push2/1/apps/app/devices/register";
const char* const REFRESH_TOKEN = "refresh-0123456789";

// Gives each test a cloudsim that knows REFRESH_TOKEN and one current session, which make()
// replaces and refreshOnce() uses.
class SessionTest : public cloudtest::CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        server.refresh().addRefreshToken(REFRESH_TOKEN);
    }
    void TearDown() override {
        // The server logger is a singleton that outlives the test, so a session it was switched to
        // is withdrawn before being released.
        if (session) qvs::ServerLogger::getInstance().clearIdentity(session.get());
        session.reset();
        CloudFixture::TearDown();
    }
    // The default secret is the one cloudsim checks signatures with; passing another makes the
    // server refuse the refresh.
    qvs::IdentitySessionParameters parameters(const std::string& secret = cloudtest::SECRET) {
        qvs::IdentitySessionParameters p;
        p.serverUrl = server.url();
        p.appId = "app";
        p.version = "1.0";
        p.clientSecret = secret;
        p.distributionChannel = "test";
        p.definition = "demo";
        p.build = "42";
        return p;
    }
    // The session is kept in the fixture as well as returned, so a second call in the same test
    // drops the fixture's hold on the first one.
    std::shared_ptr<Session> make(const std::string& refreshToken = REFRESH_TOKEN,
                                  const Session::AccessTokenSource& source = {}) {
        session = Session::create(parameters(), refreshToken, source);
        return session;
    }
    // onError's code of one refreshAccessToken, or -1 when a token came.
    int refreshOnce() {
        // -2 stands for no callback yet and -1 for a token; both lie outside the error codes,
        // which start at 0. It is atomic because the callbacks run on the session's worker while
        // this thread polls.
        std::atomic<int> code{-2};
        session->getImpl().refreshAccessToken([&](const qvs::AccessToken&) { code = -1; },
                                              [&](Session::ErrorCode c) { code = c; });
        EXPECT_TRUE(cloudtest::awaitTrue([&] { return code != -2; }));
        return code;
    }
    std::shared_ptr<Session> session;
};

TEST_F(SessionTest, RefreshSendsTheSignedEnvironmentAndGetsAValidToken) {
    make()->updateAccessToken();
    const qvs::AccessToken token = session->getAccessTokenWithExpiry();
    EXPECT_FALSE(token.isExpired());
    // An ASSERT, because the next line indexes the first token and must not run on an empty list.
    ASSERT_EQ(server.refresh().issuedTokens().size(), 1u);
    EXPECT_EQ(token.getToken(), server.refresh().issuedTokens()[0]);

    const util::JSON body = util::JSON::parse(server.journal().back().body);
    const std::string& env = body.getString("env");
    EXPECT_EQ(env.size() % 4, 0u);  // keeps its "=" padding
    // An HMAC-SHA256 digest of 32 bytes gives 44 Base64 characters with one "=" at the end, so 43
    // remain once it is stripped.
    EXPECT_EQ(body.getString("signature").size(), 43u);
    EXPECT_EQ(body.getString("signature").back() == '=', false);
    EXPECT_EQ(body.getString("refreshToken"), REFRESH_TOKEN);

    const std::string text = server.refresh().environments()[0];
    // Encoding the text cloudsim decoded must give back the value that was sent, which ties the
    // checks below to what really went over the wire.
    EXPECT_EQ(util::Base64::encode(text), env);
    EXPECT_EQ(text.find(' '), std::string::npos);  // compact
    const util::JSON decoded = util::JSON::parse(text);
    EXPECT_EQ(decoded.toString(false), text);  // keys already in sorted order
    EXPECT_EQ(decoded["app"].getString("zimbuSdkVersion"), "4.5.2.0");
    EXPECT_EQ(decoded["app"].getString("buildId"), "42");
    EXPECT_EQ(decoded["device"]["utcOffset"].type(), util::JSON::Type::Number);
    EXPECT_EQ(decoded["device"].getString("id").size(), 40u);
}

TEST_F(SessionTest, SigningKeyIsPaddedToThirtyTwoCharacters) {
    const std::string env = "eyJhIjoxfQ==";
    const std::string s31(31, 'k'), s32(32, 'k');
    // Comparing with the simulator's own calculation checks the client against a second
    // implementation rather than against itself.
    EXPECT_EQ(SessionImpl::createSignature(s31, env), cloudsim::SessionRefreshService::expectedSignature(s31, env));
    // One character short of 32, the key gets a single filler, so spelling out the "#" must give
    // the same signature.
    EXPECT_EQ(SessionImpl::createSignature(s31, env), SessionImpl::createSignature(s31 + "#", env));
    EXPECT_EQ(SessionImpl::createSignature(s32, env), cloudsim::SessionRefreshService::expectedSignature(s32, env));
    // A full-length key is not padded, so 32 times "k" must differ from 31 times "k" plus the
    // filler.
    EXPECT_NE(SessionImpl::createSignature(s32, env), SessionImpl::createSignature(s31, env));
    // And the server refuses a session signing with another secret.
    session = Session::create(parameters("another-secret"), REFRESH_TOKEN);
    EXPECT_EQ(refreshOnce(), Session::UNAUTHORIZED);
}

// Runs one refresh per row on the same session and checks both the code handed to onError and that
// the expiry is 0 afterwards. The last three rows answer 200 but hold no readable token: a missing
// lifetime, text that is not JSON, and a number in place of the token.
TEST_F(SessionTest, AnswersMapToErrorCodesAndLeaveTheTokenInvalid) {
    make();
    const struct {
        // The codes are written as plain numbers, which also pins the numeric values of
        // Session::ErrorCode: 401 and 403 share 3, while 402 and 500 fall to the default 7.
        int status;
        const char* body;
        int code;
    } cases[] = {
        {400, "{}", 0}, {401, "{}", 3}, {403, "{}", 3}, {402, "{}", 7}, {404, "{}", 1}, {410, "{}", 2},
        {460, "{}", 6}, {500, "{}", 7}, {200, "{\"accessToken\":\"t\"}", 7}, {200, "not json", 7},
        {200, "{\"accessToken\":5,\"accessTokenExpiresIn\":60}", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        SCOPED_TRACE(c.body);
        reply(REFRESH, c.status, c.body);
        EXPECT_EQ(refreshOnce(), c.code);
        EXPECT_EQ(session->getAccessTokenWithExpiry().getExpiry(), 0);
    }
    // A connection reset brings no status at all, so it takes the network error callback instead
    // of errorCodeOf.
    fault(REFRESH, cloudsim::Fault::RESET);
    EXPECT_EQ(refreshOnce(), Session::NO_ANSWER);
    EXPECT_EQ(session->getAccessTokenWithExpiry().getExpiry(), 0);
}

// Unreadable token answers, from the server and from the access-token source:
// the error line names the reason, never a piece of the answer.
TEST_F(SessionTest, AnUnreadableTokenAnswerIsLoggedWithoutItsText) {
    cloudtest::EngineLogCapture engineLog;
    // Declared outside the loop because the token source captures it by reference and the last
    // session outlives the loop body.
    std::string answer;
    for (const std::string& body : cloudtest::unreadableAnswersWithToken()) {
        make();
        reply(REFRESH, 200, body);
        EXPECT_EQ(refreshOnce(), 7) << body;
        answer = body;
        // The empty refresh token sends the update to the source, so the same body now goes
        // through the other parsing path.
        make("", [&] { return answer; })->updateAccessToken();
    }
    size_t errors = 0;
    for (const auto& r : engineLog.records()) {
        EXPECT_FALSE(cloudtest::showsToken(r.message)) << r.message;
        // The first letter is left out because the two paths log "response" and "Response".
        if (r.message.find("esponse JSON parsing failed: 'Parsing JSON failed!") != std::string::npos) ++errors;
    }
    // Two lines for each body: one from the refresh, one from the source.
    EXPECT_EQ(errors, 2 * cloudtest::unreadableAnswersWithToken().size());
    EXPECT_FALSE(cloudtest::showsToken(log.all()));
}

TEST_F(SessionTest, DebugLoggingFlagOfAnyAnswerSwitchesServerLoggingOn) {
    make();
    // A readable token answer with the flag present but false must leave logging off.
    reply(REFRESH, 200, "{\"accessToken\":\"t\",\"accessTokenExpiresIn\":60,\"sdkDebugLoggingEnabled\":false}");
    refreshOnce();
    EXPECT_FALSE(session->getImpl().isServerLoggingEnabled());
    reply(REFRESH, 404, "{\"sdkDebugLoggingEnabled\":\"true\"}");  // a string is not the flag
    refreshOnce();
    EXPECT_FALSE(session->getImpl().isServerLoggingEnabled());
    reply(REFRESH, 404, "{\"sdkDebugLoggingEnabled\":true}");
    // The 404 is still reported as an error although its body switched logging on, since the flag
    // is read before the status.
    EXPECT_EQ(refreshOnce(), Session::NOT_FOUND);
    EXPECT_TRUE(session->getImpl().isServerLoggingEnabled());
    EXPECT_TRUE(qvs::ServerLogger::isEnabled());
}

// Two threads update the same session. In the first round b has to wait for a's slow refresh and
// take over its token, giving one request; in the second a's refresh fails, so b has to send its
// own, giving two.
TEST_F(SessionTest, ConcurrentUpdatesSendOneRefreshUnlessTheFirstFails) {
    for (bool firstFails : {false, true}) {
        SCOPED_TRACE(firstFails);
        make();
        // Each round counts its own requests, so those of the round before are dropped.
        server.clearJournal();
        if (firstFails) {
            // Only the first refresh gets the 500; the second must succeed for the token check at
            // the end of the round to hold.
            reply(REFRESH, 500, "{}");
        } else {
            cloudsim::Fault slow;
            slow.path = REFRESH;
            slow.kind = cloudsim::Fault::DELAY;
            // Long enough for b's thread to reach the update on a loaded machine.
            slow.ms = 3000;
            slow.count = 1;
            server.addFault(slow);
        }
        std::thread a([&] { session->updateAccessToken(); });
        // b starts once a's refresh is at the server (a failed one may be over).
        EXPECT_TRUE(cloudtest::awaitTrue([&] { return server.count(REFRESH) > 0; }, 20000));
        std::thread b([&] { session->updateAccessToken(); });
        a.join();
        b.join();
        // When the first fails, the count is 2 whether b was waiting or arrived after a had
        // finished: the expiry is 0 in one case, the lock free in the other.
        EXPECT_EQ(server.count(REFRESH), firstFails ? 2u : 1u);
        EXPECT_FALSE(session->getAccessTokenWithExpiry().isExpired());
    }
}

TEST_F(SessionTest, WithoutRefreshTokenOnlyTheSourceCanHelp) {
    // With neither refresh token nor source, the update returns without sending anything and
    // leaves the expiry at 0.
    make("")->updateAccessToken();
    EXPECT_EQ(server.count(REFRESH), 0u);
    EXPECT_EQ(session->getAccessTokenWithExpiry().getExpiry(), 0);
    EXPECT_TRUE(session->getAccessTokenWithExpiry().isExpired());

    std::string answer = "{\"accessToken\":\"from-source\",\"accessTokenExpiresIn\":60}";
    make("", [&] { return answer; })->updateAccessToken();
    EXPECT_EQ(session->getAccessToken(), "from-source");
    EXPECT_FALSE(session->getAccessTokenWithExpiry().isExpired());
    // The source reads this variable by reference, so the session's next update gets the broken
    // text without a new session being made.
    answer = "{broken";
    session->updateAccessToken();  // unreadable: nothing changes
    // The update did ask the source again, as the token was still valid, but a failed parse must
    // not replace or invalidate it.
    EXPECT_EQ(session->getAccessToken(), "from-source");
    EXPECT_EQ(server.count(REFRESH), 0u);
}

TEST_F(SessionTest, AccessTokenExpiresOnTheEngineClock) {
    // The clock starts in microseconds while expiries are in milliseconds, so this is 5000 against
    // the token's 6000.
    lang::clock::ManualClock clock(5000000);  // 5 s after boot
    const qvs::AccessToken token("t", 6000);
    EXPECT_FALSE(token.isExpired());
    clock.advanceMillis(999);
    EXPECT_FALSE(token.isExpired());
    // 5000 + 999 = 5999 is still valid; one more reaches 6000, and a token counts as expired at
    // its expiry, not just after it.
    clock.advanceMillis(1);
    EXPECT_TRUE(token.isExpired());
    make()->updateAccessToken();
    // The clock stands at 6000 and cloudsim grants 3600 seconds, so the expiry is exactly 3606000.
    EXPECT_EQ(session->getAccessTokenWithExpiry().getExpiry(), 6000 + 3600 * 1000);
}

TEST_F(SessionTest, AnUpdateWithNoAnswerEndsAsAFailure) {
    make();
    session->getImpl().setRequestTimeout(200);
    // With the worker stopped neither callback runs, so only the time limit in updateAccessToken
    // can end the call.
    session->getImpl().service().stopThread();  // nothing will ever answer
    const auto start = std::chrono::steady_clock::now();
    session->updateAccessToken();
    const auto waited = std::chrono::steady_clock::now() - start;
    // The wait should end after 200 + 2000 = 2200 ms; the other 3000 ms allow for a slow machine.
    EXPECT_LT(waited, std::chrono::milliseconds(200 + SessionImpl::WAIT_MARGIN_MS + 3000));
    // The time-out itself has to zero the expiry, because no callback is there to do it.
    EXPECT_EQ(session->getAccessTokenWithExpiry().getExpiry(), 0);
}

TEST_F(SessionTest, BothClientsRefreshOnRefusalAndResendOnce) {
    make();
    // Asynchronous: no token yet, so the first send goes out empty, is refused,
    // and the session's refresh makes the one re-send succeed.
    {
        qvs::PushNotifications push(session, "device");
        std::atomic<int> result{0};
        push.registerDevice([&] { result = 1; }, [&](int, const std::string&) { result = 2; });
        ASSERT_TRUE(cloudtest::pumpUntil([&] { return result != 0; }));
        // 1 is set by the success callback and 2 by the error one, so this also rules out a
        // refusal passed on to the caller.
        EXPECT_EQ(result, 1);
        EXPECT_EQ(server.count(REFRESH), 1u);
        // The refused send and the one that followed the refresh.
        EXPECT_EQ(server.count(REGISTER), 2u);
    }
    // Synchronous: a 401 to a held token refreshes and re-sends once.
    reply(REGISTER, 401, "{}");
    qvs::ServiceRequest request("push2", "1", "devices/register", true);
    util::JSON body(util::JSON::Type::Object);
    body["messageToken"] = util::JSON("device");
    body["type"] = util::JSON("APNS");
    request.setBody(qvs::JsonBody(body));
    qvs::HttpCloudClient client;
    // The 401 must be handled inside the client; an exception would mean that it reached the
    // caller.
    EXPECT_NO_THROW(client.post(*session, request, false));
    EXPECT_EQ(server.count(REFRESH), 2u);
    // The counts run on from the asynchronous part: one more refresh makes 2, and a refused send
    // plus its repeat makes 4.
    EXPECT_EQ(server.count(REGISTER), 4u);
}

// With both tokens empty a refresh could not help, so each client has to refuse by itself: the
// synchronous one throws, the asynchronous one calls the error callback.
TEST_F(SessionTest, NeitherTokenRefusesTheRequestBeforeSending) {
    make("");
    qvs::ServiceRequest request("push2", "1", "devices/register", true);
    qvs::HttpCloudClient client;
    try {
        client.post(*session, request, false);
        // Reached only if post returns normally, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (const qvs::Exception& e) {
        EXPECT_STREQ(e.what(), "HttpCloudClient: access and refresh tokens are empty");
    }
    qvs::PushNotifications push(session, "device");
    std::string message;
    push.registerDevice([] {}, [&](int, const std::string& m) { message = m; });
    // Waits for the text itself, so a success callback, which sets nothing, would end in a
    // time-out here.
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return !message.empty(); }));
    EXPECT_EQ(message, "AsyncHttpClient: access and refresh tokens are empty");
    // Zero on both paths shows that the refusals came from the clients and not from the server.
    EXPECT_EQ(server.count(REGISTER), 0u);
    EXPECT_EQ(server.count(REFRESH), 0u);
}

}  // namespace
