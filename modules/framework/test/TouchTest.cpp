// Touches through the headless host and the view controller: records, events,
// the emulated mouse, overlays, restarts, a flood of events and the orientation
// masks.
#include "FrameworkTestSupport.h"

#include <lang/EventProcessor.h>

using framework::App;
using framework::HeadlessHost;
using gr::Context;

namespace fwtest {
namespace {

// Fixture for the touch cases. touches queues an injection and pumps it at once, so its effects
// can be checked on the next line; listen journals the touch events beside the application's own
// callbacks, which lets a case compare their order.
struct TouchTest : FrameworkTest {
    void touches(HeadlessHost::TouchPhase phase, std::vector<HeadlessHost::FingerState> fingers,
                 platform::View* overlay = nullptr) {
        host->injectTouches(phase, fingers, overlay);
        host->pumpEvents(*controller);
    }
    void listen() {
        lang::event::EventProcessor& p = lang::event::EventProcessor::getDefault();
        // what is captured as a bare pointer, which holds because the callers pass string
        // literals, and those live as long as the program.
        auto record = [](const char* what) {
            return [what](const framework::TouchEvent& t) {
                note(std::string(what) + " " + std::to_string(t.x) + "," + std::to_string(t.y));
            };
        };
        // The links are kept in the fixture, so they outlast this call and last as long as the
        // case does.
        links = {p.doListen(App::EVENT_TOUCH_BEGAN, record("BEGAN")),
                 p.doListen(App::EVENT_TOUCH_MOVED, record("MOVED")),
                 p.doListen(App::EVENT_TOUCH_ENDED, record("ENDED"))};
    }
    std::vector<lang::Ptr<lang::event::Link>> links;
};

TEST_F(TouchTest, PointsScaleToTruncatedPixels) {
    platform::setCurrentDevice(platform::DeviceProfile::phone());
    launchActive();
    listen();
    touches(HeadlessHost::TOUCH_BEGAN, {{1, 10.75, 20.5}});
    ASSERT_EQ(app()->getTouches().size(), 1u);
    // The phone profile doubles points: 10.75 becomes 21.5 and is cut to 21, not rounded to 22,
    // while 20.5 becomes exactly 41.
    EXPECT_EQ(app()->getTouches()[0].x, 21);
    EXPECT_EQ(app()->getTouches()[0].y, 41);
    EXPECT_EQ(app()->getTouches()[0].identity, host->touchOf(1));
    // Listeners hear of the touch before the emulated mouse moves, and the mouse is in place
    // before its button goes down, so a key handler sees the new position.
    EXPECT_LT(indexOf("BEGAN 21,41"), indexOf("app.mouseMove 21,41"));
    EXPECT_LT(indexOf("app.mouseMove 21,41"), indexOf("app.keyDown 57"));
    EXPECT_TRUE(app()->isKeyDown(framework::KEY_LBUTTON));
}

TEST_F(TouchTest, SecondFingerNeverMovesTheMouse) {
    launchActive();
    listen();
    touches(HeadlessHost::TOUCH_BEGAN, {{1, 10, 10}});
    touches(HeadlessHost::TOUCH_BEGAN, {{2, 50, 50}});
    // Finger 1 has already moved the mouse and pressed the button; with those entries left in, the
    // checks below for no mouseMove and no keyDown would fail.
    journal().clear();
    touches(HeadlessHost::TOUCH_MOVED, {{2, 60, 70}});
    EXPECT_TRUE(has("MOVED 60,70"));
    EXPECT_FALSE(has("app.mouseMove"));
    ASSERT_EQ(app()->getTouches().size(), 2u);
    EXPECT_EQ(app()->getTouches()[0].x, 10);
    EXPECT_EQ(app()->getTouches()[1].x, 60);
    touches(HeadlessHost::TOUCH_MOVED, {{1, 15, 16}});
    EXPECT_TRUE(has("app.mouseMove 15,16"));
    EXPECT_FALSE(has("app.keyDown"));  // already down
    // The first finger lifts: the button goes up; the second does not take over.
    touches(HeadlessHost::TOUCH_ENDED, {{1, 15, 16}});
    EXPECT_TRUE(has("app.keyUp 57"));
    // Finger 1's move to 15,16 is in the journal by now and would be taken for a move by finger 2.
    journal().clear();
    touches(HeadlessHost::TOUCH_MOVED, {{2, 61, 71}});
    EXPECT_FALSE(has("app.mouseMove"));
    touches(HeadlessHost::TOUCH_BEGAN, {{3, 5, 6}});  // the next new finger does
    EXPECT_TRUE(has("app.mouseMove 5,6"));
    EXPECT_TRUE(has("app.keyDown 57"));
}

// Finger 1 comes first in the shared injection and so owns the mouse. Cancelling it must release
// the button even though finger 2 is still down, and finger 2 stays recorded at x 20 without
// becoming the single touch.
TEST_F(TouchTest, CancelIsAnEndAndReleasesTheButton) {
    launchActive();
    listen();
    touches(HeadlessHost::TOUCH_BEGAN, {{1, 10, 10}, {2, 20, 20}});
    EXPECT_EQ(app()->getTouches().size(), 2u);
    touches(HeadlessHost::TOUCH_CANCELLED, {{1, 12, 13}});
    EXPECT_TRUE(has("ENDED 12,13"));
    EXPECT_TRUE(has("app.keyUp 57"));
    EXPECT_FALSE(app()->isKeyDown(framework::KEY_LBUTTON));
    ASSERT_EQ(app()->getTouches().size(), 1u);
    EXPECT_EQ(app()->getTouches()[0].x, 20);
    EXPECT_EQ(controller->getViewController()->singleTouch(), nullptr);
}

// Touches that belong to an overlay must leave no trace at all: no event, no mouse movement and no
// record in the application.
TEST_F(TouchTest, TouchesOfAnotherViewAreIgnored) {
    launchActive();
    listen();
    lang::Ptr<platform::View> overlay(new platform::View(platform::Rect{0, 0, 100, 100}));
    touches(HeadlessHost::TOUCH_BEGAN, {{1, 10, 10}}, overlay.ptr());
    touches(HeadlessHost::TOUCH_ENDED, {{1, 10, 10}}, overlay.ptr());
    EXPECT_FALSE(has("BEGAN"));
    EXPECT_FALSE(has("ENDED"));
    EXPECT_FALSE(has("app.mouseMove"));
    EXPECT_TRUE(app()->getTouches().empty());
}

// Finger 1 stays down across the pause, but its later move must not drive the mouse, because its
// hold on it is gone. A finger that begins after the restart takes the mouse and presses the
// button again.
TEST_F(TouchTest, RestartForgetsTheMouseFinger) {
    launchActive();
    touches(HeadlessHost::TOUCH_BEGAN, {{1, 10, 10}});
    controller->applicationWillResignActive();
    controller->applicationDidBecomeActive();
    EXPECT_TRUE(app()->getTouches().empty());  // activation cleared them
    EXPECT_FALSE(app()->isKeyDown(framework::KEY_LBUTTON));
    journal().clear();
    touches(HeadlessHost::TOUCH_MOVED, {{1, 30, 30}});
    EXPECT_FALSE(has("app.mouseMove"));
    touches(HeadlessHost::TOUCH_BEGAN, {{2, 40, 40}});
    EXPECT_TRUE(has("app.mouseMove 40,40"));
    EXPECT_TRUE(has("app.keyDown 57"));
}

TEST_F(TouchTest, NothingWithoutAnApplicationObject) {
    launchActive();
    listen();
    // The listeners are connected first, so the silence checked below comes from no event being
    // sent, not from nobody listening.
    App::destroyInstance();
    touches(HeadlessHost::TOUCH_BEGAN, {{1, 10, 10}});
    EXPECT_FALSE(has("BEGAN"));
}

// Leaving the view drops the touches without telling listeners: the button is released, but no
// ENDED event is sent and the mouse stays where it was.
TEST_F(TouchTest, ViewDisappearingClearsTouchesAndTheButton) {
    launchActive();
    listen();
    touches(HeadlessHost::TOUCH_BEGAN, {{1, 10, 10}});
    journal().clear();
    controller->getViewController()->viewDidDisappear();
    EXPECT_TRUE(app()->getTouches().empty());
    EXPECT_TRUE(has("app.keyUp 57"));
    EXPECT_FALSE(has("ENDED"));
    EXPECT_FALSE(has("app.mouseMove"));
}

TEST_F(TouchTest, TenThousandEventsInOneFrame) {
    launchActive();
    int began = 0, ended = 0;
    lang::event::EventProcessor& p = lang::event::EventProcessor::getDefault();
    // Plain counters stand in for listen here, which would add thousands of lines to the journal.
    lang::Ptr<lang::event::Link> b = p.doListen(App::EVENT_TOUCH_BEGAN, [&](const framework::TouchEvent&) { ++began; });
    lang::Ptr<lang::event::Link> e = p.doListen(App::EVENT_TOUCH_ENDED, [&](const framework::TouchEvent&) { ++ended; });
    // 2,500 fingers, each down, moved twice; every finger but the multiples of 10 lifts.
    for (int f = 0; f < 2500; ++f) host->injectTouches(HeadlessHost::TOUCH_BEGAN, {{f, f % 700 + 0.5, 3.0}});
    for (int f = 0; f < 2500; ++f) host->injectTouches(HeadlessHost::TOUCH_MOVED, {{f, 1.0, 1.0 + f % 900}});
    for (int f = 0; f < 2500; ++f) host->injectTouches(HeadlessHost::TOUCH_MOVED, {{f, 2.0, 2.0}});
    for (int f = 0; f < 2500; ++f) {
        if (f % 10) host->injectTouches(HeadlessHost::TOUCH_ENDED, {{f, 2.0, 2.0}});
    }
    frame();
    host->pumpEvents(*controller);
    frame();
    EXPECT_EQ(began, 2500);
    EXPECT_EQ(ended, 2250);
    ASSERT_EQ(app()->getTouches().size(), 250u);
    for (size_t i = 0; i < 250; ++i) {
        // The survivors keep the order in which they went down, so entry i is finger i * 10: entry
        // 3 is finger 30 and the last, entry 249, is finger 2490.
        EXPECT_EQ(app()->getTouches()[i].identity, host->touchOf(static_cast<int>(i * 10)));
        EXPECT_EQ(app()->getTouches()[i].x, 2);
    }
}

TEST_F(TouchTest, OfferedOrientations) {
    using O = Context::OrientationType;
    // The rows show one bit for each orientation: 2 for ORIENTATION_0, 4 for ORIENTATION_2, 8 for
    // ORIENTATION_1 and 16 for ORIENTATION_3. Orientations 0 and 2 thus give 2 + 4 = 6 on a
    // tablet, but 2 on a phone, which drops the 4. An empty list gives 24, the same as listing 1
    // and 3.
    struct Case {
        bool phone;
        std::vector<O> allowed;
        int mask;
    } cases[] = {
        {false, {}, 24},
        {true, {Context::ORIENTATION_0, Context::ORIENTATION_2}, 2},
        {false, {Context::ORIENTATION_0, Context::ORIENTATION_2}, 6},
        {false, {Context::ORIENTATION_1}, 8},
        {false, {Context::ORIENTATION_3, Context::ORIENTATION_1}, 24},
        {true, {Context::ORIENTATION_0, Context::ORIENTATION_1, Context::ORIENTATION_2, Context::ORIENTATION_3}, 26},
    };
    for (const Case& c : cases) {
        platform::DeviceProfile d = c.phone ? platform::DeviceProfile::phone() : platform::DeviceProfile::tablet();
        platform::setCurrentDevice(d);
        const auto allowed = c.allowed;
        hooks().configure = [allowed](framework::App::Configuration& cfg, framework::OSInterface*) {
            // The defaults go in first, so that the row's list replaces theirs and not the other
            // way round.
            defaultConfigure(cfg);
            cfg.autoOrientations = allowed;
        };
        launch();
        EXPECT_EQ(controller->getViewController()->supportedInterfaceOrientations(), c.mask);
        // The window's mask follows the device alone, whatever the row allows: 30 has all four
        // bits, and a phone loses the 4, leaving 26.
        EXPECT_EQ(controller->supportedInterfaceOrientationsForWindow(), c.phone ? 26 : 30);
        EXPECT_TRUE(controller->getViewController()->prefersStatusBarHidden());
        // Both objects are dropped so that the next launch builds new ones under the next row's
        // device and hook.
        controller.reset();
        App::destroyInstance();
    }
    // A system that cannot answer the idiom query counts as a phone.
    platform::DeviceProfile old = platform::DeviceProfile::tablet();
    // The profile is a tablet in all else, so the results tell the two apart: a tablet would give
    // 6 and 30 where 2 and 26 are expected.
    old.answersIdiom = false;
    platform::setCurrentDevice(old);
    hooks().configure = [](framework::App::Configuration& cfg, framework::OSInterface*) {
        defaultConfigure(cfg);
        cfg.autoOrientations = {Context::ORIENTATION_0, Context::ORIENTATION_2};
    };
    launch();
    EXPECT_EQ(controller->getViewController()->supportedInterfaceOrientations(), 2);
    EXPECT_EQ(controller->supportedInterfaceOrientationsForWindow(), 26);
    EXPECT_FALSE(controller->isAllowedContextOrientation(Context::ORIENTATION_2));
}

}  // namespace
}  // namespace fwtest
