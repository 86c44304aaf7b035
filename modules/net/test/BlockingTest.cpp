// Blocking requests and the HTTP file stream over the process-wide queue.
#include <gtest/gtest.h>

#include <atomic>

#include <io/test/TempDir.h>
#include <net/AsyncHttpRequest.h>
#include <net/AsyncQueue.h>
#include <net/HttpFileInputStream.h>
#include <net/HttpRequest.h>
#include <net/HttpRequestException.h>

#include "LocalServer.h"
#include "TaskHelpers.h"

namespace {

using iotest::errorOf;
using net::HttpRequest;
using net::HttpRequestException;

// Drives blocking calls against a LocalServer that is new for each test. A call that succeeds is
// judged by the returned response or by what the server recorded, a failed one by the exception
// text that errorOf hands back. Callbacks given to a request can end its transfer, and the last
// test calls HttpRequest from inside an asynchronous request's callbacks, where waiting would
// block the thread the answer depends on.
class BlockingTest : public ::testing::Test {
protected:
    nettest::LocalServer server;
};

TEST_F(BlockingTest, HeaderLinesAreCheckedAndMergedByLowerCaseName) {
    HttpRequest r;
    EXPECT_EQ("Malformed header NoColonHere", errorOf<HttpRequestException>([&] { r.addHeader("NoColonHere"); }));
    r.addHeader("X-Token: one");
    r.addHeader("x-TOKEN: two:2");
    // The line splits at its first colon, so "x-TOKEN: two:2" is stored as "x-token" with the
    // value " two:2". The blank after the colon stays in the stored value but is gone in what the
    // server sees.
    ASSERT_EQ(1u, r.headers().size());
    EXPECT_EQ("x-token", r.headers().begin()->first);
    EXPECT_EQ(" two:2", r.headers().begin()->second);
    r.get(server.url("/echo"));
    EXPECT_EQ("two:2", server.lastSeen("/echo").header("X-Token"));
}

TEST_F(BlockingTest, MethodsReturnResponsesAndErrorStatusesAreNotFailures) {
    HttpRequest r;
    EXPECT_EQ("POST abc", r.post(server.url("/echo"), "abc").body);
    EXPECT_EQ("PUT xyz", r.put(server.url("/echo"), "xyz").body);
    // /echo answers with method, blank and body, so an empty body leaves the trailing blank.
    EXPECT_EQ("DELETE ", r.del(server.url("/echo")).body);
    EXPECT_EQ(200, r.head(server.url("/echo")).statusCode);
    const net::HttpResponse missing = r.get(server.url("/status/404"));
    EXPECT_EQ(404, missing.statusCode);
    EXPECT_EQ("status 404", missing.body);
}

TEST_F(BlockingTest, TransportFailuresThrowWithCodeAndMessage) {
    HttpRequest r;
    // The limit must run out before /delay answers, which takes a release() or 20 seconds.
    r.setTimeout(200);
    EXPECT_EQ("HTTP request failed with code -1001: The request timed out",
              errorOf<HttpRequestException>([&] { r.get(server.url("/delay")); }));
    EXPECT_EQ("HTTP request failed with code -1007: The request was redirected too many times",
              errorOf<HttpRequestException>([&] { r.get(server.url("/loop")); }));
}

TEST_F(BlockingTest, DelegatesCanStopTheTransfer) {
    const std::string cancelled = "HTTP request failed with code 0: Request cancelled";
    auto calls = std::make_shared<std::atomic<int>>(0);
    HttpRequest shortCount;
    // Taking fewer bytes than offered is the signal to stop, here size - 1 on the first arrival.
    shortCount.setReceiveCallback([calls](const void*, size_t size) {
        ++*calls;
        return size - 1;
    });
    EXPECT_EQ(cancelled, errorOf<HttpRequestException>([&] { shortCount.get(server.url("/slow")); }));
    EXPECT_EQ(1, calls->load());  // no later arrival reached the delegate

    std::string received;
    HttpRequest full;
    full.setReceiveCallback([&received](const void* data, size_t size) {
        received.append(static_cast<const char*>(data), size);
        return size;
    });
    const net::HttpResponse r = full.get(server.url("/slow"));
    // /slow sends 5 chunks of 100 bytes. They all go to the callback, so the response's own body
    // stays empty while its status is still filled in.
    EXPECT_EQ(500u, received.size());
    EXPECT_EQ("", r.body);
    EXPECT_EQ(200, r.statusCode);

    struct Seen {
        double total = -1, bytes = -1, third = 0, fourth = 0;
    };
    auto seen = std::make_shared<Seen>();
    HttpRequest stop;
    stop.setProgressCallback([seen](double total, double bytes, double third, double fourth) {
        *seen = Seen{total, bytes, third, fourth};
        // Returning false stops the transfer, and seen keeps the values of the last call. The
        // total is the full 100000 declared bytes, while the amount received by then depends on
        // timing, so it is only checked to be above 0.
        return false;
    });
    EXPECT_EQ(cancelled, errorOf<HttpRequestException>([&] { stop.get(server.url("/bytes/100000")); }));
    EXPECT_EQ(100000.0, seen->total);
    EXPECT_GT(seen->bytes, 0.0);
    EXPECT_EQ(1.0, seen->third);
    EXPECT_EQ(1.0, seen->fourth);
}

TEST_F(BlockingTest, FileStreamHoldsATwoHundredBody) {
    lang::Ptr<net::HttpFileInputStream> in(new net::HttpFileInputStream(server.url("/bytes/10")));
    // available() counts what is left: of the 10 bytes "abcdefghij", reading 4 leaves 6 and moves
    // tell() to 4.
    EXPECT_EQ(10u, in->available());
    char buffer[4];
    ASSERT_EQ(4u, in->read(buffer, 4));
    EXPECT_EQ("abcd", std::string(buffer, 4));
    EXPECT_EQ(6u, in->available());
    EXPECT_EQ(4u, in->tell());
    EXPECT_EQ(server.url("/bytes/10"), in->name());

    // Unlike HttpRequest::get, which returns a 404 as a response, the stream's constructor throws
    // on it.
    const std::string url = server.url("/status/404");
    EXPECT_EQ("Creating HttpFileInputStream failed with status: 404 URL: " + url,
              errorOf<HttpRequestException>([&] { net::HttpFileInputStream s(url); }));
}

TEST_F(BlockingTest, BlockingCallOnTheDeliveringThreadsThrows) {
    struct Result {
        std::mutex m;
        std::string onDelivery, onTransport;
    };
    auto result = std::make_shared<Result>();
    const std::string url = server.url("/echo");
    net::AsyncHttpRequest r = net::AsyncHttpRequest::get(server.url("/bytes/10"), 0);
    auto o = nettest::Outcome::attach(r);
    // Returns true so that the outer transfer goes on and reaches onComplete, where the second
    // attempt is made.
    r.setOnProgress([result, url](net::Progress) {
        std::lock_guard<std::mutex> g(result->m);
        result->onTransport = errorOf<HttpRequestException>([&] { HttpRequest().get(url); });
        return true;
    });
    r.setOnComplete([result, url, o](net::HttpResponse&&) {
        {
            std::lock_guard<std::mutex> g(result->m);
            result->onDelivery = errorOf<HttpRequestException>([&] { HttpRequest().get(url); });
        }
        // onDelivery is stored before this count and notification, so it is set by the time
        // o->wait() returns. The inner block has released result->m by now, so the two locks are
        // not held together.
        std::lock_guard<std::mutex> g(o->mutex);
        ++o->completes;
        o->changed.notify_all();
    });
    r.submit(net::AsyncQueue::instance().queue());
    ASSERT_TRUE(o->wait());
    const std::string expected = "A blocking HTTP request cannot wait on the thread that delivers it: " + url;
    std::lock_guard<std::mutex> g(result->m);
    EXPECT_EQ(expected, result->onDelivery);
    EXPECT_EQ(expected, result->onTransport);
}

}  // namespace
