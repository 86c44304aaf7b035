// The display-driven frame loop on the headless host's manual clock: intervals,
// the step and its clamp, activation, pausing, the order inside a frame, and an
// exception escaping a frame.
#include "FrameworkTestSupport.h"

#include <dirent.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include <audio/AudioFormat.h>
#include <audio/AudioOutput.h>
#include <framework/DisplayLink.h>
#include <framework/ExitHook.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>

using framework::App;

namespace fwtest {
namespace {

// Wraps the shared fixture with what the frame loop tests need: a way to move time by hand, a
// frame rate chosen per launch, and a count of journal entries.
struct FrameLoopTest : FrameworkTest {
    // Usable once makeDelegate or a launch has run, because host is null before that.
    lang::clock::ManualClock& clock() { return *host->clock(); }
    // Takes effect at the next launch, when the framework calls configureApp. The hook starts from
    // defaultConfigure because it replaces the default altogether, and the renderer list would
    // otherwise stay empty.
    void configureFramerate(int rate) {
        hooks().configure = [rate](App::Configuration& c, framework::OSInterface*) {
            defaultConfigure(c);
            c.framerate = rate;
        };
    }
    // Counts the journal lines that start with prefix. The space in a prefix such as "app.activate
    // 0" matters: it keeps "app.activateAudio 0" out of the count.
    int countOf(const std::string& prefix) {
        int n = 0;
        for (const std::string& l : journal()) n += l.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
};

// The expected intervals equal 60 divided by the rate in whole numbers, raised to at least 1: 20
// gives 3, 45 gives 1, 240 gives 0 and so 1. Zero and negative rates also give 1.
TEST_F(FrameLoopTest, FrameIntervalFromTheFramerate) {
    const struct {
        int framerate;
        int interval;
    } cases[] = {{0, 1}, {-1, 1}, {60, 1}, {30, 2}, {20, 3}, {45, 1}, {61, 1}, {240, 1}};
    for (const auto& c : cases) {
        configureFramerate(c.framerate);
        launchActive();
        ASSERT_NE(controller->displayLink(), nullptr);
        EXPECT_EQ(controller->displayLink()->getFrameInterval(), c.interval) << "framerate " << c.framerate;
        // The link runs a frame on every interval-th refresh.
        for (int i = 0; i < 2 * c.interval; ++i) frame();
        // At 30 frames per second the interval is 2, so the four refreshes above make two frames.
        EXPECT_EQ(controller->framesRun(), 2) << "framerate " << c.framerate;
        // makeDelegate keeps a controller that already exists, so it is dropped here to give the
        // next case a new one with its own frame count. The application object is process-wide and
        // has to go separately.
        controller.reset();
        App::destroyInstance();
    }
}

// Calling update directly, without a refresh, lets the test choose the exact time between two
// frames.
TEST_F(FrameLoopTest, StepIsMeasuredAndClamped) {
    launchActive();
    frame();  // one refresh: 1/60 s after activation
    clock().advanceMicros(2000000);  // a stall of 2 s
    controller->update();
    // Setting the clock back by 5 ms gives a negative difference, which must come out as a step of
    // 0.
    clock().setMicros(clock().micros() - 5000);  // the clock went back
    controller->update();
    clock().advanceMicros(40000);
    controller->update();
    ASSERT_EQ(app()->steps.size(), 4u);
    EXPECT_NEAR(app()->steps[0], 1.f / 60.f, 1e-6);
    EXPECT_EQ(app()->steps[1], 0.1f);
    EXPECT_EQ(app()->steps[2], 0.f);
    // The backward reading became the new reference. Measured from the reading before it, this
    // step would be 0.035 instead of 0.04.
    EXPECT_NEAR(app()->steps[3], 0.04f, 1e-6);
    // The context's clock advanced by the sum of the clamped steps.
    EXPECT_NEAR(controller->context()->getTime(), 1.f / 60.f + 0.1f + 0.04f, 1e-5);
}

// Becoming active takes a new time reference. Without it the second step would cover the 5 s in
// the background plus 10 ms and be clamped to 0.1 instead of measuring 0.01.
TEST_F(FrameLoopTest, FirstFrameAfterActivationMeasuresFromActivation) {
    launchActive();
    frame();
    controller->applicationWillResignActive();
    clock().advanceMicros(5000000);  // five seconds in the background
    controller->applicationDidBecomeActive();
    clock().advanceMicros(10000);
    controller->update();
    ASSERT_EQ(app()->steps.size(), 2u);
    EXPECT_NEAR(app()->steps[1], 0.01f, 1e-6);
}

// Listens to both activation events and checks that each start or stop call announces itself, even
// when the loop is already in that state.
TEST_F(FrameLoopTest, StartAndStopAnnounceEveryTime) {
    std::vector<std::string> events;
    lang::event::EventProcessor& p = lang::event::EventProcessor::getDefault();
    lang::Ptr<lang::event::Link> a = p.doListen(App::EVENT_ACTIVATE, [&](bool on) {
        events.push_back(std::string("activate ") + (on ? "1" : "0"));
    });
    lang::Ptr<lang::event::Link> b = p.doListen(App::EVENT_ACTIVATE_AUDIO, [&](bool on) {
        events.push_back(std::string("audio ") + (on ? "1" : "0"));
    });
    // A plain launch leaves the loop stopped, so the first announcement comes from the startUpdate
    // call below.
    launch();
    controller->startUpdate();
    framework::DisplayLink* link = controller->displayLink();
    controller->startUpdate();  // twice: one link, two announcements
    EXPECT_EQ(controller->displayLink(), link);
    EXPECT_EQ(framework::RunLoop::main().linkCount(), 1u);
    controller->stopUpdate();
    controller->stopUpdate();  // while stopped: still announced
    EXPECT_EQ(framework::RunLoop::main().linkCount(), 0u);
    // Four calls with two events each make eight entries, and within each call the activate event
    // comes before the audio event.
    const std::vector<std::string> expected = {"activate 1", "audio 1", "activate 1", "audio 1",
                                               "activate 0", "audio 0", "activate 0", "audio 0"};
    EXPECT_EQ(events, expected);
    EXPECT_LT(indexOf("app.activate 1"), indexOf("app.activateAudio 1"));
    EXPECT_EQ(countOf("app.activate 0"), 2);
}

// Kept at namespace scope so that the free function countingSource can reach it.
int clockReads = 0;
// Returns a fixed time, since the test is about whether the clock is read and not about what it
// says.
uint64_t countingSource() {
    ++clockReads;
    return 42;
}

// A launch without activation creates no display link, so update must return before it reads the
// clock or calls the application.
TEST_F(FrameLoopTest, UpdateWithoutLinkDoesNothing) {
    launch();
    lang::clock::Source previous = lang::clock::setSource(&countingSource);
    // Reset after the source is swapped, so that the count covers the update call alone.
    clockReads = 0;
    controller->update();
    // Put back before the checks, so that the rest of the test and the teardown run on the
    // previous clock source.
    lang::clock::setSource(previous);
    EXPECT_EQ(clockReads, 0);
    EXPECT_EQ(app()->steps.size(), 0u);
}

// Fixes the order inside a frame: due queue entries first, then the application's update, then the
// update event for listeners.
TEST_F(FrameLoopTest, FrameRunsDueWorkThenTheGameThenTheUpdateEvent) {
    launchActive();
    lang::event::EventProcessor& p = lang::event::EventProcessor::getDefault();
    p.enqueueFunction(0, [] { note("queued"); }, -1.f);
    p.enqueueFunction(0, [] { note("timed"); }, 0.f);
    // Due after 0.5 s. The first frame moves time by 1/60 s, so this one must wait; the 40 further
    // frames at the end add about 0.67 s and bring it in.
    p.enqueueFunction(0, [] { note("later"); }, 0.5f);
    float seenDt = -1;
    gr::Context* seenContext = nullptr;
    lang::Ptr<lang::event::Link> link = p.doListen(App::EVENT_UPDATE, [&](float dt, gr::Context* c) {
        note("EVENT_UPDATE");
        seenDt = dt;
        seenContext = c;
    });
    // Drops the entries of the launch, so that the positions compared below come from this one
    // frame.
    journal().clear();
    frame();
    EXPECT_LT(indexOf("queued"), indexOf("app.update 3 "));
    EXPECT_LT(indexOf("timed"), indexOf("app.update 3 "));
    EXPECT_LT(indexOf("app.update 3 "), indexOf("EVENT_UPDATE"));
    EXPECT_FALSE(has("later"));
    // RecordingApp::update adds "other-context" when it is given a context other than the one it
    // was constructed with.
    for (const std::string& line : journal()) EXPECT_EQ(line.find("other-context"), std::string::npos) << line;
    EXPECT_EQ(seenContext, controller->context());
    // An exact comparison is right here, because the event has to carry the very step that the
    // application received.
    EXPECT_EQ(seenDt, app()->steps.back());
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_TRUE(has("later"));
}

// Pausing and activity are two separate conditions, and the loop runs when the application is both
// unpaused and active. The test walks through the combinations in turn.
TEST_F(FrameLoopTest, PausedLoopIgnoresActivity) {
    launch();
    controller->os()->stopUpdate();
    EXPECT_TRUE(controller->os()->isPaused());
    controller->applicationDidBecomeActive();
    EXPECT_EQ(controller->displayLink(), nullptr);
    // Activation while paused creates no link but is still remembered, which is why the next
    // startUpdate can start the loop by itself.
    EXPECT_TRUE(controller->isUpdateAllowed());
    controller->os()->startUpdate();  // active: the loop runs again
    EXPECT_NE(controller->displayLink(), nullptr);

    controller->applicationWillResignActive();
    EXPECT_EQ(controller->displayLink(), nullptr);
    controller->os()->startUpdate();  // inactive: only unpauses
    EXPECT_FALSE(controller->os()->isPaused());
    EXPECT_EQ(controller->displayLink(), nullptr);
    controller->applicationDidBecomeActive();
    EXPECT_NE(controller->displayLink(), nullptr);

    controller->os()->stopUpdate();
    controller->applicationWillResignActive();
    controller->applicationWillTerminate();  // paused: no further stop
    EXPECT_FALSE(App::hasInstance());
}

// The stop happens while the link's own callback is running, so the refresh must cope with a link
// that goes away beneath it. The second refresh then finds nothing to run, and the count stays at
// 1.
TEST_F(FrameLoopTest, StopFromInsideAFrameEndsTheLoop) {
    launchActive();
    app()->onUpdate = [this] { controller->os()->stopUpdate(); };
    frame();
    EXPECT_EQ(controller->displayLink(), nullptr);
    frame();
    EXPECT_EQ(controller->framesRun(), 1);
}

// The two cases take different paths: a standard exception adds its text to the logged message,
// while a thrown int has no text and yields the fixed message alone.
TEST_F(FrameLoopTest, EscapingExceptionLogsAndEnds) {
    struct Case {
        std::function<void()> fault;
        const char* message;
    };
    const Case cases[] = {
        {[] { throw std::runtime_error("level file missing"); },
         "Unhandled exception, terminating. Exception message: level file missing"},
        {[] { throw 7; }, "Unhandled exception, terminating"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<int> exits;
        // Starts as true so that the check below fails if the hook does not run.
        bool appLiveAtExit = true;
        // With the hook set, the fatal path comes back to the test instead of ending the process.
        // Each pass installs its own hook because the lambda refers to locals of that pass.
        framework::setExitHook([&](int code) {
            exits.push_back(code);
            appLiveAtExit = App::hasInstance();
        });
        iotest::LogCapture logs;
        launchActive();
        app()->onUpdate = c.fault;
        frame();
        ASSERT_EQ(exits, std::vector<int>{EXIT_FAILURE});
        bool logged = false;
        for (const auto& r : logs.records) logged = logged || (r.level == lang::log::ERROR && r.message == c.message);
        EXPECT_TRUE(logged);
        // The application was taken down before the exit, and with a hook that
        // returns nothing runs on.
        EXPECT_FALSE(appLiveAtExit);
        EXPECT_TRUE(has("app.destroy"));
        EXPECT_EQ(controller->displayLink(), nullptr);
        EXPECT_TRUE(host->isQuitRequested());
        // A refresh after the end must neither run a frame nor ask for a second exit.
        frame();
        EXPECT_EQ(exits.size(), 1u);
        controller.reset();
        // The host goes as well, because it has already been asked to quit. The next launch makes
        // a new one.
        host.reset();
        // Without this, the "app.destroy" entry of one case could satisfy the check of the next.
        journal().clear();
    }
}

// The ids of this process's threads.
std::set<std::string> threadIds() {
    std::set<std::string> ids;
    // On Linux this folder has one entry per thread, named by its id. Names starting with a dot
    // are skipped, and a folder that cannot be opened gives an empty set.
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d)) {
            if (e->d_name[0] != '.') ids.insert(e->d_name);
        }
        closedir(d);
    }
    return ids;
}

// The threads that the last SoundingApp's output started (the sound library's
// mixer and the output's feeder).
std::set<std::string>& soundThreads() {
    // Static, so the ids outlive the application and can still be read in the exit hook after it
    // is destroyed.
    static std::set<std::string> ids;
    return ids;
}

// An application that plays sound: its output's threads run until the
// application is destroyed.
class SoundingApp : public RecordingApp {
public:
    SoundingApp(framework::OSInterface* os, gr::Context* context)
        : RecordingApp(os, context), before(threadIds()), output(audio::AudioFormat(2, 16, 44100)) {
        output.start();
        // Only the difference from the earlier snapshot is kept: with threads {100} before and
        // {100, 105, 106} now, the set becomes {105, 106}.
        soundThreads().clear();
        for (const std::string& id : threadIds()) {
            if (!before.count(id)) soundThreads().insert(id);
        }
    }
    // Must stay declared ahead of output. Members are initialised in declaration order, and the
    // snapshot has to be taken before the output exists.
    std::set<std::string> before;
    audio::AudioOutput output;
};

TEST_F(FrameLoopTest, AFatalErrorEndsWithItsCodeAfterTheSoundStopped) {
    // The exit runs only once the sound threads are gone: an exit beside the
    // mixer could abort in the sound library's own checks.
    hooks().create = [](framework::OSInterface* os, gr::Context* context) -> App* {
        return new SoundingApp(os, context);
    };
    // Whether a thread is still winding down at the exit is a matter of timing, so a single pass
    // could miss it.
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE(run);
        std::vector<int> exits;
        std::set<std::string> soundThreadsAtExit;
        framework::setExitHook([&](int code) {
            exits.push_back(code);
            // Collects the sound threads that are still alive at the moment of the exit.
            for (const std::string& id : threadIds()) {
                if (soundThreads().count(id)) soundThreadsAtExit.insert(id);
            }
        });
        launchActive();
        // Guards the check further down, which would hold without proving anything if no sound
        // thread had been recorded.
        ASSERT_FALSE(soundThreads().empty()) << "the output runs threads";
        app()->onUpdate = [] { throw std::runtime_error("scripted failure"); };
        frame();
        ASSERT_EQ(exits, std::vector<int>{EXIT_FAILURE});
        EXPECT_TRUE(soundThreadsAtExit.empty());
        controller.reset();
        host.reset();
    }
}

}  // namespace
}  // namespace fwtest
