#include <gtest/gtest.h>

#include <lang/Clock.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <lang/Signal.h>
#include <lang/Thread.h>
#include <lang/ThreadInterruptedException.h>

#include <pthread.h>

#include <atomic>
#include <memory>
#include <cstdio>
#include <functional>
#include <future>
#include <vector>

namespace {

// Prints records to stderr, where death tests look for them.
struct StderrLogger : lang::log::Listener {
    void onLog(const lang::log::Record& r) override {
        std::fprintf(stderr, "%s:%d %s\n", r.file, r.line, r.message.c_str());
    }
};

struct CountingLogger : lang::log::Listener {
    std::atomic<int> count{0};
    void onLog(const lang::log::Record&) override { ++count; }
};

// Runs body on a joined lang::Thread with records going to stderr.
void runLoggingToStderr(const std::function<void()>& body) {
    StderrLogger logger;
    lang::log::addLogListener(&logger);
    lang::Thread t(body, true);
}

}  // namespace

TEST(ThreadDeathTest, EscapingExceptionIsLoggedAndEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(runLoggingToStderr([] { throw lang::Exception("disk on fire"); }),
                 "lang/source/Thread:45 Unhandled exception, terminating. Exception message: disk on fire");
    EXPECT_DEATH(runLoggingToStderr([] { throw 42; }), "lang/source/Thread:51 Unhandled exception, terminating\n");
    EXPECT_DEATH(runLoggingToStderr(std::function<void()>()), "Exception message: bad_function_call");
}

TEST(Thread, InterruptionEndsTheThreadQuietly) {
    CountingLogger logger;
    lang::log::addLogListener(&logger);
    bool ran = false;
    {
        lang::Thread t([&] {
            ran = true;
            throw lang::ThreadInterruptedException("stop");
        }, true);
    }
    lang::log::removeLogListener(&logger);
    EXPECT_TRUE(ran);
    EXPECT_EQ(0, logger.count.load());
}

TEST(Thread, JoinDetachAndSwap) {
    std::atomic<int> runs{0};
    lang::Thread joined([&] { ++runs; }, true);
    joined.join();
    EXPECT_EQ(1, runs.load());
    EXPECT_FALSE(joined.joinable());
    joined.join();  // nothing left to join

    // The detached body may still be inside set() when the wait returns, so the
    // signal is shared with it rather than living on this stack.
    auto done = std::make_shared<lang::Signal>();
    {
        lang::Thread detached([done] { done->set(); }, false);
    }  // detached, keeps running
    EXPECT_TRUE(done->waitFor(10000));

    lang::Thread empty;
    EXPECT_EQ(0, empty.getPriority());
    empty.setPriority(5);  // no thread: no effect
    lang::Thread body([&] { ++runs; }, true);
    empty.swap(body);
    EXPECT_FALSE(body.joinable());
    empty.join();
    EXPECT_EQ(2, runs.load());
    lang::Thread::sleep(0);
    lang::Thread::yield();
}

TEST(Thread, NamesAreCutForTheOsOnly) {
    struct Case {
        const char* name;
        const char* osName;
    } cases[] = {
        {"MainThread", "MainThread"},
        {"AudioThreadWorkerNumberOne", "AudioThreadWork"},
        // 14 ASCII bytes then a 2-byte character: cut before it, not through it.
        {"ABCDEFGHIJKLMN\xc3\xa9xyz", "ABCDEFGHIJKLMN"},
    };
    for (const auto& c : cases) {
        std::string full, os;
        lang::Thread t([&] {
            lang::setCurrentThreadName(c.name);
            full = lang::currentThreadName();
            char buf[64] = {};
            pthread_getname_np(pthread_self(), buf, sizeof buf);
            os = buf;
        }, true);
        t.join();
        EXPECT_EQ(c.name, full);
        EXPECT_EQ(c.osName, os);
    }
}

TEST(Signal, SetLetsEveryWaitThroughUntilReset) {
    lang::Signal s(true);
    s.wait();  // initially set: returns at once
    s.wait();
    s.reset();
    EXPECT_FALSE(s.waitFor(1));
    std::promise<void> woke;
    auto f = woke.get_future();
    lang::Thread waiter([&] {
        s.wait();
        woke.set_value();
    }, true);
    EXPECT_EQ(std::future_status::timeout, f.wait_for(std::chrono::milliseconds(20)));
    s.set();
    EXPECT_EQ(std::future_status::ready, f.wait_for(std::chrono::seconds(10)));
}

TEST(Signal, SetWakesEveryWaiter) {
    lang::Signal s;
    std::atomic<int> waiting{0}, woken{0};
    std::vector<std::unique_ptr<lang::Thread>> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back(new lang::Thread([&] {
            ++waiting;
            s.wait();
            ++woken;
        }, true));
    while (waiting.load() < 3) lang::Thread::yield();
    s.set();
    threads.clear();  // joins; a waiter left asleep would hang here
    EXPECT_EQ(3, woken.load());
}

TEST(Clock, MillisAndMicrosAgree) {
    // Bracketed by two readings of the other clock: the thread may be preempted
    // between the readings for any time.
    const int64_t before = lang::currentTimeMillis();
    const uint64_t micros = lang::currentTimeMicros();
    const int64_t after = lang::currentTimeMillis();
    EXPECT_LE(before, static_cast<int64_t>(micros / 1000));
    EXPECT_LE(static_cast<int64_t>(micros / 1000), after);
}

TEST(Clock, ManualClockReplacesTheSourceWhileItLives) {
    {
        lang::clock::ManualClock clock(5000000);
        EXPECT_EQ(5000, lang::currentTimeMillis());
        clock.advanceMicros(1500);
        EXPECT_EQ(5001500u, lang::currentTimeMicros());
        EXPECT_EQ(5001, lang::currentTimeMillis());
        clock.advanceMillis(10);
        EXPECT_EQ(5011500u, lang::clock::nowMicros());
        clock.setMicros(7);
        EXPECT_EQ(7u, lang::currentTimeMicros());
    }
    const uint64_t boot = lang::clock::bootMicros();
    EXPECT_GE(lang::currentTimeMicros(), boot);
    EXPECT_GT(boot, 7u);
}
