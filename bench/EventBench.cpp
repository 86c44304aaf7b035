// Event delivery: lang::event::EventProcessor::dispatch to 1 and 100 listeners
// beside a loop over std::function; lang::event::EventQueue fed by 4 threads
// with one pump per frame beside a mutex-guarded vector of std::function.
#include <BenchReport.h>

#include <lang/EventProcessor.h>
#include <lang/EventQueue.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace {

// Two things are timed: handing one int to a number of listeners, and passing small closures from
// four threads to the one that runs them. The dispatch functions keep their state local, while the
// queue functions share a global pointer: thread 0 creates the queue before the loop, pumps it
// inside, then drains and deletes it afterwards. The names registered at the end pair each "/ours"
// with its "/peer" for the report's ratio.
const lang::event::Event<void(int)> VALUE("Bench.VALUE");

void dispatchOurs(benchmark::State& state, int listenerCount) {
    lang::event::EventProcessor processor("bench", "queue");
    long sum = 0;
    // Keeps the returned links through the loop. Declared after sum and processor, they are
    // released before both.
    std::vector<lang::Ptr<lang::event::Link>> links;
    for (int i = 0; i < listenerCount; ++i) links.push_back(processor.doListen(VALUE, [&sum](int v) { sum += v; }));
    int i = 0;
    for (auto _ : state) processor.dispatch(VALUE, ++i);
    // Makes the total count as used, so the compiler cannot drop the listeners' additions.
    benchmark::DoNotOptimize(sum);
}

void dispatchPeer(benchmark::State& state, int listenerCount) {
    long sum = 0;
    std::vector<std::function<void(int)>> listeners;
    for (int i = 0; i < listenerCount; ++i) listeners.push_back([&sum](int v) { sum += v; });
    int i = 0;
    for (auto _ : state) {
        ++i;
        for (auto& f : listeners) f(i);
    }
    benchmark::DoNotOptimize(sum);
}

// Calls enqueued by each thread per iteration; thread 0 also pumps once (a frame).
constexpr int kBatch = 16;

// A plain pointer is enough because thread 0 writes it before the loop's opening barrier and
// deletes the queue after the closing one.
lang::event::EventQueue* g_queue;
std::atomic<long> g_ran{0};

void queueOurs(benchmark::State& state) {
    if (state.thread_index() == 0) g_queue = new lang::event::EventQueue("bench");
    // Every thread starts the loop after the set-up of thread 0 (a barrier).
    for (auto _ : state) {
        for (int k = 0; k < kBatch; ++k) g_queue->enqueue([] { g_ran.fetch_add(1, std::memory_order_relaxed); }, 0.0f);
        if (state.thread_index() == 0) {
            g_queue->advance(0.016f);
            g_queue->run(-1);
        }
    }
    // The loop ends with a barrier too: every thread has stopped enqueueing.
    if (state.thread_index() == 0) {
        // Other threads may have enqueued after thread 0's last pump, so the rest is run here,
        // outside the timed loop, before the queue goes.
        g_queue->advance(0.0f);
        g_queue->run(-1);
        delete g_queue;
        // Only thread 0 sets the count and the library sums it over the threads, hence the factor:
        // 16 calls by 4 threads make 64 per iteration.
        state.SetItemsProcessed(state.iterations() * kBatch * state.threads());
    }
}

struct PeerQueue {
    std::mutex lock;
    std::vector<std::function<void()>> pending;
    // Touched by pump alone and without the lock, so only one thread may pump.
    std::vector<std::function<void()>> running;

    void post(std::function<void()> fn) {
        std::lock_guard<std::mutex> g(lock);
        pending.push_back(std::move(fn));
    }
    void pump() {
        {
            std::lock_guard<std::mutex> g(lock);
            // Swapping keeps the lock short and lets a closure post again without deadlock; what
            // it posts waits for the next pump. The two vectors also hand their capacity back and
            // forth.
            running.swap(pending);
        }
        for (auto& f : running) f();
        running.clear();
    }
};

PeerQueue* g_peer;

void queuePeer(benchmark::State& state) {
    if (state.thread_index() == 0) g_peer = new PeerQueue;
    for (auto _ : state) {
        for (int k = 0; k < kBatch; ++k) g_peer->post([] { g_ran.fetch_add(1, std::memory_order_relaxed); });
        if (state.thread_index() == 0) g_peer->pump();
    }
    if (state.thread_index() == 0) {
        g_peer->pump();
        delete g_peer;
        state.SetItemsProcessed(state.iterations() * kBatch * state.threads());
    }
}

// The initialiser runs before main, so the benchmarks are registered by the time runAll looks for
// them.
const bool registered = [] {
    benchmark::RegisterBenchmark("dispatch.1/ours", dispatchOurs, 1);
    benchmark::RegisterBenchmark("dispatch.1/peer", dispatchPeer, 1);
    benchmark::RegisterBenchmark("dispatch.100/ours", dispatchOurs, 100);
    benchmark::RegisterBenchmark("dispatch.100/peer", dispatchPeer, 100);
    benchmark::RegisterBenchmark("queue.4threads/ours", queueOurs)->Threads(4)->UseRealTime();
    benchmark::RegisterBenchmark("queue.4threads/peer", queuePeer)->Threads(4)->UseRealTime();
    return true;
}();

}  // namespace

PLUMORA_BENCH_MAIN()
