// The request record, status texts, progress counting, the response-head reader,
// cookie lines and the transport's error table, without a server.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <cerrno>

#include <net/AsyncHttpRequest.h>
#include <net/AsyncHttpRequestImpl.h>
#include <net/HttpStatusCode.h>
#include <net/Progress.h>
#include <net/detail/CookieLines.h>
#include <net/detail/ErrorTable.h>
#include <net/detail/ResponseHead.h>

namespace {

using net::AsyncHttpRequest;
using net::detail::UrlRequest;

// Pins down the rules by which plain values become request records, header text, cookie lines and
// error codes. Several tests run a table of inputs through one function and compare the whole
// result, printing the row's input or index on a mismatch. The request tests look through impl()
// at the record the public setters fill, and the cookie tests cover both directions, building a
// line from a cookie and reading one back.
TEST(HttpStatusText, KnowsExactlyTheFortyCodes) {
    int known = 0;
    for (int code = -1; code < 1000; ++code)
        if (std::string(net::toString(code)) != "Unidentified HttpStatusCode") ++known;
    // The sweep from -1 to 999 counts every code with a text, so an added code fails here as much
    // as a lost one. The table below then checks selected texts and gaps.
    EXPECT_EQ(40, known);
    const std::pair<int, const char*> table[] = {
        {200, "200 OK"},
        {100, "100 Continue"},
        {307, "307 Temporary Redirect"},
        {408, "408 Request Timeout"},
        {414, "414 Request-URI Too Long"},
        {416, "416 Requested Range Not Satisfiable"},
        {417, "417 Expectation Failed"},
        {504, "504 Gateway Timeout"},
        {505, "505 HTTP Version Not Supported"},
        {306, "Unidentified HttpStatusCode"},
        {102, "Unidentified HttpStatusCode"},
        {418, "Unidentified HttpStatusCode"},
        {99, "Unidentified HttpStatusCode"},
        {-1, "Unidentified HttpStatusCode"},
    };
    for (const auto& row : table) EXPECT_STREQ(row.second, net::toString(row.first)) << row.first;
}

TEST(Progress, TotalNeverBelowBytesAndStampOnlyOnData) {
    net::Progress p;
    EXPECT_EQ(p.start, p.lastUpdate);
    // Zero bytes are not progress, so lastUpdate must stay equal to start.
    p.add(0);
    EXPECT_EQ(p.start, p.lastUpdate);
    p.setTotal(10);
    p.add(4);
    EXPECT_EQ(4u, p.bytes);
    EXPECT_EQ(10u, p.total);
    // 4 + 10 = 14 bytes exceed the announced 10, so the total rises to 14. The later setTotal(5)
    // lies below the bytes already counted and leaves it there.
    p.add(10);
    EXPECT_EQ(14u, p.total);  // more than announced: the total follows
    p.setTotal(5);
    EXPECT_EQ(14u, p.total);
    // Not strictly greater, since the clock may not have advanced between construction and add().
    EXPECT_GE(p.lastUpdate, p.start);
}

TEST(AsyncHttpRequest, RecordsMethodTimeoutAndHeaders) {
    AsyncHttpRequest r = AsyncHttpRequest::put("http://h/x", 3600000);
    // A reference into the record r holds, so the setter calls below show up in u.
    UrlRequest& u = *r.impl()->request;
    EXPECT_EQ("PUT", u.method);
    // Milliseconds become seconds: 3600000 / 1000 = 3600. Negative values are converted the same
    // way and not clamped, so -5 gives -0.005.
    EXPECT_DOUBLE_EQ(3600.0, u.timeoutInterval);
    EXPECT_TRUE(u.handleCookies);
    EXPECT_DOUBLE_EQ(-0.005, AsyncHttpRequest::get("http://h/", -5).impl()->request->timeoutInterval);

    // addHeader() splits at the first colon and keeps the rest as it is, including the leading
    // space and the second colon. A line without a colon adds nothing. setHeader() finds an
    // existing name in any case and replaces its value but not its spelling, which leaves two
    // fields.
    r.addHeader("X-Two: a:b").setHeader("X-Same", "1").setHeader("x-same", "2").addHeader("no colon here");
    ASSERT_NE(nullptr, u.value("X-Two"));
    EXPECT_EQ(" a:b", *u.value("X-Two"));
    ASSERT_EQ(2u, u.headers.size());
    EXPECT_EQ("X-Same", u.headers[1].first);
    EXPECT_EQ("2", u.headers[1].second);

    const std::string chunk = "abc";
    // The arguments are a begin and an end pointer, the end not included, and each call appends:
    // "abc" and then "a".
    r.appendBody(chunk.data(), chunk.data() + 3).appendBody(chunk.data(), chunk.data() + 1);
    EXPECT_TRUE(u.hasBody);
    EXPECT_EQ("abca", u.body);
}

TEST(AsyncHttpRequest, FactoriesUseTheirMethods) {
    EXPECT_EQ("GET", AsyncHttpRequest::get("u", 0).impl()->request->method);
    EXPECT_EQ("HEAD", AsyncHttpRequest::head("u", 0).impl()->request->method);
    EXPECT_EQ("POST", AsyncHttpRequest::post("u", 0).impl()->request->method);
    EXPECT_EQ("DELETE", AsyncHttpRequest::del("u", 0).impl()->request->method);
    EXPECT_EQ(net::DELETE, AsyncHttpRequest::del("u", 0).method());
}

TEST(RequestCookies, OneEntryPerNameInAnyCaseAndJoinedAfterExistingField) {
    AsyncHttpRequest r = AsyncHttpRequest::get("http://h/", 0);
    r.setCookie("SID", "1").setCookie("sid", "2");
    ASSERT_EQ(1u, r.impl()->cookies.size());
    // The later spelling wins here, unlike header fields, where the first one stays.
    EXPECT_EQ("sid", r.impl()->cookies.begin()->first);
    EXPECT_EQ("2", r.impl()->cookies.begin()->second);

    net::RequestCookies cookies;
    // Inserted out of order on purpose: the joined text follows the map's order by name, so a
    // comes before b.
    cookies.emplace("b", "2");
    cookies.emplace("a", "1");
    UrlRequest u;
    u.setValue("Cookie", "x=9");
    net::applyCookieHeader(u, cookies);
    EXPECT_EQ("x=9; a=1; b=2", *u.value("Cookie"));
    UrlRequest bare;
    // Without cookies no Cookie field is created, not even an empty one.
    net::applyCookieHeader(bare, net::RequestCookies());
    EXPECT_TRUE(bare.headers.empty());

    // The map's order ignores letter case, so "SID" and "sid" are the same key. "ab" and "ABC"
    // agree over two letters, and then the shorter name goes first.
    net::CookieNameLess less;
    EXPECT_TRUE(less("ab", "ABC"));   // equal over the shorter: shorter first
    EXPECT_FALSE(less("ABC", "ab"));
    EXPECT_TRUE(less("Apple", "banana"));
}

// One header as it arrives, line by line with its CRLF, and what the reader should hold
// afterwards. fields are "Name: value" with the outer blanks of the value removed. contentLength
// is 0 both when the field is absent and when its value is unusable.
struct HeadCase {
    std::vector<std::string> lines;
    bool complete;
    int status;
    std::vector<std::string> fields;
    uint64_t contentLength;
};

TEST(ResponseHead, KeepsOnlyTheFinalResponse) {
    const HeadCase cases[] = {
        {{"HTTP/1.1 200 OK\r\n", "Content-Length: 12\r\n", "X-A:  v \r\n", "\r\n"},
         true, 200, {"Content-Length: 12", "X-A: v"}, 12},
        // An interim answer and a followed redirection are replaced by the final one.
        {{"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 302 Found\r\n", "Location: /b\r\n", "X-Old: 1\r\n", "\r\n",
          "HTTP/1.1 404 Not Found\r\n", "\r\n"},
         true, 404, {}, 0},
        // A 304 has no Location: final.
        {{"HTTP/1.1 304 Not Modified\r\n", "\r\n"}, true, 304, {}, 0},
        // Same names in any case are joined, the first spelling kept; trailers ignored.
        {{"HTTP/1.1 200 OK\r\n", "Set-Cookie: a=1\r\n", "set-cookie: b=2\r\n", "\r\n", "X-Trailer: t\r\n"},
         true, 200, {"Set-Cookie: a=1, b=2"}, 0},
        // Content-Length values that are not an unsigned decimal leave 0.
        {{"HTTP/1.1 200 OK\r\n", "Content-Length: abc\r\n", "\r\n"}, true, 200, {"Content-Length: abc"}, 0},
        {{"HTTP/1.1 200 OK\r\n", "Content-Length: 12abc\r\n", "\r\n"}, true, 200, {"Content-Length: 12abc"}, 0},
        {{"HTTP/1.1 200 OK\r\n", "Content-Length: -5\r\n", "\r\n"}, true, 200, {"Content-Length: -5"}, 0},
        {{"HTTP/1.1 200 OK\r\n", "Content-Length: 99999999999999999999\r\n", "\r\n"},
         true, 200, {"Content-Length: 99999999999999999999"}, 0},
        // Letter case of the name matters for the expected total.
        {{"HTTP/1.1 200 OK\r\n", "content-length: 5\r\n", "\r\n"}, true, 200, {"content-length: 5"}, 0},
        // Lines without a name or colon are skipped; a head without its blank line is incomplete.
        {{"HTTP/1.1 200 OK\r\n", ": nameless\r\n", "garbage\r\n"}, false, 200, {}, 0},
        {{"HTTP/1.1 2x0 Odd\r\n", "\r\n"}, false, 0, {}, 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const HeadCase& c = cases[i];
        net::detail::ResponseHead head;
        // Lines are passed as pointer and length, one at a time, so the reader has to tell from
        // their content when a head ends and another begins.
        for (const std::string& line : c.lines) head.addLine(line.data(), line.size());
        EXPECT_EQ(c.complete, head.complete()) << i;
        // An incomplete head may already have its status: the row that lacks its blank line keeps
        // 200, while the unreadable "2x0" leaves 0.
        EXPECT_EQ(c.status, head.status()) << i;
        EXPECT_EQ(c.fields, head.lines()) << i;
        // 99999999999999999999 is above the 64-bit maximum of about 1.8e19. It counts as unusable
        // and gives 0 instead of being cut to the maximum, though the field's text is kept.
        EXPECT_EQ(c.contentLength, head.contentLength()) << i;
    }
}

TEST(CookieLines, BuilderFormatsSevenFields) {
    using net::detail::StoredCookie;
    struct Case {
        // The initializers below follow the member order: domain, includeSubdomains, path, secure,
        // hasExpiry, expiry, name, value.
        StoredCookie cookie;
        const char* line;
    };
    const Case cases[] = {
        {{"127.0.0.1", false, "/", false, false, 0.0, "sid", "abc"}, "127.0.0.1\tTRUE\t/\tFALSE\t\tsid\tabc"},
        {{".example.com", true, "/p", true, true, 1700000000.0, "n", "v"},
         ".example.com\tTRUE\t/p\tTRUE\t1700000000\tn\tv"},
        // "%.0f": the nearest whole second; an exact half goes to the even one.
        {{"h", false, "/", false, true, 1700000000.6, "n", "v"}, "h\tTRUE\t/\tFALSE\t1700000001\tn\tv"},
        {{"h", false, "/", false, true, 2.5, "n", "v"}, "h\tTRUE\t/\tFALSE\t2\tn\tv"},
        {{"h", false, "/", false, true, 3.5, "n", "v"}, "h\tTRUE\t/\tFALSE\t4\tn\tv"},
        // No domain: six fields, starting with "TRUE".
        {{"", false, "/", false, false, 0.0, "n", "v"}, "TRUE\t/\tFALSE\t\tn\tv"},
    };
    // The second column is TRUE even where includeSubdomains is false. A cookie without an expiry
    // leaves that column empty, seen as two tabs in a row; parseCookieListLine() rejects such a
    // line, so the two formats are not interchangeable.
    for (const Case& c : cases) EXPECT_EQ(c.line, net::detail::cookieFileLine(c.cookie));
}

TEST(CookieLines, ParsesListLinesAndRejectsMissingFields) {
    net::detail::StoredCookie c;
    // The "#HttpOnly_" mark is taken off the domain. The value is everything after the sixth tab,
    // so a further tab belongs to it.
    ASSERT_TRUE(net::detail::parseCookieListLine("#HttpOnly_.example.com\tTRUE\t/a\tTRUE\t1700000000\tn\tv\twith tab", c));
    EXPECT_EQ(".example.com", c.domain);
    EXPECT_TRUE(c.includeSubdomains);
    EXPECT_EQ("/a", c.path);
    EXPECT_TRUE(c.secure);
    EXPECT_TRUE(c.hasExpiry);
    EXPECT_DOUBLE_EQ(1700000000.0, c.expiry);
    EXPECT_EQ("v\twith tab", c.value);
    // c still holds the previous cookie, so hasExpiry must be written back to false: an expiry of
    // 0 means none. The value may be empty as long as the tab before it is there.
    ASSERT_TRUE(net::detail::parseCookieListLine("h\tFALSE\t/\tFALSE\t0\tn\t", c));
    EXPECT_FALSE(c.hasExpiry);
    EXPECT_EQ("", c.value);
    // In order: an empty line, a line that ends after the name, an expiry that is not a number,
    // and an empty expiry.
    for (const char* bad : {"", "h\tFALSE\t/\tFALSE\t0\tn", "h\tFALSE\t/\tFALSE\tsoon\tn\tv", "h\tFALSE\t/\tFALSE\t\tn\tv"})
        EXPECT_FALSE(net::detail::parseCookieListLine(bad, c)) << bad;
}

TEST(CookieLines, ListsOnlyCookiesThatApplyToTheUrl) {
    // The time is passed in, so the result does not depend on the clock: 1600000000 has passed and
    // 1800000000 is still to come.
    const double now = 1700000000.0;
    const std::vector<std::string> list = {
        "127.0.0.1\tFALSE\t/cookies\tFALSE\t0\tsession\ts",
        "127.0.0.1\tFALSE\t/cookies/deep\tFALSE\t0\tdeep\td",
        "127.0.0.1\tFALSE\t/cookiesX\tFALSE\t0\tprefix\tp",
        "127.0.0.1\tFALSE\t/cookies\tFALSE\t1600000000\texpired\te",
        ".example.com\tTRUE\t/\tTRUE\t1800000000\tsecure\tx",
        "example.com\tFALSE\t/\tFALSE\t0\thostonly\th",
        "other.org\tFALSE\t/\tFALSE\t0\tother\to",
    };
    // Reduces the returned lines to cookie names by splitting at each tab; the name is the sixth
    // field, index 5. A line with another field count is returned whole, so the mismatch shows its
    // text.
    auto names = [&](const std::string& url) {
        std::vector<std::string> out;
        for (const std::string& line : net::detail::cookieLinesForUrl(list, url, now)) {
            std::vector<std::string> fields;
            for (size_t start = 0;;) {
                const size_t tab = line.find('\t', start);
                fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
                // No further tab means that the field just stored was the last; this is the loop's
                // only way out.
                if (tab == std::string::npos) break;
                start = tab + 1;
            }
            EXPECT_EQ(7u, fields.size()) << line;
            out.push_back(fields.size() == 7 ? fields[5] : line);
        }
        return out;
    };
    // A cookie path matches at a "/" boundary: "/cookies" covers "/cookies/echo", but "/cookiesX"
    // and "/cookies/deep" do not. The port plays no part.
    EXPECT_EQ((std::vector<std::string>{"session"}), names("http://127.0.0.1:8080/cookies/echo"));
    EXPECT_EQ((std::vector<std::string>{"session", "deep"}), names("http://127.0.0.1/cookies/deep/echo"));
    EXPECT_EQ((std::vector<std::string>{}), names("http://127.0.0.1/"));
    // The subdomain gets the cookie of ".example.com" but not the one stored for exactly
    // "example.com". Over http the secure one goes too, which leaves nothing.
    EXPECT_EQ((std::vector<std::string>{"secure"}), names("https://www.example.com/"));
    EXPECT_EQ((std::vector<std::string>{}), names("http://www.example.com/"));
    // Both apply on the bare domain, in the order of the input list.
    EXPECT_EQ((std::vector<std::string>{"secure", "hostonly"}), names("https://example.com/x"));
    // A URL that cannot be parsed gives an empty list and no exception.
    EXPECT_EQ((std::vector<std::string>{}), names("not a url"));
}

TEST(TransportErrors, OneTableFromCurlCodes) {
    using namespace net::detail;
    const struct {
        int curl;
        int osErrno;
        int code;
    } table[] = {
        {CURLE_URL_MALFORMAT, 0, -1000},
        {CURLE_UNSUPPORTED_PROTOCOL, 0, -1002},
        {CURLE_OPERATION_TIMEDOUT, 0, -1001},
        {CURLE_COULDNT_RESOLVE_HOST, 0, -1003},
        {CURLE_COULDNT_CONNECT, ECONNREFUSED, -1004},
        {CURLE_COULDNT_CONNECT, ENETUNREACH, -1009},
        {CURLE_RECV_ERROR, 0, -1005},
        {CURLE_SEND_ERROR, 0, -1005},
        {CURLE_GOT_NOTHING, 0, -1005},
        {CURLE_PARTIAL_FILE, 0, -1005},
        {CURLE_TOO_MANY_REDIRECTS, 0, -1007},
        {CURLE_SSL_CONNECT_ERROR, 0, -1200},
        {CURLE_PEER_FAILED_VERIFICATION, 0, -1202},
        {CURLE_ABORTED_BY_CALLBACK, 0, -999},
        {CURLE_WEIRD_SERVER_REPLY, 0, -1011},
        {CURLE_OUT_OF_MEMORY, 0, -1},
    };
    for (const auto& row : table) {
        // The same curl code can give two results: a failed connect is -1004 with ECONNREFUSED but
        // -1009 with ENETUNREACH. In the other direction four curl codes share -1005.
        const TransportError e = transportError(row.curl, row.osErrno);
        EXPECT_EQ(row.code, e.code) << row.curl;
        ASSERT_NE(nullptr, e.message);
        EXPECT_STRNE("", e.message);
        // Looking up the message by code must give the same text as the mapping from curl, so both
        // ways lead to one wording.
        EXPECT_STREQ(errorForCode(row.code).message, e.message);
    }
    // Guards against one common text for all codes, which the checks in the loop would accept.
    EXPECT_STRNE(errorForCode(-1001).message, errorForCode(-1004).message);
}

}  // namespace
