// HTTP tasks against the local server: methods and bodies, header fields,
// statuses, onReceive and onProgress, redirects, large bodies, Content-Length
// values, and the failures a caller branches on.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include <net/AsyncHttpRequest.h>
#include <net/HttpTaskQueueImpl.h>
#include <net/TransportSettings.h>
#include <net/detail/Transport.h>

#include "LocalServer.h"
#include "TaskHelpers.h"

namespace {

using net::AsyncHttpRequest;
using nettest::Outcome;

// Runs real HTTP tasks through a running task queue against servers inside the test process and
// compares both ends. A test builds an AsyncHttpRequest and passes it to fetch, which hooks up an
// Outcome, submits the request and blocks until a result arrives. The test then reads the Outcome
// for what the caller got and, in some cases, lastSeen for what the server got. Tests whose
// callbacks write data of their own guard it with a mutex or an atomic, as delivery happens on
// another thread.
class TransportTest : public ::testing::Test {
protected:
    // The idle limit is a setting outside the fixture, so a test that shortens it would otherwise
    // pass its value on to the tests after it. TearDown also runs after a failed assertion.
    void TearDown() override { net::setDefaultIdleTimeoutMillis(60000); }

    std::shared_ptr<Outcome> fetch(AsyncHttpRequest request, bool receive = false) {
        // Attached before submit, so that the callbacks are in place when the queue takes the
        // request.
        auto o = Outcome::attach(request, receive);
        request.submit(q.queue);
        // EXPECT, not ASSERT: gtest's fatal assertions need a function returning void. After a
        // timeout the caller still gets the Outcome, and its own checks fail as well.
        EXPECT_TRUE(o->wait()) << "no outcome";
        return o;
    }

    static bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    }

    // Members are destroyed in reverse order, so the queue goes first and the servers outlive it.
    // Keep q last.
    nettest::LocalServer server;
    nettest::LocalServer resetServer{nettest::LocalServer::RESET_ON_CLOSE};
    nettest::RunningQueue q;
};

TEST_F(TransportTest, FiveMethodsReachTheServerWithTheirBodies) {
    // Each row names a factory function, the method and body the server must see, and the body the
    // client must get back. HEAD expects an empty answer, as a HEAD response carries no body.
    const struct {
        AsyncHttpRequest (*make)(const std::string&, long long);
        const char* method;
        const char* body;
        const char* answer;
    } table[] = {
        {&AsyncHttpRequest::get, "GET", "", "GET "},
        {&AsyncHttpRequest::head, "HEAD", "", ""},
        {&AsyncHttpRequest::post, "POST", "a=1&b=2", "POST a=1&b=2"},
        {&AsyncHttpRequest::put, "PUT", "payload", "PUT payload"},
        {&AsyncHttpRequest::del, "DELETE", "", "DELETE "},
    };
    for (const auto& row : table) {
        AsyncHttpRequest r = row.make(server.url("/echo"), 0);
        const std::string body = row.body;
        // GET, HEAD and DELETE go out without an appendBody call.
        if (!body.empty()) r.appendBody(body.data(), body.data() + body.size());
        auto o = fetch(std::move(r));
        EXPECT_EQ(1, o->completes) << row.method;
        EXPECT_EQ(200, o->response.statusCode) << row.method;
        EXPECT_EQ(row.answer, o->response.body) << row.method;
        const nettest::SeenRequest seen = server.lastSeen("/echo");
        EXPECT_EQ(row.method, seen.method);
        EXPECT_EQ(row.body, seen.body) << row.method;
        // Callbacks run on a thread other than the one that submitted the request.
        EXPECT_NE(std::this_thread::get_id(), o->deliveredOn);
    }
}

TEST_F(TransportTest, HeaderFieldsAsTheServerSeesThem) {
    AsyncHttpRequest r = AsyncHttpRequest::get(server.url("/echo"), 0);
    // addHeader takes a whole line and must split it at the first colon, so "X-Two: a:b" has the
    // value "a:b". The second setHeader replaces the first, leaving one X-Same field.
    r.addHeader("X-Two: a:b").setHeader("X-Same", "first").setHeader("X-Same", "second");
    auto o = fetch(std::move(r));
    const nettest::SeenRequest seen = server.lastSeen("/echo");
    EXPECT_EQ("a:b", seen.header("X-Two"));
    EXPECT_EQ(1u, seen.headerCount("X-Same"));
    EXPECT_EQ("second", seen.header("X-Same"));
    // libcurl can add an Expect field of its own to uploads; none may appear here.
    EXPECT_EQ(0u, seen.headerCount("Expect"));
}

TEST_F(TransportTest, ErrorStatusesAreCompletions) {
    // An HTTP error status is still an answer: 404 and 500 arrive as completions with their body,
    // and callers have to look at statusCode. The failure callback is left to requests that got no
    // usable response.
    for (int status : {200, 404, 500, 503}) {
        auto o = fetch(AsyncHttpRequest::get(server.url("/status/" + std::to_string(status)), 0));
        EXPECT_EQ(1, o->completes) << status;
        EXPECT_EQ(0, o->fails) << status;
        EXPECT_EQ(status, o->response.statusCode);
        EXPECT_EQ("status " + std::to_string(status), o->response.body);
        EXPECT_EQ(server.url("/status/" + std::to_string(status)), o->response.url);
    }
}

TEST_F(TransportTest, ResponseKeepsFinalHeadJoinedAndSpelledAsSent) {
    auto o = fetch(AsyncHttpRequest::get(server.url("/headers"), 0));
    // hasLine compares whole lines, so the spelling of the name, the space after the colon and the
    // ", " between joined values are part of the check.
    EXPECT_TRUE(hasLine(o->response.headers, "X-Multi: one, two"));
    EXPECT_TRUE(hasLine(o->response.headers, "X-Spelled-As-Sent: yes"));
    EXPECT_TRUE(hasLine(o->response.headers, "Content-Length: 1"));

    auto r = fetch(AsyncHttpRequest::get(server.url("/redirect"), 0));
    EXPECT_EQ(200, r->response.statusCode);
    EXPECT_EQ(server.url("/echo"), r->response.url);
    EXPECT_EQ("GET ", r->response.body);
    // The head of the redirect response must be dropped: a Location line here would mean that
    // fields of two responses were mixed.
    for (const auto& line : r->response.headers) EXPECT_EQ(std::string::npos, line.find("Location")) << line;
}

TEST_F(TransportTest, OnReceiveTakesTheBodyWhileTheOtherFieldsFill) {
    AsyncHttpRequest r = AsyncHttpRequest::get(server.url("/cookies/set"), 0);
    auto o = fetch(std::move(r), true);
    EXPECT_EQ(1, o->completes);
    EXPECT_EQ("set", o->received);
    // With a receive callback the body goes there and response.body stays empty, while status,
    // URL, headers and cookies are filled as usual.
    EXPECT_EQ("", o->response.body);
    EXPECT_EQ(200, o->response.statusCode);
    EXPECT_EQ(server.url("/cookies/set"), o->response.url);
    EXPECT_FALSE(o->response.headers.empty());
    EXPECT_FALSE(o->response.cookies.empty());

    auto slow = fetch(AsyncHttpRequest::get(server.url("/slow"), 0), true);
    // Fatal on purpose: substr(400) below throws std::out_of_range on a shorter text.
    ASSERT_EQ(500u, slow->received.size());
    EXPECT_EQ(std::string(100, '0') + std::string(100, '1'), slow->received.substr(0, 200));
    EXPECT_EQ(std::string(100, '4'), slow->received.substr(400));
}

TEST_F(TransportTest, ProgressCountsBytesAndFollowsTheTotal) {
    struct Seen {
        std::mutex m;
        std::vector<net::Progress> calls;
    };
    auto seen = std::make_shared<Seen>();
    for (const char* path : {"/bytes/3000000", "/slow"}) {
        seen->calls.clear();
        AsyncHttpRequest r = AsyncHttpRequest::get(server.url(path), 0);
        r.setOnProgress([seen](net::Progress p) {
            std::lock_guard<std::mutex> g(seen->m);
            seen->calls.push_back(p);
            // True lets the transfer go on; false cancels it.
            return true;
        });
        auto o = fetch(std::move(r));
        // Locked after fetch returns. Holding the mutex during the transfer would block the
        // progress callback, and the task could not finish.
        std::lock_guard<std::mutex> g(seen->m);
        ASSERT_FALSE(seen->calls.empty());
        uint64_t last = 0;
        for (const auto& p : seen->calls) {
            // Strictly greater, starting from 0: a report without new bytes fails the test.
            EXPECT_GT(p.bytes, last);
            EXPECT_GE(p.total, p.bytes);
            last = p.bytes;
        }
        EXPECT_EQ(o->response.body.size(), seen->calls.back().bytes);
        if (std::string(path) == "/slow") {
            // No Content-Length: the total follows the count.
            EXPECT_EQ(seen->calls.front().bytes, seen->calls.front().total);
        } else {
            EXPECT_EQ(3000000u, seen->calls.front().total);
            EXPECT_EQ('a', o->response.body[0]);
            // The body repeats the alphabet. The last index is 2999999, and 2999999 % 26 is 15, so
            // the last byte is 'p'.
            EXPECT_EQ('a' + 2999999 % 26, o->response.body.back());
        }
    }
}

TEST_F(TransportTest, ProgressFalseCancelsWithoutAnyCallback) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    AsyncHttpRequest r = AsyncHttpRequest::get(server.url("/slow"), 0);
    // fetch cannot be used here, because it waits for an outcome and a cancelled task reports
    // none.
    auto o = Outcome::attach(r, true);
    r.setOnProgress([calls](net::Progress) {
        ++*calls;
        return false;
    });
    r.submit(q.queue);
    // A cancelled task still queues a completion, which is the one sign that the transport is done
    // with it.
    ASSERT_TRUE(nettest::waitUntil([&] { return q.queue.impl().completionsQueued() == 1; }));
    // Delivered in order: once the next task's outcome arrives, the first was delivered.
    auto next = fetch(AsyncHttpRequest::get(server.url("/echo"), 0));
    EXPECT_EQ(1, next->completes);
    EXPECT_EQ(0, o->calls());
    EXPECT_EQ(1, calls->load());
    EXPECT_EQ(100u, o->received.size());  // the first chunk, then nothing more
}

TEST_F(TransportTest, OddContentLengthValuesNeverStopTheTransportThread) {
    const struct {
        const char* value;
        bool completes;
        int code;
    } table[] = {
        {"12", true, 0},
        // curl reads the leading digits; the head reader finds no decimal number
        // and leaves the total to the byte count.
        {"12abc", true, 0},
        // curl refuses a length without digits: a failure, never a success.
        {"abc", false, -1011},
    };
    for (const auto& row : table) {
        auto o = fetch(AsyncHttpRequest::get(server.url(std::string("/length?v=") + row.value), 0));
        EXPECT_EQ(row.completes ? 1 : 0, o->completes) << row.value;
        if (row.completes) {
            EXPECT_EQ("twelve bytes", o->response.body) << row.value;
        } else {
            EXPECT_EQ(row.code, o->errorCode) << row.value;
        }
    }
}

// A port with a bound socket that never listens: connecting is refused.
struct RefusingPort {
    RefusingPort() {
        // Port 0 in the zeroed address lets the system pick a free port, and getsockname reads
        // back which one. The socket stays open so that no other process can take the port and
        // start listening; the object must therefore outlive the requests sent to it.
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~RefusingPort() { close(fd); }
    int fd;
    int port;
};

TEST_F(TransportTest, FailuresCarryTheCodesCallersBranchOn) {
    RefusingPort refusing;
    // Callers branch on these numbers, so a changed code breaks them. "/short" must give the same
    // code from both servers, with and without RESET_ON_CLOSE. Three different malformed URLs
    // share -1000: a port above 65535, a missing colon after the scheme and an empty text.
    const struct {
        std::string url;
        int code;
    } table[] = {
        {"http://127.0.0.1:" + std::to_string(refusing.port) + "/", -1004},
        {server.url("/loop"), -1007},
        {server.url("/short"), -1005},
        {resetServer.url("/short"), -1005},
        {"ftp://127.0.0.1:" + std::to_string(server.port()) + "/", -1002},
        {"http://127.0.0.1:99999/", -1000},
        {"http//127.0.0.1/", -1000},
        {"", -1000},
    };
    for (const auto& row : table) {
        auto o = fetch(AsyncHttpRequest::get(row.url, 0));
        EXPECT_EQ(0, o->completes) << row.url;
        EXPECT_EQ(1, o->fails) << row.url;
        EXPECT_EQ(row.code, o->errorCode) << row.url;
        EXPECT_FALSE(o->errorMessage.empty());
    }
}

TEST_F(TransportTest, StalledServerEndsAfterTheIdleLimit) {
    // Shortened for the row with timeout 0, which falls back to this default and would otherwise
    // wait much longer.
    net::setDefaultIdleTimeoutMillis(300);
    const struct {
        const char* path;
        long long timeoutMs;
    } table[] = {
        {"/delay", 200},  // no head
        {"/stall", 200},  // the body stops after 10 bytes
        {"/delay", 0},    // the default idle limit
    };
    for (const auto& row : table) {
        const auto start = std::chrono::steady_clock::now();
        auto o = fetch(AsyncHttpRequest::get(server.url(row.path), row.timeoutMs));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(1, o->fails) << row.path;
        EXPECT_EQ(-1001, o->errorCode) << row.path;
        // Only the lower bound is checked, so a busy machine cannot fail the test. A timeout of 0
        // is measured against the 300 ms default.
        EXPECT_GE(elapsed, std::chrono::milliseconds(row.timeoutMs ? row.timeoutMs : 300)) << row.path;
    }
}

// The start of an idle wait is rounded up, so the limit never ends early.
TEST(IdleClock, StartOfAWaitRoundsUp) {
    // Any part of a millisecond counts as a whole one: 2 s and 1000000 ns is exactly 2001 ms, one
    // nanosecond more gives 2002. With 999999999 ns the result carries into the next second, 3000.
    const struct {
        long long seconds;
        long nanos;
        long long millis;
    } table[] = {
        {0, 0, 0}, {0, 1, 1}, {2, 999999999, 3000}, {2, 1000000, 2001}, {2, 1000001, 2002}, {7, 500000, 7001},
    };
    for (const auto& row : table)
        EXPECT_EQ(row.millis, net::detail::millisRoundedUp(row.seconds, row.nanos)) << row.seconds << "." << row.nanos;
}

}  // namespace
