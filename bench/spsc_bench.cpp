// lang::SPSCQueue moving 10 million items from one thread to another, beside a
// std::deque guarded by a mutex and a condition variable.
#include <BenchReport.h>

#include <lang/SPSCQueue.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// The expected total, 10000000 * 10000001 / 2 = 50000005000000, and the product before halving
// both fit in uint64_t.
const uint64_t ITEMS = 10000000;

void BM_Handoff_ours(benchmark::State& state) {
    for (auto _ : state) {
        lang::SPSCQueue<uint64_t> q(2048);
        std::thread producer([&] {
            // Values start at 1, not 0, so that dropping any single item changes the sum.
            for (uint64_t i = 1; i <= ITEMS; ++i) q.push(uint64_t(i));
        });
        uint64_t sum = 0, v = 0;
        // Counting pops ends the loop without an end marker; it relies on each pop delivering one
        // item.
        for (uint64_t i = 0; i < ITEMS; ++i) {
            q.pop(v);
            sum += v;
        }
        // The lambda holds q by reference, so the thread must end before q leaves scope.
        producer.join();
        benchmark::DoNotOptimize(sum);
        if (sum != ITEMS * (ITEMS + 1) / 2) state.SkipWithError("lost items");
    }
    state.SetItemsProcessed(state.iterations() * ITEMS);
}

void BM_Handoff_peer(benchmark::State& state) {
    for (auto _ : state) {
        std::mutex m;
        std::condition_variable ready;
        std::deque<uint64_t> q;
        std::thread producer([&] {
            for (uint64_t i = 1; i <= ITEMS; ++i) {
                {
                    // The inner block frees the mutex before notify_one, so the woken consumer
                    // does not run straight into a held lock.
                    std::lock_guard<std::mutex> g(m);
                    q.push_back(i);
                }
                ready.notify_one();
            }
        });
        uint64_t sum = 0;
        for (uint64_t i = 0; i < ITEMS; ++i) {
            std::unique_lock<std::mutex> lock(m);
            // The predicate is tested before sleeping, so a notify sent earlier is not missed, and
            // spurious wake-ups go back to waiting.
            ready.wait(lock, [&] { return !q.empty(); });
            sum += q.front();
            q.pop_front();
        }
        producer.join();
        benchmark::DoNotOptimize(sum);
        if (sum != ITEMS * (ITEMS + 1) / 2) state.SkipWithError("lost items");
    }
    state.SetItemsProcessed(state.iterations() * ITEMS);
}

BENCHMARK(BM_Handoff_ours)->Name("Handoff10M/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Handoff_peer)->Name("Handoff10M/peer")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

PLUMORA_BENCH_MAIN()
