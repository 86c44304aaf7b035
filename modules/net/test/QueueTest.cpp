// Task queues: sessions by timeout, resign-active, closing, a full completion
// ring, task ids, and destruction with transfers in flight.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include <lang/Exception.h>
#include <lang/Signal.h>
#include <net/ApplicationActivity.h>
#include <net/AsyncHttpRequest.h>
#include <net/HttpTaskQueueImpl.h>

#include "LocalServer.h"
#include "TaskHelpers.h"

// Drives task queues against a loopback server and checks which session, thread and ring slot each
// transfer ends up with. A request goes out through submit(), its completion enters a ring on the
// producer's side, and run() on some thread takes it out and calls the callbacks until the queue
// is closed. Tests that only need answers use RunningQueue, which brings such a thread; those
// about closing or a full ring call run() themselves to choose when the consumer starts. Internal
// state is read through impl() and polled with waitUntil where another thread changes it.
extern char** environ;

namespace {

using net::AsyncHttpRequest;
using nettest::Outcome;
using nettest::waitUntil;

// The timeouts of the open sessions in seconds, in the order sessions() gives them. The tests
// compare whole vectors, so that order counts: it is ascending even when the 30 s session was made
// before the one for 0.
std::vector<double> intervals(net::HttpTaskQueue& q) {
    std::vector<double> out;
    for (const auto& s : q.impl().sessions()) out.push_back(s.interval);
    return out;
}

// The callbacks are attached before submit(), since the answer may arrive at once. The queue needs
// a running run(), or the wait ends after 10 s and fails the test. A failed transfer also ends the
// wait, so callers that need a success check completes.
std::shared_ptr<Outcome> fetch(net::HttpTaskQueue& q, AsyncHttpRequest r) {
    auto o = Outcome::attach(r);
    r.submit(q);
    EXPECT_TRUE(o->wait());
    return o;
}

TEST(HttpTaskQueue, OneSessionPerTimeoutReusedWithItsConnections) {
    nettest::LocalServer server;
    nettest::RunningQueue q;
    fetch(q.queue, AsyncHttpRequest::get(server.url("/echo"), 30000));
    const int firstPort = server.lastSeen("/echo").remotePort;
    fetch(q.queue, AsyncHttpRequest::get(server.url("/echo"), 60000));
    const int secondPort = server.lastSeen("/echo").remotePort;
    fetch(q.queue, AsyncHttpRequest::get(server.url("/echo"), 30000));
    const int thirdPort = server.lastSeen("/echo").remotePort;
    fetch(q.queue, AsyncHttpRequest::get(server.url("/echo"), 0));

    EXPECT_EQ((std::vector<double>{0.0, 30.0, 60.0}), intervals(q.queue));
    EXPECT_NE(firstPort, secondPort);  // another session, another connection
    EXPECT_EQ(firstPort, thirdPort);   // the 30 s session's connection again
    // A delivered completion means that its transfer no longer counts as running, so no wait is
    // needed here.
    for (const auto& s : q.queue.impl().sessions()) EXPECT_EQ(0u, s.running);
}

TEST(HttpTaskQueue, ResignActiveClosesOnlyIdleSessions) {
    // The server keeps idle connections long enough that only the client closes them.
    nettest::LocalServer server(nettest::LocalServer::PLAIN, "", "", 30);
    nettest::RunningQueue q;
    // The timeouts differ (30 s and 60 s) so that the held and the finished request land in
    // separate sessions, one busy and one idle.
    AsyncHttpRequest held = AsyncHttpRequest::get(server.url("/delay"), 30000);
    auto heldOutcome = Outcome::attach(held);
    held.submit(q.queue);
    fetch(q.queue, AsyncHttpRequest::get(server.url("/echo"), 60000));
    const int idlePort = server.lastSeen("/echo").remotePort;
    // The server counts a request as handled while its answer is still held back, so 2 means that
    // "/delay" is certainly in flight before the notification goes out.
    ASSERT_TRUE(server.waitHandled(2));
    ASSERT_EQ(0u, server.connectionsClosed());

    net::notifyApplicationWillResignActive();

    EXPECT_TRUE(server.waitConnectionsClosed(1));  // the 60 s session's connection
    ASSERT_EQ((std::vector<double>{30.0}), intervals(q.queue));
    EXPECT_EQ(1u, q.queue.impl().sessions()[0].running);
    // Checked again after the wait: the count stopped at 1, so the busy session kept its
    // connection.
    EXPECT_EQ(1u, server.connectionsClosed());

    server.release();
    ASSERT_TRUE(heldOutcome->wait());
    EXPECT_EQ("late", heldOutcome->response.body);
    fetch(q.queue, AsyncHttpRequest::get(server.url("/echo"), 60000));
    EXPECT_NE(idlePort, server.lastSeen("/echo").remotePort);  // a fresh session
    EXPECT_EQ((std::vector<double>{30.0, 60.0}), intervals(q.queue));
}

TEST(HttpTaskQueue, CloseWhileRunWaitsDropsLaterCompletions) {
    nettest::LocalServer server;
    net::HttpTaskQueue q;
    lang::Signal returned;
    lang::Thread runner([&] {
        q.run();
        returned.set();
    }, true);
    // close() may come before or after the runner has entered run(); in both orders run() has to
    // return.
    q.close();
    ASSERT_TRUE(returned.waitFor(10000));
    runner.join();

    AsyncHttpRequest r = AsyncHttpRequest::get(server.url("/echo"), 0);
    auto o = Outcome::attach(r);
    r.submit(q);
    ASSERT_TRUE(server.waitHandled(1));
    // The server sees a request before the client has finished it. Without this wait the
    // completion could still be on its way, and the zeros below would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return q.impl().runningTasks() == 0; }));
    q.run();  // closed and empty: returns at once
    EXPECT_EQ(0, o->calls());
    // This count is a running total that delivery does not lower, so 0 means that the completion
    // never entered the ring, not that it was taken out.
    EXPECT_EQ(0u, q.impl().completionsQueued());
}

TEST(HttpTaskQueue, CloseDeliversWhatIsAlreadyInTheRing) {
    nettest::LocalServer server;
    net::HttpTaskQueue q;
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < 3; ++i) {
        AsyncHttpRequest r = AsyncHttpRequest::get(server.url("/status/" + std::to_string(200 + i)), 0);
        outcomes.push_back(Outcome::attach(r));
        r.submit(q);
    }
    // All three must be in the ring before close(), because completions that arrive after it are
    // dropped.
    ASSERT_TRUE(waitUntil([&] { return q.impl().completionsQueued() == 3; }));
    q.close();
    // Delivery happens on the thread that calls run(), here the test's own. That is why the
    // outcomes are read below without their mutex.
    q.run();
    for (auto& o : outcomes) {
        EXPECT_EQ(1, o->completes);
        EXPECT_EQ(std::this_thread::get_id(), o->deliveredOn);
    }
}

TEST(HttpTaskQueue, FullRingMakesTheProducerWaitForTheConsumer) {
    nettest::LocalServer server;
    net::HttpTaskQueue q;
    // One more than the ring holds, so with nobody consuming the last completion finds no free
    // slot.
    const int n = static_cast<int>(net::HttpTaskQueueImpl::RING_SLOTS) + 1;
    auto delivered = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < n; ++i) {
        AsyncHttpRequest r = AsyncHttpRequest::get(server.url("/echo"), 0);
        r.setOnComplete([delivered](net::HttpResponse&&) { ++*delivered; });
        r.submit(q);
    }
    ASSERT_TRUE(waitUntil([&] { return q.impl().producerWaiting(); }, 120000));
    // The completion whose producer is waiting is not counted yet; it joins the total only once it
    // has a slot, which makes it n at the end.
    EXPECT_EQ(net::HttpTaskQueueImpl::RING_SLOTS, q.impl().completionsQueued());
    EXPECT_EQ(0, delivered->load());

    lang::Thread runner([&] { q.run(); }, true);
    ASSERT_TRUE(waitUntil([&] { return delivered->load() == n; }, 60000));
    // Closed only after all n were delivered, since closing earlier could drop the one that was
    // waiting.
    q.close();
    runner.join();
    EXPECT_EQ(static_cast<uint64_t>(n), q.impl().completionsQueued());
}

// Ids are process-wide, so they are checked in a fresh process: the test runs
// itself again with only this test selected.
TEST(HttpTaskQueue, IdsCountFromOneAcrossQueues) {
    // The variable marks the child process. It keeps the child from spawning another one and sends
    // it to the checks at the end.
    if (!std::getenv("NET_TEST_FRESH_PROCESS")) {
        std::string filter = "--gtest_filter=HttpTaskQueue.IdsCountFromOneAcrossQueues";
        char exe[] = "/proc/self/exe";
        char* argv[] = {exe, &filter[0], nullptr};
        std::vector<std::string> env = {"NET_TEST_FRESH_PROCESS=1"};
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        std::vector<char*> envp;
        // Pointers are taken only when env is complete: growing the vector moves its strings and
        // would leave earlier pointers dangling.
        for (auto& e : env) envp.push_back(&e[0]);
        envp.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(0, posix_spawn(&pid, exe, nullptr, nullptr, argv, envp.data()));
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        // A child killed by a signal has no exit status, so this is checked before the status is
        // read.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status));
        return;
    }
    net::HttpTaskQueue a, b;
    // Ids are given out by submit(), so it does not matter whether anything answers on port 1. The
    // order a, b, a yields 1, 2, 3, which separate counters per queue would not.
    EXPECT_EQ(1u, AsyncHttpRequest::get("http://127.0.0.1:1/", 0).submit(a).id());
    EXPECT_EQ(2u, AsyncHttpRequest::get("http://127.0.0.1:1/", 0).submit(b).id());
    EXPECT_EQ(3u, AsyncHttpRequest::get("http://127.0.0.1:1/", 0).submit(a).id());
    // Counting from one leaves 0 for a task that was never submitted.
    EXPECT_EQ(0u, net::HttpTask().id());
}

TEST(HttpTaskQueue, SubmittingTwiceThrows) {
    net::HttpTaskQueue q;
    AsyncHttpRequest r = AsyncHttpRequest::get("http://127.0.0.1:1/", 0);
    r.submit(q);
    EXPECT_THROW(r.submit(q), lang::Exception);
}

TEST(HttpTaskQueue, DestroyedWithTransfersInFlightLateEventsDoNothing) {
    nettest::LocalServer server;
    // Held by the callbacks too, so a late call would still hit live memory and be counted.
    auto calls = std::make_shared<std::atomic<int>>(0);
    {
        net::HttpTaskQueue q;
        for (const char* path : {"/delay", "/delay", "/echo", "/slow", "/delay"}) {
            AsyncHttpRequest r = AsyncHttpRequest::get(server.url(path), 0);
            r.setOnComplete([calls](net::HttpResponse&&) { ++*calls; });
            r.setOnFail([calls](net::HttpError&&) { ++*calls; });
            r.setOnReceive([](const void*, unsigned long) {});
            r.submit(q);
        }
        // No thread runs q, so nothing is delivered. Once all five requests have reached the
        // server the scope ends, with the three "/delay" transfers still unanswered.
        ASSERT_TRUE(server.waitHandled(5));
    }
    server.release();  // the held answers now go to sockets nobody reads
    nettest::RunningQueue other;
    auto o = fetch(other.queue, AsyncHttpRequest::get(server.url("/echo"), 0));
    EXPECT_EQ(1, o->completes);
    EXPECT_EQ(0, calls->load());
}

// A queue whose last owner is one of the queue's own callbacks goes on the
// transport thread, when the transport drops those callbacks; every queue's later
// request is still answered.
TEST(HttpTaskQueue, DestroyedByItsOwnCallbackOnTheTransportThread) {
    // The callback owns the Owner, which owns the queue the request is submitted to. This cycle
    // lasts until the transport drops the callback.
    struct Owner {
        net::HttpTaskQueue queue;
    };
    nettest::LocalServer server;
    nettest::RunningQueue other;
    const struct {
        const char* name;
        bool closeFirst;  // the queue is closed, so its completion is dropped
    } table[] = {
        {"onProgress returns false", false},
        {"completion of a closed queue", true},
    };
    for (const auto& row : table) {
        auto owner = std::make_shared<Owner>();
        std::weak_ptr<Owner> watch = owner;
        AsyncHttpRequest r = AsyncHttpRequest::get(server.url("/bytes/100000"), 0);
        if (row.closeFirst) {
            r.setOnComplete([owner](net::HttpResponse&&) {});
            r.setOnFail([owner](net::HttpError&&) {});
            owner->queue.close();
        } else {
            r.setOnProgress([owner](net::Progress) { return false; });
        }
        r.submit(owner->queue);
        // From here the callbacks may hold the last reference, so owner's queue can go at any
        // moment and is not touched again.
        owner.reset();
        // If destroying a queue on the transport thread blocked that thread, this request to
        // another queue would get no answer.
        auto o = fetch(other.queue, AsyncHttpRequest::get(server.url("/echo"), 0));
        EXPECT_EQ(1, o->completes) << row.name;
        // r is still in scope, so the owner can go only if the callbacks themselves are dropped;
        // the end of the request handle is not what frees it.
        EXPECT_TRUE(waitUntil([&] { return watch.expired(); })) << row.name;
    }
    // The fetch inside the loop may finish before the owner is gone. This one starts after both
    // owners were seen to expire.
    auto last = fetch(other.queue, AsyncHttpRequest::get(server.url("/echo"), 0));
    EXPECT_EQ(1, last->completes);
}

}  // namespace
