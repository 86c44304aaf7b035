// The video player's whole road on the media-player stand-in.
#include <gtest/gtest.h>

#include <algorithm>

#include <core/test/EngineLogCapture.h>
#include <video/test/PlayerFixture.h>

namespace videotest {

// Drives the player from load to the end report and checks what the listener hears, in which order
// and when. A typical test presents the video with start(), moves simulated time with step(),
// injects a tap, a stall, a failure or an end card action, and compares the recorded events. The
// end report waits until the player has left the screen, so tests step past TRANSITION_SECONDS
// before they expect an entry in rec.ends. Where one test plays several videos, it replaces the
// recorder and the player together so that nothing carries over.
FakeEndCard* FakeEndCard::last = nullptr;
bool FakeEndCard::loadOk = true;

namespace {

using Controller = qvs::ads::ZVTVideoPlayerController;
using Strings = std::vector<std::string>;

bool logged(cloudtest::EngineLogCapture& log, const std::string& message) {
    for (const auto& r : log.records())
        if (r.message == message) return true;
    return false;
}

TEST_F(PlayerTest, PlaysToTheEndWithEveryEventOnce) {
    start();
    EXPECT_EQ(tracking(), (Strings{"Impression", "start"}));
    EXPECT_TRUE(controller().isPresented());
    // Stops just short of the 20 s length: three quartiles are due, but not yet complete. The next
    // 0.2 s cross the end.
    step(19.9);
    EXPECT_EQ(tracking(), (Strings{"Impression", "start", "firstQuartile", "midpoint", "thirdQuartile"}));
    step(0.2);
    EXPECT_EQ(tracking(), (Strings{"Impression", "start", "firstQuartile", "midpoint", "thirdQuartile", "complete"}));
    // Dismissed, but the listener learns of the end only once the player is off screen.
    EXPECT_FALSE(controller().isPresented());
    EXPECT_TRUE(rec.ends.empty());
    step(Controller::TRANSITION_SECONDS + 0.15);
    ASSERT_EQ(rec.ends.size(), 1u);
    EXPECT_FALSE(rec.ends[0].failed);
    EXPECT_FLOAT_EQ(rec.ends[0].percent, 100);
    EXPECT_EQ(controller().loadState(), Controller::LOAD_NONE);
    step(5);
    // Six tracking events and one "<ended>". The 5 s before this would reveal a repeated report.
    EXPECT_EQ(rec.events.size(), 7u);
    const auto& records = platform::presentationRecords();
    ASSERT_GE(records.size(), 2u);
    // Read from the back, so that presentations recorded earlier do not matter.
    EXPECT_EQ(records[records.size() - 2].action, platform::PresentationRecord::PRESENT);
    EXPECT_EQ(records.back().action, platform::PresentationRecord::DISMISS);
    EXPECT_EQ(records.back().presented, "ZVTVideoPlayerController");
}

TEST_F(PlayerTest, SkipsAndTheCompletionThreshold) {
    struct Case {
        const char* properties;
        double skipAt;  // seconds of 20
        Strings tail;   // tracking events after the quartiles reached
        float percent;
    };
    // The percentage is the position over 20 s: 8 s is 40, 19.4 s is 97 and 12 s is 60, while 0.5
    // s is 2.5 % and is reported as 2. A skip also counts as complete once it reaches the
    // threshold: the default lies above 40 and not above 97, 60 passes a threshold of 50, and -1
    // lets any skip count.
    const std::vector<Case> cases = {
        {"{}", 8, {"skip"}, 40},
        {"{}", 19.4, {"skip", "complete"}, 97},
        {"{\"videoCompletePercentage\": 50}", 12, {"skip", "complete"}, 60},
        {"{\"videoCompletePercentage\": -1}", 0.5, {"skip", "complete"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties + std::string(" at ") + std::to_string(c.skipAt));
        rec = Recorder();
        player.reset(new qvs::ads::VideoPlayer());
        player->setListener(&rec);
        start(c.properties);
        step(c.skipAt);
        controller().overlay()->skipButton().tap();
        controller().overlay()->skipButton().tap();  // a second tap while the player leaves
        step(1);
        Strings t = tracking();
        // Guards the iterator arithmetic below. Only the tail is compared, because the quartiles
        // sent before the skip differ from case to case.
        ASSERT_GE(t.size(), c.tail.size());
        EXPECT_EQ(Strings(t.end() - c.tail.size(), t.end()), c.tail);
        EXPECT_EQ(std::count(t.begin(), t.end(), "skip"), 1);
        ASSERT_EQ(rec.ends.size(), 1u);
        EXPECT_FALSE(rec.ends[0].failed);
        EXPECT_FLOAT_EQ(rec.ends[0].percent, c.percent);
    }
}

TEST_F(PlayerTest, QuartileBandsPassedBetweenUpdatesAreNotSentLater) {
    // 3 s: the updates see 33 %, 67 % and then the end at 100 %.
    setDuration(3);
    start();
    step(4);
    // thirdQuartile is missing because no update fell between 75 % and the end: 67 % is still in
    // the midpoint band, and the next update is already 100 %.
    EXPECT_EQ(tracking(), (Strings{"Impression", "start", "firstQuartile", "midpoint", "complete"}));

    // 10 %, then a jump to 60 %: no quartile at all.
    rec = Recorder();
    setDuration(10);
    player.reset(new qvs::ads::VideoPlayer());
    player->setListener(&rec);
    start();
    step(1.05);
    controller().player()->currentItem()->core().setCurrentPlaybackTime(5.05);
    step(10);
    // The jump passes over the first quartile's band. Later updates do fall in the bands of
    // midpoint and thirdQuartile, yet those stay out as well, so a missed quartile holds back the
    // ones after it but not complete.
    EXPECT_EQ(tracking(), (Strings{"Impression", "start", "complete"}));
}

TEST_F(PlayerTest, LoadFailuresEndAsFailedAtZero) {
    struct Case {
        const char* name;
        platform::AVPlayerItem::Script script;
        double wait;
    };
    platform::AVPlayerItem::Script failing;
    failing.failure = "cannot decode";
    failing.readySeconds = 1;
    platform::AVPlayerItem::Script never;
    never.neverReady = true;
    for (const Case& c : std::vector<Case>{{"failed item", failing, 1.5}, {"never ready", never, 10.5}}) {
        SCOPED_TRACE(c.name);
        rec = Recorder();
        player.reset(new qvs::ads::VideoPlayer());
        player->setListener(&rec);
        // Set before load() and keyed by the same URL, so each case replaces the script of the one
        // before.
        platform::AVPlayerItem::setScript("file://" + video, c.script);
        // start() cannot be used here, because it asserts that the item became ready.
        player->setMode(2, "{}");
        ASSERT_TRUE(player->load(video));
        step(0.1);
        player->present();  // presentable while loading
        // With the 0.1 s above, this reaches 1.0 s for the failing item and 10 s for the one that
        // never gets ready. Neither may have reported anything yet.
        step(c.wait - 0.6);
        EXPECT_TRUE(rec.events.empty());
        step(0.6 + Controller::TRANSITION_SECONDS + 0.1);
        // There is no Impression or start, because playback never began.
        EXPECT_EQ(rec.events, (Strings{"Error", "<ended>"}));
        ASSERT_EQ(rec.ends.size(), 1u);
        EXPECT_TRUE(rec.ends[0].failed);
        EXPECT_FLOAT_EQ(rec.ends[0].percent, 0);
    }
}

TEST_F(PlayerTest, FailureToPlayToTheEnd) {
    start();
    // Rounds to 100 frames, so the video stands at 5 s of 20. That is 25 %, enough for
    // firstQuartile, and the same value is expected in the end report; a failed load reports 0
    // instead.
    step(5.02);
    controller().player()->currentItem()->failToPlayToEnd("network lost");
    step(1);
    EXPECT_EQ(tracking(), (Strings{"Impression", "start", "firstQuartile", "Error"}));
    ASSERT_EQ(rec.ends.size(), 1u);
    EXPECT_TRUE(rec.ends[0].failed);
    EXPECT_FLOAT_EQ(rec.ends[0].percent, 25);
}

TEST_F(PlayerTest, AStallBringsTheSkipButtonForward) {
    start("{\"userClosable\": false}");
    step(3);
    EXPECT_TRUE(controller().overlay()->skipButton().isHidden());
    controller().player()->stall();
    // Checked without a step in between: the stall itself must reveal the button, although the
    // properties had kept it hidden.
    EXPECT_FALSE(controller().overlay()->skipButton().isHidden());
}

TEST_F(PlayerTest, EndCardAfterTheVideoThenTheEndReport) {
    // The mode is set before the card is loaded because the card receives these properties. They
    // arrive without the space after the colon, so they are written out anew and not passed on as
    // the original text.
    player->setMode(2, "{\"autoHideSeconds\": 4}");
    player->loadEndCard("http://card.example/page", "html");
    ASSERT_NE(FakeEndCard::last, nullptr);
    // Not owned here. The pointer stays usable because no other card is loaded in this test.
    FakeEndCard* card = FakeEndCard::last;
    EXPECT_EQ(card->loaded, "http://card.example/page");
    EXPECT_EQ(card->uiProperties, "{\"autoHideSeconds\":4}");
    start("{\"autoHideSeconds\": 4}");
    step(20.5);
    EXPECT_TRUE(card->shown);
    EXPECT_TRUE(controller().playerView().isHidden());
    EXPECT_TRUE(rec.ends.empty());
    // The listener is expected to get the URL with its percent escapes decoded: %20 becomes a
    // space, and %C3%A9 the two UTF-8 bytes of one accented letter.
    card->click("http://store.example/app%20page?x=%C3%A9");
    card->track("impression", "17");
    card->close();
    EXPECT_TRUE(rec.ends.empty());  // until the player is off screen
    step(Controller::TRANSITION_SECONDS + 0.1);
    EXPECT_EQ(rec.events, (Strings{"<card ready>", "Impression", "start", "firstQuartile", "midpoint", "thirdQuartile",
                                   "complete", "<click http://store.example/app page?x=\xC3\xA9>",
                                   "<track impression 17>", "<ended>"}));
    ASSERT_EQ(rec.ends.size(), 1u);
    EXPECT_FALSE(rec.ends[0].failed);
    EXPECT_FLOAT_EQ(rec.ends[0].percent, 100);
}

TEST_F(PlayerTest, EndCardStandardsAndAFailedCard) {
    player->loadEndCard("<html>card</html>", "mraid");
    // With "mraid" the first argument is markup and goes to loadHTML(), while "html" treats it as
    // an address and goes to load().
    EXPECT_EQ(FakeEndCard::last->loaded, "html:<html>card</html>");
    EXPECT_EQ(FakeEndCard::last->standard, "mraid");
    // Must change before the next loadEndCard(), since the fake reports its result from within the
    // load.
    FakeEndCard::loadOk = false;
    player->loadEndCard("http://card.example/x", "html");
    EXPECT_EQ(rec.events, (Strings{"<card ready>", "<card failed>"}));
    start();
    step(21);
    EXPECT_EQ(rec.ends.size(), 1u);  // no card waiting: the end is reported at once
}

TEST_F(PlayerTest, AnEndDuringAnAppearanceChangeIsHeldUntilDidAppear) {
    setDuration(0.2);  // ends while the presentation runs
    start();
    // The video is over by now, but the player is still appearing, so complete is held back.
    step(0.2);
    EXPECT_EQ(tracking(), (Strings{"Impression", "start"}));
    step(Controller::TRANSITION_SECONDS);
    EXPECT_EQ(tracking(), (Strings{"Impression", "start", "complete"}));
    // The dismissal starts only after the held end was handled, and needs a transition of its own
    // before the end report.
    step(Controller::TRANSITION_SECONDS + 0.1);
    ASSERT_EQ(rec.ends.size(), 1u);
    EXPECT_FALSE(rec.ends[0].failed);
    EXPECT_FLOAT_EQ(rec.ends[0].percent, 100);
}

TEST_F(PlayerTest, LoadAndPresentRules) {
    cloudtest::EngineLogCapture log;
    player->present();
    EXPECT_TRUE(logged(log, "Show without load"));
    EXPECT_FALSE(controller().isPresented());
    EXPECT_FALSE(player->load("no scheme here"));
    EXPECT_TRUE(logged(log, "Failed to create an NSURL for the given resource"));
    EXPECT_TRUE(player->load(video));
    EXPECT_FALSE(player->load(video));  // a load is running
    step(0.1);
    EXPECT_FALSE(player->load(video));  // done
    EXPECT_DOUBLE_EQ(controller().duration(), 20);

    // A missing file fails the load; a new load is then accepted.
    rec = Recorder();
    player.reset(new qvs::ads::VideoPlayer());
    player->setListener(&rec);
    // The file is never written, yet load() accepts it: the path is well formed, and the failure
    // shows only after the event processor has run.
    EXPECT_TRUE(player->load(dir / "missing.mp4"));
    step(0.1);
    EXPECT_EQ(controller().loadState(), Controller::LOAD_FAILED);
    player->present();
    // A failed load cannot be presented, whereas one still running can, as the load failure test
    // shows.
    EXPECT_FALSE(controller().isPresented());
    EXPECT_TRUE(player->load(video));
    // Without a presentation, the failed load leaves no Error event and no end report.
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(PlayerTest, LinkTapAndApplicationActivity) {
    start();
    step(4.05);
    controller().overlay()->linkButton().tap();
    EXPECT_EQ(rec.events.back(), "<link>");
    // 4.05 s of 20 is 20.25 %, hence the tolerance.
    EXPECT_NEAR(rec.clickPercent, 20, 0.5);
    // Plays the part of the application going inactive. The effect is checked right after the
    // dispatch, with no step in between.
    lang::event::EventProcessor::getDefault().dispatch(Controller::activationEvent(), false);
    EXPECT_FALSE(controller().isPlaying());
    const double paused = controller().player()->currentTime();
    step(3);
    // An exact comparison: the position must not move at all during the 3 s pause.
    EXPECT_DOUBLE_EQ(controller().player()->currentTime(), paused);
    // back from the link: skip at once
    EXPECT_FALSE(controller().overlay()->skipButton().isHidden());
    lang::event::EventProcessor::getDefault().dispatch(Controller::activationEvent(), true);
    EXPECT_TRUE(controller().isPlaying());
    step(1);
    EXPECT_GT(controller().player()->currentTime(), paused);
}

TEST_F(PlayerTest, TapsGoToTheOverlayWithThePlayingFlag) {
    start();
    step(1);
    controller().handleTap();
    EXPECT_TRUE(controller().overlay()->shouldShowProgress());
}

TEST_F(PlayerTest, ADestroyedPlayerIsNeverCalledBack) {
    start();
    step(3);
    // Impression and start are already recorded, so the check is that the count stays the same,
    // not that it is zero.
    const size_t before = rec.events.size();
    player.reset();
    // Runs well past the end of the 20 s video, so a timer or end notice left behind would have
    // fired.
    step(30);
    EXPECT_EQ(rec.events.size(), before);
    // Destroying the player in the middle of playback must also take its controller off the
    // screen.
    EXPECT_EQ(platform::presentationRecords().back().action, platform::PresentationRecord::DISMISS);
}

}  // namespace
}  // namespace videotest
