// The full-screen video player over the movie player stand-in, on the test clock.
#include <gtest/gtest.h>

#include <cmath>

#include <io/test/TempDir.h>
#include <device/DeviceProfile.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <pf/TSVideoPlayerDelegate.h>
#include <ui/Window.h>

namespace {

using platform::MoviePlayer;

// Sorts the player's callbacks into three lists: named events in order, cue times, and endings
// with their numbers. Its inherited fields also supply the close button's images, so one object
// serves as both receiver and configuration.
struct Observer : pf::VideoPlayerImplBase {
    void onPlaybackStarted() override { events.push_back("started"); }
    void updateCuePoints(float seconds) override { cues.push_back(seconds); }
    void onPaused(float) override { events.push_back("paused"); }
    void onPlaying(float) override { events.push_back("playing"); }
    void onFinished(int reason, float position, float duration) override {
        finishes.push_back({reason, position, duration});
    }
    void onCloseButtonClicked() override { events.push_back("close"); }
    void onExtraButtonPressed(const std::string& id) override { events.push_back("button " + id); }

    // The reasons these tests expect are 0 for the natural end, 2 for a close by the user, 4 for a
    // time-out, a failed preparation or one particular player error, and 6 for a missing file or
    // another error.
    struct Finish {
        int reason;
        float position, duration;
    };
    std::vector<std::string> events;
    std::vector<float> cues;
    std::vector<Finish> finishes;
};

const char* const MOVIE = "https://cdn.example.org/movie.mp4";

// Builds just the first 24 bytes of a PNG: the signature, the header chunk's length and type, then
// width and height. There is no pixel data, so the result serves code that reads an image's size,
// not code that decodes it.
std::string png(uint32_t w, uint32_t h) {
    std::string b = "\x89PNG\r\n\x1a\n";
    // The length is given because the literal starts with zero bytes; without it the string would
    // end before its first character.
    b += std::string("\0\0\0\x0dIHDR", 8);
    // PNG stores numbers with the highest byte first, so a width of 100 becomes 00 00 00 64.
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) b += static_cast<char>((v >> s) & 0xff);
    return b;
}

// Runs the player on a hand-driven clock with a scripted movie, so time-outs of 20 and 40 seconds
// pass at once. Device, media table, bundle path and event queue are shared by the process, so
// what a test leaves behind can reach the next one.
class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bundle is a temporary folder, and the path is passed with its closing slash.
        io::setBundlePath(bundle.path + "/");
        // The content does not matter for this file; it has to exist so that the bundle lookup
        // succeeds.
        iotest::writeFile(bundle / "intro.mp4", "movie");
        // The image sizes decide the frames checked later: 100 by 40 for buttons and 50 by 30 for
        // layers.
        iotest::writeFile(bundle / "skip.png", png(100, 40));
        iotest::writeFile(bundle / "logo.png", png(50, 30));
        window = new platform::Window(platform::Rect{0, 0, 1024, 768});
        window->setRootViewController(lang::Ptr<platform::ViewController>(new platform::ViewController("root")));
        window->rootViewController()->view()->setFrame(platform::Rect{0, 0, 1024, 768});
        window->makeKeyAndVisible();
        MoviePlayer::clearMedia();
        // The first number is the duration, 60 s, and the last is the loading delay, 1 s. Tests
        // that need a slow or a short movie replace this entry before they start.
        MoviePlayer::setMedia(MOVIE, MoviePlayer::Media{60.0, true, 1.0f});
        lang::event::processEvents();  // the first pump measures no step
        // The constructor builds the backdrop hidden; showThePlayer puts it on the root view, so
        // the window has to be set up by now.
        video = new pf::TSVideoPlayerDelegate(&observer);
        video->showThePlayer();
    }
    void TearDown() override {
        // The player is released before the media table and the window it works with are taken
        // away.
        video = nullptr;
        MoviePlayer::clearMedia();
        window = nullptr;
        pump(1.0f);  // let stale timers run out
    }

    // Steps the clock and the default event processor in 0.1 s frames.
    void pump(float seconds) {
        // Rounds instead of truncating: a value such as 4.8f times ten may land just under 48 and
        // would lose a frame.
        const int frames = static_cast<int>(std::lround(seconds * 10));
        for (int i = 0; i < frames; ++i) {
            // The clock moves before the events are processed, so a timer is judged by the time at
            // the end of its frame. Timers started in a frame count from there, which is why the
            // tests leave a few tenths of slack.
            clock.advanceMillis(100);
            lang::event::processEvents();
        }
    }

    // Begins a new play without user controls. firstAttempt comes first because it renews the
    // single retry: the test of all pairs of endings uses the retry up in one round and needs it
    // again in a later one.
    void start(const std::string& url = MOVIE, float startPos = 0) {
        video->firstAttempt();
        video->playMovieAtURL(url, &observer, false, startPos);
    }

    iotest::FolderGuard folders;
    iotest::TempDir bundle;
    lang::clock::ManualClock clock{1000000000};
    lang::Ptr<platform::Window> window;
    // Declared before video and so destroyed after it, because the player keeps the observer's raw
    // address.
    Observer observer;
    lang::Ptr<pf::TSVideoPlayerDelegate> video;
};

TEST_F(VideoPlayerTest, BackdropIndicatorAndTheTextCloseButton) {
    pf::TSVideoPlayerView* under = video->underView();
    EXPECT_EQ(under->frame(), (platform::Rect{0, 0, 1024, 768}));
    EXPECT_EQ(under->parent(), window->rootViewController()->view().get());
    // The button is 64 points wide and sits 10 from the top right corner: 1024 - 10 - 64 = 950.
    EXPECT_EQ(video->closeButton()->frame(), (platform::Rect{950, 10, 64, 64}));
    EXPECT_EQ(video->closeButton()->title, "x");
    EXPECT_EQ(video->closeButton()->titleFontSize, 32);
    // The images are read when the player is constructed, so they are set before that. With them
    // the button has no title; without them it shows the text "x".
    Observer withImages;
    withImages.closeButtonImage = "close.png";
    withImages.closeButtonHighlightedImage = "close_hi.png";
    lang::Ptr<pf::TSVideoPlayerDelegate> other(new pf::TSVideoPlayerDelegate(&withImages));
    EXPECT_EQ(other->closeButton()->title, "");
    EXPECT_EQ(other->closeButton()->image, "close.png");
    EXPECT_EQ(other->closeButton()->highlightedImage, "close_hi.png");
    // Construction alone shows nothing; this second player was not asked to showThePlayer.
    EXPECT_TRUE(other->isUnderViewHidden());
}

TEST_F(VideoPlayerTest, MissingBundleMovieFinishesWithSixAndShowsNothing) {
    start("file:missing.mp4");
    // The file is looked up before a player is made, so the report arrives inside start, without a
    // pump. Nothing has been created by then: no player, and no time-out that could report a
    // second time.
    ASSERT_EQ(observer.finishes.size(), 1u);
    EXPECT_EQ(observer.finishes[0].reason, 6);
    EXPECT_EQ(observer.finishes[0].position, 0);
    EXPECT_EQ(observer.finishes[0].duration, 0);
    EXPECT_EQ(video->player(), nullptr);
    EXPECT_FALSE(video->hasLoadTimeout());
}

TEST_F(VideoPlayerTest, BundleMoviePlaysFromTheBundleFolder) {
    // The media table is keyed by the full URL. "file:intro.mp4" is resolved against the bundle
    // folder first, so the entry must use the absolute form.
    MoviePlayer::setMedia("file://" + bundle.path + "/intro.mp4", MoviePlayer::Media{10.0, true, 0.0f});
    start("file:intro.mp4");
    ASSERT_NE(video->player(), nullptr);
    EXPECT_EQ(video->player()->url(), "file://" + bundle.path + "/intro.mp4");
    // Even with a loading delay of 0 the movie becomes playable through a timer, so a few frames
    // are needed.
    pump(0.3f);
    EXPECT_EQ(observer.events.front(), "playing");
    EXPECT_EQ(observer.events.at(1), "started");
}

TEST_F(VideoPlayerTest, PlaysFromTheStartPositionWhenThePlayerReportsEarlier) {
    start(MOVIE, 12.5f);
    EXPECT_TRUE(video->activityIndicator()->isAnimating());
    EXPECT_TRUE(platform::statusBar().hidden);
    MoviePlayer* player = video->player();
    EXPECT_EQ(player->controlStyle, MoviePlayer::CONTROL_NONE);
    EXPECT_TRUE(player->fullscreen);
    // The player stands at 3.0 when it becomes playable, before the requested 12.5, so the
    // delegate has to move it forward. The load state change below is handled at once, without a
    // pump.
    player->setCurrentPlaybackTime(3.0);  // an earlier time once playable
    player->setLoadState(MoviePlayer::LOAD_PLAYABLE | MoviePlayer::LOAD_PLAYTHROUGH_OK);
    EXPECT_NEAR(player->currentPlaybackTime(), 12.5, 1e-6);
    EXPECT_FALSE(video->activityIndicator()->isAnimating());
    // The movie's view joins the backdrop when loading is over; at the same moment the indicator
    // stops, the status bar comes back and the time-out is cancelled.
    EXPECT_EQ(player->view()->parent(), video->underView());
    EXPECT_FALSE(video->isUnderViewHidden());
    EXPECT_FALSE(platform::statusBar().hidden);
    EXPECT_FALSE(video->hasLoadTimeout());
    EXPECT_EQ(observer.events, (std::vector<std::string>{"playing", "started"}));
    // Load states can repeat during a play. The same state again must add neither "playing" nor
    // "started".
    player->setLoadState(MoviePlayer::LOAD_PLAYABLE | MoviePlayer::LOAD_PLAYTHROUGH_OK);
    EXPECT_EQ(observer.events.size(), 2u) << "started is reported once per start";
    // A stall in the middle of a movie brings the indicator back.
    player->setLoadState(MoviePlayer::LOAD_STALLED);
    EXPECT_TRUE(video->activityIndicator()->isAnimating());
}

TEST_F(VideoPlayerTest, TimeoutRetriesOnceWithFortySecondsThenGivesUpWithFour) {
    // This address has no entry in the media table, so the movie does not load and both time-outs
    // run to their end.
    start("https://cdn.example.org/never.mp4");
    pump(19.8f);
    EXPECT_EQ(video->playbackRetries(), 0);
    // 19.8 s have passed without a retry; at 20.3 s the first limit is behind and the movie has
    // been restarted without a report.
    pump(0.5f);
    EXPECT_EQ(video->playbackRetries(), 1) << "restarted at 20 s";
    EXPECT_TRUE(observer.finishes.empty());
    // Now at 59.8 s, less than 40 s after the restart. The next half second takes the total to
    // 60.3 s, past the second limit, and brings the final report.
    pump(39.5f);
    EXPECT_TRUE(observer.finishes.empty()) << "the retry waits 40 s";
    pump(0.5f);
    ASSERT_EQ(observer.finishes.size(), 1u);
    EXPECT_EQ(observer.finishes[0].reason, 4);
    EXPECT_EQ(video->player(), nullptr);
    // A long wait afterwards shows that no timer survived to report again.
    pump(60.0f);
    EXPECT_EQ(observer.finishes.size(), 1u);
}

TEST_F(VideoPlayerTest, AMovieDeliveredAfterTwentyFiveSecondsPlaysAfterTheRetry) {
    // 25 s is longer than the first limit of 20 s but within the retry's 40 s. The restart begins
    // loading anew, so the movie plays at about 45 s, inside the 45.3 s pumped below.
    MoviePlayer::setMedia(MOVIE, MoviePlayer::Media{60.0, true, 25.0f});
    start();
    pump(20.3f);
    EXPECT_EQ(video->playbackRetries(), 1);
    pump(25.0f);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"playing", "started"}));
    // Runs past the point where the retry's limit would have struck; a successful load must have
    // cancelled it.
    pump(40.0f);
    EXPECT_TRUE(observer.finishes.empty());
}

TEST_F(VideoPlayerTest, FinishReasons) {
    struct Case {
        int reason;
        bool withError;
        const char* domain;
        int code;
        int reported;
    };
    // Among the errors, the code -1009 in the media player's domain alone gives 4. Another code,
    // the same code in another domain, or no error object at all gives 6.
    const Case cases[] = {
        {MoviePlayer::FINISH_PLAYBACK_ENDED, false, "", 0, 0},
        {MoviePlayer::FINISH_USER_EXITED, false, "", 0, 2},
        {MoviePlayer::FINISH_PLAYBACK_ERROR, true, platform::MEDIA_PLAYER_ERROR_DOMAIN, -1009, 4},
        {MoviePlayer::FINISH_PLAYBACK_ERROR, true, platform::MEDIA_PLAYER_ERROR_DOMAIN, -1001, 6},
        {MoviePlayer::FINISH_PLAYBACK_ERROR, true, "NSURLErrorDomain", -1009, 6},
        {MoviePlayer::FINISH_PLAYBACK_ERROR, false, "", 0, 6},
    };
    for (const Case& c : cases) {
        observer.finishes.clear();
        start();
        // 3.5 s in total: loading takes about 1.1 s, which leaves the movie near position 2.4 when
        // it is finished by hand.
        pump(1.5f);
        pump(2.0f);
        MoviePlayer* player = video->player();
        ASSERT_NE(player, nullptr);
        const platform::MovieError error{c.domain, c.code};
        player->finish(c.reason, c.withError ? &error : nullptr);
        ASSERT_EQ(observer.finishes.size(), 1u) << c.reason;
        EXPECT_EQ(observer.finishes[0].reason, c.reported) << c.reason << " " << c.code;
        // Loaded after about 1.1 s (the load's timer fires on the pump after it is due).
        EXPECT_NEAR(observer.finishes[0].position, 2.4f, 0.15f);
        EXPECT_EQ(observer.finishes[0].duration, 60.0f);
        // Position and duration are reported first-hand from the player, so they must be read
        // before it is released; here it is already gone.
        EXPECT_EQ(video->player(), nullptr);
        EXPECT_FALSE(video->hasCuePointTimer());
        EXPECT_FALSE(video->isUnderViewHidden()) << "the backdrop stays until the observer hides it";
    }
}

TEST_F(VideoPlayerTest, TheEndOfTheMovieFinishesWithZero) {
    MoviePlayer::setMedia(MOVIE, MoviePlayer::Media{3.0, true, 0.0f});
    start();
    // The movie loads at once and lasts 3 s, so 4 s carry it past its end. The position reported
    // is the full length, not the time pumped.
    pump(4.0f);
    ASSERT_EQ(observer.finishes.size(), 1u);
    EXPECT_EQ(observer.finishes[0].reason, 0);
    EXPECT_NEAR(observer.finishes[0].position, 3.0f, 1e-4);
}

TEST_F(VideoPlayerTest, CloseVideoReportsTwoAndKeepsTheBackdrop) {
    start();
    pump(3.0f);
    video->closeVideo();
    ASSERT_EQ(observer.finishes.size(), 1u);
    EXPECT_EQ(observer.finishes[0].reason, 2);
    EXPECT_NEAR(observer.finishes[0].position, 2.0f, 0.25f);
    EXPECT_FALSE(video->isUnderViewHidden());
    // closeVideo reports each time it is called. With the player gone it has no times to read, so
    // the duration is 0.
    video->closeVideo();  // without a player
    ASSERT_EQ(observer.finishes.size(), 2u);
    EXPECT_EQ(observer.finishes[1].reason, 2);
    EXPECT_EQ(observer.finishes[1].duration, 0);
}

TEST_F(VideoPlayerTest, CloseButtonHidesWithoutAReport) {
    start();
    pump(2.0f);
    // Earlier animations are dropped so that the one counted below is the fade started by the tap.
    platform::clearAnimationRecords();
    // The tap passes "close" to the observer and hides the backdrop, but files no finish; an
    // observer that needs one has to call closeVideo itself.
    video->closeButton()->tap();
    EXPECT_EQ(observer.events.back(), "close");
    EXPECT_TRUE(observer.finishes.empty());
    EXPECT_TRUE(video->isUnderViewHidden());
    ASSERT_EQ(platform::animationRecords().size(), 1u);
    EXPECT_EQ(platform::animationRecords()[0].seconds, 0.3);
    // The alpha holds its final value as soon as the fade starts, while the view stays in place
    // until the 0.3 s are over. The half second pumped next lets the removal happen.
    EXPECT_EQ(video->underView()->alpha(), 0.0f);
    pump(0.5f);
    EXPECT_EQ(video->underView()->parent(), nullptr);
    EXPECT_EQ(video->underView()->frame(), (platform::Rect{0, 0, 1024, 768})) << "frame restored";
    // The backdrop can be shown again after a close, which is why its frame had to be restored.
    video->showThePlayer();
    EXPECT_EQ(video->underView()->parent(), window->rootViewController()->view().get());
}

// Every pair of endings, in both orders: only the first reports, and a
// pending time-out never reports after it.
TEST_F(VideoPlayerTest, EndingsInEveryOrderReportOnlyWhatTheyMust) {
    // The values index both names and first, so all three must keep the same order.
    enum Ending { CLOSE_VIDEO, FINISH, TIMEOUT, CLOSE_PLAYER };
    const char* names[] = {"closeVideo", "finish", "timeout", "closePlayer"};
    auto apply = [&](Ending e) {
        switch (e) {
        case CLOSE_VIDEO: video->closeVideo(); break;
        case FINISH:
            // An earlier ending may have removed the player. There is nothing left to finish then,
            // and the pair expects no second report.
            if (video->player()) video->player()->finish(MoviePlayer::FINISH_USER_EXITED, nullptr);
            break;
        // Long enough for the first limit of 20 s, too short for the retry's 40 s.
        case TIMEOUT: pump(20.3f); break;
        case CLOSE_PLAYER: video->closePlayer(); break;
        }
    };
    // What each ending reports when it comes first on a loading movie.
    const std::vector<int> first[] = {{2}, {2}, {}, {}};
    // Sixteen rounds on the same player, so each one also checks that the round before left
    // nothing behind.
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) {
            observer.finishes.clear();
            MoviePlayer::setMedia(MOVIE, MoviePlayer::Media{60.0, true, 100.0f});  // still loading
            start();
            apply(static_cast<Ending>(a));
            apply(static_cast<Ending>(b));
            // Outlasts the retry's 40 s, so a time-out left armed by either ending would add a
            // report here.
            pump(70.0f);
            std::vector<int> reported;
            for (const auto& f : observer.finishes) reported.push_back(f.reason);
            std::vector<int> expected = first[a];
            // After a time-out the movie is loading again, so the second ending counts as the
            // first one of the retry.
            if (a == TIMEOUT) {
                // The time-out restarted the movie: the second ending acts on the retry.
                if (b == CLOSE_VIDEO || b == FINISH) expected = {2};
                else if (b == TIMEOUT) expected = {4};
                else expected = {};
                // Two pumps of 20.3 s make 40.6 s, still short of the retry's limit, which falls
                // at about 60 s. The reason 4 therefore comes during the long pump above.
                if (b == TIMEOUT) {
                    EXPECT_EQ(reported, expected) << names[a] << " then " << names[b];
                    continue;
                }
            } else if (b == CLOSE_VIDEO) {
                expected.push_back(2);  // every closeVideo reports
            }
            EXPECT_EQ(reported, expected) << names[a] << " then " << names[b];
            EXPECT_FALSE(video->hasLoadTimeout()) << names[a] << " then " << names[b];
        }
    }
}

TEST_F(VideoPlayerTest, ExtraButtonCentredFadesAfterEightComesBackForFive) {
    video->addExtraButtonWithIdentifier("skip", "skip.png", 1);
    const auto& button = video->extraButtons().at(0);
    // Position 1 centres the button: (1024 - 100) / 2 = 462 and (768 - 40) / 2 = 364.
    EXPECT_EQ(button->frame(), (platform::Rect{462, 364, 100, 40}));
    start();
    pump(1.5f);
    ASSERT_EQ(button->parent(), video->player()->view().get());
    EXPECT_TRUE(video->tapRecognizersAttached());
    EXPECT_EQ(button->alpha(), 1.0f);
    // The movie loads at about 1.1 s and the button's 8 s run from there, to about 9.1 s. At 9.0 s
    // it is still visible; at 9.6 s it has gone.
    pump(7.5f);
    EXPECT_EQ(button->alpha(), 1.0f);
    pump(0.6f);
    EXPECT_EQ(button->alpha(), 0.0f) << "gone after 8 s";
    // A tap on the hidden button's movie shows it again, now for 5 s: visible after 4.8 s and gone
    // after 5.3 s.
    video->onTap();
    EXPECT_EQ(button->alpha(), 1.0f);
    pump(4.8f);
    EXPECT_EQ(button->alpha(), 1.0f);
    pump(0.5f);
    EXPECT_EQ(button->alpha(), 0.0f) << "gone after 5 s";
    video->onTap();
    // Pausing stops the timer the tap has just started, so the button outlasts the 10 s that
    // follow.
    video->pause();
    pump(10.0f);
    EXPECT_EQ(button->alpha(), 1.0f) << "kept while paused";
    video->onTap();
    EXPECT_EQ(button->alpha(), 0.0f) << "a tap hides";
    video->onTap();
    pump(10.0f);
    EXPECT_EQ(button->alpha(), 1.0f) << "shown while paused has no timer";
    button->tap();
    EXPECT_EQ(observer.events.back(), "button skip");
}

TEST_F(VideoPlayerTest, ResumingRestartsEveryExtraButtonsTimer) {
    video->addExtraButtonWithIdentifier("shown", "skip.png", 0);
    video->addExtraButtonWithIdentifier("hidden", "skip.png", 2);
    const auto& shown = video->extraButtons().at(0);
    const auto& hidden = video->extraButtons().at(1);
    start();
    pump(1.5f);
    ASSERT_EQ(shown->parent(), video->player()->view().get());
    // Hidden by hand and without a timer, so a timer seen later can only come from resume.
    hidden->setVisibility(0, false);
    EXPECT_FALSE(hidden->hasRunningTimer());
    video->pause();
    EXPECT_FALSE(shown->hasRunningTimer());
    // Resume gives a new timer to each button, the hidden one included, and not just to those
    // whose timer the pause had stopped.
    video->resume();
    EXPECT_TRUE(shown->hasRunningTimer());
    EXPECT_TRUE(hidden->hasRunningTimer());
    pump(4.8f);
    EXPECT_EQ(shown->alpha(), 1.0f);
    pump(0.5f);
    EXPECT_EQ(shown->alpha(), 0.0f) << "the later timers run 5 s";
    // The hidden button's timer runs out like the other and must end cleanly although there is
    // nothing left to fade.
    EXPECT_FALSE(hidden->hasRunningTimer());
}

TEST_F(VideoPlayerTest, ExtraButtonPositionsAndLayerGrid) {
    video->addExtraButtonWithIdentifier("l", "skip.png", 0);
    video->addExtraButtonWithIdentifier("r", "skip.png", 5);
    EXPECT_EQ(video->extraButtons()[0]->frame().x, 10);
    // Position 5 puts a button at the right edge: 1024 less a margin of 10 and its width of 100
    // gives x = 914.
    EXPECT_EQ(video->extraButtons()[1]->frame().x, 1024 - 10 - 100);
    struct Case {
        int position;
        float x, y;
    };
    // Positions 0 to 8 form three columns by remainder: x is 10, (1024 - 50) / 2 = 487, or 1024 -
    // 50 - 10 = 964. Rows run middle, top, bottom: 0 to 2 at (768 - 30) / 2 = 369, 3 to 5 at 68,
    // and 6 to 8 at 768 - 30 = 738. Position 9, outside the grid, lands where 2 does.
    const Case cases[] = {{0, 10, 369},  {1, 487, 369}, {2, 964, 369}, {3, 10, 68},   {4, 487, 68},
                          {5, 964, 68},  {6, 10, 738},  {7, 487, 738}, {8, 964, 738}, {9, 964, 369}};
    for (const Case& c : cases) {
        video->addExtraLayer("logo.png", "ignored", c.position, 4.0f);
        // Layers pile up over the loop, so the newest one is at the back; the reference is taken
        // after the insertion.
        const auto& layer = video->extraLayers().back();
        EXPECT_EQ(layer->frame(), (platform::Rect{c.x, c.y, 50, 30})) << c.position;
    }
}

TEST_F(VideoPlayerTest, LayersFadeAfterTheirDuration) {
    video->addExtraLayer("logo.png", "", 4, 4.0f);
    video->addExtraLayer("logo.png", "", 8, 8.0f);
    start();
    pump(1.5f);
    const auto& layers = video->extraLayers();
    EXPECT_EQ(layers[0]->alpha(), 1.0f);
    // Both durations run from the start of play at about 1.1 s. At 5.8 s the layer with 4 s has
    // faded and the one with 8 s has not; at 9.8 s both have.
    pump(4.3f);
    EXPECT_EQ(layers[0]->alpha(), 0.0f);
    EXPECT_EQ(layers[1]->alpha(), 1.0f);
    pump(4.0f);
    EXPECT_EQ(layers[1]->alpha(), 0.0f);
}

TEST_F(VideoPlayerTest, CuePollRunsOnlyWhilePlaying) {
    start();
    // The movie needs a little over a second to load, so this second passes before any polling
    // starts.
    pump(1.0f);
    EXPECT_TRUE(observer.cues.empty()) << "not while loading";
    pump(1.5f);
    const size_t playing = observer.cues.size();
    // About 1.4 s of play must yield at least four polls. The bound is loose so that the test does
    // not depend on the exact frame in which the movie began.
    EXPECT_GE(playing, 4u);
    EXPECT_TRUE(video->hasCuePointTimer());
    for (size_t i = 1; i < observer.cues.size(); ++i) EXPECT_GE(observer.cues[i], observer.cues[i - 1]);
    video->pause();
    EXPECT_FALSE(video->hasCuePointTimer());
    EXPECT_EQ(observer.events.back(), "paused");
    pump(2.0f);
    // Pausing removes the timer itself, so two seconds of pumping add no cue; resume creates it
    // again and the count grows.
    EXPECT_EQ(observer.cues.size(), playing);
    video->resume();
    EXPECT_EQ(observer.events.back(), "playing");
    pump(1.0f);
    EXPECT_GT(observer.cues.size(), playing);
    video->closeVideo();
    const size_t closed = observer.cues.size();
    pump(2.0f);
    EXPECT_EQ(observer.cues.size(), closed);
}

TEST_F(VideoPlayerTest, PreparedToPlayErrorClosesAndReportsFour) {
    start();
    // The handler is called directly. Without an error it leaves the load alone; with one it
    // closes the player and reports at once.
    video->moviePlaybackIsPreparedToPlayDidChange(video->player(), false);
    EXPECT_TRUE(observer.finishes.empty());
    video->moviePlaybackIsPreparedToPlayDidChange(video->player(), true);
    ASSERT_EQ(observer.finishes.size(), 1u);
    EXPECT_EQ(observer.finishes[0].reason, 4);
    // Passes the 20 s limit: the error must also have cancelled the time-out, or a retry or second
    // report would follow.
    pump(25.0f);
    EXPECT_EQ(observer.finishes.size(), 1u);
}

// Covers the two situations in which coming back to the foreground must not create a player:
// before a movie was started, and after it was closed.
TEST_F(VideoPlayerTest, BecomingActiveRestartsOnlyWhileAMovieIsUnderWay) {
    video->applicationDidBecomeActive();
    EXPECT_EQ(video->player(), nullptr);
    start();
    pump(2.0f);
    video->closeVideo();
    video->applicationDidBecomeActive();
    EXPECT_EQ(video->player(), nullptr);
}

TEST_F(VideoPlayerTest, UserControlAndTheOldSystemHaveNoExtraButtons) {
    // The device profile is global, so the old one is kept here and put back at the end for the
    // tests that follow.
    platform::DeviceProfile old = platform::currentDevice();
    platform::DeviceProfile five = old;
    five.systemVersion = "5.1";
    platform::setCurrentDevice(five);
    EXPECT_FALSE(pf::TSVideoPlayerDelegate::supportExtraButton());
    // The button is still created and listed on the old system; it just does not get attached to
    // the movie's view, as its null parent shows after loading.
    video->addExtraButtonWithIdentifier("skip", "skip.png", 1);
    video->firstAttempt();
    // The true here asks for the player's own controls, which changes the control style from none
    // to full screen.
    video->playMovieAtURL(MOVIE, &observer, true, 0);
    EXPECT_EQ(video->player()->controlStyle, MoviePlayer::CONTROL_FULLSCREEN);
    pump(1.5f);
    EXPECT_EQ(video->extraButtons()[0]->parent(), nullptr);
    platform::setCurrentDevice(old);
}

}  // namespace
