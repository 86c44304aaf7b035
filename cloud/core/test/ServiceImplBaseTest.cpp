// The worker-thread service base (posting to the main thread, disposal, deleting
// itself later) and the one-shot main-thread timer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include <core/ServiceImplBase.h>
#include <core/Timer.h>
#include <core/test/Await.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <lang/Thread.h>

namespace {

using cloudtest::awaitTrue;
using cloudtest::Gate;

// Outlives the service it watches, so a test can still ask how the destructor ran once the object
// itself is gone.
struct Probe {
    std::atomic<bool> destroyed{false};
    std::string destroyedOn;  // written before destroyed is set
};

class TestService : public qvs::ServiceImplBase {
public:
    explicit TestService(Probe& probe) : ServiceImplBase(true, true, 3, 1), probe_(probe) {}
    ~TestService() override {
        // The name goes in before the atomic flag, so a thread that reads destroyed as true can
        // then read the string without a lock.
        probe_.destroyedOn = lang::currentThreadName();
        probe_.destroyed = true;
    }
    // Hands the job straight to the dispatcher, so it runs on a worker thread, while post() queues
    // for the main thread.
    void run(std::function<void()> job) { dispatcher().enqueue(std::move(job)); }

private:
    Probe& probe_;
};

// Drains what earlier tests may have left on the default processor.
void drain() { lang::event::processEvents(0.0f); }

TEST(ServiceImplBase, PostFromWorkerRunsAtNextPumpOnMainThread) {
    drain();
    Probe probe;
    auto* s = new TestService(probe);
    std::atomic<bool> posted{false};
    std::thread::id ranOn;
    // A plain bool is enough here: the posted function runs inside processEvents on the test's own
    // thread. Only posted crosses threads.
    bool ran = false;
    s->run([&] {
        s->post([&] {
            ran = true;
            ranOn = std::this_thread::get_id();
        });
        posted = true;
    });
    // Waits until post() has returned on the worker. Without this, the check that nothing ran yet
    // would pass simply because nothing had been posted.
    ASSERT_TRUE(awaitTrue([&] { return posted.load(); }));
    EXPECT_FALSE(ran);
    lang::event::processEvents(0.0f);
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    delete s;
}

TEST(ServiceImplBase, NothingPostedRunsAfterDispose) {
    drain();
    Probe probe;
    TestService s(probe);
    int ran = 0;
    s.post([&] { ++ran; });  // queued before dispose: finds no listener
    s.dispose();
    s.post([&] { ++ran; });  // after dispose: not queued at all
    lang::event::processEvents(0.0f);
    // A second pump catches a function that was merely put off by one round.
    lang::event::processEvents(0.0f);
    EXPECT_EQ(ran, 0);
}

TEST(ServiceImplBase, DeleteLaterIdleAndBusy) {
    {
        Probe probe;
        (new TestService(probe))->deleteLater();
        // Checked without waiting: with no job running, deleteLater destroys the object before it
        // returns, on the calling thread.
        EXPECT_TRUE(probe.destroyed);
        EXPECT_EQ(probe.destroyedOn, lang::currentThreadName());
    }
    {
        Probe probe;
        Gate release;
        std::atomic<bool> jobDone{false};
        auto* s = new TestService(probe);
        s->run([&] {
            EXPECT_TRUE(release.pass());
            jobDone = true;
        });
        s->deleteLater();
        // The job is still held at the gate, so the service has to be alive here, however the
        // threads are scheduled.
        EXPECT_FALSE(probe.destroyed);
        release.open();
        ASSERT_TRUE(awaitTrue([&] { return probe.destroyed.load(); }));
        EXPECT_TRUE(jobDone);
        EXPECT_EQ(probe.destroyedOn, "ServiceImpl disposal");
    }
}

// Pumps the default processor through the manual clock, 0.1 s a frame.
void pumpSeconds(lang::clock::ManualClock& clock, double seconds) {
    // Adding 0.5 rounds to the nearest frame, so a product just below a whole number loses none:
    // 1.5 s gives 15.5, cut to 15 frames.
    for (int frames = static_cast<int>(seconds * 10 + 0.5); frames > 0; --frames) {
        clock.advanceMillis(100);
        lang::event::processEvents();
    }
}

TEST(Timer, StopStartTwiceAndRunningFlag) {
    lang::clock::ManualClock clock(1000000);
    lang::event::processEvents();  // first call of the measured pump: step 0
    qvs::Timer timer;
    int fired = 0;
    bool runningInside = true;
    timer.setCallback([&] {
        ++fired;
        runningInside = timer.isRunning();
    });

    timer.start(2.0f);
    pumpSeconds(clock, 1.0);
    timer.stop();
    EXPECT_FALSE(timer.isRunning());
    // 1 s ran before the stop and 3 s pass after it, well beyond the 2 s the timer was set to.
    pumpSeconds(clock, 3.0);
    EXPECT_EQ(fired, 0) << "a stopped timer fired";

    timer.start(2.0f);
    pumpSeconds(clock, 1.0);
    timer.start(2.0f);
    // 2.5 s after the first start but 1.5 s after the second: a firing here could come only from
    // the first. One more second brings the second to 2.5 s, past its 2 s.
    pumpSeconds(clock, 1.5);
    EXPECT_EQ(fired, 0) << "the first start fired";
    EXPECT_TRUE(timer.isRunning());
    pumpSeconds(clock, 1.0);
    EXPECT_EQ(fired, 1);
    // The flag is already cleared when the callback runs, so a callback sees its own timer as
    // stopped.
    EXPECT_FALSE(runningInside);
    EXPECT_FALSE(timer.isRunning());
    pumpSeconds(clock, 3.0);
    EXPECT_EQ(fired, 1);

    // The callback survives firing.
    timer.start(0.5f);
    pumpSeconds(clock, 1.0);
    EXPECT_EQ(fired, 2);
}

}  // namespace
