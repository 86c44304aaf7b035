// The metadata exchange: the request of each segment backend, the answer's
// forms, and the readers' rules.
#include <gtest/gtest.h>

#include <assets/AssetFiles.h>
#include <assets/AssetsJsonParser.h>
#include <core/Exception.h>
#include <core/test/EngineLogCapture.h>
#include <identity/Tokens.h>
#include <net/HttpRequest.h>
#include <util/JSON.h>

#include "AssetsFixture.h"

namespace {

using assetstest::AssetsTest;
using qvs::Assets;

const char* const V1 = "/apdrive/1/apps/app/assets";
const char* const V2 = "/apdrive/2/apps/app/assets";

// Only qvs::Exception is turned into text; any other exception type escapes and fails the test.
// The fixed "no exception" marks a call that returned normally, so a table row can also expect
// success from one of the readers.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const qvs::Exception& e) {
        return e.what();
    }
    return "no exception";
}

TEST(AssetsJson, ReadersTakeTheAnswerApart) {
    // Three entries, each for a rule. The first has both addresses, and cdnURL wins over url; its
    // size 12.7 is cut to 12. The second has a number as cdnURL, which is passed over in favour of
    // url. The third repeats the name "a" without replacing the first entry, so two entries remain
    // and "a" keeps hash h1 and size 12.
    const std::string body =
        R"({"assets":[{"name":"a","cdnURL":"http://cdn/a","url":"http://u/a","hash":"h1","size":12.7,"x":1},)"
        R"({"name":"b","cdnURL":5,"url":"http://u/b","hash":"h2","size":3},)"
        R"({"name":"a","url":"http://u/dup","hash":"h3","size":9}],"failedAssets":["c","d"],"more":0})";
    const auto info = qvs::assets::toAssetInfo(body);
    ASSERT_EQ(2u, info.size());
    EXPECT_EQ("http://cdn/a", info.at("a").url);
    EXPECT_EQ("h1", info.at("a").hash);
    EXPECT_EQ(12, info.at("a").size);
    EXPECT_EQ("http://u/b", info.at("b").url);
    EXPECT_EQ((std::vector<std::string>{"c", "d"}), qvs::assets::toFailedAssets(body));
    EXPECT_TRUE(qvs::assets::toAssetInfo(R"({"assets":[]})").empty());
}

// Each body goes through both readers, and each must fail or succeed by itself. The row whose
// asset lacks a name but which has an empty failedAssets array shows this: toAssetInfo throws
// while toFailedAssets returns. A body without a failedAssets array is an error for the second
// reader, not an empty list.
TEST(AssetsJson, BadAnswersGiveTheirMessages) {
    const std::string parse = "Could not parse Asset info response from server";
    const std::string failedParse = "Could not parse failed Asset info response from server";
    // Wrong types and missing members give the general parse message, as with the size "1" sent as
    // a string. Members that are present but empty give a message of their own. An empty cdnURL
    // does not fall back to url: the row with cdnURL "" and url "u" is refused, unlike a cdnURL
    // that is no string.
    const struct {
        const char* body;
        std::string info, failed;  // messages of toAssetInfo and toFailedAssets
    } cases[] = {
        {"not json", parse, failedParse},
        {"{}", parse, failedParse},
        {R"({"assets":{},"failedAssets":{}})", parse, failedParse},
        {R"({"assets":[1],"failedAssets":[1]})", parse, failedParse},
        {R"({"assets":[{"cdnURL":"u","hash":"h","size":1}],"failedAssets":[]})", parse, "no exception"},
        {R"({"assets":[{"name":"a","hash":"h","size":1}]})", parse, failedParse},
        {R"({"assets":[{"name":"a","url":"u","hash":"h","size":"1"}]})", parse, failedParse},
        {R"({"assets":[{"name":"","url":"u","hash":"h","size":1}]})", "Received empty asset id from server",
         failedParse},
        {R"({"assets":[{"name":"a","url":"","hash":"h","size":1}]})", "Received empty asset URL from server",
         failedParse},
        {R"({"assets":[{"name":"a","cdnURL":"","url":"u","hash":"h","size":1}]})",
         "Received empty asset URL from server", failedParse},
        {R"({"assets":[{"name":"a","url":"u","hash":"","size":1}]})", "Received empty hash from server",
         failedParse},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.info, errorOf([&] { qvs::assets::toAssetInfo(c.body); })) << c.body;
        EXPECT_EQ(c.failed, errorOf([&] { qvs::assets::toFailedAssets(c.body); })) << c.body;
    }
}

// Names may hold subfolders, spaces, dots inside a part and UTF-8 letters. Refused are the parts
// "", "." and "..", which also rules out a leading, doubled or trailing slash, and further
// backslashes, colons, control characters and malformed UTF-8.
TEST(AssetsJson, NamesThatWouldLeaveTheirFileAreRefused) {
    for (const char* ok : {"a", "pic.png", "dir/sub/file.bin", "a.b.c", "x y", "é"})
        EXPECT_TRUE(qvs::assets::isValidAssetName(ok)) << ok;
    // The explicit length 3 keeps the NUL inside the string; without it the text would end at "a",
    // a valid name. The last four are a byte that never occurs in UTF-8, a two-byte sequence cut
    // short, an overlong form of "/" and an encoded surrogate (U+D800).
    for (const std::string& bad : {std::string(""), std::string("../tesslo.registry"), std::string("a/../../b"),
                                  std::string("/etc/passwd"), std::string("a\\b"), std::string("a\0b", 3),
                                  std::string("a\nb"), std::string(".."), std::string("."),
                                  std::string("a/./b"), std::string("a//b"), std::string("dir/"), std::string("c:x"),
                                  std::string("a\xff"), std::string("a\xc3"), std::string("\xc0\xaf"),
                                  std::string("x\xed\xa0\x80")})
        EXPECT_FALSE(qvs::assets::isValidAssetName(bad)) << bad;
}

TEST(AssetsJson, BackendVersions) {
    cloudtest::EngineLogCapture log;
    EXPECT_EQ("1", qvs::assets::backendToApiVersion(0));
    EXPECT_EQ("2", qvs::assets::backendToApiVersion(1));
    // Checked before backend 2 is asked for, so the two records read below can only come from
    // backends 2 and 3.
    EXPECT_TRUE(log.records().empty());
    EXPECT_EQ("2", qvs::assets::backendToApiVersion(2));
    // An unknown backend both throws and logs, and only the logged text carries the number.
    EXPECT_EQ("Unsupported segment backend.", errorOf([] { qvs::assets::backendToApiVersion(3); }));
    const auto r = log.records();
    ASSERT_EQ(2u, r.size());
    EXPECT_EQ(lang::log::WARNING, r[0].level);
    EXPECT_EQ("SEGMENT_BACKEND_PROFILER has been deprecated. Use SEGMENT_BACKEND_BRIGHTELM instead!", r[0].message);
    EXPECT_EQ(lang::log::ERROR, r[1].level);
    EXPECT_EQ("Unsupported segment backend: 3", r[1].message);
    EXPECT_EQ("Assets", r[1].tag);
}

// Every name becomes its own "name" parameter, in the caller's order: "b" is asked before "a"
// although the server got "a" first. An empty list still sends a request, with no parameter at
// all.
TEST_F(AssetsTest, Backend0AsksWithOneNameParameterEach) {
    server.assets().addAsset("a", "aaa");
    server.assets().addAsset("b", "bb");
    auto assets = make();
    for (const std::vector<std::string>& names : {std::vector<std::string>{"b", "a"}, std::vector<std::string>{}}) {
        const auto out = run(*assets, names);
        EXPECT_TRUE(out.ok) << out.message;
        const cloudsim::Exchange* x = lastTo(V1);
        ASSERT_NE(nullptr, x);
        EXPECT_EQ("GET", x->method);
        EXPECT_EQ("", x->body);
        std::vector<std::string> sent;
        for (const auto& q : x->query) {
            EXPECT_EQ("name", q.first);
            sent.push_back(q.second);
        }
        EXPECT_EQ(names, sent);
        EXPECT_EQ(session->getCurrentAccessToken(), x->header("X-Access-Token"));
    }
}

// A refused token (one cloudsim does not know, or one it calls expired) makes the
// assets road log in again and ask once more, with the new token.
TEST_F(AssetsTest, ARefusedTokenLogsInAgainAndAsksOnce) {
    server.assets().addAsset("a", "aaa");
    auto assets = make();
    const char* const LOGIN = "/identity/2.0/access";
    for (bool unknownToken : {true, false}) {
        SCOPED_TRACE(unknownToken ? "unknown token" : "expired token");
        // The server's counters run on through both rounds, so each round compares with its own
        // starting values: two more metadata requests and one more login.
        const size_t asked = server.count(V1), logins = server.count(LOGIN);
        const qvs::Tokens held = session->getTokens();
        if (unknownToken) {
            // Only the access token is replaced. The refresh token, expiry and segment stay as
            // they were, so the session still looks logged in and the refusal has to come from the
            // server.
            session->setTokens(qvs::Tokens("not-a-token", held.getRefreshToken(), held.getExpiresAt(), held.getSegment()));
        } else {
            cloudsim::Fault f;
            f.path = V1;
            f.kind = cloudsim::Fault::EXPIRED_TOKEN;
            // One fault only: the repeated request has to be answered normally for the load to
            // succeed.
            f.count = 1;
            server.addFault(f);
        }
        // Read after the token was swapped, so this is the token the first request carries. The
        // later comparison shows that the session now holds another one, and the header check that
        // the repeat was sent with it.
        const std::string sentFirst = session->getCurrentAccessToken();
        const auto out = run(*assets, {"a"});
        EXPECT_TRUE(out.ok) << out.message;
        EXPECT_EQ(asked + 2, server.count(V1));
        EXPECT_EQ(logins + 1, server.count(LOGIN));
        EXPECT_NE(sentFirst, session->getCurrentAccessToken());
        EXPECT_EQ(session->getCurrentAccessToken(), lastTo(V1)->header("X-Access-Token"));
    }
}

// The metadata endpoints answer only a logged-in player, as the other session endpoints do.
TEST_F(AssetsTest, MetadataNeedsAToken) {
    // The requests are made directly, not through Assets, because its new login would hide the
    // 401. The asset exists, so the refusal cannot be due to an unknown name. The empty token
    // stands for a request without the token header.
    server.assets().addAsset("a", "aaa");
    for (const std::string& token : {std::string(), std::string("not-a-token")}) {
        net::HttpRequest request;
        if (!token.empty()) request.addHeader("X-Access-Token: " + token);
        request.addHeader("Wexel-Sgs: 1");
        EXPECT_EQ(401, request.get(server.url() + std::string(V1) + "?name=a").statusCode) << token;
    }
}

// The body has the form {"request":{"variables":{"app":...}},"names":[...]}. Both backends use the
// same address and body; they differ only in the deprecation warning.
TEST_F(AssetsTest, Backends1And2PostTheVariablesAndNames) {
    server.assets().addAsset("a", "aaa");
    for (int backend : {1, 2}) {
        SCOPED_TRACE(backend);
        cloudtest::EngineLogCapture log;
        auto assets = make(false, backend);
        for (const std::vector<std::string>& names :
             {std::vector<std::string>{"a", "zz"}, std::vector<std::string>{}}) {
            // The outcome is ignored, since "zz" was never added to the server; only the request
            // that was sent matters here.
            run(*assets, names);
            const cloudsim::Exchange* x = lastTo(V2);
            ASSERT_NE(nullptr, x);
            EXPECT_EQ("POST", x->method);
            const util::JSON body = util::JSON::parse(x->body);
            EXPECT_EQ(util::JSON::parse(session->getVariablesJson()), body["request"]["variables"]["app"]);
            // The two size checks make sure nothing besides the variables of "app" travels in
            // "request".
            EXPECT_EQ(1u, body["request"].size());
            EXPECT_EQ(1u, body["request"]["variables"].size());
            if (names.empty()) {
                // Without names the member is left out, not sent as an empty array.
                EXPECT_FALSE(body.has("names"));
            } else {
                ASSERT_EQ(2u, body["names"].size());
                EXPECT_EQ("a", body["names"][0].asString());
                EXPECT_EQ("zz", body["names"][1].asString());
            }
        }
        size_t warnings = 0;
        for (const auto& r : log.records())
            warnings += r.level == lang::log::WARNING && r.message.find("SEGMENT_BACKEND_PROFILER") == 0;
        // Backend 2 warns once per load, and the loop above loads twice, so two warnings are
        // expected. Backend 1 gives none.
        EXPECT_EQ(backend == 2 ? 2u : 0u, warnings);
    }
}

// The unsupported backend reaches the caller as an ordinary failed load, not as an exception. The
// requested names are reported back, but none is listed as failed, and neither metadata address is
// contacted.
TEST_F(AssetsTest, Backend3FailsWithoutARequest) {
    auto assets = make(false, 3);
    const auto out = run(*assets, {"a"});
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(Assets::LOAD_FAILED, out.code);
    EXPECT_EQ("Unsupported segment backend.", out.message);
    EXPECT_EQ((std::vector<std::string>{"a"}), out.requested);
    EXPECT_TRUE(out.failed.empty());
    EXPECT_EQ(0u, server.count(V1) + server.count(V2));
}

// A 404 is read as an answer: with failedAssets it becomes ASSETS_NOT_FOUND and names the missing
// ones, otherwise the parse error is reported. For a 500 the body itself is the message. A 200
// without failedAssets is still a failure.
TEST_F(AssetsTest, AnswerFormsBecomeErrors) {
    const std::string notFound = R"({"assets":[],"failedAssets":["gone"]})";
    const struct {
        const char* what;
        int status;
        std::string body;
        Assets::ErrorCode code;
        std::string message;
        std::vector<std::string> failed;
    } cases[] = {
        {"404 with failedAssets", 404, notFound, Assets::ASSETS_NOT_FOUND, "Assets not found", {"gone"}},
        {"404 not JSON", 404, "<html>", Assets::LOAD_FAILED, "Could not parse Asset info response from server", {}},
        {"500", 500, "{\"e\":\"down\"}", Assets::LOAD_FAILED, "{\"e\":\"down\"}", {}},
        {"no failedAssets", 200, R"({"assets":[]})", Assets::LOAD_FAILED,
         "Could not parse failed Asset info response from server", {}},
    };
    // One Assets object serves all rows, so a failed load must leave it able to start the next.
    auto assets = make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reply(V1, c.status, c.body);
        const auto out = run(*assets, {"gone", "x"});
        // The outcome must be reported exactly once per load.
        EXPECT_EQ(1, out.calls);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(c.code, out.code);
        EXPECT_EQ(c.message, out.message);
        EXPECT_EQ(c.failed, out.failed);
        // The full request is reported even where only part of it failed: "x" is in requested but
        // not in failed.
        EXPECT_EQ((std::vector<std::string>{"gone", "x"}), out.requested);
    }
    // A broken connection has no status or body. Its text comes from the transport, so the test
    // asks only that there is one.
    fault(V1, cloudsim::Fault::RESET);
    const auto out = run(*assets, {"a"});
    EXPECT_EQ(Assets::LOAD_FAILED, out.code);
    EXPECT_FALSE(out.message.empty());
}

}  // namespace
