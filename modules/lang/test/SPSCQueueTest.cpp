// lang::SPSCQueue: order across threads, waiting on a full and an empty ring,
// closing, and refusing a second producer or consumer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <lang/SPSCQueue.h>

namespace {

// Polls a condition for up to ten seconds and yields between tries. It lets a test wait until
// another thread has really blocked, without relying on a fixed sleep.
template <class P>
bool eventually(P pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(SPSCQueue, MovesEveryItemInOrderBetweenTwoThreads) {
    // Capacity 1 makes the two threads alternate, while 2048 lets them run apart and wrap around
    // the ring. The move-only item type shows that items are moved through.
    for (size_t capacity : {1u, 2u, 8u, 2048u}) {
        lang::SPSCQueue<std::unique_ptr<int>> q(capacity);
        const int n = capacity < 8 ? 20000 : 100000;
        std::thread producer([&] {
            for (int i = 0; i < n; ++i) ASSERT_TRUE(q.push(std::make_unique<int>(i)));
        });
        int expected = 0;
        std::unique_ptr<int> item;
        // The count is tested first because the queue is not closed here: one more pop after the
        // last item would wait forever.
        while (expected < n && q.pop(item)) {
            ASSERT_TRUE(item);
            ASSERT_EQ(expected, *item) << capacity;
            ++expected;
        }
        producer.join();
        EXPECT_EQ(n, expected) << capacity;
    }
}

TEST(SPSCQueue, FullRingMakesThePushWaitForAPop) {
    lang::SPSCQueue<int> q(4);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(q.push(int(i)));
    std::atomic<bool> pushed{false};
    std::thread producer([&] {
        EXPECT_TRUE(q.push(4));
        pushed = true;
    });
    // Once this holds the producer is inside push(4), so pushed must still be false.
    ASSERT_TRUE(eventually([&] { return q.producerWaiting(); }));
    EXPECT_FALSE(pushed.load());
    // A second producer while the first waits is refused.
    EXPECT_FALSE(q.push(99));
    int v = -1;
    // Frees one slot, which lets the waiting push finish and the join below return.
    ASSERT_TRUE(q.pop(v));
    EXPECT_EQ(0, v);
    producer.join();
    EXPECT_TRUE(pushed.load());
    for (int want = 1; want <= 4; ++want) {
        ASSERT_TRUE(q.pop(v));
        EXPECT_EQ(want, v);
    }
}

// Four cases, each with its own queue: a push wakes a waiting pop, close() wakes a waiting pop,
// stored items survive close(), and close() wakes a waiting push.
TEST(SPSCQueue, CloseWakesBothSidesAndKeepsStoredItems) {
    {
        lang::SPSCQueue<int> q(4);
        int got = -1;
        std::thread consumer([&] { EXPECT_TRUE(q.pop(got)); });
        ASSERT_TRUE(eventually([&] { return q.consumerWaiting(); }));
        ASSERT_TRUE(q.push(7));  // wakes the waiting consumer
        consumer.join();
        EXPECT_EQ(7, got);
    }
    {
        lang::SPSCQueue<int> q(4);
        std::atomic<int> result{-1};
        std::thread consumer([&] {
            int v;
            result = q.pop(v) ? 1 : 0;
        });
        ASSERT_TRUE(eventually([&] { return q.consumerWaiting(); }));
        // Nothing was stored, so the woken pop has no item to return and reports false.
        q.close();
        consumer.join();
        EXPECT_EQ(0, result.load());
        EXPECT_TRUE(q.isClosed());
    }
    {
        lang::SPSCQueue<int> q(4);
        ASSERT_TRUE(q.push(1));
        ASSERT_TRUE(q.push(2));
        q.close();
        int v = 0;
        ASSERT_TRUE(q.pop(v));
        EXPECT_EQ(1, v);
        ASSERT_TRUE(q.pop(v));
        EXPECT_EQ(2, v);
        // False only now that the queue is both closed and empty; the two items stored before
        // closing came out first.
        EXPECT_FALSE(q.pop(v));
    }
    {
        // With one slot already taken, the second push must wait. After close() it returns false,
        // so its item was not accepted.
        lang::SPSCQueue<int> q(1);
        ASSERT_TRUE(q.push(1));
        std::atomic<int> result{-1};
        std::thread producer([&] { result = q.push(2) ? 1 : 0; });
        ASSERT_TRUE(eventually([&] { return q.producerWaiting(); }));
        q.close();
        producer.join();
        EXPECT_EQ(0, result.load());
    }
}

TEST(SPSCQueue, SecondConsumerIsRefused) {
    lang::SPSCQueue<int> q(2);
    std::atomic<bool> done{false};
    std::thread consumer([&] {
        int v;
        EXPECT_TRUE(q.pop(v));
        EXPECT_EQ(5, v);
        done = true;
    });
    // While the first consumer waits on the empty slot, another pop fails at once.
    ASSERT_TRUE(eventually([&] { return q.consumerWaiting(); }));
    int v = 0;
    // Fails without waiting and without disturbing the first consumer, which still receives the 5
    // pushed next.
    EXPECT_FALSE(q.pop(v));
    EXPECT_FALSE(done.load());
    ASSERT_TRUE(q.push(5));
    consumer.join();
}

}  // namespace
