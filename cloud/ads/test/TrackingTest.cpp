// Tracking answers, tracking pixels, the text routines and the SDK metrics.
#include <ads/test/AdsFixture.h>

#include <climits>
#include <utility>

#include <ads/AdText.h>
#include <ads/AnalyticsAggregator.h>
#include <ads/DefaultTrackingEventSender.h>
#include <core/Application.h>
#include <device/DeviceProfile.h>

namespace adstest {

using qvs::ads::AdRequester;

// Checks how answers to tracking posts are judged, how third-party pixels are sent, and what the
// text helpers and the metrics aggregator compute. The first two tests need a ready service and
// wait for events, posts or log records, settling before they count so that late extras are seen.
// The last two call the routines directly and start no service. One of them changes the current
// device, which is shared, and puts it back.
class AdsTrackingTest : public AdsFixture {};

TEST_F(AdsTrackingTest, TrackingAnswersCountAsHandledOnlyWhen2xx) {
    startReady();
    auto r = std::make_shared<AdRequester>("T", impl().config, impl());
    // Pairs of the handled flag and the unseen count, where -1 stands for no count.
    std::vector<std::pair<bool, int>> seen;
    auto link = lang::event::EventProcessor::getDefault().doListen(
        r->trackingEvent, [&](const std::string& ctx, const std::string& path, bool handled, int unseen) {
            EXPECT_EQ("T", ctx);
            EXPECT_EQ("track/start", path);
            seen.emplace_back(handled, unseen);
        });
    const char* START = "/ads/1.0/track/start";
    struct Case {
        std::string name;
        std::function<void()> arrange;
        bool handled;
        int unseen;
    };
    // The status alone decides whether a post was handled: a 2xx with a web page or no body still
    // counts. A count is taken only from a 2xx answer that holds it as a JSON number, so the text
    // "3" and the 3 in the 500 answer both give -1.
    const std::vector<Case> cases = {
        {"OK", [] {}, true, -1},
        {"count", [&] { reply(START, 200, R"({"unseenAds":3})"); }, true, 3},
        {"count as text", [&] { reply(START, 200, R"({"unseenAds":"3"})"); }, true, -1},
        {"html", [&] { reply(START, 200, "<html>busy</html>"); }, true, -1},
        {"204", [&] { reply(START, 204, ""); }, true, -1},
        {"500 with a count", [&] { reply(START, 500, R"({"unseenAds":3})"); }, false, -1},
        {"403 page", [&] { reply(START, 403, "<html>no</html>"); }, false, -1},
        {"reset", [&] { fault(START, cloudsim::Fault::RESET); }, false, -1},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the wait below cannot be satisfied by the previous event.
        seen.clear();
        c.arrange();
        r->sendShow("a1");
        ASSERT_TRUE(pumpUntil([&] { return !seen.empty(); })) << c.name;
        // Leaves time for a second event, so that the count of one also shows that each post is
        // reported once.
        settle();
        ASSERT_EQ(1u, seen.size()) << c.name;
        EXPECT_EQ(c.handled, seen[0].first) << c.name;
        EXPECT_EQ(c.unseen, seen[0].second) << c.name;
    }
    size_t noJson = 0;
    // The comparison adds 1 for a match. The 403 page adds nothing, so this message is logged only
    // for handled answers.
    for (const auto& m : log.messages()) noJson += m == "There is no JSON data in the response";
    EXPECT_EQ(2u, noJson);  // the page and the empty body
    ads.reset();  // the worker stops before the requester goes
}

TEST_F(AdsTrackingTest, PixelsAreGetsWithTheUserAgentAndOnlyFailuresAreLogged) {
    startReady();
    ads->addPlacement("P");  // the first requester reads the user agent
    ASSERT_TRUE(awaitAnswer("P"));
    qvs::ads::DefaultTrackingEventSender sender(impl());
    // Both pixels get a 404, yet no error is expected for them: a pixel that got an answer counts
    // as sent, whatever the status here.
    reply("/ads/pixel", 404, "");
    sender.track3rdParty(server.url() + "/ads/pixel?e=impression&n=1");
    sender.track3rdParty(server.url() + "/ads/pixel?e=click");
    ASSERT_TRUE(pumpUntil([&] { return posts("/ads/pixel").size() == 2; }));
    // The two run side by side: either may arrive first.
    auto list = posts("/ads/pixel");
    // The impression has two query pairs and the click one, which tells them apart whichever came
    // first.
    if (list[0].query.size() != 2) std::swap(list[0], list[1]);
    for (const auto& x : list) {
        EXPECT_EQ("GET", x.method);
        EXPECT_EQ(qvs::Application::getUserAgent(), x.header("User-Agent"));
    }
    EXPECT_EQ((Pairs{{"e", "impression"}, {"n", "1"}}), list[0].query);
    EXPECT_EQ((Pairs{{"e", "click"}}), list[1].query);
    // Nothing is expected to listen on this local port, so the connection itself fails, unlike the
    // 404 answers.
    const std::string unreachable = "http://127.0.0.1:1/pixel.gif";
    sender.track3rdParty(unreachable);
    auto errors = [&] {
        std::vector<std::string> out;
        // Filtered by tag so that log records of other parts of the service cannot change the
        // count.
        for (const auto& r : engineLog.records())
            if (r.tag == "Ads/DefaultTrackingEventSender") out.push_back(r.message);
        return out;
    };
    ASSERT_TRUE(pumpUntil([&] { return !errors().empty(); }));
    // Gives a late error from the two 404 pixels time to show up before exactly one is required.
    settle(100);
    ASSERT_EQ(1u, errors().size());
    EXPECT_NE(std::string::npos, errors()[0].find("Failed to send 3rd party tracking event: "));
    EXPECT_NE(std::string::npos, errors()[0].find(". URI: " + unreachable));
}

TEST_F(AdsTrackingTest, TextRoutines) {
    // Text that is not wholly a number gives 0, and so does one outside the int range: 2147483647
    // is kept, 2147483648 becomes 0. A leading space or plus sign is accepted, a trailing space is
    // not.
    const std::vector<std::pair<std::string, int>> ints = {
        {"42", 42}, {"-7", -7}, {"12px", 0}, {"2147483648", 0}, {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"", 0},    {" 5", 5},  {"+3", 3},   {"5 ", 0},         {"0x10", 0},          {"99999999999999999999", 0}};
    for (const auto& c : ints) EXPECT_EQ(c.second, qvs::ads::toInt(c.first)) << c.first;
    struct Prefix {
        const char* text;
        const char* prefix;
        bool expected;
    };
    // An empty prefix matches any text, even an empty one, and case matters.
    for (const Prefix& p : std::vector<Prefix>{{"RewardVideo_1", "RewardVideo", true},
                                               {"Reward", "RewardVideo", false},
                                               {"", "", true},
                                               {"x", "", true},
                                               {"rewardVideo", "RewardVideo", false},
                                               {"http://a", "http", true}})
        EXPECT_EQ(p.expected, qvs::ads::startsWith(p.text, p.prefix)) << p.text << " " << p.prefix;
    // Kept to be restored after the loop. A failed EXPECT does not leave the test, so the restore
    // is still reached.
    const platform::DeviceProfile previous = platform::currentDevice();
    for (float scale : {1.0f, 2.0f, 3.0f}) {
        platform::DeviceProfile d = previous;
        d.scale = scale;
        platform::setCurrentDevice(d);
        EXPECT_FLOAT_EQ(scale, qvs::ads::getDensityScale());
    }
    platform::setCurrentDevice(previous);
}

TEST_F(AdsTrackingTest, MetricsReportTheExactTotalsAndTimes) {
    qvs::ads::AnalyticsAggregator metrics;
    metrics.onRequest("net", "interstitial");
    metrics.onRequest("net", "interstitial");
    metrics.onReady("net", 1500, "interstitial");
    metrics.onError("net", 300, -7, "No fill", "interstitial");
    metrics.onError("net", 300, -7, "No fill", "interstitial");
    metrics.onError("net", 100, -3, "empty", "interstitial");
    // Three ready times with a mean of 200 ms, reported below in seconds as "0.2".
    for (int d : {100, 200, 300}) metrics.onReady("house", d, "video");
    metrics.onImpression("house", "video");
    metrics.onRequest("direct", "banner");
    metrics.flush();
    // The second flush repeats the first: flushing does not clear the totals, so three providers
    // give six events.
    metrics.flush();
    const auto events = analytics.all();
    ASSERT_EQ(6u, events.size());
    std::map<std::string, AdMap> byProvider;
    // Indexed by provider, so the test does not depend on the order in which a flush reports them.
    for (size_t i = 0; i < 3; ++i) byProvider[events[i].at("nw_name")] = events[i];
    for (size_t i = 3; i < 6; ++i) EXPECT_EQ(byProvider.at(events[i].at("nw_name")), events[i]);
    const AdMap& net = byProvider.at("net");
    // Times are in seconds with one decimal: the failures of 300, 300 and 100 ms average 233 ms,
    // shown as "0.2". Each error is listed once, -3 before -7 although -7 came first. The time to
    // the first ready ad depends on the real clock, so it is copied from the result and only has
    // to be present.
    const AdMap expectedNet = {{"nw_config_received_ts", "0"},
                               {"tot_ads_req", "2"},
                               {"tot_ads_ready", "1"},
                               {"tot_ads_errors", "3"},
                               {"tot_ads_impr", "0"},
                               {"ads_error_types", "-3[empty],-7[No fill]"},
                               {"sdk_init_to_first_ready_time", net.at("sdk_init_to_first_ready_time")},
                               {"min_ads_req_to_ready_time", "1.5"},
                               {"max_ads_req_to_ready_time", "1.5"},
                               {"avg_ads_req_to_ready_time", "1.5"},
                               {"min_ads_req_to_failed_time", "0.1"},
                               {"max_ads_req_to_failed_time", "0.3"},
                               {"avg_ads_req_to_failed_time", "0.2"},
                               {"ad_type", "interstitial"},
                               {"ad_cat", "network"},
                               {"nw_name", "net"}};
    EXPECT_EQ(expectedNet, net);
    const AdMap& house = byProvider.at("house");
    EXPECT_EQ("0.1", house.at("min_ads_req_to_ready_time"));
    EXPECT_EQ("0.2", house.at("avg_ads_req_to_ready_time"));  // 100, 150, 200 ms
    // "house" and "direct" are categories of their own, while "net" was reported as "network".
    EXPECT_EQ("house", house.at("ad_cat"));
    EXPECT_EQ("1", house.at("tot_ads_impr"));
    const AdMap& direct = byProvider.at("direct");
    EXPECT_EQ("direct", direct.at("ad_cat"));
    // Without a ready ad this key is left out altogether, whereas the average below is still sent
    // as "0.0".
    EXPECT_EQ(0u, direct.count("sdk_init_to_first_ready_time"));
    EXPECT_EQ("0.0", direct.at("avg_ads_req_to_ready_time"));
    EXPECT_EQ("", direct.at("ads_error_types"));
}

}  // namespace adstest
