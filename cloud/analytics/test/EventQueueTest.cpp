// The analytics queue: notification every threshold-th push, the bound of 1000
// with the oldest dropped, listener removal, and pushes from many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <analytics/EventQueue.h>

namespace {

using qvs::analytics::EventQueue;

// Counts notifications, keeping those with a nonzero reason apart. The counters are atomic because
// calls arrive on whichever thread pushes.
class Counting : public qvs::analytics::EventQueueListener {
public:
    void onQueueNotify(unsigned int reason) override {
        ++calls;
        if (reason != 0) ++otherReasons;
    }
    std::atomic<int> calls{0};
    std::atomic<int> otherReasons{0};
};

// The number goes into the timestamp, the name and a parameter, so a test can tell which records
// were kept.
lang::analytics::Record record(int i) {
    lang::analytics::Record r;
    r.timestamp = static_cast<uint64_t>(i);
    r.name = "e" + std::to_string(i);
    r.params["i"] = std::to_string(i);
    return r;
}

TEST(EventQueue, NotifiesEveryListenerAfterEachThirtiethPush) {
    EventQueue queue(30);
    Counting a, b;
    queue.addListener(&a);
    queue.addListener(&b);
    // Pushes made so far -> notifications each listener has had.
    const std::vector<std::pair<int, int>> steps = {{1, 0}, {29, 0}, {30, 1}, {31, 1}, {59, 1}, {60, 2}, {89, 2}, {90, 3}};
    int pushed = 0;
    for (const auto& step : steps) {
        while (pushed < step.first) queue.push(record(++pushed));
        // A failure reports how many pushes had been made.
        SCOPED_TRACE(pushed);
        EXPECT_EQ(a.calls, step.second);
        EXPECT_EQ(b.calls, step.second);
    }
    EXPECT_EQ(a.otherReasons, 0);
}

TEST(EventQueue, KeepsTheNewestThousandAndCountsDroppedOnes) {
    EventQueue queue(30);
    Counting l;
    queue.addListener(&l);
    // One push more than the bound: record 1 is dropped, leaving e2 as the oldest and e1001 as the
    // newest.
    for (int i = 1; i <= 1001; ++i) queue.push(record(i));
    const auto held = queue.snapshot();
    ASSERT_EQ(held.size(), 1000u);
    EXPECT_EQ(held.front().name, "e2");
    EXPECT_EQ(held.front().params.at("i"), "2");
    EXPECT_EQ(held.back().name, "e1001");
    // Integer division gives 33: the last notification came at push 990, and 11 pushes have been
    // counted since.
    EXPECT_EQ(l.calls, 1001 / 30);
    // The count runs on: 1020 pushes make the 34th notification.
    for (int i = 1002; i <= 1020; ++i) queue.push(record(i));
    EXPECT_EQ(l.calls, 34);
    // The 19 further pushes each dropped one record, so the size stays at the bound.
    EXPECT_EQ(queue.size(), 1000u);
}

TEST(EventQueue, ARemovedListenerIsNotCalledAgain) {
    EventQueue queue(2);
    Counting kept, removed;
    queue.addListener(&kept);
    queue.addListener(&removed);
    queue.addListener(&removed);  // a set: added once
    queue.push(record(1));
    queue.push(record(2));
    // One removal is enough although the listener was added twice. Pushes 2 and 4 notify, so the
    // kept listener counts 2 and the removed one only the first.
    queue.removeListener(&removed);
    queue.push(record(3));
    queue.push(record(4));
    EXPECT_EQ(kept.calls, 2);
    EXPECT_EQ(removed.calls, 1);
}

// A listener that reads the queue while being notified: the events lock is not held.
class Reading : public qvs::analytics::EventQueueListener {
public:
    explicit Reading(EventQueue& q) : queue(q) {}
    void onQueueNotify(unsigned int) override { sizes.push_back(queue.size()); }
    EventQueue& queue;
    std::vector<size_t> sizes;
};

TEST(EventQueue, AListenerMayReadTheQueueWhenNotified) {
    EventQueue queue(3);
    Reading r(queue);
    queue.addListener(&r);
    for (int i = 1; i <= 6; ++i) queue.push(record(i));
    // The record that completes the threshold is appended before the call, so the listener sees 3
    // and then 6 records.
    EXPECT_EQ(r.sizes, (std::vector<size_t>{3, 6}));
}

// Counting happens under the events lock, so concurrent pushes cannot skip or repeat a step: 4800
// pushes give exactly 160 notifications, whatever the interleaving.
TEST(EventQueue, EightThreadsPushingLoseNoNotification) {
    EventQueue queue(30);
    Counting l;
    queue.addListener(&l);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&queue, t] {
            for (int i = 0; i < 600; ++i) queue.push(record(t * 1000 + i));
        });
    // All pushes and their notifications are finished once the threads are joined, so the totals
    // below are final.
    for (auto& t : threads) t.join();
    EXPECT_EQ(queue.size(), 1000u);
    EXPECT_EQ(l.calls, 8 * 600 / 30);
}

}  // namespace
