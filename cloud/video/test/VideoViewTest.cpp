// The video ad view against cloudsim: downloads into the content cache, VAST
// chains, readiness, shows on the player stand-in and the reports to its listener.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ads/Ad.h>
#include <ads/ViewFactory.h>
#include <ads/ViewListener.h>
#include <cloudsim/Server.h>
#include <cloudsim/VideoAdsService.h>
#include <core/AsyncServiceBase.h>
#include <core/ContentCache.h>
#include <core/test/Await.h>
#include <io/AppFolders.h>
#include <io/test/TempDir.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <movieplayer/MoviePlayer.h>
#include <ui/ViewController.h>
#include <ui/Window.h>
#include <video/VideoView.h>
#include <video/ZVTVideoPlayerController.h>
#include <video/test/PlayerFixture.h>

namespace {

using cloudsim::VideoAdsService;
using qvs::ads::VideoView;
using Strings = std::vector<std::string>;

// Records each report of the video view as one text line, which the tests below compare whole, so
// both the reports and their order are checked. The fixture hands this listener to a view wired to
// a real content cache and a simulated server. Loads run in real time until a state arrives;
// playback is then stepped frame by frame on a manual clock. State numbers are kept a second time,
// so waiting for a state is not disturbed by pixels or errors. In the logs 3 follows a finished
// load, 4 a failed one, 1 a show and 0 its end.
struct Listener : qvs::ads::ViewListener {
    void stateChanged(qvs::ads::View*, int state, const std::string& p) override {
        log.push_back("state " + std::to_string(state) + " " + p);
        states.push_back(state);
    }
    void sizeChanged(qvs::ads::View*, int, int, const std::string&) override {}
    void clicked(qvs::ads::View*, const std::string& id, const std::string&) override { log.push_back("clicked " + id); }
    void videoClicked(qvs::ads::View*, int percent, const std::string&, const std::string&) override {
        log.push_back("videoClicked " + std::to_string(percent));
    }
    void shown(qvs::ads::View*, const std::string& id, const std::string&) override { log.push_back("shown " + id); }
    void videoCompleted(qvs::ads::View*, int percent, const std::string&, const std::string&) override {
        log.push_back("completed " + std::to_string(percent));
    }
    void trackThirdParty(qvs::ads::View*, const std::string& url, const std::string&) override {
        // Keeps only what follows "/px/", so the expected logs don't depend on the server's
        // address: a URL ending in "/px/imp" is logged as "pixel imp". The URL must contain
        // "/px/".
        log.push_back("pixel " + url.substr(url.find("/px/") + 4));
    }
    void linkClicked(qvs::ads::View* v, const std::string& url, bool, const std::string& p) override {
        log.push_back("link " + url);
        // Hides from inside the callback, since the view accepts a hide only during a link click.
        // The line above is logged first, so the state 0 caused by the hide comes after "link" in
        // the log. The result is kept for the test to check once the tap returns.
        if (onLink) hideResult = v->hide(p);
    }
    void error(qvs::ads::View*, int code, const std::string& message) override {
        log.push_back("error " + std::to_string(code) + " " + message);
    }
    void openAppStoreRequested(const std::string& id) override { log.push_back("store " + id); }
    Strings log;
    std::vector<int> states;
    bool onLink = false;
    bool hideResult = false;
};

// A bare service for the cache and the view to run on. The shutdown sits in this destructor so
// that both calls are finished before the AsyncServiceBase part is destroyed.
struct Service : qvs::core::AsyncServiceBase {
    Service() : AsyncServiceBase("Ads") {}
    ~Service() override {
        unlinkRun();
        stopThread();
    }
};

// Gives each test a fresh view, cache, server and listener. Members are destroyed in reverse order
// of declaration, so keep the listener and the service declared before the view, which is
// constructed with both.
class VideoViewTest : public ::testing::Test {
protected:
    VideoViewTest() : window(new platform::Window({0, 0, 480, 320})) {
        // Must come before the cache is created, so that the downloaded files land in this test's
        // temporary directory, where a test later deletes one by its path.
        io::setCachePath(dir.path + "/");
        window->setRootViewController(new platform::ViewController("Root"));
        window->makeKeyAndVisible();
        cache = std::make_shared<qvs::ContentCache>(service, "wexelAdsCache", 1 << 20);
        view.reset(new VideoView(&listener, cache, service));
        // Only this video is registered. "/v/missing.mp4", used for the failed download, is
        // deliberately absent from the server.
        ads().setVideo("/v/a.mp4", 512);
        for (const char* p : {"/px/imp", "/px/start", "/px/complete", "/px/err", "/px/click"}) ads().addPixel(p);
        // A static flag shared by all tests of the process. EndCardJoinsTheReadiness leaves it
        // false, so it has to be set again here.
        videotest::FakeEndCard::loadOk = true;
        // The maker is global too; the destructor takes it out again so that it doesn't outlive
        // the fixture.
        qvs::ads::setVideoEndCardMaker([](qvs::ads::VideoEndCardDelegate* d) {
            return std::unique_ptr<qvs::ads::VideoEndCard>(new videotest::FakeEndCard(d));
        });
    }
    ~VideoViewTest() override {
        // The view goes first, while the cache and the service still exist.
        view.reset();
        clock.reset();
        // The predicate is never true, so this pumps events for the whole timeout. What is still
        // queued for the destroyed view runs now, before the cache is released.
        cloudtest::pumpUntil([] { return false; }, 20);
        cache.reset();
        qvs::ads::setVideoEndCardMaker(nullptr);
        platform::MoviePlayer::clearMedia();
    }
    VideoAdsService& ads() { return server.videoAds(); }
    std::string url(const std::string& p) { return server.url() + p; }

    // An ad whose content is the video's own address. Without a "cacheable" entry it is downloaded
    // before it is ready, and without "landingPage" it has no end card. The tracking links are
    // JSON text inside a string value. They have no entry for completion, so a full show logs
    // "completed 100" but no pixel for it.
    VideoView::AdMap progressive(const std::string& path = "/v/a.mp4") {
        return {{"type", "ad"}, {"adType", "interstitial"}, {"contentType", "video"}, {"content", url(path)},
                {"link", "http://landing.example/"},
                {"trackingLinks", "{\"Impression\": [\"" + url("/px/imp") + "\"], \"start\": [\"" + url("/px/start") +
                                      "\"], \"ClickTracking\": [\"" + url("/px/click") + "\"], \"Error\": [\"" +
                                      url("/px/err") + "\"]}"}};
    }
    // Waits for a total, not for n further states: clearing only the log leaves the count
    // standing, so a test with two states behind it waits for 3. Gives false on timeout, so
    // callers assert on it.
    bool awaitStates(size_t n) { return cloudtest::pumpUntil([&] { return listener.states.size() >= n; }, 10000); }

    // Playback runs on a manual clock from here on (downloads are done).
    void startClock() {
        // Starts at the current boot time, so code that has already read the real clock sees no
        // jump when the manual one takes over.
        clock.reset(new lang::clock::ManualClock(lang::clock::bootMicros()));
    }
    // Shows and waits (real time) until the player has loaded what it plays.
    bool showLoaded(const std::string& placement) {
        // False means either that the show was refused or that the player did not load in time.
        // Call it before startClock, because loading is waited for in real time.
        if (!view->show(placement)) return false;
        return cloudtest::pumpUntil([&] {
            return view->player()->controller().loadState() == qvs::ads::ZVTVideoPlayerController::LOAD_READY;
        });
    }
    void step(double seconds) {
        // Adding 0.5 rounds to the nearest frame, where a product slightly below a whole number
        // would otherwise lose one. With 20 frames a second, step(2) runs 40 frames and step(6)
        // runs 120.
        for (int i = 0; i < static_cast<int>(seconds * 20 + 0.5); ++i) {
            // The clock moves before the events are processed, so whatever falls due within a
            // frame runs in that same frame. The 50 ms and the 0.05 s have to stay equal.
            clock->advanceMillis(50);
            lang::event::processEvents(0.05f);
        }
    }

    iotest::TempDir dir;
    iotest::FolderGuard folders;
    cloudsim::Server server{cloudsim::Server::Options()};
    Service service;
    std::shared_ptr<qvs::ContentCache> cache;
    lang::Ptr<platform::Window> window;
    Listener listener;
    std::unique_ptr<VideoView> view;
    std::unique_ptr<lang::clock::ManualClock> clock;
};

// The three fields are compared exactly, including case. Each refused row differs from an accepted
// one in a single field, so a failure points at the field concerned.
TEST(VideoViewKind, VideoTest) {
    struct Case {
        const char *type, *adType, *contentType;
        bool accepted;
    };
    for (const Case& c : std::vector<Case>{{"ad", "interstitial", "vast", true},
                                           {"ad", "interstitial", "video", true},
                                           {"ad", "banner", "vast", false},
                                           {"ad", "interstitial", "Video", false},
                                           {"Ad", "interstitial", "video", false}}) {
        EXPECT_EQ(VideoView::canHandle({{"type", c.type}, {"adType", c.adType}, {"contentType", c.contentType}}),
                  c.accepted)
            << c.type << " " << c.adType << " " << c.contentType;
    }
    // A missing content type is refused like a wrong one.
    EXPECT_FALSE(VideoView::canHandle({{"type", "ad"}, {"adType", "interstitial"}}));
}

TEST_F(VideoViewTest, TheViewFactoryMakesItForVideoAds) {
    VideoView::registerMaker();
    qvs::ads::Ad ad;
    ad.params = {{"type", "ad"}, {"adType", "interstitial"}, {"contentType", "vast"}, {"content", "<VAST/>"}};
    std::shared_ptr<qvs::ads::View> made =
        qvs::ads::ViewFactory::createView(service, "p", &listener, ad, nullptr, cache);
    EXPECT_NE(dynamic_cast<VideoView*>(made.get()), nullptr);
    // The maker table is static, so the entry is removed for the tests that follow. The check
    // above is an EXPECT, which lets this line run even when it fails.
    qvs::ads::ViewFactory::setMaker(qvs::ads::ViewFactory::VIDEO, nullptr);
}

// Follows one ad from load to the end of its show. The first state has an empty placement, hence
// the trailing space in "state 3 ", because the placement only becomes known with the show.
TEST_F(VideoViewTest, ProgressiveReadyAfterItsDownloadThenAWholeShow) {
    platform::MoviePlayer::Media m;
    m.duration = 4;
    view->load(progressive());
    EXPECT_TRUE(view->isLoading());
    EXPECT_FALSE(view->isReady());
    ASSERT_TRUE(awaitStates(1));
    EXPECT_EQ(listener.log, (Strings{"state 3 "}));
    EXPECT_TRUE(view->isReady());
    EXPECT_EQ(server.count("/v/a.mp4"), 1u);

    startClock();
    // The player plays the cached file; give it a length.
    const std::string path = cache->getCachedFilePath(url("/v/a.mp4"));
    ASSERT_FALSE(path.empty());
    // The player is given the cached file's path, which is known only after the download, so the
    // length can't be set any earlier. It must be set before the show.
    platform::MoviePlayer::setMedia("file://" + path, m);
    ASSERT_TRUE(view->show("level1"));
    EXPECT_TRUE(view->isShown());
    EXPECT_FALSE(view->show("level1"));  // already shown
    // Runs 2 s past the 4 s video, leaving room for the start of playback and for the reports at
    // its end.
    step(6);
    EXPECT_EQ(listener.log, (Strings{"state 3 ", "state 1 level1", "pixel imp", "pixel start", "completed 100",
                                     "state 0 level1"}));
    EXPECT_FALSE(view->isShown());
    EXPECT_TRUE(view->isReady());  // no display limit
}

TEST_F(VideoViewTest, NotCacheableIsReadyAtOnceAndPlaysFromItsUrl) {
    VideoView::AdMap ad = progressive();
    ad["cacheable"] = "false";
    view->load(ad);
    // No events are pumped between the load and this check, so the ready state must be reported
    // from within load() itself.
    EXPECT_EQ(listener.log, (Strings{"state 3 "}));
    startClock();
    ASSERT_TRUE(view->show("p"));
    EXPECT_EQ(server.count("/v/a.mp4"), 0u);  // nothing downloaded before the show
}

// The error is reported before the state. The ad does have an "Error" link, but no pixel appears
// because no show has set a placement yet.
TEST_F(VideoViewTest, FailedDownloadReportsLoadingFailed) {
    view->load(progressive("/v/missing.mp4"));
    ASSERT_TRUE(awaitStates(1));
    EXPECT_EQ(listener.log, (Strings{"error -6 loading failed", "state 4 "}));
    EXPECT_FALSE(view->isReady());
}

// A show checks that the cached file is still there. If it is gone, the show returns false and
// starts a new download, so the view goes back to loading and later reports ready again.
TEST_F(VideoViewTest, VanishedCachedFileRefusesTheShowAndDownloadsAgain) {
    view->load(progressive());
    ASSERT_TRUE(awaitStates(1));
    // (Not through getCachedFilePath: its touch would bring the file back.)
    const std::string path = dir / cache->makeFilePath(url("/v/a.mp4"), "");
    // Asserting that the removal succeeded also proves that the path was the right one; otherwise
    // the show would simply find its file.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    EXPECT_FALSE(view->show("p"));
    EXPECT_TRUE(view->isLoading());
    ASSERT_TRUE(awaitStates(2));
    EXPECT_EQ(listener.states.back(), 3);
    // One request for the first load and one for the repeat, so the second ready state came from a
    // real download.
    EXPECT_EQ(server.count("/v/a.mp4"), 2u);

    // The same with the server failing the new download: "Error" pixels (the
    // placement is set by the show), then the failure.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    cloudsim::Fault f;
    f.path = "/v/a.mp4";
    f.kind = cloudsim::Fault::REPLY;
    f.status = 500;
    f.body = "<html>down</html>";
    server.addFault(f);
    listener.log.clear();
    EXPECT_FALSE(view->show("p"));
    // Only the log was cleared, so this failure is the third state, after two ready ones.
    ASSERT_TRUE(awaitStates(3));
    EXPECT_EQ(listener.log, (Strings{"pixel err", "error -6 loading failed", "state 4 "}));
}

// With an end card, an ad is ready only when both the card and the video file are. The card
// finishing first reports nothing, and a failed card is enough to fail the ad.
TEST_F(VideoViewTest, EndCardJoinsTheReadiness) {
    VideoView::AdMap ad = progressive();
    ad["landingPage"] = "http://card.example/page";
    view->load(ad);  // the fake card loads at once; the download follows
    EXPECT_TRUE(listener.states.empty());
    ASSERT_TRUE(awaitStates(1));
    EXPECT_EQ(listener.log, (Strings{"state 3 "}));

    // A failed card fails the ad even though its file is cached.
    listener = Listener();
    videotest::FakeEndCard::loadOk = false;
    view->unload();
    view->load(ad);
    ASSERT_TRUE(awaitStates(1));
    EXPECT_EQ(listener.log, (Strings{"error -6 loading failed", "state 4 "}));
    // Gives a late result time to arrive, so that a second state after the failure would be
    // counted.
    cloudtest::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(listener.states.size(), 1u);  // the download's success changes nothing
}

// An MRAID end card is markup: the player loads it as a page in the wrapper page,
// not stretched to fill; any other end card is an address loaded as it is.
TEST_F(VideoViewTest, AnMraidEndCardIsLoadedInTheWrapperPage) {
    const std::string markup = "<script src=\"mraid.js\"></script><div id=\"card\">Play now</div>";
    VideoView::AdMap ad = progressive();
    ad["cacheable"] = "false";
    ad["landingPage"] = markup;
    ad["richMediaStandard"] = "mraid";
    view->load(ad);
    ASSERT_NE(nullptr, videotest::FakeEndCard::last);
    EXPECT_EQ("mraid", videotest::FakeEndCard::last->standard);
    const std::string& page = videotest::FakeEndCard::last->loaded;
    // Position 0 means the page must begin with this text. The "html:" in front is how the fake
    // card records markup; an address, as in the second half, is recorded without it.
    EXPECT_EQ(0u, page.find("html:<html><head><meta name=\"viewport\" content=\"initial-scale=1, user-scalable=no\" />"))
        << page;
    EXPECT_NE(std::string::npos, page.find("<body>" + markup + "</body></html>")) << page;
    EXPECT_EQ(std::string::npos, page.find("<table")) << page;
    EXPECT_EQ(std::string::npos, page.find("height:100%")) << page;
    EXPECT_EQ(listener.log, (Strings{"state 3 "}));

    ad["landingPage"] = "http://card.example/page";
    ad["richMediaStandard"] = "wexel";
    // The second half loads an address with another standard on the same view. The card is then
    // read again through the static pointer, not through the reference taken before the unload.
    view->unload();
    view->load(ad);
    ASSERT_NE(nullptr, videotest::FakeEndCard::last);
    EXPECT_EQ("http://card.example/page", videotest::FakeEndCard::last->loaded);
}

TEST_F(VideoViewTest, DisplayLimitUnloadsAfterTheLastShow) {
    VideoView::AdMap ad = progressive();
    ad["adDisplayTimes"] = "1";
    ad["cacheable"] = "false";
    view->load(ad);
    ASSERT_TRUE(showLoaded("p"));
    startClock();
    step(20);
    EXPECT_FALSE(view->isReady());
    EXPECT_FALSE(view->show("p"));
}

// Checks the order of reports for one tap: pixel, video click, link, then the state change from
// the hide made inside the link callback. No events are pumped after the tap, so the whole chain
// has to run synchronously.
TEST_F(VideoViewTest, LinkTapPixelsThenVideoClickedThenLinkClickedAndHideOnlyThen) {
    VideoView::AdMap ad = progressive();
    ad["cacheable"] = "false";
    view->load(ad);
    ASSERT_TRUE(showLoaded("p"));
    startClock();
    step(2);
    EXPECT_FALSE(view->hide("p"));  // not during a link click
    listener.log.clear();
    listener.onLink = true;
    view->player()->controller().overlay()->linkButton().tap();
    EXPECT_EQ(listener.log, (Strings{"pixel click", "videoClicked 13", "link http://landing.example/", "state 0 p"}));
    EXPECT_TRUE(listener.hideResult);
    EXPECT_FALSE(view->isShown());
}

// Calls the player's callbacks on the view directly, which allows exact fractions: 99.6 is
// reported as 100 and 49.4 as 49. The report has the same form whichever flag is passed.
TEST_F(VideoViewTest, CompletionPercentIsRoundedAndNeedsAPlacement) {
    VideoView::AdMap ad = progressive();
    ad["cacheable"] = "false";
    view->load(ad);
    startClock();
    ASSERT_TRUE(view->show("p"));
    listener.log.clear();
    view->onVideoEnded(view->player(), false, 99.6f);
    // The ad has a "start" link, so a pixel would be logged here if the ended show had left its
    // placement set.
    view->onVideoTrackEvent(view->player(), "start");  // placement cleared by the end
    EXPECT_EQ(listener.log, (Strings{"completed 100", "state 0 p"}));
    ASSERT_TRUE(view->show("q"));
    listener.log.clear();
    view->onVideoEnded(view->player(), true, 49.4f);
    EXPECT_EQ(listener.log, (Strings{"completed 49", "state 0 q"}));
}

// The media address is known only after the wrapper has been followed, so the ready state comes
// later and not from within load(). Streaming delivery then makes the ad not cacheable, and
// nothing is downloaded for it before the show.
TEST_F(VideoViewTest, VastStreamingIsReadyAtOnceAndPlaysFromItsUrl) {
    VideoAdsService::Inline in;
    in.mediaUrl = url("/v/a.mp4");
    in.delivery = "streaming";
    in.impressions = {url("/px/imp")};
    in.tracking = {{"complete", url("/px/complete")}};
    ads().setDescription("/vast/inline", VideoAdsService::inlineVast(in));
    VideoAdsService::Wrapper w;
    w.tagUri = url("/vast/inline");
    VideoView::AdMap ad = {{"type", "ad"}, {"adType", "interstitial"}, {"contentType", "vast"},
                           {"content", VideoAdsService::wrapperVast(w)}};
    view->load(ad);
    EXPECT_FALSE(view->isLoading());  // resolving
    ASSERT_TRUE(awaitStates(1));
    EXPECT_EQ(listener.log, (Strings{"state 3 "}));
    EXPECT_FALSE(view->isCacheable());
    EXPECT_EQ(view->videoUrl(), url("/v/a.mp4"));
    EXPECT_EQ(server.count("/v/a.mp4"), 0u);
    ASSERT_TRUE(view->show("p"));
    // The stand-in fetches the stream's URL to decide that it plays.
    EXPECT_TRUE(cloudtest::pumpUntil([&] { return server.count("/v/a.mp4") == 1; }));
}

// The address ends in ".mp4", so the ".mov" of the cached file can only come from the media type.
// The map leaves out "type" and "adType": canHandle() looks at them, but load() works without
// them.
TEST_F(VideoViewTest, VastProgressiveDownloadsUnderItsMediaTypeExtension) {
    VideoAdsService::Inline in;
    in.mediaUrl = url("/v/a.mp4");
    in.type = "video/quicktime";
    ads().setDescription("/vast/inline", VideoAdsService::inlineVast(in));
    VideoAdsService::Wrapper w;
    w.tagUri = url("/vast/inline");
    view->load({{"contentType", "vast"}, {"content", VideoAdsService::wrapperVast(w)}});
    ASSERT_TRUE(awaitStates(1));
    EXPECT_EQ(listener.states[0], 3);
    EXPECT_TRUE(view->isCacheable());
    const std::string path = cache->getCachedFilePath(url("/v/a.mp4"));
    EXPECT_EQ(path.substr(path.size() - 4), ".mov");
}

// The wrapper names itself as its next description, so resolution has to give up by itself. This
// failure has its own code, -10, where a failed download gives -6.
TEST_F(VideoViewTest, FailedVastResolutionReportsVastLoadFailed) {
    VideoAdsService::Wrapper loop;
    loop.tagUri = url("/vast/loop");
    ads().setDescription("/vast/loop", VideoAdsService::wrapperVast(loop));
    view->load({{"contentType", "vast"}, {"content", VideoAdsService::wrapperVast(loop)}});
    ASSERT_TRUE(awaitStates(1));
    EXPECT_EQ(listener.log, (Strings{"error -10 vast load failed", "state 4 "}));
}

// A media URL that is not http(s) is refused where the answer gives it: the load
// fails without a pixel, the same for a local file that exists as for one that
// does not, so the ad's server learns nothing of the player's files.
TEST_F(VideoViewTest, LocalMediaUrlsAreRefusedWithoutAPixel) {
    // Only "present.mp4" is written; "absent.mp4" has to stay missing for the comparison to mean
    // anything.
    iotest::writeFile(dir / "present.mp4", std::string(512, 'v'));
    const struct {
        const char* name;
        std::function<VideoView::AdMap(const std::string&)> answer;
    } kinds[] = {
        {"vast streaming",
         [&](const std::string& media) {
             VideoAdsService::Inline in;
             in.mediaUrl = media;
             in.delivery = "streaming";
             in.impressions = {url("/px/imp")};
             in.errors = {url("/px/err")};
             return VideoView::AdMap{{"contentType", "vast"}, {"content", VideoAdsService::inlineVast(in)}};
         }},
        {"vast progressive",
         [&](const std::string& media) {
             VideoAdsService::Inline in;
             in.mediaUrl = media;
             in.impressions = {url("/px/imp")};
             in.errors = {url("/px/err")};
             return VideoView::AdMap{{"contentType", "vast"}, {"content", VideoAdsService::inlineVast(in)}};
         }},
        {"video not cacheable",
         [&](const std::string& media) {
             VideoView::AdMap ad = progressive();
             ad["content"] = media;
             ad["cacheable"] = "false";
             return ad;
         }},
        {"video", [&](const std::string& media) {
             VideoView::AdMap ad = progressive();
             ad["content"] = media;
             return ad;
         }},
    };
    for (const auto& kind : kinds) {
        // One log for each of the two addresses, filled in loop order and compared after both
        // runs.
        Strings heard[2];
        int i = 0;
        for (const std::string& media : {"file://" + (dir / "present.mp4"), "file://" + (dir / "absent.mp4")}) {
            SCOPED_TRACE(std::string(kind.name) + " " + media);
            listener.log.clear();
            listener.states.clear();
            // A fresh view for each address, so nothing carries over from the previous load. Both
            // logs are cleared first, which lets awaitStates(1) wait for this load's own state.
            view.reset(new VideoView(&listener, cache, service));
            // Created anew in each pass, so the message checked below must come from this pass and
            // not from an earlier one.
            iotest::LogCapture log;
            view->load(kind.answer(media));
            ASSERT_TRUE(awaitStates(1));
            EXPECT_EQ(4, listener.states[0]);
            EXPECT_FALSE(view->isReady());
            EXPECT_FALSE(view->show("p"));
            EXPECT_TRUE(log.has(lang::log::ERROR, "not an http(s) URL"));
            heard[i++] = listener.log;
        }
        EXPECT_EQ(heard[0], heard[1]) << kind.name;
        // Searching backwards from position 0 can match only at the start of the line, so this
        // rejects lines beginning with "pixel" and no others.
        for (const std::string& line : heard[0]) EXPECT_NE(0u, line.rfind("pixel", 0)) << kind.name << ": " << line;
    }
    // Leaves time for a stray request to reach the server before the counts are checked for zero.
    cloudtest::pumpUntil([] { return false; }, 200);
    EXPECT_EQ(0u, server.count("/px/imp"));
    EXPECT_EQ(0u, server.count("/px/err"));
}

// The view is destroyed while its wrapper's target is still on the way. The answer is held back
// 150 ms and events are pumped for 400, so it arrives with the view gone and must not reach the
// listener.
TEST_F(VideoViewTest, ADestroyedViewGetsNoResolutionOrDownload) {
    cloudsim::Fault slow;
    slow.path = "/vast/slow";
    slow.kind = cloudsim::Fault::DELAY;
    slow.ms = 150;
    server.addFault(slow);
    VideoAdsService::Inline in;
    in.mediaUrl = url("/v/a.mp4");
    ads().setDescription("/vast/slow", VideoAdsService::inlineVast(in));
    VideoAdsService::Wrapper w;
    w.tagUri = url("/vast/slow");
    view->load({{"contentType", "vast"}, {"content", VideoAdsService::wrapperVast(w)}});
    view.reset();
    cloudtest::pumpUntil([] { return false; }, 400);
    EXPECT_TRUE(listener.log.empty());
}

}  // namespace

namespace {

TEST_F(VideoViewTest, ADestroyedViewGetsNoDownloadReport) {
    cloudsim::Fault slow;
    slow.path = "/v/a.mp4";
    slow.kind = cloudsim::Fault::DELAY;
    slow.ms = 150;
    server.addFault(slow);
    view->load(progressive());
    view.reset();
    // Makes sure the download was really requested; without it the empty log could merely mean
    // that nothing had started.
    EXPECT_TRUE(cloudtest::awaitTrue([&] { return server.count("/v/a.mp4") == 1; }));
    cloudtest::pumpUntil([] { return false; }, 400);
    EXPECT_TRUE(listener.log.empty());
}

}  // namespace

namespace {

// Calls the end card's callbacks directly. "impression" becomes shown and "click" becomes clicked,
// each with its id, and an unknown event is dropped without a report.
TEST_F(VideoViewTest, EndCardClicksAndTracking) {
    VideoView::AdMap ad = progressive();
    ad["cacheable"] = "false";
    view->load(ad);
    ASSERT_TRUE(view->show("p"));
    listener.log.clear();
    view->onEndCardClick(view->player(), "http://landing.example/card");
    view->onEndCardTrackEvent(view->player(), "impression", "i1");
    view->onEndCardTrackEvent(view->player(), "click", "c1");
    view->onEndCardTrackEvent(view->player(), "other", "x");
    EXPECT_EQ(listener.log, (Strings{"link http://landing.example/card", "shown i1", "clicked c1"}));

    // With a store id, a click asks for the store page.
    ad["storeId"] = "12345";
    view->load(ad);
    // Cleared after the load, so that only the click's report is compared. With a store id that
    // report replaces the link instead of joining it.
    listener.log.clear();
    view->onEndCardClick(view->player(), "http://landing.example/card");
    EXPECT_EQ(listener.log, (Strings{"store 12345"}));
}

}  // namespace
