// The worker pool: order, growth and shrinking, disposal, cancelling, failing
// jobs and the two destructor modes.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <core/TaskDispatcher.h>
#include <core/test/Await.h>
#include <core/test/EngineLogCapture.h>
#include <lang/Thread.h>

namespace {

using cloudtest::awaitTrue;
using cloudtest::Gate;
using qvs::TaskDispatcher;

// Calls its function when destroyed: tells when a queued job was dropped.
struct OnDestroy {
    explicit OnDestroy(std::function<void()> f) : fn(std::move(f)) {}
    // A copy would call fn a second time. Jobs are std::function objects, which must be copyable,
    // so they hold this through a shared_ptr.
    OnDestroy(const OnDestroy&) = delete;
    ~OnDestroy() { fn(); }
    std::function<void()> fn;
};

void strictOrderWithOneWorker() {
    std::mutex m;
    std::vector<int> order;
    std::set<std::thread::id> threads;
    std::set<std::string> names;
    {
        // The inner block ends with the waiting destructor, so all 50 jobs are finished before the
        // results are read without the lock.
        TaskDispatcher d(true, false);
        for (int i = 0; i < 50; ++i)
            d.enqueue([&, i] {
                std::lock_guard<std::mutex> g(m);
                order.push_back(i);
                // One id for all 50 jobs shows that a single worker served them, which is what
                // keeps the order strict.
                threads.insert(std::this_thread::get_id());
                names.insert(lang::currentThreadName());
            });
    }
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(names, std::set<std::string>{"TaskDispatcher working thread"});
}

void threeThreadsThenBackToOne() {
    TaskDispatcher d(true, false, 3, 1);
    std::mutex m;
    std::set<std::thread::id> threads;
    std::atomic<int> arrived{0};
    std::atomic<int> metAll{0};
    for (int i = 0; i < 3; ++i)
        d.enqueue([&] {
            {
                std::lock_guard<std::mutex> g(m);
                threads.insert(std::this_thread::get_id());
            }
            // Counted after the id is stored, so a job that sees 3 arrivals knows all three ids
            // are in the set.
            ++arrived;
            // Each job waits for the other two: only three threads get all three here.
            if (awaitTrue([&] { return arrived == 3; }, 3000)) ++metAll;
        });
    // With fewer than three threads, a job would sit out its 3000 ms while another was still
    // queued, and metAll would stay below 3. Reading 3 also means no job will touch the set again,
    // so it is read without the lock.
    ASSERT_TRUE(awaitTrue([&] { return metAll == 3; }));
    EXPECT_EQ(threads.size(), 3u);
    // The surplus workers leave on their own some time after the queue runs dry, so the count is
    // awaited rather than checked once.
    ASSERT_TRUE(awaitTrue([&] { return d.getThreadCount() == 1; }));
    EXPECT_EQ(d.getPendingCount(), 0u);
    // The kept worker takes the next job.
    std::atomic<bool> ran{false};
    d.enqueue([&] { ran = true; });
    EXPECT_TRUE(awaitTrue([&] { return ran.load(); }));
}

void jobAfterDisposeNeverRuns() {
    TaskDispatcher d(true, false, 3, 1);
    std::atomic<int> ran{0};
    d.enqueue([&] { ++ran; });
    // Waits for the job queued just before it, which is why ran can be compared with 1 at once.
    d.dispose();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(d.getThreadCount(), 0u);
    d.enqueue([&] { ++ran; });
    // A late job is dropped silently: it is neither queued nor does it start a new thread.
    EXPECT_EQ(d.getPendingCount(), 0u);
    EXPECT_EQ(d.getThreadCount(), 0u);
    // Disposing twice is allowed and changes nothing.
    d.dispose();
    EXPECT_EQ(ran, 1);
}

void jobDuringDestructionNeverRuns() {
    // The second flag makes the destructor drop queued jobs instead of running them. The object is
    // on the heap so that the test picks the moment of destruction.
    auto* d = new TaskDispatcher(true, true);
    Gate started, dropped;
    std::atomic<bool> lateRan{false}, queuedRan{false};
    std::atomic<bool> firstDone{false};
    d->enqueue([&] {
        started.open();
        // The destructor drops the queue after it stopped taking jobs.
        EXPECT_TRUE(dropped.pass());
        // The destructor is still waiting for this job on the other thread, so d still exists when
        // the late job is offered.
        d->enqueue([&] { lateRan = true; });
        firstDone = true;
    });
    // Signals the moment the queue is dropped: the queued job holds a reference, and when the last
    // one goes, the gate opens and lets the first job continue.
    auto sentinel = std::make_shared<OnDestroy>([&] { dropped.open(); });
    d->enqueue([&queuedRan, sentinel] { queuedRan = true; });
    // Leaves the queued job as the only owner. If the test kept its reference, dropping the queue
    // would not open the gate while delete waits for the first job.
    sentinel.reset();
    // The first job must be running, not queued, when delete begins, or it could be dropped with
    // the rest.
    ASSERT_TRUE(started.pass());
    delete d;  // waits for the first job
    EXPECT_TRUE(firstDone);
    EXPECT_FALSE(lateRan);
    EXPECT_FALSE(queuedRan);
}

void cancelPendingUnderLongJob() {
    TaskDispatcher d(true, false);
    Gate started, release;
    std::atomic<int> ran{0};
    std::atomic<bool> longDone{false};
    d.enqueue([&] {
        started.open();
        EXPECT_TRUE(release.pass());
        longDone = true;
    });
    // Once the single worker is busy with the long job, the next four must stay queued, so the
    // pending count is exactly 4.
    ASSERT_TRUE(started.pass());
    for (int i = 0; i < 4; ++i) d.enqueue([&] { ++ran; });
    EXPECT_EQ(d.getPendingCount(), 4u);
    d.cancelPending();
    EXPECT_EQ(d.getPendingCount(), 0u);
    release.open();
    // cancelPending leaves the running job alone, and dispose waits for it to end, so both results
    // are final afterwards.
    d.dispose();
    EXPECT_TRUE(longDone);
    EXPECT_EQ(ran, 0);
}

void failingJobIsLoggedAndNextRuns() {
    cloudtest::EngineLogCapture log;
    std::atomic<bool> nextRan{false};
    {
        TaskDispatcher d(true, false);
        d.enqueue([] { throw std::runtime_error("disk on fire"); });
        // An empty job is accepted when queued. Calling an empty std::function throws
        // std::bad_function_call, which is logged like any other exception.
        d.enqueue(TaskDispatcher::Job());
        d.enqueue([&] { nextRan = true; });
    }
    EXPECT_TRUE(nextRan);
    std::vector<std::string> lines;
    for (const auto& r : log.records()) {
        // The capture can hold lines from other parts of the engine, so only the dispatcher's own
        // are compared.
        if (r.tag != "TaskDispatcher") continue;
        EXPECT_EQ(r.level, lang::log::WARNING);
        EXPECT_STREQ(r.function, "doJob");
        EXPECT_STREQ(r.file, "core/TaskDispatcher");
        lines.push_back(r.message);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Got exception: disk on fire", "Got exception: bad_function_call"}));
}

void noWaitDestructorReturnsAtOnce() {
    Gate release;
    std::atomic<bool> firstDone{false}, secondRan{false};
    std::atomic<bool> returnedBeforeJobEnded{false};
    auto* d = new TaskDispatcher(false, false);
    d->enqueue([&] {
        EXPECT_TRUE(release.pass());
        firstDone = true;
    });
    d->enqueue([&] { secondRan = true; });
    delete d;
    // Read before the gate opens: afterwards the job could finish first and make a prompt return
    // look like a waiting one.
    returnedBeforeJobEnded = !firstDone;
    release.open();
    EXPECT_TRUE(returnedBeforeJobEnded);
    // The queue is still worked off after the owner let go.
    EXPECT_TRUE(awaitTrue([&] { return secondRan.load(); }));
}

void waitingDestructorDrainsTheQueue() {
    std::atomic<int> ran{0};
    Gate release;
    auto* d = new TaskDispatcher(true, false);
    d->enqueue([&] { EXPECT_TRUE(release.pass()); });
    for (int i = 0; i < 20; ++i) d->enqueue([&] { ++ran; });
    // Has to come before delete: the destructor waits for the first job, which waits at this gate.
    release.open();
    delete d;
    // Unlike the dropping mode, jobs still in the queue when delete is called are run before it
    // returns.
    EXPECT_EQ(ran, 20);
}

TEST(TaskDispatcher, EdgeCases) {
    const struct {
        const char* name;
        void (*run)();
    } cases[] = {
        {"strict order with one worker", strictOrderWithOneWorker},
        {"limits 3/1: three threads, then one", threeThreadsThenBackToOne},
        {"job after dispose never runs", jobAfterDisposeNeverRuns},
        {"job during destruction never runs", jobDuringDestructionNeverRuns},
        {"cancelPending under a long job", cancelPendingUnderLongJob},
        {"failing job logged, next runs", failingJobIsLoggedAndNextRuns},
        {"waitOnDestroy false returns at once", noWaitDestructorReturnsAtOnce},
        {"waitOnDestroy true drains the queue", waitingDestructorDrainsTheQueue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed ASSERT inside a case returns from that case's function only, so the loop goes
        // on with the next one.
        c.run();
    }
}

TEST(TaskDispatcher, ManyProducersLoseNoJob) {
    std::atomic<int> ran{0};
    {
        TaskDispatcher d(true, false, 3, 1);
        std::vector<std::thread> producers;
        for (int t = 0; t < 4; ++t)
            producers.emplace_back([&] {
                for (int i = 0; i < 200; ++i) d.enqueue([&] { ++ran; });
            });
        // The producers must be done before the block ends, since enqueue may not run on a
        // destroyed dispatcher. The destructor then works off what is left, giving 4 * 200 = 800.
        for (auto& p : producers) p.join();
    }
    EXPECT_EQ(ran, 800);
}

}  // namespace
