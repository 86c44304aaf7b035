// The media-player stand-in: asset loading from files and over HTTP, item status
// scripts, rate, time and the periodic observer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <av/AVPlayer.h>
#include <av/AVURLAsset.h>
#include <cloudsim/Server.h>
#include <cloudsim/VideoAdsService.h>
#include <core/test/Await.h>
#include <io/test/TempDir.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>

namespace {

using platform::AVPlayer;
using platform::AVPlayerItem;
using platform::AVURLAsset;

// The status of the asset's "tracks" once its completion ran (bounded wait).
AVURLAsset::KeyValueStatus loadTracks(const std::string& url, std::string* error = nullptr) {
    lang::Ptr<AVURLAsset> asset(new AVURLAsset(url));
    int completions = 0;
    asset->loadValuesAsynchronously([&] { ++completions; });
    EXPECT_EQ(completions, 0);  // never synchronous
    // The result arrives through the default event processor, so events must be pumped before the
    // completion can run.
    EXPECT_TRUE(cloudtest::pumpUntil([&] { return completions > 0; }, 10000));
    // A predicate that stays false pumps for the whole limit, which gives a wrongly repeated
    // completion time to show up.
    cloudtest::pumpUntil([] { return false; }, 20);
    EXPECT_EQ(completions, 1);
    if (error) *error = asset->error();
    return asset->statusOfValue("tracks");
}

TEST(AVURLAsset, TracksLoadFromNonEmptyFilesAndHttp200WithABody) {
    iotest::TempDir dir;
    iotest::writeFile(dir / "a.mp4", "bytes");
    iotest::writeFile(dir / "empty.mp4", "");
    cloudsim::Server server(cloudsim::Server::Options{});
    server.videoAds().setVideo("/v/a.mp4", 256);
    server.videoAds().setDescription("/v/empty.mp4", "");
    cloudsim::Fault reset;
    reset.path = "/v/reset.mp4";
    reset.kind = cloudsim::Fault::RESET;
    server.addFault(reset);

    struct Case {
        std::string url;
        AVURLAsset::KeyValueStatus status;
    };
    // The rows cover the file check, the HTTP answer and the unsupported scheme. The folder itself
    // exists but fails the regular-file test, and the ftp URL has no local path, so it fails
    // without any request.
    const std::vector<Case> cases = {
        {"file://" + dir / "a.mp4", AVURLAsset::STATUS_LOADED},
        {"file://" + dir / "empty.mp4", AVURLAsset::STATUS_FAILED},
        {"file://" + dir / "missing.mp4", AVURLAsset::STATUS_FAILED},
        {"file://" + dir.path, AVURLAsset::STATUS_FAILED},
        {server.url() + "/v/a.mp4", AVURLAsset::STATUS_LOADED},
        {server.url() + "/v/empty.mp4", AVURLAsset::STATUS_FAILED},
        {server.url() + "/v/none.mp4", AVURLAsset::STATUS_FAILED},
        {server.url() + "/v/reset.mp4", AVURLAsset::STATUS_FAILED},
        {"ftp://example/x.mp4", AVURLAsset::STATUS_FAILED},
    };
    for (const Case& c : cases) EXPECT_EQ(loadTracks(c.url), c.status) << c.url;
}

// The asset is released while its GET is held up by the 100 ms delay. Its destructor clears the
// owner and then joins the fetch thread, so the result is already posted when the block ends.
// Pumping afterwards runs that post, which must find no owner.
TEST(AVURLAsset, ADestroyedAssetRunsNoCompletion) {
    cloudsim::Server server(cloudsim::Server::Options{});
    server.videoAds().setVideo("/v/slow.mp4", 64);
    cloudsim::Fault slow;
    slow.path = "/v/slow.mp4";
    slow.kind = cloudsim::Fault::DELAY;
    slow.ms = 100;
    server.addFault(slow);
    int completions = 0;
    {
        lang::Ptr<AVURLAsset> asset(new AVURLAsset(server.url() + "/v/slow.mp4"));
        asset->loadValuesAsynchronously([&] { ++completions; });
    }
    cloudtest::pumpUntil([] { return false; }, 300);
    EXPECT_EQ(completions, 0);
}

// Fixture with a manual clock and a small file whose URL the items use. The items take only the
// URL from the asset and never load its values, so the file's content does not matter to them.
// Media lengths and scripts are static and keyed by URL, so the destructor clears them to keep one
// test from affecting the next.
class AVPlayerTest : public ::testing::Test {
protected:
    AVPlayerTest() : clock(1000) {
        iotest::writeFile(dir / "v.mp4", "video");
        url = "file://" + dir / "v.mp4";
    }
    ~AVPlayerTest() override {
        platform::MoviePlayer::clearMedia();
        AVPlayerItem::clearScripts();
    }
    void step(double seconds) {
        // Time moves in 100 ms steps with events processed after each, so timers fire close to
        // when they are due. Adding 0.5 rounds to the nearest step: 1.9 gives 19 steps, and 2.35
        // gives 24, which is 2.4 s.
        for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) {
            clock.advanceMillis(100);
            lang::event::processEvents(0.1f);
        }
    }
    lang::Ptr<AVPlayer> makePlayer(std::vector<int>* statuses) {
        lang::Ptr<AVPlayerItem> item(new AVPlayerItem(new AVURLAsset(url)));
        // Captures a plain pointer, because a Ptr stored in the item's own callback would keep the
        // item alive forever.
        item->onStatusChanged = [statuses, i = item.get()] { statuses->push_back(i->status()); };
        return new AVPlayer(item);
    }
    lang::clock::ManualClock clock;
    iotest::TempDir dir;
    std::string url;
};

TEST_F(AVPlayerTest, DurationFromTheTableOrFifteenSeconds) {
    std::vector<int> statuses;
    lang::Ptr<AVPlayer> p = makePlayer(&statuses);
    EXPECT_DOUBLE_EQ(p->currentItem()->duration(), 0);  // not ready yet
    // With no script the delay is 0, so one step is enough for the status to settle.
    step(0.1);
    EXPECT_EQ(statuses, (std::vector<int>{AVPlayerItem::STATUS_READY_TO_PLAY}));
    EXPECT_DOUBLE_EQ(p->currentItem()->duration(), AVPlayerItem::DEFAULT_DURATION);

    platform::MoviePlayer::Media m;
    m.duration = 7.5;
    // Replaces the 15 s that the first item stored for this URL when it settled, so the second
    // item finds 7.5 and keeps it.
    platform::MoviePlayer::setMedia(url, m);
    std::vector<int> again;
    lang::Ptr<AVPlayer> q = makePlayer(&again);
    step(0.1);
    EXPECT_DOUBLE_EQ(q->currentItem()->duration(), 7.5);
}

TEST_F(AVPlayerTest, ScriptedItems) {
    AVPlayerItem::Script failing;
    failing.failure = "bad file";
    failing.readySeconds = 2;
    AVPlayerItem::setScript(url, failing);
    std::vector<int> statuses;
    lang::Ptr<AVPlayer> p = makePlayer(&statuses);
    // The delay is 2 s: 19 steps reach 1.9 s with no change, and two more reach 2.1 s, past the
    // due time.
    step(1.9);
    EXPECT_TRUE(statuses.empty());
    step(0.2);
    EXPECT_EQ(statuses, (std::vector<int>{AVPlayerItem::STATUS_FAILED}));
    EXPECT_EQ(p->currentItem()->error(), "bad file");

    AVPlayerItem::Script never;
    never.neverReady = true;
    // The first item has already settled, so the new script for the same URL affects only the
    // second one.
    AVPlayerItem::setScript(url, never);
    std::vector<int> none;
    lang::Ptr<AVPlayer> q = makePlayer(&none);
    step(30);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(q->currentItem()->status(), AVPlayerItem::STATUS_UNKNOWN);
}

TEST_F(AVPlayerTest, RateTimeObserverStallAndEnd) {
    platform::MoviePlayer::Media m;
    m.duration = 4;
    platform::MoviePlayer::setMedia(url, m);
    std::vector<int> statuses;
    lang::Ptr<AVPlayer> p = makePlayer(&statuses);
    // The item has to be ready before play(), which starts the core only in that status.
    step(0.1);
    std::vector<float> rates;
    p->onRateChanged = [&] { rates.push_back(p->rate()); };
    std::vector<double> ticks;
    int ended = 0;
    p->currentItem()->onPlayedToEnd = [&] { ++ended; };
    AVPlayer::TimeObserver obs = p->addPeriodicTimeObserver(1.0, [&](double t) { ticks.push_back(t); });
    p->play();
    step(2.35);  // ticks at about 1 s and 2 s
    p->stall();
    const double stalledAt = p->currentTime();
    // The observer's timer still repeats during the stall, but its rate check holds back the
    // callback, so the count stays at 2.
    step(2);
    EXPECT_DOUBLE_EQ(p->currentTime(), stalledAt);
    EXPECT_EQ(ticks.size(), 2u);  // none while stalled
    p->play();
    // About 2.4 s were played before the stall, so 2 s more pass the 4 s length; the time must
    // stop at 4.
    step(2);
    EXPECT_EQ(ended, 1);
    EXPECT_DOUBLE_EQ(p->currentTime(), 4);
    // 1 from the first play, 0 from the stall and 1 from the second play. Reaching the end leaves
    // the rate alone, so no fourth entry appears.
    EXPECT_EQ(rates, (std::vector<float>{1, 0, 1}));
    p->removeTimeObserver(obs);
    EXPECT_FALSE(obs);
}

TEST_F(AVPlayerTest, FailedToPlayToEnd) {
    std::vector<int> statuses;
    lang::Ptr<AVPlayer> p = makePlayer(&statuses);
    step(0.1);
    int failed = 0;
    p->currentItem()->onFailedToPlayToEnd = [&] { ++failed; };
    p->play();
    step(1);
    p->currentItem()->failToPlayToEnd("connection lost");
    // Checked without another step, because the failure notice runs inside failToPlayToEnd().
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(p->currentItem()->error(), "connection lost");
}

}  // namespace
