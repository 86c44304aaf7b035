// cloudsim's ad inventory seeded from a state file written before the server's
// port is known: "$BASE" in an answer becomes the server's URL, and contents
// given as hex digits are served as their bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <cloudsim/AdsService.h>
#include <cloudsim/IdentityService.h>
#include <cloudsim/Server.h>
#include <io/test/TempDir.h>
#include <net/HttpRequest.h>
#include <util/JSON.h>

namespace {

// Each entry under contents takes a different path: "promo.png" is ten bytes in mixed-case digits,
// "odd" has three digits and so no whole number of bytes, "notHex" has an even length but no hex
// digits, "number" is neither text nor an object, and "noDigits" is an object without the "hex"
// key.
const char* const STATE = R"({"ads": {
  "placements": {"InGameNative.promo": [{"type": "ad", "contentType": "image", "adId": "p1",
                                          "content": "$BASE/ads/content?name=promo.png",
                                          "link": "$BASE/ads/pages/landing.html"}]},
  "contents": {"promo.png": {"hex": "89504E470d0a1a0a00ff"}, "note.txt": "plain $BASE text",
               "odd": {"hex": "abc"}, "notHex": {"hex": "zz"}, "number": 7, "noDigits": {"other": "00"}}}})";

struct AdsState : ::testing::Test {
    void SetUp() override {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test constructs a Server that reads it.
        std::ofstream(dir / "state.json") << STATE;
        options.secret = "s";
        options.stateFile = dir / "state.json";
    }
    iotest::TempDir dir;
    cloudsim::Server::Options options;
};

TEST_F(AdsState, AnAnswerPointsAtThisServer) {
    cloudsim::Server server(options);
    server.identity().acceptAccessToken("tok");
    net::HttpRequest request;
    request.addHeader("Wexel-Sgs: 1");
    request.addHeader("X-Access-Token: tok");
    const net::HttpResponse r = request.post(server.url() + "/ads/1.0/ad", "ctx=InGameNative.promo");
    // Fatal on failure, because the checks below parse the body as an ad answer.
    ASSERT_EQ(200, r.statusCode) << r.body;
    const util::JSON answer = util::JSON::parse(r.body);
    EXPECT_EQ(server.url() + "/ads/content?name=promo.png", answer.getString("content"));
    EXPECT_EQ(server.url() + "/ads/pages/landing.html", answer.getString("link"));
    EXPECT_EQ("p1", answer.getString("adId"));
    // The state keeps the marker, so a restart on another port still points home.
    EXPECT_EQ("$BASE/ads/content?name=promo.png",
              server.section("ads").at("placements").at("InGameNative.promo")[size_t(0)].getString("content"));
}

TEST_F(AdsState, ContentsAreTextOrHexBytes) {
    cloudsim::Server server(options);
    const struct {
        const char* name;
        // An entry that exists but can't be turned into bytes gives 500; a name with no entry
        // gives 404.
        int status;
        // A std::string built with an explicit length, since the promo bytes hold a zero at index
        // 8; a plain C string would stop there and lose the last two of the ten.
        std::string body;
    } cases[] = {
        {"promo.png", 200, std::string("\x89PNG\r\n\x1a\n\x00\xff", 10)},
        {"note.txt", 200, "plain $BASE text"},
        {"odd", 500, ""},
        {"notHex", 500, ""},
        {"number", 500, ""},
        {"noDigits", 500, ""},
        {"missing", 404, ""},
    };
    for (const auto& c : cases) {
        const net::HttpResponse r = net::HttpRequest().get(server.url() + "/ads/content?name=" + c.name);
        EXPECT_EQ(c.status, r.statusCode) << c.name;
        // The empty bodies in the failing rows are placeholders and aren't compared. The
        // "note.txt" row does count: it shows that "$BASE" inside a content stays as written,
        // unlike in an ad answer.
        if (c.status == 200) {
            EXPECT_EQ(c.body, r.body) << c.name;
        }
    }
}

}  // namespace
