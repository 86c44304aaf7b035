/*
 * Checks when and in what order queued calls run, using queues pumped by hand: advance() moves
 * time on and collects what is due, run() then makes the calls. A negative delay marks an
 * immediate call, zero or more a timed one. The cases go from timing and order to calls that
 * enqueue, pump or throw from inside a run, then to destruction and to enqueueing from several
 * threads.
 */
#include <gtest/gtest.h>

#include <lang/EventQueue.h>
#include <lang/Thread.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using lang::event::EventQueue;

namespace {

// The step comes first, so that calls it makes due run in the same pump; -1 sets no limit on their
// number.
void pump(EventQueue& q, float dt) {
    q.advance(dt);
    q.run(-1);
}

}  // namespace

TEST(EventQueue, DelaysRunAtTheExpectedPump) {
    struct Case {
        float delay;
        float dt;
        int pump;  // 1-based pump that runs the call
    } cases[] = {
        {0.0f, 0.0f, 1}, {0.0f, 0.1f, 1}, {-1.0f, 0.0f, 1}, {0.05f, 0.1f, 2},
        {0.1f, 0.1f, 2}, {0.25f, 0.1f, 4}, {1.0f, 0.25f, 5},
    };
    for (const auto& c : cases) {
        EventQueue q("test");
        int ranAt = 0, pumps = 0;
        q.enqueue([&] { ranAt = pumps; }, c.delay);
        // Pumps count from 1, so 0 can mean "not run yet"; the bound of 20 ends the loop if the
        // call never runs.
        while (ranAt == 0 && pumps < 20) {
            ++pumps;
            pump(q, c.dt);
        }
        EXPECT_EQ(c.pump, ranAt) << "delay " << c.delay << " dt " << c.dt;
    }
}

TEST(EventQueue, ImmediateCallsRunBeforeTimedOnesDueInTheSamePump) {
    EventQueue q("test");
    std::string order;
    q.enqueue([&] { order += 't'; }, 0.0f);
    q.enqueue([&] { order += 'i'; }, -1.0f);
    q.enqueue([&] { order += 'u'; }, 0.0f);
    q.enqueue([&] { order += 'j'; }, -1.0f);
    pump(q, 0.0f);
    EXPECT_EQ("ijtu", order);
}

TEST(EventQueue, CallsAddedWhileRunningWaitForTheNextPump) {
    EventQueue q("test");
    int inner = 0;
    // If the inner call joined the running pass, a call that enqueues itself again would keep
    // run(-1) from ever returning.
    q.enqueue([&] { q.enqueue([&] { ++inner; }, 0.0f); }, 0.0f);
    pump(q, 0.0f);
    EXPECT_EQ(0, inner);
    pump(q, 0.0f);
    EXPECT_EQ(1, inner);
}

TEST(EventQueue, CallsAddedBetweenAdvanceAndRunStillRun) {
    EventQueue q("test");
    int ran = 0;
    q.advance(0.0f);
    q.enqueue([&] { ++ran; }, -1.0f);
    EXPECT_EQ(0u, q.run(-1));
    EXPECT_EQ(1, ran);
}

TEST(EventQueue, ReentrantPumpContinuesTheSamePass) {
    EventQueue q("test");
    std::string order;
    q.enqueue([&] {
        order += 'A';
        q.enqueue([&] { order += 'D'; }, -1.0f);
        pump(q, 0.0f);  // runs B, C and the new D; the outer pass then has nothing left
        order += 'a';
    }, 0.0f);
    q.enqueue([&] { order += 'B'; }, 0.0f);
    q.enqueue([&] { order += 'C'; }, 0.0f);
    pump(q, 0.0f);
    EXPECT_EQ("ABCDa", order);
    // A second pump shows that the outer pass left no call behind to run twice.
    pump(q, 0.0f);
    EXPECT_EQ("ABCDa", order);
}

TEST(EventQueue, ThrowingCallLeavesTheRestForTheNextPump) {
    EventQueue q("test");
    std::string order;
    q.enqueue([&] { order += 'A'; }, 0.0f);
    q.enqueue([] { throw std::runtime_error("boom"); }, 0.0f);
    q.enqueue([&] { order += 'B'; }, 0.0f);
    q.advance(0.0f);
    EXPECT_THROW(q.run(-1), std::runtime_error);
    EXPECT_EQ("A", order);
    // B is left over from the interrupted pass and runs ahead of C, even though C is immediate;
    // the call that threw is not retried.
    q.enqueue([&] { order += 'C'; }, -1.0f);
    pump(q, 0.0f);
    EXPECT_EQ("ABC", order);

    // An empty function is accepted by enqueue() and throws only when run.
    q.enqueue(std::function<void()>(), 0.0f);
    q.advance(0.0f);
    EXPECT_THROW(q.run(-1), std::bad_function_call);
}

TEST(EventQueue, MaxCountLimitsOneRun) {
    EventQueue q("test");
    int ran = 0;
    for (int i = 0; i < 3; ++i) q.enqueue([&] { ++ran; }, 0.0f);
    q.advance(0.0f);
    // run() returns how many due calls are still waiting: 3 with a limit of 0, then 2 after one
    // call.
    EXPECT_EQ(3u, q.run(0));
    EXPECT_EQ(0, ran);
    EXPECT_EQ(2u, q.run(1));
    EXPECT_EQ(1, ran);
    q.enqueue([&] { ++ran; }, -1.0f);
    EXPECT_EQ(0u, q.run(-1));
    EXPECT_EQ(4, ran);
}

TEST(EventQueue, DestroyingDropsPendingCallsUnrun) {
    auto token = std::make_shared<int>(0);
    {
        EventQueue q("test");
        q.enqueue([token] { ++*token; }, 0.0f);
        q.enqueue([token] { ++*token; }, 2.0f);
        q.enqueue([token] { ++*token; }, -1.0f);
        // One reference here and one in each of the three pending calls.
        EXPECT_EQ(4, token.use_count());
    }
    EXPECT_EQ(1, token.use_count());
    EXPECT_EQ(0, *token);
    EXPECT_STREQ("<na>", EventQueue(nullptr).name().c_str());
    EXPECT_STREQ("GlobalQueueName", EventQueue("GlobalQueueName").name().c_str());
}

TEST(EventQueue, WorkersEnqueueWhileTheOwnerPumps) {
    EventQueue q("test");
    std::atomic<int> ran{0};
    // A plain int is enough because the calls run only inside pump(), on this thread; workers just
    // enqueue.
    int ranOnPumpThread = 0;
    const int perThread = 500;
    {
        std::vector<std::unique_ptr<lang::Thread>> workers;
        for (int t = 0; t < 4; ++t)
            workers.emplace_back(new lang::Thread([&, t] {
                for (int i = 0; i < perThread; ++i)
                    q.enqueue([&] { ++ran; ++ranOnPumpThread; }, (i + t) % 2 ? -1.0f : 0.0f);
            }, true));
        for (int i = 0; i < 50; ++i) pump(q, 0.0f);
    }
    // Picks up what was enqueued after the last pump of the loop; the exact totals need the
    // workers to have finished by the end of the block above.
    pump(q, 0.0f);
    EXPECT_EQ(4 * perThread, ran.load());
    EXPECT_EQ(4 * perThread, ranOnPumpThread);
}
