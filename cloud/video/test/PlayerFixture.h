// Test fixture for the video player on the media-player stand-in: a key window, a
// manual clock stepped with the event processor, a video file of the table's
// length, a recording listener and a scriptable end card.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <av/AVPlayerItem.h>
#include <io/test/TempDir.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <movieplayer/MoviePlayer.h>
#include <ui/ViewController.h>
#include <ui/Window.h>
#include <video/VideoEndCard.h>
#include <video/VideoPlayer.h>
#include <video/ZVTVideoPlayerController.h>

namespace videotest {

// Gives the video player tests surroundings they fully control. The fixture installs a fake end
// card maker before it creates the player, and the player then reports to a Recorder that flattens
// its callbacks into one ordered list of strings. Tests load and present with start(), then move
// time with step(), which advances the manual clock and the event processor in the same small
// frames. Plain track events are stored as they come and the other callbacks in angle brackets, so
// tracking() can tell the two apart by the first character.
struct Recorder : qvs::ads::VideoPlayer::Listener {
    void onVideoEnded(qvs::ads::VideoPlayer*, bool failed, float percent) override {
        ends.push_back({failed, percent});
        events.push_back("<ended>");
    }
    void onVideoTrackEvent(qvs::ads::VideoPlayer*, const std::string& e) override { events.push_back(e); }
    void onCustomControlClicked(qvs::ads::VideoPlayer*, const std::string& c, float percent) override {
        events.push_back("<" + c + ">");
        clickPercent = percent;
    }
    void onEndCardReady(qvs::ads::VideoPlayer*, bool ready) override {
        events.push_back(ready ? "<card ready>" : "<card failed>");
    }
    void onEndCardClick(qvs::ads::VideoPlayer*, const std::string& url) override { events.push_back("<click " + url + ">"); }
    void onEndCardTrackEvent(qvs::ads::VideoPlayer*, const std::string& t, const std::string& id) override {
        events.push_back("<track " + t + " " + id + ">");
    }
    struct End {
        bool failed;
        float percent;
    };
    std::vector<End> ends;
    std::vector<std::string> events;
    // Stays at -1 until a custom control is clicked.
    float clickPercent = -1;
};

// An end card that loads at once (or fails) and that tests close.
class FakeEndCard : public qvs::ads::VideoEndCard {
public:
    // The newest card still alive. The maker hands ownership away in a unique_ptr, so this is how
    // tests reach the card.
    static FakeEndCard* last;
    static bool loadOk;
    explicit FakeEndCard(qvs::ads::VideoEndCardDelegate* d) : delegate(d) { last = this; }
    ~FakeEndCard() override {
        // A replacement can be built before the old card is destroyed; last must then keep
        // pointing at the newer one.
        if (last == this) last = nullptr;
    }
    void setDelegate(qvs::ads::VideoEndCardDelegate* d) override { delegate = d; }
    void setRichMediaStandard(const std::string& s) override { standard = s; }
    void load(const std::string& url) override {
        loaded = url;
        // The result is reported before load() returns, so tests see it without stepping. loadOk
        // must therefore be set beforehand.
        if (delegate) delegate->onWebViewPageLoaded(loadOk);
    }
    void loadHTML(const std::string& html, const std::string&) override {
        loaded = "html:" + html;
        if (delegate) delegate->onWebViewPageLoaded(loadOk);
    }
    void setUIProperties(const std::string& json) override { uiProperties = json; }
    void present(qvs::ads::ZVTVideoPlayerController& p, std::function<void()> completion) override {
        parent = &p;
        shown = true;
        if (completion) completion();
    }
    void removeViewFromSuperview() override {}
    // The viewer closes the card: the player is on screen again.
    void close() {
        // Call only after present(), which is what sets parent.
        shown = false;
        parent->viewWillAppear();
        parent->viewDidAppear();
    }
    void click(const std::string& url) { delegate->onWebViewLinkClicked(url); }
    void track(const std::string& t, const std::string& id) { delegate->onWexelTrackEvent(t, id); }

    qvs::ads::VideoEndCardDelegate* delegate;
    qvs::ads::ZVTVideoPlayerController* parent = nullptr;
    std::string standard, loaded, uiProperties;
    bool shown = false;
};

class PlayerTest : public ::testing::Test {
protected:
    PlayerTest() : clock(1000000), window(new platform::Window({0, 0, 480, 320})) {
        window->setRootViewController(new platform::ViewController("Root"));
        window->makeKeyAndVisible();
        video = dir / "ad.mp4";
        // The bytes are only filler: the playing time comes from the Media entry that
        // setDuration() registers under this file's URL.
        iotest::writeFile(video, std::string(64, 'v'));
        setDuration(20);
        FakeEndCard::loadOk = true;
        qvs::ads::setVideoEndCardMaker([](qvs::ads::VideoEndCardDelegate* d) {
            return std::unique_ptr<qvs::ads::VideoEndCard>(new FakeEndCard(d));
        });
        player.reset(new qvs::ads::VideoPlayer());
        player->setListener(&rec);
    }
    ~PlayerTest() override {
        // The player goes first, and the extra steps let work it left pending, such as a
        // dismissal, run while the clock and window still exist.
        player.reset();
        step(2);
        // The maker, the media table and the scripts are static state, so they are reset to keep
        // one test from shaping the next.
        qvs::ads::setVideoEndCardMaker(nullptr);
        platform::MoviePlayer::clearMedia();
        platform::AVPlayerItem::clearScripts();
    }

    void setDuration(double seconds) {
        platform::MoviePlayer::Media m;
        m.duration = seconds;
        platform::MoviePlayer::setMedia("file://" + video, m);
    }
    // Advances the clock and the event processor together, in 50 ms frames.
    void step(double seconds) {
        // Rounds to the nearest frame: 0.15 s gives 3 frames, and 5.02 s gives 100, which is
        // exactly 5 s.
        const int frames = static_cast<int>(seconds * 20 + 0.5);
        for (int i = 0; i < frames; ++i) {
            // The clock moves first, so that handlers run by processEvents() already see the new
            // time.
            clock.advanceMillis(50);
            lang::event::processEvents(0.05f);
        }
    }
    qvs::ads::ZVTVideoPlayerController& controller() { return player->controller(); }
    // Loads the video in mode 2 with properties, lets it become ready and presents it.
    void start(const std::string& properties = "{}") {
        player->setMode(2, properties);
        // A failed ASSERT only leaves start(); the calling test goes on.
        ASSERT_TRUE(player->load(video));
        step(0.1);
        ASSERT_EQ(controller().loadState(), qvs::ads::ZVTVideoPlayerController::LOAD_READY);
        player->present();
    }
    std::vector<std::string> tracking() const {
        std::vector<std::string> out;
        for (const std::string& e : rec.events)
            if (e[0] != '<') out.push_back(e);
        return out;
    }

    lang::clock::ManualClock clock;
    iotest::TempDir dir;
    std::string video;
    lang::Ptr<platform::Window> window;
    // Declared before player, which is given its address, so it is also destroyed after it. Tests
    // clear it by assignment, which keeps that address valid.
    Recorder rec;
    std::unique_ptr<qvs::ads::VideoPlayer> player;
};

}  // namespace videotest
