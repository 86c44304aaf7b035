// The log and analytics listener sets changed from inside callbacks and from other
// threads while records are dispatched (run under ASan and TSan: both used to
// free or change the set under a reader).
#include <gtest/gtest.h>

#include <lang/Analytics.h>
#include <lang/Log.h>
#include <lang/detail/LogState.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

void logOnce(const char* text) { lang::log::log("T", "f", "fn", 1, lang::log::INFO, "%s", text); }

struct Counting : lang::log::Listener {
    std::atomic<int> count{0};
    void onLog(const lang::log::Record&) override { ++count; }
};

// Removes itself from its own callback, the only listener: the set emptied (and
// was freed) while the dispatch was still walking it.
struct SelfRemoving : lang::log::Listener {
    int calls = 0;
    void onLog(const lang::log::Record&) override {
        ++calls;
        lang::log::removeLogListener(this);
    }
};

// Logs from its callback and registers a second listener there.
struct Reentrant : lang::log::Listener {
    Counting* added = nullptr;
    int depth = 0;
    std::vector<std::string> seen;
    void onLog(const lang::log::Record& r) override {
        seen.push_back(r.message);
        if (depth++ == 0) {
            logOnce("inner");
            if (added) lang::log::addLogListener(added);
        }
        --depth;
    }
};

// Runs `threads` threads that each call emit() `records` times while another
// thread calls churnOnce() at least `churn` times and until every emitter is done.
template <class Emit, class Churn>
void emitWhileChurning(int threads, int records, int churn, Emit emit, Churn churnOnce) {
    std::atomic<bool> go{false};
    std::atomic<int> done{0};
    std::vector<std::thread> emitters;
    for (int t = 0; t < threads; ++t) {
        emitters.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < records; ++i) emit();
            ++done;
        });
    }
    std::thread churner([&] {
        go = true;
        for (int i = 0; i < churn || done.load() < threads; ++i) churnOnce();
    });
    for (std::thread& t : emitters) t.join();
    churner.join();
}

}  // namespace

TEST(LogListeners, ListenerMayRemoveItselfFromItsCallback) {
    SelfRemoving only;
    lang::log::addLogListener(&only);
    logOnce("first");
    logOnce("second");
    EXPECT_EQ(1, only.calls);
    EXPECT_EQ(0u, lang::log::detail::bufferSize());

    // Two listeners in address order: whichever removes itself, the other still
    // gets the record.
    SelfRemoving pair[2];
    Counting stays;
    for (SelfRemoving& s : pair) lang::log::addLogListener(&s);
    lang::log::addLogListener(&stays);
    logOnce("third");
    EXPECT_EQ(1, pair[0].calls);
    EXPECT_EQ(1, pair[1].calls);
    EXPECT_EQ(1, stays.count.load());
    lang::log::removeLogListener(&stays);
}

TEST(LogListeners, ListenerMayLogAndAddFromItsCallback) {
    Reentrant r;
    Counting later;
    r.added = &later;
    lang::log::addLogListener(&r);
    logOnce("outer");
    EXPECT_EQ((std::vector<std::string>{"outer", "inner"}), r.seen);
    logOnce("next");
    EXPECT_GE(later.count.load(), 1);
    lang::log::removeLogListener(&later);
    lang::log::removeLogListener(&r);
    EXPECT_EQ(0u, lang::log::detail::bufferSize());
}

// Loggers on several threads while another thread adds and removes listeners
// (the last one too, so logging switches off and on): a listener registered
// throughout sees every record.
TEST(LogListeners, AddAndRemoveRaceWithDispatch) {
    constexpr int THREADS = 4, RECORDS = 2000, CHURN = 2000;
    Counting steady;
    lang::log::addLogListener(&steady);
    emitWhileChurning(THREADS, RECORDS, CHURN, [] { logOnce("x"); }, [] {
        // Destroyed right after its removal: no logger may still be inside it.
        std::unique_ptr<Counting> e(new Counting);
        lang::log::addLogListener(e.get());
        lang::log::removeLogListener(e.get());
    });
    EXPECT_EQ(THREADS * RECORDS, steady.count.load());
    lang::log::removeLogListener(&steady);

    // With no steady listener the set empties again and again under the loggers.
    Counting only;
    emitWhileChurning(THREADS, RECORDS, CHURN, [] { logOnce("y"); }, [&] {
        lang::log::addLogListener(&only);
        lang::log::removeLogListener(&only);
    });
    EXPECT_EQ(0u, lang::log::detail::bufferSize());
}

namespace {

struct AnalyticsCounting : lang::analytics::Listener {
    std::atomic<int> count{0};
    void onAnalyticsEvent(const lang::analytics::Record&) override { ++count; }
};

struct AnalyticsSelfRemoving : lang::analytics::Listener {
    int calls = 0;
    void onAnalyticsEvent(const lang::analytics::Record&) override {
        ++calls;
        lang::analytics::removeAnalyticsListener(this);
    }
};

}  // namespace

TEST(AnalyticsListeners, ListenerMayRemoveItselfFromItsCallback) {
    AnalyticsSelfRemoving only;
    lang::analytics::addAnalyticsListener(&only);
    lang::analytics::analyticsEvent("a", {});
    lang::analytics::analyticsEvent("b", {});
    EXPECT_EQ(1, only.calls);
}

TEST(AnalyticsListeners, AddAndRemoveRaceWithDispatch) {
    constexpr int THREADS = 4, EVENTS = 1000, CHURN = 1000;
    AnalyticsCounting steady;
    lang::analytics::addAnalyticsListener(&steady);
    emitWhileChurning(THREADS, EVENTS, CHURN, [] { lang::analytics::analyticsEvent("e", {{"k", "v"}}); }, [] {
        std::unique_ptr<AnalyticsCounting> e(new AnalyticsCounting);
        lang::analytics::addAnalyticsListener(e.get());
        lang::analytics::removeAnalyticsListener(e.get());
    });
    EXPECT_EQ(THREADS * EVENTS, steady.count.load());
    lang::analytics::removeAnalyticsListener(&steady);
    // Emptied and refilled: still dispatches.
    AnalyticsCounting after;
    lang::analytics::addAnalyticsListener(&after);
    lang::analytics::analyticsEvent("z", {});
    EXPECT_EQ(1, after.count.load());
    lang::analytics::removeAnalyticsListener(&after);
}
