// The video overlay: properties, layout tables, countdown and the progress slide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <core/test/CloudLogCapture.h>
#include <device/DeviceProfile.h>
#include <lang/EventProcessor.h>
#include <video/AdsVideoOverlay.h>

namespace {

using platform::Rect;
using qvs::ads::AdsVideoOverlay;

// Drives the overlay through its public calls and reads back the state of its controls. Several
// tests feed it properties or playback times from a table of cases; the slide tests let
// event-processor time pass with pump(). The device profile is global and changes the layout, so
// DeviceGuard sets it for one scope and puts the former one back, even when a failed ASSERT leaves
// the test early. Delegate records the button reports in the order they come.
class DeviceGuard {
public:
    explicit DeviceGuard(const platform::DeviceProfile& p) : saved_(platform::currentDevice()) {
        platform::setCurrentDevice(p);
    }
    ~DeviceGuard() { platform::setCurrentDevice(saved_); }

private:
    platform::DeviceProfile saved_;
};

// The overlay is given its plain address, so the test declares it before the overlay and it is
// destroyed after it.
struct Delegate : qvs::ads::AdsVideoOverlayDelegate {
    void onSkipped() override { events.push_back("skipped"); }
    void onLinkTapped() override { events.push_back("link"); }
    std::vector<std::string> events;
};

void pump(double seconds) {
    for (double t = 0; t < seconds; t += 0.1) lang::event::processEvents(0.1f);
}

TEST(AdsVideoOverlay, LayoutTables) {
    struct Case {
        const char* name;
        platform::DeviceProfile device;
        Rect skip, label, link, progress, progressLinkDisabled;
        AdsVideoOverlay::Insets insets;
        Rect timeLabel, bar;
    };
    const float W = 480, H = 320;
    // Tablet sizes are 1.5 times the phone's, rounded up: 35 becomes 53 and 41 becomes 62, while
    // the bar keeps its height of 2. Without the link button the progress view takes its room: on
    // the phone 480 - 105 = 375 grows to 480 - 30 = 450, a margin of 15 on both sides. Its y is H,
    // just below the visible area, until a tap slides it in.
    const std::vector<Case> cases = {
        {"phone", platform::DeviceProfile::phone(), {W - 35, 0, 35, 39}, {W - 35, 15, 20, 20},
         {W - 70, H - 50, 65, 50}, {15, H, W - 105, 41}, {15, H, W - 30, 41}, {15, 0, 0, 11},
         {0, 0, 40, 24}, {55, 11, W - 105 - 55, 2}},
        {"tablet", platform::DeviceProfile::tablet(), {W - 53, 0, 53, 59}, {W - 53, 23, 30, 30},
         {W - 105, H - 75, 98, 75}, {23, H, W - 158, 62}, {23, H, W - 46, 62}, {23, 0, 0, 17},
         {0, 0, 60, 36}, {83, 17, W - 158 - 83, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the overlay is made, so that construction and layout both see this device.
        DeviceGuard device(c.device);
        lang::Ptr<AdsVideoOverlay> o(new AdsVideoOverlay());
        o->setFrame({0, 0, W, H});
        EXPECT_EQ(o->skipButton().frame(), c.skip);
        EXPECT_EQ(o->skipLabel().frame(), c.label);
        EXPECT_EQ(o->linkButton().frame(), c.link);
        EXPECT_EQ(o->progressView().frame(), c.progress);
        EXPECT_TRUE(o->skipImageInsets() == c.insets);
        EXPECT_EQ(o->progressView().label().frame(), c.timeLabel);
        EXPECT_EQ(o->progressView().bar().frame(), c.bar);
        o->setProperties("{\"linkDisabled\": true}");
        EXPECT_TRUE(o->linkButton().isHidden());
        EXPECT_EQ(o->progressView().frame(), c.progressLinkDisabled);
    }
}

TEST(AdsVideoOverlay, Properties) {
    struct Case {
        const char* json;
        bool skippable;
        int countdown;
        bool linkDisabled;
        const char* skipImage;
        bool logged;
    };
    const std::vector<Case> cases = {
        {"", true, 0, false, "ads_skip", false},
        {"{}", true, 0, false, "ads_skip", false},
        {"{\"userClosable\": false}", false, 0, false, "ads_skip", false},
        {"{\"minViewTimeSeconds\": 5}", true, 5, false, "ads_skip", false},
        {"{\"rewardable\": true}", true, 0, false, "ads_close", false},
        {"{\"linkDisabled\": true, \"rewardable\": false}", true, 0, true, "ads_skip", false},
        // a wrong type: logged, the skip button and skip images stay
        {"{\"userClosable\": \"no\", \"rewardable\": true}", true, 0, false, "ads_skip", true},
        // keys read before the fault keep their values, rewardable is off
        {"{\"minViewTimeSeconds\": 3, \"linkDisabled\": 1, \"rewardable\": true}", true, 3, false, "ads_skip", true},
        {"{not json", true, 0, false, "ads_skip", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        cloudtest::CloudLogCapture log;
        lang::Ptr<AdsVideoOverlay> o(new AdsVideoOverlay());
        o->setFrame({0, 0, 480, 320});
        o->setProperties("{\"rewardable\": true}");  // a change back must restore the skip images
        o->setProperties(c.json);
        EXPECT_EQ(o->isSkippable(), c.skippable);
        EXPECT_EQ(o->skipCountdownSecs(), c.countdown);
        EXPECT_EQ(o->isLinkDisabled(), c.linkDisabled);
        EXPECT_EQ(o->skipButton().image, c.skipImage);
        EXPECT_EQ(o->skipButton().highlightedImage, std::string(c.skipImage) + "_down");
        EXPECT_EQ(o->linkButton().isHidden(), c.linkDisabled);
        // Button and label exclude each other: a countdown of 5 shows the label, 0 the button, and
        // an ad that isn't skippable shows neither.
        EXPECT_EQ(o->skipButton().isHidden(), !c.skippable || c.countdown >= 1);
        EXPECT_EQ(o->skipLabel().isHidden(), !c.skippable || c.countdown < 1);
        bool logged = false;
        for (const std::string& line : log.messages()) logged |= line.find("Failed to read properties: ") == 0;
        EXPECT_EQ(logged, c.logged);
    }
}

TEST(AdsVideoOverlay, CountdownRunsDownThenShowsSkip) {
    lang::Ptr<AdsVideoOverlay> o(new AdsVideoOverlay());
    o->setFrame({0, 0, 480, 320});
    o->setProperties("{\"minViewTimeSeconds\": 5}");
    o->onStart(20);
    std::vector<std::string> shown;
    for (int t = 0; t <= 5; ++t) {
        o->onUpdate(t, 20);
        // At t = 2 the label reads 5 - 2 = 3; at t = 5 nothing is left and the button takes over.
        // "none" would reveal a moment with neither.
        shown.push_back(o->skipLabel().isHidden() ? (o->skipButton().isHidden() ? "none" : "skip")
                                                   : o->skipLabel().text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1", "skip"}));
}

TEST(AdsVideoOverlay, CountdownIsFittedToTheVideo) {
    struct Case {
        int minView;
        double duration;
        int start;
    };
    // A countdown longer than the video is cut to its rounded length: 12.4 gives 12 and 12.5 gives
    // 13. A length that rounds to 0 leaves 30 as it is, and 5 already fits into 12.4.
    for (const Case& c : std::vector<Case>{{30, 12.4, 12}, {30, 12.5, 13}, {30, 0.4, 30}, {5, 12.4, 5}}) {
        lang::Ptr<AdsVideoOverlay> o(new AdsVideoOverlay());
        o->setProperties("{\"minViewTimeSeconds\": " + std::to_string(c.minView) + "}");
        o->onStart(c.duration);
        EXPECT_EQ(o->skipCountdownSecs(), c.start) << c.duration;
        EXPECT_EQ(o->skipLabel().text, std::to_string(c.start));
    }
}

TEST(AdsVideoOverlay, NotClosableHidesSkipUntilAStall) {
    lang::Ptr<AdsVideoOverlay> o(new AdsVideoOverlay());
    o->setProperties("{\"userClosable\": false, \"minViewTimeSeconds\": 3}");
    o->onStart(10);
    for (int t = 0; t <= 10; ++t) {
        o->onUpdate(t, 10);
        EXPECT_TRUE(o->skipButton().isHidden());
        EXPECT_TRUE(o->skipLabel().isHidden());
    }
    // Shows the button even though userClosable is false, and without the label.
    o->enableSkipButton();
    EXPECT_FALSE(o->skipButton().isHidden());
    EXPECT_TRUE(o->skipLabel().isHidden());
}

TEST(AdsVideoOverlay, RemainingTimeAndProgress) {
    lang::Ptr<AdsVideoOverlay> o(new AdsVideoOverlay());
    struct Case {
        double current, duration;
        const char* text;
        float progress;
    };
    // The text is the time left: 80 - 5 = 75 s is 1:15, and 10.7 s shows as 0:11. Past the end it
    // stops at 0:00, while the progress goes on to 90 / 80 = 1.125. Whole hours are dropped, so
    // 3599.6 s, rounded to 3600, reads 0:00.
    for (const Case& c : std::vector<Case>{{5, 80, "1:15", 5.0f / 80}, {0, 0, "0:00", 0}, {90, 80, "0:00", 90.0f / 80},
                                           {0, 3599.6, "0:00", 0}, {0.2, 10.9, "0:11", 0.2f / 10.9f}}) {
        o->onUpdate(c.current, c.duration);
        EXPECT_EQ(o->progressView().label().text, c.text) << c.current << "/" << c.duration;
        EXPECT_FLOAT_EQ(o->progressView().bar().progress, c.progress);
    }
    // 3661 s is one hour, one minute and one second; only the last two show.
    o->progressView().setElapsedTime(3600 + 61);
    EXPECT_EQ(o->progressView().label().text, "1:01");
}

TEST(AdsVideoOverlay, TapsSlideTheProgressBarOnlyWhilePlaying) {
    DeviceGuard device(platform::DeviceProfile::phone());
    // The records outlive a single overlay, so earlier ones must go before the counts below.
    platform::clearAnimationRecords();
    lang::Ptr<AdsVideoOverlay> o(new AdsVideoOverlay());
    o->setFrame({0, 0, 480, 320});
    o->onTap(false);
    EXPECT_TRUE(o->progressView().isHidden());
    EXPECT_TRUE(platform::animationRecords().empty());

    o->onTap(true);
    EXPECT_FALSE(o->progressView().isHidden());
    // The frame takes its final place at once, 320 - 41 = 279; only the recorded animation lasts
    // 0.5 s.
    EXPECT_EQ(o->progressView().frame().y, 320 - 41);
    ASSERT_EQ(platform::animationRecords().size(), 1u);
    EXPECT_DOUBLE_EQ(platform::animationRecords()[0].seconds, 0.5);
    // Runs past the 0.5 s slide, whose end must not hide a bar that slid in.
    pump(0.6);
    EXPECT_FALSE(o->progressView().isHidden());

    o->onTap(true);
    EXPECT_EQ(o->progressView().frame().y, 320);
    EXPECT_FALSE(o->progressView().isHidden());  // until the slide ends
    pump(0.6);
    EXPECT_TRUE(o->progressView().isHidden());
}

TEST(AdsVideoOverlay, ReturnFromLinkBringsSkipForwardAndEndHidesAll) {
    Delegate d;
    lang::Ptr<AdsVideoOverlay> o(new AdsVideoOverlay());
    o->setDelegate(&d);
    o->setFrame({0, 0, 480, 320});
    o->setProperties("{\"minViewTimeSeconds\": 10}");
    o->onStart(30);
    o->onHidden();  // no link opened: nothing changes
    EXPECT_TRUE(o->skipButton().isHidden());
    o->linkButton().tap();
    // Being hidden after a link tap ends the 10 s countdown at once, with no update in between.
    o->onHidden();
    EXPECT_FALSE(o->skipButton().isHidden());
    EXPECT_TRUE(o->skipLabel().isHidden());
    o->skipButton().tap();
    EXPECT_EQ(d.events, (std::vector<std::string>{"link", "skipped"}));

    o->onTap(true);
    o->onEnd();
    EXPECT_TRUE(o->progressView().isHidden());
    EXPECT_TRUE(o->skipButton().isHidden());
    EXPECT_TRUE(o->linkButton().isHidden());
    EXPECT_FALSE(o->shouldShowProgress());
    EXPECT_EQ(o->progressView().frame().y, 320);
    // Lets the slide begun by the tap run out: its end must not bring the bar back after onEnd().
    pump(0.6);
    EXPECT_TRUE(o->progressView().isHidden());
}

}  // namespace
