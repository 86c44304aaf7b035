// HTTPS against a server whose certificate a test authority signed: trusted when
// the CA bundle names that authority, refused otherwise; TLS to a plain port fails.
#include <gtest/gtest.h>

#include <net/AsyncHttpRequest.h>
#include <net/TransportSettings.h>

#include "LocalServer.h"
#include "TaskHelpers.h"
#include "TestCa.h"

namespace {

using net::AsyncHttpRequest;

class HttpsTest : public ::testing::Test {
protected:
    void TearDown() override { net::setCaBundle(""); }

    std::shared_ptr<nettest::Outcome> fetch(const std::string& url) {
        AsyncHttpRequest r = AsyncHttpRequest::get(url, 0);
        auto o = nettest::Outcome::attach(r);
        r.submit(q.queue);
        EXPECT_TRUE(o->wait());
        return o;
    }

    nettest::TestCa ca;
    nettest::LocalServer tls{nettest::LocalServer::TLS, ca.certFile(), ca.keyFile()};
    nettest::LocalServer plain;
    nettest::RunningQueue q;
};

TEST_F(HttpsTest, TrustFollowsTheConfiguredAuthority) {
    net::setCaBundle(ca.caFile());
    auto ok = fetch(tls.url("/echo"));
    EXPECT_EQ(1, ok->completes);
    EXPECT_EQ("GET ", ok->response.body);
    EXPECT_EQ(tls.url("/echo"), ok->response.url);

    net::setCaBundle("");  // the system's authorities do not know the test CA
    auto refused = fetch(tls.url("/status/200"));
    EXPECT_EQ(1, refused->fails);
    EXPECT_EQ(-1202, refused->errorCode);
}

TEST_F(HttpsTest, TlsToAPlainServerIsASecureConnectionFailure) {
    net::setCaBundle(ca.caFile());
    const std::string url = "https://127.0.0.1:" + std::to_string(plain.port()) + "/echo";
    auto o = fetch(url);
    EXPECT_EQ(1, o->fails);
    EXPECT_EQ(-1200, o->errorCode);
}

}  // namespace
