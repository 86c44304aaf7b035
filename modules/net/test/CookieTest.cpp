// Cookies through the transport: the request's "Cookie" field, the stored
// cookies a response lists and sends on.
#include <gtest/gtest.h>

#include <cstdlib>

#include <lang/Clock.h>
#include <net/AsyncHttpRequest.h>

#include "LocalServer.h"
#include "TaskHelpers.h"

namespace {

using net::AsyncHttpRequest;

// Splits a response's cookie lines at their tabs and picks them by name, so that tests can compare
// single fields. Empty fields are kept: "a\t\tb" gives "a", "" and "b", and an empty line gives
// one empty field. The fixture's fetch sends a request over its own queue and waits for the
// outcome; the tests then look at the listed cookies, at the Cookie field the server echoes back,
// or at how many such fields it recorded.
std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// The line of the cookie with that name; empty fields when none.
std::vector<std::string> cookie(const net::HttpResponse& r, const std::string& name) {
    for (const auto& line : r.cookies) {
        std::vector<std::string> f = fieldsOf(line);
        // The size test comes first because f[5] is valid only on a full line. The seven fields
        // are those of a cookie file: domain, subdomain flag, path, secure flag, expiry, name,
        // value.
        if (f.size() == 7 && f[5] == name) return f;
    }
    return {};
}

class CookieTest : public ::testing::Test {
protected:
    // The outcome is attached before the submit, so that no callback can come too early to be
    // counted.
    std::shared_ptr<nettest::Outcome> fetch(AsyncHttpRequest r) {
        auto o = nettest::Outcome::attach(r);
        r.submit(q.queue);
        EXPECT_TRUE(o->wait());
        EXPECT_EQ(1, o->completes);
        return o;
    }
    nettest::LocalServer server;
    nettest::RunningQueue q;
};

TEST_F(CookieTest, RequestCookiesJoinTheCookieField) {
    AsyncHttpRequest r = AsyncHttpRequest::get(server.url("/plain/cookie"), 0);
    // The Cookie header's text comes first, then the setCookie pairs by name and not by call
    // order: b is set before a, yet the field reads "x=9; a=1; b=2".
    r.setHeader("Cookie", "x=9").setCookie("b", "2").setCookie("a", "1");
    auto o = fetch(std::move(r));
    EXPECT_EQ("x=9; a=1; b=2", o->response.body);
    EXPECT_EQ(1u, server.lastSeen("/plain/cookie").headerCount("Cookie"));

    AsyncHttpRequest again = AsyncHttpRequest::get(server.url("/plain/cookie"), 0);
    // Cookie names differing only in case are one cookie here, and the later call replaces both
    // spelling and value.
    again.setCookie("SID", "first").setCookie("sid", "second");
    EXPECT_EQ("sid=second", fetch(std::move(again))->response.body);
}

TEST_F(CookieTest, ResponseListsItsStoredCookiesAsCookieFileLines) {
    auto o = fetch(AsyncHttpRequest::get(server.url("/cookies/set"), 0));
    const net::HttpResponse& r = o->response;

    // This cookie has no Max-Age, so its expiry field is empty.
    EXPECT_EQ((std::vector<std::string>{"127.0.0.1", "TRUE", "/cookies", "FALSE", "", "session", "s1"}),
              cookie(r, "session"));

    const std::vector<std::string> expiring = cookie(r, "expiring");
    ASSERT_EQ(7u, expiring.size());
    EXPECT_EQ("/cookies", expiring[2]);
    const double expiry = std::atof(expiring[4].c_str());
    // Max-Age=3600 becomes an absolute time in seconds; the 60 seconds of slack cover the time
    // between the answer and this check.
    EXPECT_NEAR(lang::clock::wallSeconds() + 3600, expiry, 60);
    EXPECT_EQ("e1", expiring[6]);

    const std::vector<std::string> secure = cookie(r, "secure");
    ASSERT_EQ(7u, secure.size());
    EXPECT_EQ("TRUE", secure[3]);

    // A Domain attribute naming the IP address host keeps the cookie to that host.
    EXPECT_EQ((std::vector<std::string>{"127.0.0.1", "TRUE", "/cookies", "FALSE", "", "dom", "m1"}), cookie(r, "dom"));
    // A cookie for a deeper path is stored but does not apply to this URL.
    EXPECT_TRUE(cookie(r, "deep").empty());
    for (const auto& line : r.cookies) EXPECT_EQ(7u, fieldsOf(line).size()) << line;
}

TEST_F(CookieTest, CookiesOfOneAnswerGoWithTheNextRequest) {
    // Only the stored cookies matter here, so the outcome is dropped.
    fetch(AsyncHttpRequest::get(server.url("/cookies/set"), 0));
    auto next = fetch(AsyncHttpRequest::get(server.url("/cookies/echo"), 0));
    // /cookies/echo sets no cookie itself, so the list covers stored cookies that apply to the
    // URL, not just those of this answer.
    EXPECT_FALSE(cookie(next->response, "session").empty());
    EXPECT_NE(std::string::npos, next->response.body.find("session=s1"));
    EXPECT_NE(std::string::npos, next->response.body.find("expiring=e1"));
    // Path=/cookies/deep does not cover /cookies/echo, but it does cover /cookies/deep/echo below.
    EXPECT_EQ(std::string::npos, next->response.body.find("deep=d1"));

    auto deep = fetch(AsyncHttpRequest::get(server.url("/cookies/deep/echo"), 0));
    EXPECT_FALSE(cookie(deep->response, "deep").empty());
    EXPECT_NE(std::string::npos, deep->response.body.find("deep=d1"));
    EXPECT_EQ(1u, server.lastSeen("/cookies/deep/echo").headerCount("Cookie"));

    // Stored cookies and the request's own go in one field.
    AsyncHttpRequest mixed = AsyncHttpRequest::get(server.url("/cookies/echo"), 0);
    mixed.setCookie("own", "o1");
    auto m = fetch(std::move(mixed));
    EXPECT_NE(std::string::npos, m->response.body.find("session=s1"));
    EXPECT_NE(std::string::npos, m->response.body.find("own=o1"));
    // The echo returns a single field's text, so the count is checked separately.
    EXPECT_EQ(1u, server.lastSeen("/cookies/echo").headerCount("Cookie"));
}

}  // namespace
