// The synchronous client: method codes, log lines, timeouts, header lines and
// failure mapping, over a recording transport and against cloudsim.
#include <gtest/gtest.h>

#include <cloudsim/Server.h>
#include <core/Exception.h>
#include <core/HttpClient.h>
#include <core/test/CloudLogCapture.h>
#include <core/test/RecordingProxy.h>
#include <io/test/TempDir.h>

namespace {

using qvs::HttpClient;
using qvs::Request;

// Checks the HttpClient singleton, mostly without a network: a RecordingProxy becomes the client's
// transport, notes each call and hands back a scripted response, while a CloudLogCapture collects
// the lines the client logs. sample() builds the request those cases share, with a query
// parameter, two header lines and a body holding a secret form value, so that URL, headers, body
// and masking are checked together. The live fixture starts a cloudsim server instead and goes
// through the real transport, for one round trip and for the exceptions that failures turn into.
Request sample() {
    Request r("http://127.0.0.1:1/p");
    r.addParameter({"q", "1"});
    r.addHeader("X-Access-Token: SECRET-TOKEN");
    r.addHeader("Wexel-Sgs: 3, 7");
    struct : qvs::Body {
        // No header lines from the body: setBody would add them to the request, and the exact list
        // of logged lines below has room only for the two added above.
        std::set<std::string> getHeaders() const override { return {}; }
        std::string getText() const override { return "refreshToken=R1&x=1"; }
    } body;
    r.setBody(body);
    return r;
}

TEST(CloudHttpClient, MethodCodesOperationsAndLogLines) {
    const struct {
        int method;
        const char* op;
        const char* requestLine;  // "" for silent codes
    } cases[] = {
        {HttpClient::GET, "get", "Request: GET http://127.0.0.1:1/p?q=1"},
        {HttpClient::GET_SILENT, "get", ""},
        {HttpClient::POST, "post", "Request: POST http://127.0.0.1:1/p?q=1 Data:refreshToken=****&x=1"},
        {HttpClient::POST_SILENT, "post", ""},
        {HttpClient::PUT, "put", "Request: PUT http://127.0.0.1:1/p?q=1 Data:refreshToken=****&x=1"},
        {HttpClient::DELETE, "del", "Request: DELETE http://127.0.0.1:1/p?q=1"},
        {HttpClient::HEAD, "head", "Request: HEAD http://127.0.0.1:1/p?q=1"},
    };
    for (const auto& c : cases) {
        // A new proxy and capture for each row, so that index 0 is this row's first call and first
        // record.
        cloudtest::RecordingProxy proxy;
        cloudtest::CloudLogCapture log;
        proxy.answer(404, "{\"token\":\"T9\"}");
        const net::HttpResponse r = HttpClient::getInstance().createRequest(c.method, sample(), nullptr, nullptr);
        EXPECT_EQ(404, r.statusCode) << "statuses are returned, not judged";
        ASSERT_EQ(1u, proxy.calls().size());
        EXPECT_EQ(c.op, proxy.calls()[0].op);
        const auto lines = log.messages();
        // A silent code still sends, as the recorded call above shows; only its log stays empty.
        if (!*c.requestLine) {
            EXPECT_TRUE(lines.empty()) << c.method;
            continue;
        }
        // "Request: " is 9 characters long, so the method starts at index 9 and ends before the
        // next space: for a POST line that space is at 13, and substr(9, 4) gives "POST".
        const std::string method = std::string(c.requestLine).substr(9, std::string(c.requestLine).find(' ', 9) - 9);
        // The header lines come out sorted, not in the order sample() added them, so Wexel-Sgs
        // stands before X-Access-Token.
        const std::vector<std::string> expected = {c.requestLine, "Request: " + method + " Wexel-Sgs: 3, 7",
                                                   "Request: " + method + " X-Access-Token: ****",
                                                   "Response: 404 {\"token\":\"****\"}\n"};
        EXPECT_EQ(expected, lines);
        for (const auto& rec : log.records()) {
            EXPECT_EQ("HttpClient", rec.tag);
            EXPECT_STREQ("core/HttpClient", rec.file);
        }
        // Inside a lambda the function name is "operator()", so this ties the header lines to a
        // callable within the client and the request line to createRequest itself.
        EXPECT_STREQ("operator()", log.records()[1].function);
        EXPECT_STREQ("createRequest", log.records()[0].function);
    }
}

TEST(CloudHttpClient, UnknownCodeSendsNothing) {
    cloudtest::RecordingProxy proxy;
    cloudtest::CloudLogCapture log;
    const net::HttpResponse r = HttpClient::getInstance().createRequest(7, sample(), nullptr, nullptr);
    // Nothing was sent, so the result has status 0 and an empty body, yet the response line is
    // still logged, as "Response: 0 " and a line break.
    EXPECT_EQ(0, r.statusCode);
    EXPECT_TRUE(proxy.calls().empty());
    EXPECT_EQ(std::vector<std::string>{"Response: 0 \n"}, log.messages());
}

TEST(CloudHttpClient, TimeoutsDelegatesAndHeadLines) {
    cloudtest::RecordingProxy proxy;
    for (int timeout : {-1, 0, 5000, 20000}) {
        Request r = sample();
        r.setTimeout(timeout);
        HttpClient::getInstance().createRequest(HttpClient::GET, r, nullptr, nullptr);
    }
    HttpClient::getInstance().send(sample(), HttpClient::HEAD, nullptr, nullptr);
    // A receive delegate without a progress delegate is enough to pick the transport's delegate
    // overload, which the proxy records as "get+".
    HttpClient::getInstance().send(sample(), HttpClient::GET, nullptr, [](const void*, size_t n) { return n; });
    const auto calls = proxy.calls();
    // Calls 0 to 3 come from the timeout loop, 4 is the HEAD and 5 the GET with a delegate. The
    // timeouts, -1 and 0 included, must arrive as they were set.
    ASSERT_EQ(6u, calls.size());
    EXPECT_EQ(-1, calls[0].timeout);
    EXPECT_EQ(0, calls[1].timeout);
    EXPECT_EQ(5000, calls[2].timeout);
    EXPECT_EQ(20000, calls[3].timeout);
    EXPECT_EQ(calls[0].headers, calls[4].headers) << "HEAD carries GET's lines";
    EXPECT_EQ("get+", calls[5].op);
}

class CloudHttpClientLive : public ::testing::Test {
protected:
    cloudsim::Server server{cloudsim::Server::Options{}};
};

TEST_F(CloudHttpClientLive, RealTransportAndFailureMapping) {
    server.route("PUT", "/echo", [](cloudsim::Exchange& x) {
        x.status = 201;
        // Echoes the header and the body in one string, so that a single comparison shows both
        // reached the server.
        x.responseBody = x.header("Wexel-Sgs") + "|" + x.body;
    });
    Request r(server.url() + "/echo");
    r.addHeader("Wexel-Sgs: 3, 7");
    struct : qvs::Body {
        std::set<std::string> getHeaders() const override { return {}; }
        std::string getText() const override { return "payload"; }
    } body;
    r.setBody(body);
    const net::HttpResponse ok = HttpClient::getInstance().createRequest(HttpClient::PUT, r, nullptr, nullptr);
    EXPECT_EQ(201, ok.statusCode);
    EXPECT_EQ("3, 7|payload", ok.body);

    Request bad(server.url() + "/echo");
    bad.addHeader("NoColonHere");
    EXPECT_EQ("HTTP Exception: Malformed header NoColonHere", iotest::errorOf<qvs::Exception>([&] {
                  HttpClient::getInstance().post(bad, false);
              }));
    // Only the start of the message is compared, since the code after it comes from the failed
    // connection and may differ between systems.
    const std::string refused = iotest::errorOf<qvs::Exception>(
        [] { HttpClient::getInstance().post(Request("http://127.0.0.1:1/closed"), false); });
    EXPECT_EQ(0u, refused.find("HTTP Exception: HTTP request failed with code ")) << refused;
}

}  // namespace
