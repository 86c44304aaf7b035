// The ads service under cloudsim's fault injection: every request ends in one
// report, the queue never stalls, posts are sent once, a refused token is renewed
// once, and no log line carries the access token.
#include <ads/test/AdsFixture.h>

#include <net/TransportSettings.h>

namespace adstest {

using qvs::ads::AdRequester;

class AdsFaultTest : public AdsFixture {
protected:
    // Counts the READY and FAILED reports of every placement's requester.
    void countReports(const std::string& name) {
        // The placement must have been added already, as the listener is attached to its
        // requester. Call this before pumping again, or a report could pass uncounted. The links
        // are kept in the fixture's list.
        links.push_back(lang::event::EventProcessor::getDefault().doListen(
            record(name).requester->stateEvent, [this](const std::string& ctx, AdRequester::State s, const AdMap&) {
                if (s == AdRequester::READY || s == AdRequester::FAILED) ++terminal[ctx];
            }));
    }
    // Each fault is used up by one request, so a later request on the same path gets through. The
    // status matters for a plain reply, the byte count for a connection that is cut short.
    void addFault(const std::string& path, cloudsim::Fault::Kind kind, int status = 500, size_t bytes = 0) {
        cloudsim::Fault f;
        f.path = path;
        f.kind = kind;
        f.count = 1;
        f.status = status;
        f.bytes = bytes;
        server.addFault(f);
    }
    // An entry appears with the first final report, so the size tells how many placements have
    // finished, and a value above 1 means that one reported twice.
    std::map<std::string, int> terminal;
};

TEST_F(AdsFaultTest, EveryAdRequestEndsInOneReportWhateverTheServerDoes) {
    // Keeps the stalled cases short: the request is given up after 400 ms, well inside the 15 s
    // allowed below.
    net::setDefaultIdleTimeoutMillis(400);
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"reset", [&] { addFault(AD, cloudsim::Fault::RESET); }},
        {"truncated", [&] { addFault(AD, cloudsim::Fault::CLOSE_AFTER, 200, 4); }},
        {"503", [&] { addFault(AD, cloudsim::Fault::REPLY, 503); }},
        {"malformed", [&] { addFault(AD, cloudsim::Fault::MALFORMED); }},
        {"stalled past the timeout", [&] { addFault(AD, cloudsim::Fault::STALL); }},
        {"fine", [] {}},
    };
    // The configuration's and the conversion's own posts fail too.
    addFault(GAME_LIST, cloudsim::Fault::RESET);
    addFault(DOWNLOAD, cloudsim::Fault::STALL);
    answers("fine", {R"({"type":"ad","adType":"interstitial","contentType":"video","adId":"f"})"});
    startReady();
    // The faults line up on one path while ad requests go out one after another, so each fault
    // meets the placement added with it. "fine" comes last and finds none left, which proves that
    // the queue got past all the failures.
    for (const auto& c : cases) {
        c.second();
        ads->addPlacement(c.first);
        countReports(c.first);
    }
    ASSERT_TRUE(pumpUntil([&] { return terminal.size() == cases.size(); }, 15000));
    // Leaves time for a second report to show up before the counts are compared.
    settle(200);
    for (const auto& c : cases) EXPECT_EQ(1, terminal[c.first]) << c.first;
    EXPECT_EQ(AdRequester::READY, record("fine").requester->getState());
    EXPECT_FALSE(impl().requestInFlight);
    EXPECT_TRUE(impl().requestQueue.empty());
    // One post per placement, six in all: a failed ad request is not sent again.
    EXPECT_EQ(cases.size(), posts(AD).size());
}

TEST_F(AdsFaultTest, ARefusedTokenIsRenewedAndTheRequestSentOnce) {
    answers("P", {R"({"type":"ad","adType":"interstitial","contentType":"video","adId":"p"})"});
    startReady();
    const std::string before = session->getCurrentAccessToken();
    // Only the first ad post is refused. The second one carries the renewed token and is answered
    // normally.
    addFault(AD, cloudsim::Fault::EXPIRED_TOKEN);
    ads->addPlacement("P");
    countReports("P");
    ASSERT_TRUE(awaitAnswer("P"));
    settle(100);
    const auto list = posts(AD);
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(before, list[0].header("X-Access-Token"));
    EXPECT_NE(before, list[1].header("X-Access-Token"));
    // The refusal stays hidden from listeners: two posts, but one final report.
    EXPECT_EQ(1, terminal["P"]);
    EXPECT_EQ(AdRequester::READY, record("P").requester->getState());

    const std::string token = session->getCurrentAccessToken();
    ASSERT_FALSE(token.empty());
    // Looks for the old and the new token in both logs, since either could slip into a message
    // about the renewal.
    for (const std::string& t : {before, token}) {
        EXPECT_EQ(std::string::npos, log.all().find(t));
        for (const auto& r : engineLog.records()) EXPECT_EQ(std::string::npos, r.message.find(t)) << r.message;
    }
}

// Holds back the answers to an ad request and a show report, then destroys the service while both
// are waiting. Neither may be sent again by the service made next.
TEST_F(AdsFaultTest, PostsInFlightWhenTheServiceGoesAreSentOnce) {
    startReady();
    for (const char* path : {AD, "/ads/1.0/track/start"}) {
        cloudsim::Fault slow;
        slow.path = path;
        slow.kind = cloudsim::Fault::DELAY;
        slow.ms = 300;
        slow.count = 1;
        server.addFault(slow);
    }
    {
        auto r = std::make_shared<AdRequester>("T", impl().config, impl());
        r->sendShow("a1");
        ads->addPlacement("P");
        // The server counts a request when it arrives, so both are known to be out while their
        // answers are still delayed.
        ASSERT_TRUE(pumpUntil([&] { return server.count(AD) == 1 && server.count("/ads/1.0/track/start") == 1; }));
        ads.reset();
    }
    makeAds();
    ASSERT_TRUE(pumpUntil([&] { return impl().config->isReady(); }));
    ads->addPlacement("P");
    ASSERT_TRUE(awaitAnswer("P"));
    // Longer than the 300 ms delay, so the late answers have come due and a repeated post would
    // have been counted.
    settle(500);
    EXPECT_EQ(1u, server.count("/ads/1.0/track/start"));
    EXPECT_EQ(2u, server.count(AD));  // one per service made
}

}  // namespace adstest
