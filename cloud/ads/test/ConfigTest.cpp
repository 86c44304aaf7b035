// The install tracker and the ads configuration against cloudsim.
#include <ads/test/AdsFixture.h>

#include <adid/AdvertisingIdentifier.h>
#include <ads/InstallTracker.h>
#include <core/Application.h>
#include <core/Exception.h>
#include <lang/Clock.h>
#include <util/RegistryAccessor.h>

namespace adstest {

namespace {

// A fixed answer with two games and a ttl but no "ts". Which of them count as installed is left to
// the URLs each test makes openable.
util::JSON twoGames() {
    return util::JSON::parse(
        R"({"gameCount":2,"game_0":{"name":"A","scheme":"a"},"game_1":{"name":"B","scheme":"b"},"ttl":24})");
}

// Copies the tracker's registry entry out, so the result outlives the accessor. tryGet is used at
// both levels, and a missing "ads" or "installTracker" gives a null JSON, which the tests read as
// "nothing was stored".
util::JSON storedList() {
    util::RegistryAccessor accessor;
    const util::JSON* ads = accessor.getRegistry().tryGet("ads");
    const util::JSON* entry = ads ? ads->tryGet("installTracker") : nullptr;
    return entry ? *entry : util::JSON();
}

const char* const NOT_LOGGED_IN = "Session login not yet done, retrying later.";

}  // namespace

class AdsConfigTest : public AdsFixture {
protected:
    // Matches both the text and the tag, so the same sentence logged by another component does not
    // count.
    size_t loginWaits() {
        size_t n = 0;
        for (const auto& r : log.records()) n += r.message == NOT_LOGGED_IN && r.tag == "Ads/InstallTracker";
        return n;
    }
    // The size check is not fatal, so an empty journal must not be indexed: the caller then gets a
    // default Exchange and its own comparison fails as well.
    cloudsim::Exchange onlyAdPost() {
        const auto list = posts(AD);
        EXPECT_EQ(1u, list.size());
        return list.empty() ? cloudsim::Exchange() : list[0];
    }
};

// Runs without a login at first. Each retry is bracketed by a step to just before its due time and
// one just past it, so both a retry that comes too early and one that comes too late fail.
TEST_F(AdsConfigTest, GameListWaitsForTheLoginWithDoublingDelaysThenPostsOnlyTheDeviceId) {
    makeAds();
    settle();
    // The first attempt is made at once, so one line is there before the clock has been stepped.
    EXPECT_EQ(1u, loginWaits());
    // For a wait of 4 s the count must be unchanged after 3.95 s and exactly one higher after
    // another 0.1 s. The four rounds take about 15 s and leave a 16 s delay pending.
    for (float wait : {1.0f, 2.0f, 4.0f, 8.0f}) {
        const size_t before = loginWaits();
        step(wait - 0.05f);
        EXPECT_EQ(before, loginWaits()) << wait;
        step(0.1f);
        EXPECT_EQ(before + 1, loginWaits()) << wait;
    }
    EXPECT_TRUE(posts(GAME_LIST).empty());
    EXPECT_FALSE(impl().config->isReady());

    // Logging in does not cut the pending delay short. The next attempt is due after 16 s, so
    // nothing is posted at 15.9 s and the post goes out once 16.1 s have passed.
    ASSERT_TRUE(loginNow());
    step(15.9f);
    settle();
    EXPECT_TRUE(posts(GAME_LIST).empty());
    step(0.2f);
    ASSERT_TRUE(pumpUntil([&] { return impl().config->isReady(); }));
    const auto list = posts(GAME_LIST);
    ASSERT_EQ(1u, list.size());
    // keys() must give "did" alone: the game list request carries none of the parameters an ad
    // request has.
    EXPECT_EQ(std::vector<std::string>{"did"}, keys(list[0]));
    EXPECT_EQ("POST", list[0].method);
}

TEST_F(AdsConfigTest, InstalledGamesAreTheOpenableSchemes) {
    struct Case {
        std::vector<std::string> openable;
        std::string expected;
    };
    const std::vector<Case> cases = {{{}, ""}, {{"b://open"}, "B"}, {{"a://open", "b://open"}, "A,B"},
                                     // A registered handler takes its whole scheme, whatever the case.
                                     {{"a://close", "B://open"}, "A,B"},
                                     {{"ab://open", "a", "b:"}, "B"}};
    qvs::core::AsyncServiceBase service("AdsConfigTest");
    qvs::ads::InstallTracker tracker(session, service);
    for (const Case& c : cases) {
        // The openable URLs are static state of UrlLauncher, so what the previous case registered
        // has to go first.
        platform::UrlLauncher::clearOpenableURLs();
        for (const auto& url : c.openable) platform::UrlLauncher::addOpenableURL(url);
        tracker.updateAppsList(twoGames());
        EXPECT_EQ(c.expected, tracker.getInstalledApps()) << c.expected;
    }
    // A valid list without games is no error: it replaces the earlier text with an empty one.
    tracker.updateAppsList(util::JSON::parse(R"({"gameCount":0})"));
    EXPECT_EQ("", tracker.getInstalledApps());
    // A malformed entry throws and keeps the text.
    platform::UrlLauncher::clearOpenableURLs();
    // Sets up a text that is not empty, "A", so that a bad list which cleared it would be noticed.
    platform::UrlLauncher::addOpenableURL("a://open");
    tracker.updateAppsList(twoGames());
    // In turn: a count of 2 with game_1 missing, a count given as a string, a name that is a
    // number, and an array in place of the object.
    for (const char* bad : {R"({"gameCount":2,"game_0":{"name":"A","scheme":"a"}})", R"({"gameCount":"2"})",
                            R"({"gameCount":1,"game_0":{"name":5,"scheme":"a"}})", "[]"}) {
        EXPECT_THROW(tracker.updateAppsList(util::JSON::parse(bad)), util::JSON::JSONException) << bad;
        EXPECT_EQ("A", tracker.getInstalledApps()) << bad;
    }
    // The service is stopped while the tracker that was given it still exists; the tracker is
    // destroyed first when the scope ends, then the service.
    service.unlinkRun();
    service.stopThread();
}

// Two runs share one registry. The first fetches and stores the list, the second has its refresh
// answered with a 500 and must go on with the stored one.
TEST_F(AdsConfigTest, TheStoredListSurvivesARestartAndAFailedRefresh) {
    server.ads().setGameList(twoGames());
    platform::UrlLauncher::addOpenableURL("b://open");
    startReady();
    ads->addPlacement("P");
    ASSERT_TRUE(awaitAnswer("P"));
    EXPECT_EQ("B", value(onlyAdPost(), "ia"));
    const util::JSON stored = storedList();
    ASSERT_EQ(util::JSON::Type::Object, stored.type());
    // The server's list has no "ts", so its presence shows that the tracker added the time when
    // storing.
    EXPECT_TRUE(stored.has("ts"));
    EXPECT_EQ(2, stored.getInt("gameCount"));

    ads.reset();
    // Without this the first run's ad post would still be counted, and onlyAdPost() would find two
    // in the second run.
    server.clearJournal();
    // Arranged before makeAds(), so that the new service's refresh is the request that meets it.
    reply(GAME_LIST, 500, "{}");
    makeAds();
    // Read before anything is pumped, so "B" can only come from the list loaded out of the
    // registry, not from a fetch.
    EXPECT_EQ("B", impl().config->getRequestParameters("P").toJSON().getString("ia"));
    ASSERT_TRUE(pumpUntil([&] { return impl().config->isReady(); }));
    ads->addPlacement("P");
    ASSERT_TRUE(awaitAnswer("P"));
    EXPECT_EQ("B", value(onlyAdPost(), "ia"));
    // The comparison includes "ts": a failed refresh neither replaces the list nor renews its
    // time.
    EXPECT_EQ(stored, storedList());
}

// A list past its ttl is still used for the installed apps. The only difference checked between an
// old and a fresh one is the log line.
TEST_F(AdsConfigTest, TheStoredListsAgeOnlyDecidesTheUpToDateLine) {
    lang::clock::ManualWallClock wall;
    platform::UrlLauncher::addOpenableURL("a://open");
    qvs::core::AsyncServiceBase service("");
    auto upToDate = [&] {
        size_t n = 0;
        for (const auto& m : log.messages()) n += m == "Cache is up-to-date";
        return n;
    };
    for (int ttl : {24, 48}) {
        util::JSON list = twoGames();
        list["ttl"] = util::JSON(ttl);
        // The list is 25 hours old on the manual clock, 90000 s. With a ttl of 24 it has expired,
        // with 48 it has not, so only the second round may log the line.
        list["ts"] = util::JSON(static_cast<int64_t>(wall.seconds()) - 25 * 3600);
        {
            util::RegistryAccessor accessor;
            accessor.getRegistry()["ads"]["installTracker"] = list;
        }
        // The log keeps the lines of earlier rounds, so each round compares with its own starting
        // count.
        const size_t before = upToDate();
        qvs::ads::InstallTracker tracker(session, service);
        EXPECT_EQ("A", tracker.getInstalledApps()) << ttl;
        EXPECT_EQ(ttl == 48 ? before + 1 : before, upToDate()) << ttl;
    }
    service.unlinkRun();
    service.stopThread();
}

// Readiness means that the fetch has ended, not that it succeeded. Otherwise one bad answer would
// hold back the ad requests for good.
TEST_F(AdsConfigTest, AFailedGameListStillMakesTheConfigurationReady) {
    ASSERT_TRUE(loginNow());
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"500", [&] { reply(GAME_LIST, 500, "{\"gameCount\":1}"); }},
        {"malformed", [&] { fault(GAME_LIST, cloudsim::Fault::MALFORMED); }},
        {"not an object", [&] { reply(GAME_LIST, 200, "[1,2]"); }},
        {"bad entry", [&] { reply(GAME_LIST, 200, R"({"gameCount":1,"game_0":7})"); }},
        {"reset", [&] { fault(GAME_LIST, cloudsim::Fault::RESET); }},
    };
    for (const Case& c : cases) {
        // The fault has to be in place before makeAds(), which starts the service that fetches the
        // list.
        c.arrange();
        makeAds();
        ASSERT_TRUE(pumpUntil([&] { return impl().config->isReady(); })) << c.name;
        ads->addPlacement("P");
        ASSERT_TRUE(awaitAnswer("P")) << c.name;
        // The journal is not cleared between cases, so the last ad post is the one that belongs to
        // this case.
        EXPECT_EQ("", value(posts(AD).back(), "ia")) << c.name;
        // Ends this case's service, so the next round starts with a new one and can add "P" again.
        ads.reset();
    }
    // Only the answer with a malformed entry was stored (it is found after storing).
    EXPECT_TRUE(storedList().has("ts"));
}

// The answer is stored in the registry as it came: one key that is not UTF-8
// used to be written as a duplicate, and the next load moved the whole registry
// aside. Such an answer is refused where it arrives.
TEST_F(AdsConfigTest, AGameListThatIsNotUTF8IsRefusedAndTheRegistryKept) {
    ASSERT_TRUE(loginNow());
    {
        util::RegistryAccessor accessor;
        // An unrelated entry. If the registry were moved aside or rewritten, this would be lost
        // along with the rest.
        accessor.getRegistry()["marker"] = util::JSON("kept");
    }
    // Three ways to be invalid: a raw 0xff byte in a key, an overlong two-byte form of '/' in a
    // name, and a lone surrogate written as an escape. The last one is plain ASCII on the wire, so
    // checking the raw bytes alone would not find it.
    const char* const bodies[] = {"{\"gameCount\":0,\"assets_a\":1,\"assets_a\xff\":2}",
                                  "{\"gameCount\":1,\"game_0\":{\"name\":\"\xc0\xaf\",\"scheme\":\"a\"}}",
                                  "{\"gameCount\":0,\"s\":\"\\ud800\"}"};
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        // Only records from this index on are searched, so the line logged for an earlier body
        // cannot satisfy this one.
        const size_t seen = engineLog.records().size();
        reply(GAME_LIST, 200, body);
        makeAds();
        ASSERT_TRUE(pumpUntil([&] { return impl().config->isReady(); }));
        ads.reset();
        bool logged = false;
        const std::vector<lang::log::Record> records = engineLog.records();
        for (size_t i = seen; i < records.size(); ++i)
            logged = logged || records[i].message.rfind("Failed to fetch tracked apps: Text is not UTF-8", 0) == 0;
        EXPECT_TRUE(logged);
        EXPECT_TRUE(storedList().isNull());
        util::RegistryAccessor accessor;
        const util::JSON* marker = accessor.getRegistry().tryGet("marker");
        ASSERT_NE(nullptr, marker);
        EXPECT_EQ("kept", marker->asString());
    }
}

TEST_F(AdsConfigTest, CustomParametersSessionAndDirectAds) {
    ASSERT_TRUE(loginNow());
    // These settings are static and outlast the test, hence the lines at the end that turn them on
    // again. With both off, "cs" must say that tracking is "false" and leave out the identifier.
    platform::AdvertisingIdentifier::setAvailable(false);
    platform::AdvertisingIdentifier::setTrackingEnabled(false);
    qvs::core::AsyncServiceBase service("AdsConfigTest");
    {
        qvs::ads::Config config(session, service, nullptr);
        // "cs" is JSON text inside a form field, so it is parsed again from a fresh request on
        // each call.
        auto cs = [&] { return util::JSON::parse(config.getRequestParameters("P").toJSON().getString("cs")); };
        const std::string ppi = std::to_string(qvs::Application::getScreenDpi());

        // Until the parameters are prepared, the first set stands: level stays "3" although "5"
        // follows. The caller's "ppi" does not survive, as the real screen density overrides it.
        config.setCustomParameters({{"level", "3"}, {"ppi", "1"}, {"a", "x"}});
        config.setCustomParameters({{"level", "5"}});
        config.prepareCustomParameters();
        util::JSON first = cs();
        EXPECT_EQ("3", first.getString("level"));
        EXPECT_EQ(ppi, first.getString("ppi"));
        EXPECT_EQ("x", first.getString("a"));
        EXPECT_EQ("false", first.getString("advertisingTracking"));
        EXPECT_FALSE(first.has("advertisingId"));

        config.setCustomParameters({{"level", "\xff"}});  // not UTF-8: refused, the last ones stay
        config.setCustomParameters({{"level\xc0\xaf", "1"}});
        EXPECT_EQ("3", cs().getString("level"));
        EXPECT_FALSE(cs().has("level/")) << "an overlong '/' is no '/'";
        // Once prepared, a valid set takes effect at once and replaces the earlier one as a whole:
        // "a" disappears, while "ppi" is still the measured value.
        config.setCustomParameters({{"level", "5"}, {"ppi", "2"}});
        util::JSON second = cs();
        EXPECT_EQ("5", second.getString("level"));
        EXPECT_EQ(ppi, second.getString("ppi"));
        EXPECT_FALSE(second.has("a"));
        // An empty set is ignored and does not clear the parameters.
        config.setCustomParameters({});
        EXPECT_EQ(second, cs());

        lang::clock::ManualClock clock(5000000000ull);
        // Picks only the session duration and the ad counter, in the order in which the form holds
        // them.
        auto pairs = [&] {
            Pairs out;
            const qvs::FormData form = config.getRequestParameters("P");
            for (const auto& p : form.pairs())
                if (p.first == "sd" || p.first == "si") out.push_back(p);
            return out;
        };
        // Before a session starts there is no "sd" at all, but "si" already counts from 1.
        EXPECT_EQ((Pairs{{"si", "1"}}), pairs());
        config.startSession();
        // 2900 ms are reported as "2": whole seconds, cut off and not rounded.
        clock.advanceMillis(2900);
        EXPECT_EQ((Pairs{{"sd", "2"}, {"si", "1"}}), pairs());
        // Each direct ad adds one, so "si" goes from 1 to 4 while "sd" stays with the clock.
        for (int i = 0; i < 3; ++i) config.countDirectAd();
        EXPECT_EQ((Pairs{{"sd", "2"}, {"si", "4"}}), pairs());
        // A new session starts both again, the duration at 0 and the counter at 1.
        config.startSession();
        EXPECT_EQ((Pairs{{"sd", "0"}, {"si", "1"}}), pairs());

        std::vector<std::string> order;
        const qvs::FormData form = config.getRequestParameters("P");
        for (const auto& p : form.pairs()) order.push_back(p.first);
        // The order of the fields is part of the expectation, not just their presence. A new
        // parameter has to be added here at its place.
        EXPECT_EQ((std::vector<std::string>{"did", "mn", "sw", "sh", "nt", "sdk", "ia", "cs", "sd", "si"}), order);
        service.unlinkRun();
        service.stopThread();
    }
    platform::AdvertisingIdentifier::setAvailable(true);
    platform::AdvertisingIdentifier::setTrackingEnabled(true);
}

TEST_F(AdsConfigTest, AnEmptyIdentityIsRefused) {
    // The constructor itself must throw. The named local makes this a declaration of an Ads
    // object.
    EXPECT_THROW(qvs::Ads ads(nullptr), qvs::Exception);
}

}  // namespace adstest
