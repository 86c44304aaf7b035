// A rewarded VAST video through the ads service, end to end against cloudsim: the
// ad answer carries a wrapper chain, the video view resolves it, downloads the
// file into the content cache and plays it on the media-player stand-in under a
// manual clock; the game hears the reward through the ads service's callbacks.
#include <ads/test/AdsFixture.h>

#include <memory>
#include <string>
#include <vector>

#include <cloudsim/VideoAdsService.h>
#include <core/ContentCache.h>
#include <lang/Clock.h>
#include <movieplayer/MoviePlayer.h>
#include <ui/ViewController.h>
#include <ui/Window.h>
#include <video/AdsVideoOverlay.h>
#include <video/VideoView.h>
#include <video/ZVTVideoPlayerController.h>

namespace {

using cloudsim::VideoAdsService;
using cloudtest::pumpUntil;

constexpr const char* PLACEMENT = "RewardVideo";
constexpr const char* TRACK_VIDEO = "/ads/1.0/track/video";
constexpr const char* VIDEO = "/v/reward.mp4";
constexpr double VIDEO_SECONDS = 10;

struct Case {
    const char* name;
    // Seconds after the show; playback starts two frames (0.1 s) later, so 6.25
    // is 61.5 % of the video. < 0: played to its end.
    double skipAt;
    bool trackPostFails;   // "track/video" answered with an error page
    const char* percent;   // the "track/video" post's "percentComplete"
    std::vector<int> rewards;
};

class VideoRewardTest : public adstest::AdsFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        window = new platform::Window({0, 0, 480, 320});
        window->setRootViewController(new platform::ViewController("Root"));
        window->makeKeyAndVisible();
        // The real video kind in place of the fixture's recording view.
        qvs::ads::VideoView::registerMaker();

        VideoAdsService& v = server.videoAds();
        v.setVideo(VIDEO, 2048);
        for (const char* p : {"/px/w-imp", "/px/imp", "/px/start", "/px/complete", "/px/skip"}) v.addPixel(p);
        VideoAdsService::Inline in;
        in.mediaUrl = url(VIDEO);
        in.impressions = {url("/px/imp")};
        in.tracking = {{"start", url("/px/start")}, {"complete", url("/px/complete")}, {"skip", url("/px/skip")}};
        v.setDescription("/vast/inline", VideoAdsService::inlineVast(in));
        VideoAdsService::Wrapper second;
        second.tagUri = url("/vast/inline");
        second.impressions = {url("/px/w-imp")};
        v.setDescription("/vast/wrapper", VideoAdsService::wrapperVast(second));
        VideoAdsService::Wrapper first;
        first.tagUri = url("/vast/wrapper");

        util::JSON answer(std::map<std::string, std::string>{{"type", "ad"},
                                                             {"adType", "interstitial"},
                                                             {"contentType", "vast"},
                                                             {"adId", "vast-1"},
                                                             {"rewardable", "true"},
                                                             {"content", VideoAdsService::wrapperVast(first)}});
        util::JSON list(util::JSON::Type::Array);
        list.asArray().push_back(answer);
        server.ads().setAnswers(PLACEMENT, list);
    }
    void TearDown() override {
        ads.reset();
        clock.reset();
        settle(20);
        window = nullptr;
        platform::MoviePlayer::clearMedia();
        AdsFixture::TearDown();
    }
    std::string url(const std::string& path) { return server.url() + path; }

    // Steps the manual clock and the event processor together, in 50 ms frames.
    void play(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 20 + 0.5); ++i) {
            clock->advanceMillis(50);
            lang::event::processEvents(0.05f);
        }
    }
    qvs::ads::VideoView* videoView() {
        return dynamic_cast<qvs::ads::VideoView*>(record(PLACEMENT).view.get());
    }

    lang::Ptr<platform::Window> window;
    std::unique_ptr<lang::clock::ManualClock> clock;
    std::vector<int> rewards;
};

TEST_P(VideoRewardTest, RewardOfAVastVideo) {
    const Case& c = GetParam();
    startReady();
    ads->setRewardResultCallback([this](const std::string& p, qvs::Ads::RewardResult r, const std::string&) {
        EXPECT_EQ(p, PLACEMENT);
        rewards.push_back(static_cast<int>(r));
    });
    if (c.trackPostFails) reply(TRACK_VIDEO, 500, "<html>down</html>");

    ads->addPlacement(PLACEMENT);
    ASSERT_TRUE(pumpUntil([&] { return !states.empty(); }, 10000));
    ASSERT_EQ(states, (std::vector<std::string>{std::string(PLACEMENT) + ":3"}));
    qvs::ads::VideoView* view = videoView();
    ASSERT_NE(view, nullptr);
    // Both wrappers were followed and the file is in the cache before the ready.
    EXPECT_EQ(server.count("/vast/wrapper"), 1u);
    EXPECT_EQ(server.count("/vast/inline"), 1u);
    EXPECT_EQ(server.count(VIDEO), 1u);
    const std::string cached = impl().getContentCache()->getCachedFilePath(url(VIDEO));
    ASSERT_FALSE(cached.empty());
    platform::MoviePlayer::Media media;
    media.duration = VIDEO_SECONDS;
    platform::MoviePlayer::setMedia("file://" + cached, media);

    clock.reset(new lang::clock::ManualClock(lang::clock::bootMicros()));
    ASSERT_TRUE(ads->show(PLACEMENT));
    if (c.skipAt < 0) {
        play(VIDEO_SECONDS + 2);
    } else {
        play(c.skipAt);
        qvs::ads::AdsVideoOverlay* overlay = view->player()->controller().overlay();
        ASSERT_NE(overlay, nullptr);
        ASSERT_FALSE(overlay->skipButton().isHidden());
        overlay->skipButton().tap();
        play(1);
    }
    // Completed or canceled is told at the video's end, before the post's answer.
    ASSERT_FALSE(rewards.empty());
    EXPECT_EQ(rewards.front(), c.rewards.front());

    ASSERT_TRUE(pumpUntil([&] { return posts(TRACK_VIDEO).size() == 1; }));
    EXPECT_EQ(value(posts(TRACK_VIDEO)[0], "adId"), "vast-1");
    EXPECT_EQ(value(posts(TRACK_VIDEO)[0], "percentComplete"), c.percent);
    pumpUntil([&] { return rewards.size() >= c.rewards.size(); });
    settle(50);  // nothing more follows
    EXPECT_EQ(rewards, c.rewards);
    EXPECT_EQ(posts(TRACK_VIDEO).size(), 1u);

    // The impressions of both descriptions of the chain and the inline's tracking.
    EXPECT_TRUE(pumpUntil([&] {
        return server.count("/px/w-imp") == 1 && server.count("/px/imp") == 1 && server.count("/px/start") == 1;
    }));
    if (c.skipAt < 0) {
        EXPECT_TRUE(pumpUntil([&] { return server.count("/px/complete") == 1; }));
        EXPECT_EQ(server.count("/px/skip"), 0u);
    } else {
        EXPECT_TRUE(pumpUntil([&] { return server.count("/px/skip") == 1; }));
        EXPECT_EQ(server.count("/px/complete"), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, VideoRewardTest,
    ::testing::Values(Case{"PlayedToTheEnd", -1, false, "100", {qvs::Ads::COMPLETED, qvs::Ads::CONFIRMED}},
                      Case{"SkippedBeforeTheThreshold", 6.25, false, "61", {qvs::Ads::CANCELED}},
                      Case{"TrackPostFails", -1, true, "100", {qvs::Ads::COMPLETED, qvs::Ads::REWARD_FAILED}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
