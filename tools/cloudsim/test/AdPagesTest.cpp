// cloudsim's rich-media pages as a client receives them: the built-in pages with
// their links back to this server, the image bytes untouched, pages set by a
// test, and faults applying per page path.
#include <gtest/gtest.h>

#include <strings.h>

#include <string>

#include <cloudsim/AdsService.h>
#include <cloudsim/Server.h>
#include <net/HttpRequest.h>

namespace {

// Headers arrive as whole "Name: value" lines. Requiring a colon right after the name stops
// "Content" from matching "Content-Type", and the size test keeps that index in range. For
// "Content-Type: text/html" the search starts at index 13 and the value at 14.
std::string header(const net::HttpResponse& r, const std::string& name) {
    for (const auto& h : r.headers)
        if (h.size() > name.size() && strncasecmp(h.c_str(), name.c_str(), name.size()) == 0 && h[name.size()] == ':')
            return h.substr(h.find_first_not_of(' ', name.size() + 1));
    return "";
}

TEST(AdPages, BuiltInPagesLinkBackToThisServer) {
    cloudsim::Server server{cloudsim::Server::Options()};
    const struct {
        const char* name;
        const char* type;
        const char* holds;
    } pages[] = {
        {"wexel.html", "text/html", "Wexel.Zarvent.Ads.trackImpression(\"X\")"},
        {"mraid.html", "text/html", "<script src=\"mraid.js\"></script>"},
        {"mraid-expanded.html", "text/html", "mraid.close()"},
        {"landing.html", "text/html", "Landing"},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        const net::HttpResponse r = net::HttpRequest().get(server.ads().pageUrl(p.name));
        EXPECT_EQ(200, r.statusCode);
        EXPECT_EQ(p.type, header(r, "Content-Type"));
        EXPECT_NE(std::string::npos, r.body.find(p.holds));
        // The placeholder must be gone from the served page, replaced by this server's address.
        EXPECT_EQ(std::string::npos, r.body.find("$BASE"));
    }
    const std::string wexel = net::HttpRequest().get(server.ads().pageUrl("wexel.html")).body;
    // The port is chosen at run time, so the expected link is built from url(). The surrounding
    // quotes make sure nothing precedes or follows it.
    EXPECT_NE(std::string::npos, wexel.find("\"" + server.url() + "/ads/pages/landing.html\""));
    const std::string mraid = net::HttpRequest().get(server.ads().pageUrl("mraid.html")).body;
    EXPECT_NE(std::string::npos, mraid.find("mraid.expand(\"" + server.url() + "/ads/pages/mraid-expanded.html\")"));

    // The image: a whole PNG, its bytes as they are.
    const net::HttpResponse png = net::HttpRequest().get(server.ads().pageUrl("banner.png"));
    EXPECT_EQ("image/png", header(png, "Content-Type"));
    // An assertion rather than an expectation, because substr(65) below throws on a body shorter
    // than 65 bytes. The last eight of 73 bytes start at 65.
    ASSERT_EQ(73u, png.body.size());
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), png.body.substr(0, 8));
    // The end chunk's name and checksum close a PNG, so a cut or altered tail fails here.
    EXPECT_EQ(std::string("IEND\xae\x42\x60\x82", 8), png.body.substr(65));
}

TEST(AdPages, SetPagesReplaceAndFaultsApplyPerPage) {
    cloudsim::Server server{cloudsim::Server::Options()};
    // The placeholder sits after 51200 filler characters, so the replacement is tested at the far
    // end of a large page. The binary page below must keep its "$BASE" as it is.
    server.ads().setPage("big.html", "text/html", std::string(50 * 1024, 'x') + "$BASE");
    server.ads().setPage("raw.bin", "application/octet-stream", "$BASE");
    EXPECT_EQ(std::string(50 * 1024, 'x') + server.url(), net::HttpRequest().get(server.ads().pageUrl("big.html")).body);
    EXPECT_EQ("$BASE", net::HttpRequest().get(server.ads().pageUrl("raw.bin")).body);
    // A page set under a built-in name takes its place.
    server.ads().setPage("landing.html", "text/plain", "moved");
    EXPECT_EQ("moved", net::HttpRequest().get(server.ads().pageUrl("landing.html")).body);

    for (const auto& f : cloudsim::Fault::listFromText(
             R"({"faults":[{"path":"/ads/pages/big.html","kind":"status","status":500,"body":"down","count":1}]})"))
        server.addFault(f);
    // Another page is fetched first to show that it neither meets the fault nor uses up its count
    // of 1. The first request for big.html then gets the 500, and the next one is answered
    // normally again.
    EXPECT_EQ(200, net::HttpRequest().get(server.ads().pageUrl("wexel.html")).statusCode);
    const net::HttpResponse failed = net::HttpRequest().get(server.ads().pageUrl("big.html"));
    EXPECT_EQ(500, failed.statusCode);
    EXPECT_EQ("down", failed.body);
    EXPECT_EQ(200, net::HttpRequest().get(server.ads().pageUrl("big.html")).statusCode);
    EXPECT_EQ(404, net::HttpRequest().get(server.url() + "/ads/pages/none.html").statusCode);
}

}  // namespace
