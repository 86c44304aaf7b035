// Wrapper chains resolved against cloudsim on a service worker of their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <cloudsim/Server.h>
#include <cloudsim/VideoAdsService.h>
#include <core/AsyncServiceBase.h>
#include <core/test/Await.h>
#include <core/test/EngineLogCapture.h>
#include <lang/EventProcessor.h>
#include <video/VastChain.h>

namespace {

using cloudsim::VideoAdsService;
using qvs::ads::VastChain;
using qvs::ads::VastValues;

// Checks how a chain of VAST wrappers is resolved into one result made of the gathered values, the
// media URL, the click-through and the delivery. Tests register descriptions or faults on a
// simulated server, hand the first description to processVast() as text, and pump events until the
// listener has stored a Result. The server's journal then shows which URIs were fetched and in
// what order, so a test can tell a chain stopped before a request from one stopped after it.
struct Result {
    VastChain::AdMap ad;
    VastValues values;
    std::string video, clickThrough;
    // Each recorded result overwrites this; only the fallback object in resolve() keeps it.
    int delivery = -2;
};

class VastChainTest : public ::testing::Test {
protected:
    VastChainTest() : server(cloudsim::Server::Options()), service("Ads") {
        // The header is passed as a complete line; the wrapper chain test checks that it arrives
        // with the requests.
        chain.reset(new VastChain(service, "User-Agent: plumora-test/1.0"));
        link = lang::event::EventProcessor::getDefault().doListen(
            chain->resultEvent(), [this](const VastChain::AdMap& ad, const VastValues& v, const std::string& video,
                                         const std::string& click, int delivery) {
                results.push_back({ad, v, video, click, delivery});
            });
    }
    ~VastChainTest() override {
        // The listener writes to results, which is declared after link and so would be destroyed
        // before it. Dropping the link first ends that use. The chain goes next, and the service
        // it works on is stopped last.
        link = nullptr;
        chain.reset();
        service.unlinkRun();
        service.stopThread();
    }

    VideoAdsService& ads() { return server.videoAds(); }
    std::string url(const std::string& path) { return server.url() + path; }

    // Resolves and waits for the one result (and a little longer, to see a second).
    const Result& resolve(const std::string& text) {
        // The map is not interpreted here: it is expected back unchanged with the result, which
        // the inline test checks through its id.
        chain->processVast({{"id", "ad1"}}, text);
        EXPECT_TRUE(cloudtest::pumpUntil([&] { return !results.empty(); }, 10000));
        // The condition is never true, so this pumps events for the full 50 ms.
        cloudtest::pumpUntil([] { return false; }, 50);
        // An ASSERT cannot be used in a function that returns a value, so a missing result is
        // handled by the static fallback below. The returned reference is otherwise into results
        // and holds only until that vector is cleared or grows.
        EXPECT_EQ(results.size(), 1u);
        static Result none;
        return results.empty() ? none : results[0];
    }

    // Rebuilds each request target from the journal's path and parsed query pairs, in the order of
    // arrival. The pairs (cb, ""), (id, 7) and (ts, "") become ?cb=&id=7&ts=, so an empty value
    // keeps its equals sign.
    std::vector<std::string> requested() {
        std::vector<std::string> out;
        for (const cloudsim::Exchange& x : server.journal()) {
            std::string u = x.path;
            for (size_t i = 0; i < x.query.size(); ++i)
                u += (i ? "&" : "?") + x.query[i].first + "=" + x.query[i].second;
            out.push_back(u);
        }
        return out;
    }

    // Leaves the type and delivery at the simulator's defaults, which the first test expects to
    // resolve as a progressive file. Tests that need another kind overwrite the fields afterwards.
    VideoAdsService::Inline inlineAd(const std::string& media) {
        VideoAdsService::Inline a;
        a.mediaUrl = media;
        a.impressions = {url("/px/inline-imp")};
        a.errors = {url("/px/inline-err")};
        a.clickThrough = "http://click.example/landing";
        a.tracking = {{"start", url("/px/inline-start")}, {"complete", url("/px/inline-complete")}};
        return a;
    }

    cloudsim::Server server;
    qvs::core::AsyncServiceBase service;
    std::unique_ptr<VastChain> chain;
    lang::Ptr<lang::event::Link> link;
    std::vector<Result> results;
};

TEST_F(VastChainTest, InlineCompletesWithoutRequests) {
    const Result& r = resolve(VideoAdsService::inlineVast(inlineAd("http://cdn.example/v.mp4")));
    EXPECT_EQ(r.ad.at("id"), "ad1");
    EXPECT_EQ(r.video, "http://cdn.example/v.mp4");
    EXPECT_EQ(r.clickThrough, "http://click.example/landing");
    EXPECT_EQ(r.delivery, VastChain::DELIVERY_PROGRESSIVE);
    // The description came in as text, so nothing had to be fetched. The empty journal also shows
    // that resolving does not request the impression or tracking URLs.
    EXPECT_TRUE(server.journal().empty());
}

TEST_F(VastChainTest, WrapperChainGathersEveryDescriptionWrappersFirst) {
    VideoAdsService::Inline in = inlineAd(url("/v/final.mp4"));
    in.delivery = "streaming";
    ads().setDescription("/vast/inline", VideoAdsService::inlineVast(in));
    VideoAdsService::Wrapper w2;
    w2.tagUri = url("/vast/inline");
    w2.impressions = {url("/px/w2-imp")};
    w2.tracking = {{"start", url("/px/w2-start")}};
    ads().setDescription("/vast/w2", VideoAdsService::wrapperVast(w2));
    VideoAdsService::Wrapper w1;
    w1.tagUri = url("/vast/w2");
    w1.impressions = {url("/px/w1-imp")};
    // The gaps are deliberate: w1 has no tracking and w2 has no error URL. The expected lists
    // below show that a description without a value is simply passed over, so Error holds w1 and
    // inline, and start holds w2 and inline.
    w1.errors = {url("/px/w1-err")};

    const Result& r = resolve(VideoAdsService::wrapperVast(w1));
    EXPECT_EQ(r.video, url("/v/final.mp4"));
    EXPECT_EQ(r.delivery, VastChain::DELIVERY_STREAMING);
    auto all = [&](const std::string& key) {
        std::vector<std::string> out;
        // Equal keys in a multimap keep their insertion order, so these lists show the order in
        // which the descriptions were merged.
        auto range = r.values.equal_range(key);
        for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
        return out;
    };
    EXPECT_EQ(all("Impression"), (std::vector<std::string>{url("/px/w1-imp"), url("/px/w2-imp"), url("/px/inline-imp")}));
    EXPECT_EQ(all("Error"), (std::vector<std::string>{url("/px/w1-err"), url("/px/inline-err")}));
    EXPECT_EQ(all("start"), (std::vector<std::string>{url("/px/w2-start"), url("/px/inline-start")}));
    EXPECT_EQ(all("VASTAdTagURI"), (std::vector<std::string>{url("/vast/w2"), url("/vast/inline")}));

    const std::vector<cloudsim::Exchange> j = server.journal();
    // Three descriptions but two requests, because w1 was handed over as text.
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0].path, "/vast/w2");
    EXPECT_EQ(j[1].path, "/vast/inline");
    for (const auto& x : j) EXPECT_EQ(x.header("User-Agent"), "plumora-test/1.0");
}

TEST_F(VastChainTest, MacrosAreRemovedFromEveryTagUriButTheFirst) {
    ads().setDescription("/vast/inline", VideoAdsService::inlineVast(inlineAd(url("/v/a.mp4"))));
    VideoAdsService::Wrapper w2;
    // This URI is the second in the chain, so both macros are emptied before the request:
    // cb=${CACHEBUSTING}&id=7&ts=${TIMESTAMP} is sent as cb=&id=7&ts=. The description was
    // registered under the bare path and is still found, so the query plays no part in the lookup.
    w2.tagUri = url("/vast/inline?cb=${CACHEBUSTING}&id=7&ts=${TIMESTAMP}");
    ads().setDescription("/vast/w2", VideoAdsService::wrapperVast(w2));
    VideoAdsService::Wrapper w1;
    // The first tag URI is sent as written, so ${KEPT} must reach the server intact.
    w1.tagUri = url("/vast/w2?first=${KEPT}");
    const Result& r = resolve(VideoAdsService::wrapperVast(w1));
    EXPECT_EQ(r.video, url("/v/a.mp4"));
    EXPECT_EQ(requested(), (std::vector<std::string>{"/vast/w2?first=${KEPT}", "/vast/inline?cb=&id=7&ts="}));
}

TEST(VastMacros, RemoveUnfilledMacros) {
    // A macro runs from "${" to the next "}" and is cut out whole, whatever its name, even when
    // that is empty. An opening without an end stays, as do "$A}" and "{B}", which lack the full
    // "${". Nothing else is tidied: /${A}${B}/ leaves two slashes side by side.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://a/x?c=${A}", "http://a/x?c="},
        {"http://a/${A}${B}/x?${C}=1", "http://a//x?=1"},
        {"http://a/x?c=${A}&d=${unclosed", "http://a/x?c=&d=${unclosed"},
        {"http://a/x?c=$A}&d={B}", "http://a/x?c=$A}&d={B}"},
        {"${}", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(VastChain::removeUnfilledMacros(c.first), c.second) << c.first;
}

TEST_F(VastChainTest, LoopsFailAgainstTheUrisActuallyRequested) {
    // w1 -> w2 -> w1 again (the first tag URI, as requested).
    VideoAdsService::Wrapper back;
    back.tagUri = url("/vast/w1");
    ads().setDescription("/vast/w2", VideoAdsService::wrapperVast(back));
    VideoAdsService::Wrapper toW2;
    toW2.tagUri = url("/vast/w2");
    ads().setDescription("/vast/w1", VideoAdsService::wrapperVast(toW2));
    cloudtest::EngineLogCapture log;
    VideoAdsService::Wrapper start;
    start.tagUri = url("/vast/w1");
    // The text names w1, which is fetched and names w2, which is fetched and names w1 again. That
    // URI was already requested, so the chain fails before a third request.
    const Result& r = resolve(VideoAdsService::wrapperVast(start));
    // What the wrappers had contributed up to the loop is dropped, not handed out as a partial
    // result.
    EXPECT_TRUE(r.values.empty());
    EXPECT_EQ(r.video, "");
    EXPECT_EQ(r.delivery, VastChain::DELIVERY_NONE);
    EXPECT_EQ(requested(), (std::vector<std::string>{"/vast/w1", "/vast/w2"}));
    bool logged = false;
    for (const auto& rec : log.records())
        logged |= rec.message == "Failed to get video URI: Duplicate URIs found - possible loop detected";
    EXPECT_TRUE(logged);
}

TEST_F(VastChainTest, SelfReferenceWithUnfilledMacroIsCaught) {
    // The wrapper names itself with a macro: cleaned, it is the URI already requested.
    VideoAdsService::Wrapper self;
    // The first request is for ?cb=, and its answer names ?cb=${CB}, which cleans to the same URI.
    // Comparing the uncleaned text would find no match and cause a second request, so the journal
    // size of 1 is the real check here.
    self.tagUri = url("/vast/self?cb=${CB}");
    ads().setDescription("/vast/self", VideoAdsService::wrapperVast(self));
    VideoAdsService::Wrapper start;
    start.tagUri = url("/vast/self?cb=");
    const Result& r = resolve(VideoAdsService::wrapperVast(start));
    EXPECT_TRUE(r.values.empty());
    EXPECT_EQ(server.journal().size(), 1u);
}

TEST_F(VastChainTest, EndlessChainStopsAfterFiveWrappers) {
    // Every description names a new URI, so the loop check cannot end this chain. There must be
    // more of them than MAX_WRAPPERS, or a missing description would end it in place of the limit.
    for (int i = 1; i <= 10; ++i) {
        VideoAdsService::Wrapper w;
        w.tagUri = url("/vast/n" + std::to_string(i + 1));
        ads().setDescription("/vast/n" + std::to_string(i), VideoAdsService::wrapperVast(w));
    }
    VideoAdsService::Wrapper start;
    start.tagUri = url("/vast/n1");
    const Result& r = resolve(VideoAdsService::wrapperVast(start));
    EXPECT_TRUE(r.values.empty());
    EXPECT_EQ(server.journal().size(), static_cast<size_t>(VastChain::MAX_WRAPPERS));
}

TEST_F(VastChainTest, FailuresRaiseOneEmptyResult) {
    struct Case {
        const char* name;
        // Run inside the loop, just before the case is resolved, so each case registers its own
        // faults and descriptions only when its turn comes.
        std::function<std::string()> setUp;  // the first description
    };
    const std::vector<Case> cases = {
        {"no media file",
         [&] {
             VideoAdsService::Inline in = inlineAd("");
             in.type = "video/webm";
             in.mediaUrl = "http://cdn.example/v.webm";
             return VideoAdsService::inlineVast(in);
         }},
        {"wrapper answer without a supported file",
         [&] {
             ads().setDescription("/vast/empty", "<VAST><Ad><InLine></InLine></Ad></VAST>");
             VideoAdsService::Wrapper w;
             w.tagUri = url("/vast/empty");
             return VideoAdsService::wrapperVast(w);
         }},
        {"reset connection",
         [&] {
             cloudsim::Fault f;
             f.path = "/vast/reset";
             f.kind = cloudsim::Fault::RESET;
             server.addFault(f);
             VideoAdsService::Wrapper w;
             w.tagUri = url("/vast/reset");
             return VideoAdsService::wrapperVast(w);
         }},
        {"500 with an HTML body",
         [&] {
             cloudsim::Fault f;
             f.path = "/vast/html";
             f.kind = cloudsim::Fault::REPLY;
             f.status = 500;
             f.body = "<html><body>Internal error</body></html>";
             server.addFault(f);
             VideoAdsService::Wrapper w;
             w.tagUri = url("/vast/html");
             return VideoAdsService::wrapperVast(w);
         }},
        {"truncated answer",
         [&] {
             ads().setDescription("/vast/cut", VideoAdsService::inlineVast(inlineAd(url("/v/a.mp4"))));
             cloudsim::Fault f;
             f.path = "/vast/cut";
             f.kind = cloudsim::Fault::CLOSE_AFTER;
             // The connection closes after 120 bytes, short of the whole description, so the media
             // file at its end must not be taken as found.
             f.bytes = 120;
             server.addFault(f);
             VideoAdsService::Wrapper w;
             w.tagUri = url("/vast/cut");
             return VideoAdsService::wrapperVast(w);
         }},
        {"unreachable host", [&] {
             VideoAdsService::Wrapper w;
             // Nothing normally listens on port 1 of the loopback address, so the connection is
             // refused without waiting for a timeout.
             w.tagUri = "http://127.0.0.1:1/vast";
             return VideoAdsService::wrapperVast(w);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // resolve() waits until results is not empty, so a result left from the previous case
        // would be returned at once as this one's.
        results.clear();
        const Result& r = resolve(c.setUp());
        EXPECT_TRUE(r.values.empty());
        EXPECT_EQ(r.video, "");
        EXPECT_EQ(r.clickThrough, "");
        // Only the faults are removed. Descriptions stay on the server, which does no harm because
        // each case uses its own path.
        server.clearFaults();
    }
}

TEST_F(VastChainTest, ADestroyedChainRaisesNothing) {
    cloudsim::Fault f;
    f.path = "/vast/slow";
    f.kind = cloudsim::Fault::DELAY;
    // Holds the answer back long enough for the chain to be destroyed while its request is still
    // open.
    f.ms = 200;
    server.addFault(f);
    ads().setDescription("/vast/slow", VideoAdsService::inlineVast(inlineAd(url("/v/a.mp4"))));
    VideoAdsService::Wrapper w;
    w.tagUri = url("/vast/slow");
    chain->processVast({}, VideoAdsService::wrapperVast(w));
    chain.reset();
    // Confirms that the request really reached the server; without this, an empty result list
    // could just mean that nothing was sent.
    EXPECT_TRUE(cloudtest::awaitTrue([&] { return server.count("/vast/slow") == 1; }));
    // Twice the delay, so a late answer has time to come back and be noticed.
    cloudtest::pumpUntil([] { return false; }, 400);
    EXPECT_TRUE(results.empty());
}

}  // namespace
