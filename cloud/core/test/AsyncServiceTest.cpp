// The asynchronous road against cloudsim with the device identity as session:
// numbering, threads, the re-login and its single re-send, the mended endings
// (identity gone, re-login failed), preparation failures, log records and
// destruction with requests in flight.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <core/AsyncServiceBase.h>
#include <core/Exception.h>
#include <core/test/Await.h>
#include <identity/test/CloudFixture.h>
#include <lang/EventProcessor.h>
#include <lang/Thread.h>

namespace {

using cloudtest::awaitTrue;
using qvs::core::AsyncServiceBase;

// The part before "item" is 16 characters long; ReloginAndOneResend cuts it off with substr(16) to
// get the path that request() expects.
const char* const PATH = "/svc/1/apps/app/item";

// What one request ended with: exactly one of the two callbacks.
struct Outcome {
    // Callbacks write all fields under this lock. A test that has seen done() return true through
    // the same lock can therefore read the other fields without taking it.
    std::mutex m;
    // Counts successes and failures together, so a request that ended twice shows as 2 whichever
    // callbacks were used.
    int calls = 0;
    int status = 0;  // response status, or error code when error is set
    bool error = false;
    std::string body;
    std::string thread;

    // The returned function keeps a pointer to this Outcome, which must therefore stay in place
    // until the request has ended or its service has been destroyed.
    AsyncServiceBase::HttpSuccess success() {
        return [this](const net::HttpResponse&& r) {
            std::lock_guard<std::mutex> g(m);
            ++calls;
            status = r.statusCode;
            body = r.body;
            thread = lang::currentThreadName();
        };
    }
    // Shares the counter and the fields with success(): the error's code goes to status and its
    // message to body, and the error flag tells the two endings apart.
    AsyncServiceBase::HttpFailure failure() {
        return [this](const net::HttpError&& e) {
            std::lock_guard<std::mutex> g(m);
            ++calls;
            error = true;
            status = e.code;
            body = e.message;
            thread = lang::currentThreadName();
        };
    }
    int callCount() {
        std::lock_guard<std::mutex> g(m);
        return calls;
    }
    bool done() { return callCount() > 0; }
};

class TestService : public AsyncServiceBase {
public:
    // The name given here is also the worker thread's name, which the tests compare with
    // Outcome::thread.
    TestService() : AsyncServiceBase("Configuration") {}
    // Done in this destructor, while the object is still a complete TestService, and in this
    // order. The two Destroyed tests depend on it: once it has returned, no callback may run.
    ~TestService() override {
        unlinkRun();
        stopThread();
    }
};

// An identity of a kind the client cannot log in again.
class FixedSession : public qvs::IdentitySessionBase {
public:
    // With throwOnHeaders set, the session fails while a request is being prepared; without it,
    // the request goes out with a token that cloudsim does not accept.
    FixedSession(const std::string& url, bool throwOnHeaders) : throw_(throwOnHeaders) {
        params_.serverUrl = url;
        params_.appId = "app";
    }
    std::vector<std::string> getHeaders() override {
        // The exception's own code does not reach the caller:
        // PreparationFailureAndMethodOutOfRange expects status 500 with this message.
        if (throw_) throw qvs::Exception("no header lines today", 7);
        return {"X-Access-Token: fixed", "Wexel-Sgs: "};
    }
    std::string getAccountId() override { return ""; }
    std::string getPublicAccountId() override { return ""; }
    std::string getAccessToken() override { return "fixed"; }
    // Returns the whole parameter set by reference, so the result is valid only as long as the
    // session.
    const qvs::IdentitySessionParameters& getServerUrl() const override { return params_; }

private:
    qvs::IdentitySessionParameters params_;
    bool throw_;
};

class AsyncService : public cloudtest::CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        // Ownership moves into a shared_ptr because a request does not keep its identity alive; it
        // has to notice when the last owner is gone. The fixture's own pointer is empty from here
        // on, so tests use session.
        session.reset(identity.release());
        // Answers 200 with a counter to a valid token, 401 otherwise.
        server.route("GET", PATH, [this](cloudsim::Exchange& x) {
            const std::string token = x.header("X-Access-Token");
            if (!server.identity().isValidAccessToken(token)) {
                x.status = 401;
                x.responseBody = "{}";
                return;
            }
            x.status = 200;
            x.responseBody = "{\"n\": " + std::to_string(++served) + "}";
        });
        // Answers without looking at the token, which lets a request sent with an empty token
        // still get a 200.
        server.route("GET", "/svc/1/apps/app/open", [](cloudsim::Exchange& x) { x.responseBody = "{\"open\": 1}"; });
        server.route("POST", PATH, [](cloudsim::Exchange& x) { x.status = 204; });
    }
    qvs::ServiceRequest request(const std::string& path = "item") { return qvs::ServiceRequest("svc", "1", path, true); }
    // Tokens are listed in journal order, so with one request and its re-send the first entry is
    // the original and the second the repeat.
    std::vector<std::string> tokensSent(const std::string& path) {
        std::vector<std::string> out;
        for (const auto& x : server.journal())
            if (x.path == path) out.push_back(x.header("X-Access-Token"));
        return out;
    }
    bool logHas(const std::string& line) {
        for (const auto& m : log.messages())
            if (m == line) return true;
        return false;
    }
    // The ids of the request records, in order.
    std::vector<int> requestIds() {
        std::vector<int> ids;
        for (const auto& m : log.messages()) {
            int id = 0;
            // sscanf returns 1 as soon as the number is read, whatever follows it, so "Request
            // (ID: 5, on relogin): " would match as well. The find keeps those records out, and a
            // re-sent request is listed once.
            if (sscanf(m.c_str(), "Request (ID: %d): ", &id) == 1 && m.find(", on relogin") == std::string::npos)
                ids.push_back(id);
        }
        return ids;
    }

    std::shared_ptr<qvs::WexelDeviceIdentity> session;
    // Raised for valid tokens only, so each 200 from PATH carries the next number.
    std::atomic<int> served{0};
};

TEST_F(AsyncService, CallbacksOnWorkerResultsAtNextPumpAnd404IsASuccess) {
    session->login();
    TestService service;
    Outcome o;
    bool posted = false;
    // The callback runs on the worker thread, while the function it posts waits for the main
    // thread to pump. Because the post comes before the outcome is recorded, it is already queued
    // when done() turns true.
    service.httpGet(session, request(), [&](const net::HttpResponse&& r) {
        service.post([&] { posted = true; });  // before the outcome is seen as done
        o.success()(std::move(r));
    }, o.failure(), false);
    ASSERT_TRUE(awaitTrue([&] { return o.done(); }));
    EXPECT_EQ(o.status, 200);
    EXPECT_EQ(o.thread, "Configuration");
    // No events have been pumped yet, so the posted function must not have run, even though the
    // request itself has ended.
    EXPECT_FALSE(posted);
    lang::event::processEvents(0.0f);
    EXPECT_TRUE(posted);

    Outcome missing;
    // An HTTP status such as 404 is an answer and goes to the success callback; the caller has to
    // look at the status.
    service.httpGet(session, request("nothing/here"), missing.success(), missing.failure(), false);
    ASSERT_TRUE(awaitTrue([&] { return missing.done(); }));
    EXPECT_FALSE(missing.error);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.thread, "Configuration");
}

TEST_F(AsyncService, IdsAreConsecutiveAndUniqueAcrossTwoServicesWhileOneReLogsIn) {
    session->login();
    // One fault for all 40 requests: whichever request meets it gets a 401 and causes the new
    // login.
    fault(PATH, cloudsim::Fault::EXPIRED_TOKEN);  // one of them logs in again meanwhile
    TestService a, b;
    Outcome outcomes[40];
    std::thread ta([&] {
        for (int i = 0; i < 20; ++i) a.httpGet(session, request(), outcomes[i].success(), outcomes[i].failure(), false);
    });
    std::thread tb([&] {
        for (int i = 20; i < 40; ++i)
            b.httpGet(session, request(), outcomes[i].success(), outcomes[i].failure(), false);
    });
    ta.join();
    tb.join();
    // Waits for every request before counting, as the re-send may be the last to finish.
    ASSERT_TRUE(awaitTrue([&] {
        for (auto& o : outcomes)
            if (!o.done()) return false;
        return true;
    }));
    for (auto& o : outcomes) {
        EXPECT_EQ(o.callCount(), 1);
        EXPECT_EQ(o.status, 200);
    }
    // 40 requests and the one re-send after the expired token.
    EXPECT_EQ(server.count(PATH), 41u);
    std::vector<int> ids = requestIds();
    // The re-send keeps its id and is left out by requestIds(), so 40 records remain although 41
    // requests were sent.
    ASSERT_EQ(ids.size(), 40u);
    std::set<int> unique(ids.begin(), ids.end());
    ASSERT_EQ(unique.size(), 40u);
    // 40 different numbers whose highest and lowest lie 39 apart leave no gap. The absolute values
    // are not checked, since ids are shared by the whole process and depend on the tests run
    // before.
    EXPECT_EQ(*unique.rbegin() - *unique.begin(), 39);
}

// The first row traced: the endpoint answers 401, the client logs in, sends again with the new
// token and passes on the 200, so sent is 2 and status is 200. With two faults the re-send gets a
// 401 too, and that one is delivered.
TEST_F(AsyncService, ReloginAndOneResend) {
    const struct {
        const char* name;
        bool loggedIn;       // the identity holds a token at sending
        int expiredAnswers;  // 401 faults on the endpoint
        bool loginFails;
        const char* path;
        int sent;            // requests the endpoint saw
        int status;          // what the caller got
    } cases[] = {
        {"401, re-login, re-send passes 200 on", true, 1, false, PATH, 2, 200},
        {"a second 401 is not retried", true, 2, false, PATH, 2, 401},
        {"a re-login that throws passes the first 401 on", true, 1, true, PATH, 1, 401},
        {"token empty at sending: the 200 is dropped, the re-send's passed on", false, 0, false,
         "/svc/1/apps/app/open", 2, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Journal, faults, login and log all start afresh, because the counts below are meant for
        // one row only.
        server.clearJournal();
        server.clearFaults();
        session->logout();
        if (c.loggedIn) session->login();
        // Empty for the row that is not logged in; the first request is then expected to carry an
        // empty token.
        const std::string before = session->getCurrentAccessToken();
        for (int i = 0; i < c.expiredAnswers; ++i) fault(c.path, cloudsim::Fault::EXPIRED_TOKEN);
        // Set after the login above, so it is the re-login that meets the 500. The caller still
        // gets the original 401 as a success, not the login's error.
        if (c.loginFails) reply("/identity/2.0/access", 500, "{}");
        log.clear();
        TestService service;
        Outcome o;
        service.httpGet(session, request(std::string(c.path).substr(16)), o.success(), o.failure(), false);
        ASSERT_TRUE(awaitTrue([&] { return o.done(); }));
        // The first answer must not be delivered in addition to the one from the re-send.
        EXPECT_EQ(o.callCount(), 1);
        EXPECT_FALSE(o.error);
        EXPECT_EQ(o.status, c.status);
        std::vector<std::string> tokens = tokensSent(c.path);
        // An ASSERT, because the entries are indexed below. The count also shows that the failed
        // login led to no re-send.
        ASSERT_EQ(tokens.size(), static_cast<size_t>(c.sent));
        EXPECT_EQ(tokens[0], before);
        if (c.sent == 2) {
            // The same id re-sent with the token of the new login.
            EXPECT_NE(tokens[1], tokens[0]);
            EXPECT_EQ(tokens[1], session->getCurrentAccessToken());
            const std::vector<int> ids = requestIds();
            ASSERT_EQ(ids.size(), 1u);
            const std::string url = server.url() + "/svc/1/apps/app/" + std::string(c.path).substr(16);
            // The re-send is logged under the original id, marked "on relogin", and with the same
            // URL.
            EXPECT_TRUE(logHas("Request (ID: " + std::to_string(ids[0]) + ", on relogin): GET " + url)) << log.all();
        }
    }
}

TEST_F(AsyncService, EveryRequestEndsInOneCallbackWhenItCannotBeResent) {
    TestService service;
    {
        // Gone before sending: nothing sent, 401 on the service's worker thread.
        auto gone = std::make_shared<qvs::WexelDeviceIdentity>(server.url(), "app", "1.0", cloudtest::SECRET, "", "",
                                                                "", "");
        std::weak_ptr<qvs::IdentitySessionBase> weak = gone;
        // This was the only owner, so the weak pointer has expired before the request is made.
        gone.reset();
        Outcome o;
        service.httpGet(weak, request(), o.success(), o.failure(), false);
        ASSERT_TRUE(awaitTrue([&] { return o.done(); }));
        EXPECT_EQ(o.callCount(), 1);
        EXPECT_EQ(o.thread, "Configuration");
        EXPECT_TRUE(o.error);
        EXPECT_EQ(o.status, 401);
        EXPECT_EQ(o.body, "identity is gone");
        // With no identity there are no headers to build, so the request ends without reaching the
        // server.
        EXPECT_EQ(server.count(PATH), 0u);
    }
    {
        // Gone while the 401 was on its way.
        auto held = std::make_shared<qvs::WexelDeviceIdentity>(server.url(), "app", "1.0", cloudtest::SECRET, "", "",
                                                                "", "");
        held->login();
        cloudtest::Gate answer;
        // The handler holds its answer until the gate opens, which leaves time to drop the
        // identity while the request is under way.
        server.route("GET", "/svc/1/apps/app/slow", [&](cloudsim::Exchange& x) {
            EXPECT_TRUE(answer.pass());
            x.status = 401;
        });
        Outcome o;
        service.httpGet(held, request("slow"), o.success(), o.failure(), false);
        // The request must have reached the server before the identity is dropped; otherwise this
        // would repeat the block above.
        ASSERT_TRUE(awaitTrue([&] { return server.count("/svc/1/apps/app/slow") == 1; }));
        // The last owner goes here. The service must not have kept a reference of its own, or the
        // re-login would still find an identity.
        held.reset();
        answer.open();
        ASSERT_TRUE(awaitTrue([&] { return o.done(); }));
        EXPECT_TRUE(o.error);
        EXPECT_EQ(o.status, 401);
        EXPECT_EQ(o.body, "identity is gone");
    }
    {
        // A kind the client cannot log in again.
        auto fixed = std::make_shared<FixedSession>(server.url(), false);
        Outcome o;
        // The fixed token is not valid for cloudsim, so PATH answers 401. There is no way to log
        // this kind of session in, and the caller gets an error instead of that answer.
        service.httpGet(fixed, request(), o.success(), o.failure(), false);
        ASSERT_TRUE(awaitTrue([&] { return o.done(); }));
        EXPECT_TRUE(o.error);
        EXPECT_EQ(o.status, 401);
        EXPECT_EQ(o.body, "re-login failed");
        // The single request of this block: the first block sent nothing and the second used
        // another path, so no re-send took place.
        EXPECT_EQ(server.count(PATH), 1u);
    }
}

// While another thread logs the identity in (its answer held at cloudsim's
// gate), a send returns at once; the request waits for that login on the
// service's worker and goes out with its token.
TEST_F(AsyncService, ASendNeverWaitsForAnotherThreadsLogin) {
    TestService service;
    const std::string access = "/identity/2.0/access";
    // Held before the thread starts, so its login cannot finish early.
    server.hold(access);
    std::atomic<bool> loginEnded{false};
    std::thread login([&] {
        // An exception leaving a thread's function would end the whole process, so it is turned
        // into a test failure.
        try {
            session->getAccessToken(true);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        loginEnded = true;
    });
    // From here the login is known to be under way, with its request at the server and no answer
    // given.
    ASSERT_TRUE(awaitTrue([&] { return server.count(access) == 1; }));
    // Opens the gate after the send returned; a send that waited for the login
    // would otherwise wait for ever.
    std::atomic<bool> returned{false};
    std::thread opener([&] {
        // After 30 seconds the gate opens even if the send has not returned, so a blocked send
        // leads to a failed check instead of a hang.
        awaitTrue([&] { return returned.load(); }, 30000);
        server.release(access);
    });
    Outcome o;
    service.httpGet(session, request(), o.success(), o.failure(), false);
    // Read before returned is set, since that is what lets the opener release the login. If the
    // send had waited, the login would have had to end first and this would be false.
    const bool heldAtReturn = !loginEnded;
    returned = true;
    // The opener is joined first, because the login thread can only end after the gate was
    // released.
    opener.join();
    login.join();
    EXPECT_TRUE(heldAtReturn) << "the send waited for the other thread's login";
    ASSERT_TRUE(awaitTrue([&] { return o.done(); }));
    EXPECT_FALSE(o.error) << o.body;
    EXPECT_EQ(o.status, 200);
    EXPECT_EQ(o.thread, "Configuration");
    EXPECT_EQ(server.count(access), 1u) << "one login served both";
    // One request with the new token: the worker waited for the login, and did not first send an
    // empty token and then repeat the request.
    EXPECT_EQ(tokensSent(PATH), std::vector<std::string>{session->getCurrentAccessToken()});
}

TEST_F(AsyncService, PreparationFailureAndMethodOutOfRange) {
    session->login();
    TestService service;
    auto throwing = std::make_shared<FixedSession>(server.url(), true);
    Outcome bad;
    // getHeaders() throws while the request is being prepared. The exception must not leave
    // httpGet; it becomes a failure posted to the main thread.
    service.httpGet(throwing, request(), bad.success(), bad.failure(), false);
    // Even on the calling thread the failure callback does not run inside httpGet, but at the next
    // pump.
    EXPECT_EQ(bad.callCount(), 0);
    lang::event::processEvents(0.0f);
    ASSERT_EQ(bad.callCount(), 1);
    EXPECT_TRUE(bad.error);
    EXPECT_EQ(bad.status, 500);
    EXPECT_EQ(bad.body, "no header lines today");
    // Unlike network results, which arrive on the worker, this failure runs on the thread that
    // pumps the events.
    EXPECT_EQ(bad.thread, lang::currentThreadName());

    Outcome next;
    // The same service must still work after a failed preparation.
    service.httpGet(session, request(), next.success(), next.failure(), false);
    ASSERT_TRUE(awaitTrue([&] { return next.done(); }));
    EXPECT_EQ(next.status, 200);

    log.clear();
    const size_t seen = server.journal().size();
    // A method number outside the range is dropped without a trace: nothing is sent, logged or
    // called back. The pump gives a posted failure the chance to show itself.
    for (int method : {-1, 4, 99}) {
        Outcome none;
        service.invokeAsyncHttpMethod(method, session, request(), service.queue(), none.success(), none.failure(),
                                      false);
        lang::event::processEvents(0.0f);
        EXPECT_EQ(none.callCount(), 0) << method;
    }
    EXPECT_EQ(server.journal().size(), seen);
    EXPECT_TRUE(log.messages().empty()) << log.all();
}

TEST_F(AsyncService, LogRecords) {
    session->login();
    TestService service;
    const std::string token = session->getCurrentAccessToken();

    qvs::ServiceRequest packed = request();
    packed.addHeader("X-Content-Encoding: gzip");  // the server would try to unpack a real one
    // The text contains a refreshToken on purpose, so that the records show how a secret in a body
    // is masked.
    struct : qvs::Body {
        std::set<std::string> getHeaders() const override { return {}; }
        std::string getText() const override { return "refreshToken=R1&x=1"; }
    } body;
    packed.setBody(body);
    Outcome o1;
    service.httpPost(session, packed, o1.success(), o1.failure(), false);
    ASSERT_TRUE(awaitTrue([&] { return o1.done(); }));
    const std::string all = log.all();
    // The encoding header alone decides this: the body is plain text here, yet its record shows
    // only the placeholder.
    EXPECT_NE(all.find("POST " + server.url() + PATH + " Data:**** Binary payload ****"), std::string::npos) << all;
    EXPECT_NE(all.find(") Header: X-Access-Token: ****\n"), std::string::npos) << all;
    EXPECT_NE(all.find(") Header: X-Content-Encoding: gzip\n"), std::string::npos) << all;
    EXPECT_NE(all.find("): 204 \n"), std::string::npos) << all;
    // The access token must not appear in any record, be it the header's or another one.
    EXPECT_EQ(all.find(token), std::string::npos);

    qvs::ServiceRequest plain = request();
    plain.setBody(body);
    log.clear();
    Outcome o2;
    service.httpPost(session, plain, o2.success(), o2.failure(), false);
    ASSERT_TRUE(awaitTrue([&] { return o2.done(); }));
    // Only the value up to the next "&" is masked; x=1 stays readable.
    EXPECT_NE(log.all().find("Data:refreshToken=****&x=1\n"), std::string::npos) << log.all();

    // Silent: no request or header records, but the response and error records.
    log.clear();
    Outcome o3, o4;
    service.httpGet(session, request(), o3.success(), o3.failure(), true);
    ASSERT_TRUE(awaitTrue([&] { return o3.done(); }));
    // The reset connection gives no response, so this request ends in an error and writes the
    // second kind of record.
    fault(PATH, cloudsim::Fault::RESET);
    service.httpGet(session, request(), o4.success(), o4.failure(), true);
    ASSERT_TRUE(awaitTrue([&] { return o4.done(); }));
    EXPECT_TRUE(o4.error);
    const std::vector<std::string> lines = log.messages();
    // One response and one error for two silent requests; a request or header record would raise
    // the count.
    ASSERT_EQ(lines.size(), 2u) << log.all();
    // rfind with position 0 tests for a prefix, so ids and the rest of the line are left open.
    EXPECT_EQ(lines[0].rfind("HTTP Response (request ID: ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("HTTP Error (request ID: ", 0), 0u);
}

TEST_F(AsyncService, DestroyedWithRequestInFlightCallsNothing) {
    session->login();
    // Declared outside the block because the callbacks point to it and it is read after the
    // service is gone.
    Outcome o;
    {
        TestService service;
        fault(PATH, cloudsim::Fault::STALL);
        service.httpGet(session, request(), o.success(), o.failure(), false);
        // Makes sure that the request is really at the server when the service is destroyed at the
        // end of the block.
        ASSERT_TRUE(awaitTrue([&] { return server.count(PATH) == 1; }));
    }
    // A callback posted to the main thread by the destructor would run here and be counted.
    lang::event::processEvents(0.0f);
    EXPECT_EQ(o.callCount(), 0);
}

TEST_F(AsyncService, DestroyedDuringReloginWaitsForIt) {
    session->login();
    // Taken after the first login, so the later comparison counts only what the re-login adds.
    const size_t issued = server.identity().issuedCount();
    Outcome o;
    {
        TestService service;
        // The 401 from this fault starts the re-login, which the next fault then slows down.
        fault(PATH, cloudsim::Fault::EXPIRED_TOKEN);
        cloudsim::Fault slowLogin;
        slowLogin.path = "/identity/2.0/access";
        slowLogin.kind = cloudsim::Fault::DELAY;
        // The delay keeps the login open long enough for the destructor to begin while it is still
        // running.
        slowLogin.ms = 300;
        slowLogin.count = 1;
        server.addFault(slowLogin);
        service.httpGet(session, request(), o.success(), o.failure(), false);
        // The first access request came from session->login() above, so the second is the
        // re-login, now waiting for its delayed answer.
        ASSERT_TRUE(awaitTrue([&] { return server.count("/identity/2.0/access") == 2; }));
    }
    // The login had ended when the destructor returned; the re-send never answered.
    EXPECT_EQ(server.identity().issuedCount(), issued + 1);
    // The session outlives the service, and the token from the finished login must have been
    // stored in it.
    EXPECT_FALSE(session->getCurrentAccessToken().empty());
    lang::event::processEvents(0.0f);
    EXPECT_EQ(o.callCount(), 0);
}

}  // namespace

namespace {

// The first request of a process has id 1 (run in a fresh process: ids are process-wide).
TEST_F(AsyncService, FirstRequestOfTheProcessHasIdOne) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // In the threadsafe style the child runs the test program anew, so its id counter has not been
    // touched by other tests. The child reports through its exit code, 0 when the request was
    // answered and its only id is 1; _Exit ends it without running destructors.
    EXPECT_EXIT(
        {
            session->login();
            TestService service;
            Outcome o;
            service.httpGet(session, request(), o.success(), o.failure(), false);
            const bool answered = awaitTrue([&] { return o.done(); });
            const std::vector<int> ids = requestIds();
            std::_Exit(answered && ids.size() == 1 && ids[0] == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
