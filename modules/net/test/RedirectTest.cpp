// Redirections followed by the transport: the request's own header fields (a
// token, a signature, its Cookie field) reach only the scheme, host and port they
// were set for; a redirection from https to plain http is the final response.
#include <gtest/gtest.h>

#include <net/AsyncHttpRequest.h>
#include <net/TransportSettings.h>
#include <net/detail/Redirect.h>

#include "LocalServer.h"
#include "TaskHelpers.h"
#include "TestCa.h"

namespace {

using net::AsyncHttpRequest;

// Sends requests carrying three private header fields through redirections and checks what the
// target server received. The fixture's fetch() adds the fields, submits and waits for the
// outcome; the tests then compare the response with the target's lastSeen() record, since only the
// server knows which fields arrived. Two plain servers on different ports give two origins, and a
// TLS server gives the https start. The last test calls resolveRedirect() directly, for URLs no
// local server could answer.
class RedirectTest : public ::testing::Test {
protected:
    void SetUp() override { net::setCaBundle(ca.caFile()); }
    void TearDown() override { net::setCaBundle(""); }

    std::shared_ptr<nettest::Outcome> fetch(AsyncHttpRequest request) {
        request.setHeader("X-Access-Token", "SECRETTOKEN0001")
            .setHeader("X-Signature", "SIGNATURE0001")
            .setHeader("Cookie", "sid=COOKIE0001");
        auto o = nettest::Outcome::attach(request);
        request.submit(q.queue);
        EXPECT_TRUE(o->wait()) << "no outcome";
        return o;
    }

    // Declared before tls, whose initializer reads the certificate and key paths from it.
    nettest::TestCa ca;
    nettest::LocalServer server;
    nettest::LocalServer other;
    nettest::LocalServer tls{nettest::LocalServer::TLS, ca.certFile(), ca.keyFile()};
    // Declared last and so destroyed first: its delivery thread is joined while the servers still
    // exist.
    nettest::RunningQueue q;
};

TEST_F(RedirectTest, OwnFieldsStayWithTheirOrigin) {
    // The same server and port under another name. Origins are compared by host name and not by
    // address, so the fields must not follow.
    const std::string localhost = "http://localhost:" + std::to_string(server.port()) + "/echo";
    const struct {
        const char* name;
        nettest::LocalServer* target;
        std::string to;
        bool keepsFields;
    } table[] = {
        {"same origin", &server, "/echo", true},
        {"another port", &other, other.url("/echo"), false},
        {"another host name", &server, localhost, false},
    };
    for (const auto& row : table) {
        auto o = fetch(AsyncHttpRequest::get(server.url("/redirect-to?to=" + row.to), 0));
        EXPECT_EQ(1, o->completes) << row.name;
        EXPECT_EQ(200, o->response.statusCode) << row.name;
        // "/echo" answers with the method, a space and the body, so a GET without a body gives
        // "GET " with the trailing space.
        EXPECT_EQ("GET ", o->response.body) << row.name;
        const nettest::SeenRequest seen = row.target->lastSeen("/echo");
        // lastSeen() returns an empty record when nothing arrived. Its header counts are 0, so
        // without this check the rows that expect no fields would pass with no request made.
        ASSERT_EQ("GET", seen.method) << row.name;
        for (const char* field : {"X-Access-Token", "X-Signature", "Cookie"})
            EXPECT_EQ(row.keepsFields ? 1u : 0u, seen.headerCount(field)) << row.name << ": " << field;
    }
}

TEST_F(RedirectTest, HttpsNeverLeadsToPlainHttp) {
    auto o = fetch(AsyncHttpRequest::get(tls.url("/redirect-to?to=" + other.url("/echo")), 0));
    EXPECT_EQ(1, o->completes);
    // Refusing the downgrade is not a failure: onComplete gets the 302 itself, with the https URL
    // that was asked for.
    EXPECT_EQ(302, o->response.statusCode);
    EXPECT_EQ(tls.url("/redirect-to?to=" + other.url("/echo")), o->response.url);
    // The plain server saw no request at all, not merely one without the private fields.
    EXPECT_EQ(0u, other.handled());
}

TEST_F(RedirectTest, MethodAndBodyFollowTheStatus) {
    // The rows pair both method outcomes with both origins, which shows that the two rules are
    // independent: 302 to the same origin becomes GET but keeps the fields, while 308 to another
    // port stays POST and loses them.
    const struct {
        int status;
        nettest::LocalServer* target;
        const char* method;
        const char* body;
        bool keepsFields;
    } table[] = {
        {303, &other, "GET", "", false},
        {302, &server, "GET", "", true},
        {307, &server, "POST", "payload", true},
        {308, &other, "POST", "payload", false},
    };
    for (const auto& row : table) {
        // A relative target stays on the first server; only the absolute one changes the port.
        const std::string to = row.target == &server ? "/echo" : other.url("/echo");
        AsyncHttpRequest r =
            AsyncHttpRequest::post(server.url("/redirect-to?status=" + std::to_string(row.status) + "&to=" + to), 0);
        const std::string body = "payload";
        r.appendBody(body.data(), body.data() + body.size());
        auto o = fetch(std::move(r));
        EXPECT_EQ(1, o->completes) << row.status;
        EXPECT_EQ(std::string(row.method) + " " + row.body, o->response.body) << row.status;
        const nettest::SeenRequest seen = row.target->lastSeen("/echo");
        EXPECT_EQ(row.method, seen.method) << row.status;
        EXPECT_EQ(row.body, seen.body) << row.status;
        EXPECT_EQ(row.keepsFields ? 1u : 0u, seen.headerCount("X-Access-Token")) << row.status;
    }
}

TEST(RedirectTargetTest, OriginAndDowngrade) {
    const struct {
        const char* from;
        const char* location;
        const char* url;
        bool sameOrigin;
        bool downgrade;
    } table[] = {
        {"https://a.example/x/y", "z", "https://a.example/x/z", true, false},
        {"https://a.example/x", "https://A.EXAMPLE:443/q", "https://A.EXAMPLE:443/q", true, false},
        {"https://a.example/x", "//b.example/q", "https://b.example/q", false, false},
        {"https://a.example/x", "http://a.example/q", "http://a.example/q", false, true},
        {"http://a.example/x", "https://a.example/q", "https://a.example/q", false, false},
        {"http://a.example:8080/x", "http://a.example:8081/x", "http://a.example:8081/x", false, false},
    };
    for (const auto& row : table) {
        const net::detail::RedirectTarget t = net::detail::resolveRedirect(row.from, row.location);
        EXPECT_TRUE(t.valid) << row.location;
        EXPECT_EQ(row.url, t.url) << row.location;
        EXPECT_EQ(row.sameOrigin, t.sameOrigin) << row.location;
        // Only https to http is a downgrade. The step from http to https is allowed but still
        // counts as another origin, so own fields would be dropped.
        EXPECT_EQ(row.downgrade, t.downgrade) << row.location;
    }
    // A scheme other than http or https makes the target invalid, even though the URL is well
    // formed.
    EXPECT_FALSE(net::detail::resolveRedirect("https://a.example/x", "ftp://a.example/f").valid);
}

}  // namespace
