// A bounded ring for exactly one producer thread and one consumer thread. The two
// sides meet only through an atomic state per slot; a side that must wait (ring
// full or empty) marks the slot and sleeps on a lang::Signal, so the fast path is
// one store and one compare-exchange. close() wakes both sides for good: a waiting
// push or pop then fails, while items already stored can still be popped.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <lang/Signal.h>

namespace lang {

template <class T>
class SPSCQueue {
public:
    // T must be default-constructible and move-assignable.
    explicit SPSCQueue(size_t capacity) : slots_(capacity ? capacity : 1) {}
    SPSCQueue(const SPSCQueue&) = delete;
    SPSCQueue& operator=(const SPSCQueue&) = delete;

    // Producer thread only. Waits while the ring is full. False when the queue was
    // closed during that wait (the item is not stored) or when another thread is
    // already waiting to push (a second producer).
    bool push(T&& item) {
        Node& n = slots_[write_.value];
        uint8_t seen = n.state.load(std::memory_order_acquire);
        switch (seen) {
            case EMPTY: store(n, std::move(item)); return true;
            case EMPTY_CONSUMER_WAITING: storeForWaiter(n, std::move(item)); return true;
            case FULL:
                if (!n.state.compare_exchange_strong(seen, FULL_PRODUCER_WAITING, std::memory_order_acq_rel)) {
                    // The consumer emptied the slot in between.
                    store(n, std::move(item));
                    return true;
                }
                space_.wait();
                if (closed_.load(std::memory_order_acquire)) return false;
                space_.reset();
                store(n, std::move(item));
                return true;
            default: return false;
        }
    }

    // Consumer thread only. Waits while the ring is empty. False when the queue was
    // closed and the slot is empty, or when another thread is already waiting to pop.
    bool pop(T& out) {
        Node& n = slots_[read_.value];
        uint8_t seen = n.state.load(std::memory_order_acquire);
        switch (seen) {
            case EMPTY:
                if (!n.state.compare_exchange_strong(seen, EMPTY_CONSUMER_WAITING, std::memory_order_acq_rel)) {
                    // The producer filled the slot in between.
                    take(n, out);
                    return true;
                }
                item_.wait();
                if (closed_.load(std::memory_order_acquire)) return false;
                item_.reset();
                take(n, out);
                return true;
            case FULL:
            case FULL_PRODUCER_WAITING: take(n, out); return true;
            default: return false;
        }
    }

    // Any thread. Does not wait; items in the ring stay poppable.
    void close() {
        closed_.store(true, std::memory_order_release);
        item_.set();
        space_.set();
    }

    bool isClosed() const { return closed_.load(std::memory_order_acquire); }
    size_t capacity() const { return slots_.size(); }

    // Diagnostics from any thread: whether the producer is asleep on a full ring,
    // or the consumer on an empty one.
    bool producerWaiting() const { return anySlotIn(FULL_PRODUCER_WAITING); }
    bool consumerWaiting() const { return anySlotIn(EMPTY_CONSUMER_WAITING); }

private:
    enum : uint8_t { EMPTY = 0, FULL = 1, FULL_PRODUCER_WAITING = 2, EMPTY_CONSUMER_WAITING = 3 };

    struct Node {
        T item{};
        std::atomic<uint8_t> state{EMPTY};
    };

    // Each index alone in its own 128-byte block: the producer's and the consumer's
    // counters never share a cache line.
    struct alignas(128) Index {
        size_t value = 0;
    };

    bool anySlotIn(uint8_t state) const {
        for (const Node& n : slots_)
            if (n.state.load(std::memory_order_acquire) == state) return true;
        return false;
    }

    void advance(Index& i) { i.value = i.value + 1 == slots_.size() ? 0 : i.value + 1; }

    void store(Node& n, T&& item) {
        n.item = std::move(item);
        advance(write_);
        uint8_t expected = EMPTY;
        if (!n.state.compare_exchange_strong(expected, FULL, std::memory_order_acq_rel)) {
            // The consumer started waiting on this slot in between.
            n.state.store(FULL, std::memory_order_release);
            item_.set();
        }
    }

    void storeForWaiter(Node& n, T&& item) {
        n.item = std::move(item);
        advance(write_);
        n.state.store(FULL, std::memory_order_release);
        item_.set();
    }

    void take(Node& n, T& out) {
        out = std::move(n.item);
        n.item = T();
        advance(read_);
        uint8_t expected = FULL;
        if (!n.state.compare_exchange_strong(expected, EMPTY, std::memory_order_acq_rel)) {
            // The producer is waiting for this slot.
            n.state.store(EMPTY, std::memory_order_release);
            space_.set();
        }
    }

    Index read_;
    Index write_;
    std::vector<Node> slots_;
    Signal item_;
    Signal space_;
    std::atomic<bool> closed_{false};
};

}  // namespace lang
