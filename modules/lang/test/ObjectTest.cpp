/*
 * Checks reference counting where the count belongs to the object and raw pointers may be wrapped
 * repeatedly. The first reference sets up the count, copies raise it, moves leave it unchanged and
 * the last release deletes the object.
 */
#include <gtest/gtest.h>

#include <lang/Ptr.h>

#include <atomic>
#include <thread>

namespace {

// The counter lives outside the object, so it can still be read after the deletion.
struct Tracked : lang::Object {
    explicit Tracked(int* deaths) : deaths(deaths) {}
    ~Tracked() override { ++*deaths; }
    int* deaths;
};

}  // namespace

TEST(Ptr, FirstReferenceCreatesBlockAndLastDeletes) {
    int deaths = 0;
    auto* raw = new Tracked(&deaths);
    EXPECT_EQ(0u, raw->refCount());
    {
        lang::Ptr<Tracked> a(raw);
        EXPECT_EQ(1u, raw->refCount());
        lang::Ptr<Tracked> b(raw);  // second addRef from the raw pointer
        EXPECT_EQ(2u, raw->refCount());
        lang::Ptr<Tracked> c = b;
        EXPECT_EQ(3u, raw->refCount());
        c = c;  // self-assignment keeps the object
        EXPECT_EQ(3u, raw->refCount());
        lang::Ptr<Tracked> d = std::move(c);
        EXPECT_FALSE(c);
        EXPECT_EQ(3u, raw->refCount());
    }
    EXPECT_EQ(1, deaths);
}

TEST(Ptr, NullCreatesNothing) {
    lang::Ptr<Tracked> p(static_cast<Tracked*>(nullptr));
    EXPECT_FALSE(p);
    lang::Ptr<Tracked> q = p;
    EXPECT_EQ(p, q);
}

TEST(Ptr, CopyOfObjectStartsUnreferenced) {
    int deaths = 0;
    lang::Ptr<Tracked> a(new Tracked(&deaths));
    // The copy shares the counter pointer but not the reference count. It lives on the stack, so
    // its own destruction adds to deaths only after the checks below.
    Tracked copy(*a);
    EXPECT_EQ(0u, copy.refCount());
    a = nullptr;
    EXPECT_EQ(1, deaths);
    EXPECT_EQ(0u, copy.refCount());
}

TEST(Ptr, TwoThreadsRacingTheFirstReferenceShareOneBlock) {
    for (int round = 0; round < 200; ++round) {
        int deaths = 0;
        auto* raw = new Tracked(&deaths);
        std::atomic<bool> go{false};
        lang::Ptr<Tracked> p1, p2;
        // Both threads spin on the flag so that their first references fall as close together as
        // possible.
        std::thread t1([&] { while (!go) {} p1 = raw; });
        std::thread t2([&] { while (!go) {} p2 = raw; });
        go = true;
        t1.join();
        t2.join();
        // Two separate blocks would each count 1, and the first release below would then delete
        // the object too early.
        EXPECT_EQ(2u, raw->refCount());
        p1 = nullptr;
        EXPECT_EQ(0, deaths);
        p2 = nullptr;
        EXPECT_EQ(1, deaths);
    }
}
