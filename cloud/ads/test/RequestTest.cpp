// The ad request protocol against cloudsim: forms, answers, the one-in-flight
// queue, failures and retries.
#include <ads/test/AdsFixture.h>

#include <core/Application.h>
#include <core/Utils.h>

namespace adstest {

using qvs::ads::AdRequester;

// Checks what the ad requests and tracking posts carry, how answers become states and parameters,
// and how placements are queued and retried. Some tests hold an AdRequester of their own, call its
// methods and listen to stateEvent; the others go through addPlacement and read the records. What
// was sent is read back from cloudsim, where "ctx" tells the placements apart. Results arrive
// through pumped events, so a test waits with pumpUntil or awaitAnswer before it checks. A test
// with its own requester resets the service while that requester is still alive.
class AdsRequestTest : public AdsFixture {
protected:
    // The keys every ad request starts with, in order.
    static std::vector<std::string> common() {
        std::vector<std::string> k = {"did", "mn", "sw", "sh"};
        // "nt" is expected only when a network type is known, so the list depends on the machine
        // running the test.
        if (!qvs::Application::getNetworkType().empty()) k.push_back("nt");
        for (const char* key : {"sdk", "ia", "cs", "si", "ctx"}) k.push_back(key);
        return k;
    }
    // Takes the list by value and returns the longer copy; the order matters because whole key
    // lists are compared.
    static std::vector<std::string> plus(std::vector<std::string> k, const std::vector<std::string>& more) {
        k.insert(k.end(), more.begin(), more.end());
        return k;
    }
    // Needs a running service, whose configuration and implementation it passes on.
    std::shared_ptr<AdRequester> requester(const std::string& ctx) {
        return std::make_shared<AdRequester>(ctx, impl().config, impl());
    }
};

TEST_F(AdsRequestTest, EveryPostCarriesExactlyItsPairsInOrder) {
    startReady();
    // The only answer with content: its passback is what the later fetch rows send as "pi".
    answers("T", {R"({"passback":"P1"})"});
    auto r = requester("T");
    std::vector<AdMap> seen;
    auto link = lang::event::EventProcessor::getDefault().doListen(
        r->stateEvent, [&](const std::string&, AdRequester::State s, const AdMap& m) {
            // With REQUESTING left out, each finished fetch adds one entry.
            if (s != AdRequester::REQUESTING) seen.push_back(m);
        });
    // Tracking posts end with "cs" before "sdk", whereas ad requests have "sdk" first.
    const std::vector<std::string> track = {"cs", "sdk"};
    struct Row {
        std::string name;
        std::function<void()> act;
        std::string path;
        std::vector<std::string> keys;
        Pairs values;
    };
    // The rows share one requester, so their order counts. The plain fetch brings in P1, the
    // second only knows of it and sends no "pi", the third takes it, and the fourth repeats it
    // without taking another. "vw" and "vh" go out only when both are positive: 300 by 250 sends
    // them, 300 by 0 and -1 by 5 do not.
    const std::vector<Row> rows = {
        {"plain fetch", [&] { r->fetch(0, 0, false, false, {}); }, AD, common(), {{"ctx", "T"}}},
        {"no height, next passback known", [&] { r->fetch(300, 0, false, true, {}); }, AD, plus(common(), {"ps"}),
         {{"ps", "true"}}},
        {"passback taken, size, cached ids", [&] { r->fetch(300, 250, true, false, {"v1", "v2", "v3"}); }, AD,
         plus(common(), {"pi", "ps", "vw", "vh", "cad", "cad", "cad"}),
         {{"pi", "P1"}, {"ps", "false"}, {"vw", "300"}, {"vh", "250"}, {"cad", "v1"}}},
        {"current passback kept", [&] { r->fetch(-1, 5, false, false, {}); }, AD, plus(common(), {"pi", "ps"}),
         {{"pi", "P1"}}},
        {"impression image", [&] { r->sendImpressionImage("a1", 3); }, "/ads/1.0/track/image",
         plus({"ctx", "did", "adId", "unseenAds"}, track), {{"adId", "a1"}, {"unseenAds", "3"}, {"sdk", "4.5.2"}}},
        {"click image", [&] { r->sendClickImage("l1"); }, "/ads/1.0/track/link", plus({"ctx", "did", "linkId"}, track),
         {{"linkId", "l1"}}},
        {"impression video", [&] { r->sendImpressionVideo("a1", 50); }, "/ads/1.0/track/video",
         plus({"ctx", "did", "adId", "percentComplete"}, track), {{"percentComplete", "50"}}},
        {"click video", [&] { r->sendClickVideo("l1", 75); }, "/ads/1.0/track/link",
         plus({"ctx", "did", "linkId", "percentComplete"}, track), {{"percentComplete", "75"}}},
        {"ready", [&] { r->sendReady("a1", 1500); }, "/ads/1.0/track/ready", plus({"ctx", "did", "adId", "dt"}, track),
         {{"dt", "1500"}}},
        {"show", [&] { r->sendShow("a1"); }, "/ads/1.0/track/start", plus({"ctx", "did", "adId"}, track), {}},
        {"hide", [&] { r->sendHide("a1", 1500); }, "/ads/1.0/track/close", plus({"ctx", "did", "adId", "dt"}, track),
         {{"dt", "1500"}}},
    };
    const std::string agent = qvs::Application::getUserAgent();
    for (const Row& row : rows) {
        // Several rows post to the same path, so the earlier posts must go before this row's are
        // counted.
        server.clearJournal();
        row.act();
        // The settle after the first match gives a duplicate post time to arrive, which the count
        // of one below would then catch.
        ASSERT_TRUE(pumpUntil([&] {
            for (const auto& x : server.journal())
                if (x.path == row.path) return true;
            return false;
        }) && settle())
            << row.name;
        if (row.path == AD) {
            // A fetch does nothing while another is in flight, so the next row has to wait for
            // this answer.
            ASSERT_TRUE(pumpUntil([&] { return r->getState() != AdRequester::REQUESTING; }));
        }
        // Only this row's endpoint: the service's own background posts (the
        // install tracker's list, the conversion) may land at any time.
        std::vector<cloudsim::Exchange> list;
        for (const auto& x : server.journal())
            if (x.path == row.path) list.push_back(x);
        ASSERT_EQ(1u, list.size()) << row.name;
        EXPECT_EQ(row.path, list[0].path) << row.name;
        // The whole list is compared, so a missing, extra, repeated or misplaced key fails; the
        // values are checked only where the row gives them.
        EXPECT_EQ(row.keys, keys(list[0])) << row.name;
        for (const auto& p : row.values) EXPECT_EQ(p.second, value(list[0], p.first)) << row.name << " " << p.first;
        EXPECT_EQ(agent, list[0].header("User-Agent")) << row.name;
        EXPECT_EQ(qvs::Utils::getDeviceId(), value(list[0], "did")) << row.name;
    }
    // The tracking posts' "cs" is the device parameters with the screen size.
    const util::JSON cs = util::JSON::parse(value(server.journal()[0], "cs"));
    EXPECT_EQ(std::to_string(impl().config->getScreenWidth()), cs.getString("width"));
    EXPECT_EQ(std::to_string(impl().config->getScreenHeight()), cs.getString("height"));
    EXPECT_TRUE(cs.has("advertisingTracking"));
    // An empty id sends nothing.
    server.clearJournal();
    r->sendShow("");
    r->sendReady("", 5);
    settle(100);
    EXPECT_TRUE(server.journal().empty());
    // One for each of the four fetch rows: tracking posts raise no state event.
    ASSERT_EQ(4u, seen.size());
    EXPECT_EQ("P1", seen[0].at("passback"));
    ads.reset();  // the worker stops before the requester goes
}

TEST_F(AdsRequestTest, AnswersAreFlattenedIntoTheAdMap) {
    startReady();
    // The first answer holds one value of each JSON kind; the second serves the later fetch that
    // checks "si".
    answers("T", {R"({"type":"ad","n":5,"b":true,"z":null,"o":{"k":[1,"x"]},"s":"text","category":"direct-ad"})",
                  R"({"type":"ad"})"});
    auto r = requester("T");
    std::vector<std::pair<AdRequester::State, AdMap>> seen;
    auto link = lang::event::EventProcessor::getDefault().doListen(
        r->stateEvent,
        [&](const std::string& ctx, AdRequester::State s, const AdMap& m) {
            EXPECT_EQ("T", ctx);
            seen.emplace_back(s, m);
        });
    r->fetch(0, 0, false, false, {});
    r->fetch(0, 0, false, false, {});  // in flight: nothing
    // The two events are REQUESTING and READY of the first fetch; the ignored one adds none.
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 2; }));
    settle();
    EXPECT_EQ(1u, posts(AD).size());
    EXPECT_EQ(AdRequester::REQUESTING, seen[0].first);
    EXPECT_TRUE(seen[0].second.empty());
    EXPECT_EQ(AdRequester::READY, seen[1].first);
    // Every value becomes text: 5 is "5", null is "null", and the nested object is kept as its
    // JSON.
    const AdMap expected = {{"type", "ad"}, {"n", "5"},          {"b", "true"},         {"z", "null"},
                            {"o", R"({"k":[1,"x"]})"}, {"s", "text"}, {"category", "direct-ad"}};
    EXPECT_EQ(expected, seen[1].second);
    // The direct ad raised "si" of the next request.
    r->fetch(0, 0, false, false, {});
    // Another REQUESTING and READY make four, so the second request has been answered.
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 4; }));
    EXPECT_EQ("2", value(posts(AD).back(), "si"));
    ads.reset();  // the worker stops before the requester goes
}

TEST_F(AdsRequestTest, PlacementsRegisteredBeforeReadyGoOutInOrderOneAtATime) {
    // The service is made but not logged in, so the placements have to wait in pendingPlacements.
    makeAds();
    for (const char* name : {"A", "B", "C"}) ads->addPlacement(name);
    ads->addPlacement("");
    ads->addPlacement("B");
    // The empty name and the second "B" were dropped, and the order of registration is kept.
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), impl().pendingPlacements);
    ASSERT_TRUE(loginNow());
    // Holds back the first answer for 300 ms, long enough to look at the queue while A is in
    // flight. It must be set before time moves on and the requests start.
    cloudsim::Fault slow;
    slow.path = AD;
    slow.kind = cloudsim::Fault::DELAY;
    slow.ms = 300;
    slow.count = 1;
    server.addFault(slow);
    step(1.0f);
    ASSERT_TRUE(pumpUntil([&] { return posts(AD).size() == 1; }));
    EXPECT_EQ(AdRequester::REQUESTING, record("A").requester->getState());
    EXPECT_EQ(AdRequester::UNKNOWN, record("B").requester->getState());
    // B and C wait here; neither is sent until A has its answer.
    EXPECT_EQ(2u, impl().requestQueue.size());
    // C is last in the queue, so its answer means that A and B are done too.
    ASSERT_TRUE(awaitAnswer("C"));
    std::vector<std::string> order;
    for (const auto& x : posts(AD)) order.push_back(value(x, "ctx"));
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), order);
    EXPECT_FALSE(impl().requestInFlight);
    EXPECT_TRUE(states.empty());  // new placements start failed: nothing to report
}

TEST_F(AdsRequestTest, FailedRequestsRetryAfterTheirWait) {
    startReady();
    struct Case {
        std::string name;
        std::function<void(const std::string& ctx)> arrange;
        // Expected wait in seconds before the next request.
        float retry;  // 0: no timer
    };
    // The closures keep only the pointer, which is enough because the answers are string literals
    // and outlive them.
    auto answer = [&](const char* json) { return [this, json](const std::string& ctx) { answers(ctx, {json}); }; };
    auto faultOnce = [&](cloudsim::Fault::Kind kind, size_t bytes) {
        return [this, kind, bytes](const std::string&) { fault(AD, kind, 1, bytes); };
    };
    // A failure waits 60 s unless the answer gives nextAvailableSeconds, as a number or as text.
    // "0" and "abc" both leave the placement without a timer. A 500 fails even though its body is
    // a valid ad.
    const std::vector<Case> cases = {
        {"no ad", answer("{}"), 60},
        {"next 30", answer(R"({"nextAvailableSeconds":30})"), 30},
        {"next text 30", answer(R"({"nextAvailableSeconds":"30"})"), 30},
        {"next 0", answer(R"({"nextAvailableSeconds":"0"})"), 0},
        {"next abc", answer(R"({"nextAvailableSeconds":"abc"})"), 0},
        {"status 500", [this](const std::string&) { reply(AD, 500, R"({"type":"ad"})"); }, 60},
        {"status 204", [this](const std::string&) { reply(AD, 204, ""); }, 60},
        {"not an object", [this](const std::string&) { reply(AD, 200, "[1]"); }, 60},
        {"malformed", faultOnce(cloudsim::Fault::MALFORMED, 0), 60},
        {"reset", faultOnce(cloudsim::Fault::RESET, 0), 60},
        {"truncated", faultOnce(cloudsim::Fault::CLOSE_AFTER, 3), 60},
    };
    int i = 0;
    for (const Case& c : cases) {
        // A new name for each case gives it a record and timer of its own.
        const std::string name = "P" + std::to_string(i++);
        c.arrange(name);
        ads->addPlacement(name);
        ASSERT_TRUE(awaitAnswer(name)) << c.name;
        EXPECT_EQ(AdRequester::FAILED, record(name).requester->getState()) << c.name;
        EXPECT_EQ(c.retry > 0, record(name).refreshTimer.isRunning()) << c.name;
        EXPECT_FALSE(impl().requestInFlight) << c.name;
        if (c.retry == 30) {
            // Only this placement may post while time moves. Otherwise the 60 s timer of the first
            // case would fire during the second 30 s case, after 2 x 30.5 = 61 s.
            for (auto& other : impl().placements)
                if (other.first != name) other.second.refreshTimer.stop();
            const size_t before = posts(AD).size();
            // The steps of 29.5 s and 1 s fall on either side of the 30 s wait: no request after
            // the first, exactly one after the second.
            step(29.5f);
            settle();
            EXPECT_EQ(before, posts(AD).size()) << c.name;
            step(1.0f);
            ASSERT_TRUE(awaitAnswer(name));
            EXPECT_EQ(before + 1, posts(AD).size()) << c.name;
        }
    }
    bool logged = false;
    // The message quotes the body of the 500 answer, so a refused request can be traced by what
    // came back.
    for (const auto& r : engineLog.records())
        logged = logged || r.message.find("failed: Failed to request ad: {\"type\":\"ad\"}") != std::string::npos;
    EXPECT_TRUE(logged);
    // The placements started as failed and failed again, so no change was reported.
    EXPECT_TRUE(states.empty());
}

TEST_F(AdsRequestTest, CachedAdIdsGoOnlyWithRewardVideoPlacements) {
    answers("RewardVideo1",
            {R"({"type":"ad","adType":"interstitial","contentType":"video","adId":"v1","category":"direct-ad"})"});
    answers("Sdk", {R"({"type":"otherSDK","adType":"interstitial","sdkConfig":[{"sdk":"net"}],"adId":"s1"})"});
    answers("Banner", {R"({"type":"ad","adType":"banner","contentType":"image","adId":"b1"})"});
    startReady();
    ads->startSession();
    // The order is needed: requests go out one at a time, so v1, s1 and b1 have been answered
    // before RewardVideo2 asks, and Other's answer means that all are done.
    for (const char* name : {"RewardVideo1", "Sdk", "Banner", "RewardVideo2", "Other"}) ads->addPlacement(name);
    ASSERT_TRUE(awaitAnswer("Other"));
    // Collects every "cad" value, as the key is repeated once for each id.
    auto cad = [&](const std::string& ctx) {
        std::vector<std::string> ids;
        for (const auto& x : posts(AD))
            if (value(x, "ctx") == ctx)
                for (const auto& p : x.form)
                    if (p.first == "cad") ids.push_back(p.second);
        return ids;
    };
    // The ids come sorted, although v1 was cached first. The banner b1 is not offered.
    EXPECT_EQ((std::vector<std::string>{"s1", "v1"}), cad("RewardVideo2"));
    EXPECT_TRUE(cad("Other").empty());
    // One direct ad, v1, has been answered by now, which raised "si" to 2.
    EXPECT_EQ("2", value(posts(AD).back(), "si"));
    EXPECT_EQ("0", value(posts(AD).back(), "sd"));
    // A view on screen is not offered.
    impl().viewCache.at("v1")->adParams["contentType"] = "video";
    // The cache holds the base type, so the cast is needed to reach the recording view's onScreen
    // flag.
    std::static_pointer_cast<RecordingView>(impl().viewCache.at("v1"))->onScreen = true;
    ads->addPlacement("RewardVideo3");
    ASSERT_TRUE(awaitAnswer("RewardVideo3"));
    // With v1 on screen, only s1 is left to offer.
    EXPECT_EQ((std::vector<std::string>{"s1"}), cad("RewardVideo3"));
}

}  // namespace adstest
