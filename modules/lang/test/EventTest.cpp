#include <gtest/gtest.h>

#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <lang/Thread.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using lang::Ptr;
using lang::event::Event;
using lang::event::EventProcessor;
using lang::event::Link;

namespace {

struct ErrorCollector : lang::log::Listener {
    std::vector<lang::log::Record> records;
    void onLog(const lang::log::Record& r) override { records.push_back(r); }
    ErrorCollector() { lang::log::addLogListener(this); }
    ~ErrorCollector() override { lang::log::removeLogListener(this); }
};

const Event<void(int)> NUMBER("EventTest.NUMBER");
const Event<void()> PING("EventTest.PING");
const Event<void(const std::string&, bool)> TEXT("EventTest.TEXT");

}  // namespace

TEST(Event, RecordsKeepNamesAndTypes) {
    EXPECT_STREQ("EventTest.PING", PING.name().c_str());
    EXPECT_STREQ("N4lang5event5EventIFvvEvEE", PING.typeName().c_str());
    EXPECT_NE(PING, NUMBER);
    Event<void()> copy(PING);
    EXPECT_EQ(PING, copy);
    Event<void()> unnamed;
    EXPECT_STREQ("<na>", unnamed.name().c_str());
    EXPECT_LT(PING.id(), unnamed.id());
    // A second registration of an id keeps the names it was first given.
    Event<void()> again(static_cast<int>(PING.id()), "Other", "Other");
    EXPECT_STREQ("EventTest.PING", again.name().c_str());
    EXPECT_EQ(0u, unnamed.decLinkCount());
}

// Run-time events made on several threads at once: every one gets its own id and
// its own record (ids and the registry are shared by all threads).
TEST(Event, EventsMadeOnManyThreadsGetDistinctIdsAndRecords) {
    constexpr int THREADS = 4, EACH = 200;
    std::vector<std::vector<Event<void()>>> made(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < EACH; ++i) made[t].emplace_back();
        });
    for (auto& th : threads) th.join();
    std::set<uint32_t> ids;
    for (const auto& list : made)
        for (const auto& e : list) {
            EXPECT_TRUE(ids.insert(e.id()).second) << e.id();
            EXPECT_EQ(e.id(), Event<void()>(static_cast<int>(e.id()), "x", "y").id());
            EXPECT_STREQ("<na>", e.name().c_str());
        }
    EXPECT_EQ(static_cast<size_t>(THREADS * EACH), ids.size());
}

TEST(EventProcessor, ListenersRunInOrderOfConnection) {
    EventProcessor p("test", "queue");
    std::string order;
    Ptr<Link> late;
    Ptr<Link> a = p.doListen(NUMBER, [&](int v) {
        order += "A" + std::to_string(v);
        if (!late) late = p.doListen(NUMBER, [&](int w) { order += "L" + std::to_string(w); });
    });
    Ptr<Link> b = p.doListen(NUMBER, [&](int v) { order += "B" + std::to_string(v); });
    EXPECT_EQ(Link::CONNECTED, a->getStatus());
    EXPECT_EQ(2u, NUMBER.linkCount());
    p.dispatch(NUMBER, 1);
    EXPECT_EQ("A1B1", order);  // connected during the dispatch: from the next one on
    p.dispatch(NUMBER, 2);
    EXPECT_EQ("A1B1A2B2L2", order);
    p.dispatchLast(NUMBER, 3);
    EXPECT_EQ("A1B1A2B2L2L3", order);
    a = b = late = nullptr;
    EXPECT_EQ(0u, NUMBER.linkCount());
    p.dispatch(NUMBER, 4);
    EXPECT_EQ("A1B1A2B2L2L3", order);
}

TEST(EventProcessor, UnconnectedLinkAndUnheardEvents) {
    EventProcessor p("test", "queue");
    int calls = 0;
    p.dispatch(PING);  // never had a listener
    Ptr<Link> idle = p.doListen(PING, [&] { ++calls; }, false);
    EXPECT_EQ(Link::DISCONNECTED, idle->getStatus());
    p.dispatch(PING);
    EXPECT_EQ(0, calls);
    idle->connect();
    idle->connect();  // already connected: no second handle
    p.dispatch(PING);
    EXPECT_EQ(1, calls);
    // A listener on another processor does not make this one deliver.
    EventProcessor other("other", "queue");
    Ptr<Link> elsewhere = other.doListen(TEXT, [&](const std::string&, bool) { ++calls; });
    p.dispatch(TEXT, "x", true);
    EXPECT_EQ(1, calls);
    other.dispatch(TEXT, std::string("y"), false);
    EXPECT_EQ(2, calls);
}

TEST(EventProcessor, ListenerThatLeavesDuringDispatch) {
    EventProcessor p("test", "queue");
    std::string order;
    auto alive = std::make_shared<int>(0);
    Ptr<Link> a, b, c;
    a = p.doListen(PING, [&order, &a, alive] {
        a = nullptr;  // drops its own link while running
        ++*alive;     // the callable and its captures must still be there
        order += 'A';
    });
    b = p.doListen(PING, [&] {
        order += 'B';
        c = nullptr;  // drops a later listener: it is skipped
    });
    c = p.doListen(PING, [&] { order += 'C'; });
    p.dispatch(PING);
    EXPECT_EQ("AB", order);
    EXPECT_EQ(1, *alive);
    EXPECT_EQ(1, alive.use_count());  // the departed callable was freed at the end
    p.dispatch(PING);                  // storage idle again, no error
    EXPECT_EQ("ABB", order);
}

TEST(EventProcessor, RecursiveDispatchIsReportedAndTheOuterOneContinues) {
    EventProcessor p("test", "queue");
    ErrorCollector log;
    std::string caught;
    int second = 0;
    Ptr<Link> a = p.doListen(PING, [&] {
        try {
            p.dispatch(PING);
        } catch (const lang::Exception& e) {
            caught = e.what();
        }
    });
    Ptr<Link> b = p.doListen(PING, [&] { ++second; });
    p.dispatch(PING);
    EXPECT_EQ("Recursive call, event = 'EventTest.PING'", caught);
    EXPECT_EQ(1, second);
    ASSERT_EQ(1u, log.records.size());
    const lang::log::Record& r = log.records[0];
    EXPECT_EQ("EventProcessor", r.tag);
    EXPECT_EQ(lang::log::ERROR, r.level);
    EXPECT_STREQ("lang/source/Event", r.file);
    EXPECT_STREQ("diagnostics", r.function);
    EXPECT_EQ(caught, r.message);
}

TEST(EventProcessor, DispatchAfterAListenerLeftIsDirty) {
    EventProcessor p("test", "queue");
    ErrorCollector log;
    std::string caught;
    Ptr<Link> a, b;
    a = p.doListen(NUMBER, [&](int) { a = nullptr; });
    b = p.doListen(NUMBER, [&](int) {
        try {
            p.dispatch(NUMBER, 2);
        } catch (const lang::Exception& e) {
            caught = e.what();
        }
    });
    p.dispatch(NUMBER, 1);
    EXPECT_EQ("Event storage dirty, event = 'EventTest.NUMBER'", caught);
    EXPECT_EQ(caught, log.records.at(0).message);
    EXPECT_EQ(1u, NUMBER.linkCount());
}

// With its only listener gone, the event has no listener anywhere: dispatching
// it again before the running dispatch ends does nothing.
TEST(EventProcessor, DispatchAfterTheOnlyListenerLeftIsQuiet) {
    EventProcessor p("test", "queue");
    const Event<void(int)> lone;  // a fresh record: no stale count of other tests
    ErrorCollector log;
    int calls = 0;
    Ptr<Link> a;
    a = p.doListen(lone, [&](int v) {
        ++calls;
        a = nullptr;
        p.dispatch(lone, v + 1);
    });
    p.dispatch(lone, 1);
    EXPECT_EQ(1, calls);
    EXPECT_TRUE(log.records.empty());
    EXPECT_EQ(0u, lone.linkCount());
}

TEST(EventProcessor, ListenerExceptionPropagatesAfterCleanUp) {
    EventProcessor p("test", "queue");
    int calls = 0;
    Ptr<Link> a, b;
    a = p.doListen(PING, [&] {
        ++calls;
        a = nullptr;
        throw std::runtime_error("listener failed");
    });
    b = p.doListen(PING, [&] { ++calls; });
    EXPECT_THROW(p.dispatch(PING), std::runtime_error);
    EXPECT_EQ(1, calls);
    p.dispatch(PING);  // idle again; the departed listener is gone
    EXPECT_EQ(2, calls);
}

TEST(EventProcessor, LinksOutliveTheirProcessor) {
    Ptr<Link> link, other;
    auto token = std::make_shared<int>(0);
    {
        EventProcessor p("short-lived", "queue");
        link = p.doListen(PING, [] {});
        other = p.doListen(NUMBER, [token](int) {});
        EXPECT_EQ(Link::CONNECTED, link->getStatus());
        p.enqueueFunction(0, [token] { ++*token; }, 0.0f);  // pending: dropped unrun
    }
    EXPECT_EQ(Link::INVALID, link->getStatus());
    EXPECT_EQ(Link::INVALID, other->getStatus());
    link = nullptr;  // no call back into the destroyed processor
    other = nullptr;
    EXPECT_EQ(1, token.use_count());
    EXPECT_EQ(0, *token);
}

TEST(EventProcessor, QueuedDeliveryUsesValuesOfTheMomentOfEnqueueing) {
    EventProcessor p("test", "queue");
    std::vector<std::string> got;
    Ptr<Link> l = p.doListen(TEXT, [&](const std::string& s, bool flag) { got.push_back(s + (flag ? "+" : "-")); });
    std::string value = "first";
    p.enqueue(0, 0.0f, TEXT, value, true);
    value = "second";
    p.enqueue(0, 0.15f, TEXT, value, false);
    p.enqueue(0, -1.0f, TEXT, "third", true);
    EXPECT_TRUE(got.empty());
    p.process(0.1f);
    EXPECT_EQ((std::vector<std::string>{"third+", "first+"}), got);
    p.process(0.1f);
    p.process(0.1f);
    EXPECT_EQ((std::vector<std::string>{"third+", "first+", "second-"}), got);
    EXPECT_THROW(p.enqueueFunction(1, [] {}, 0.0f), std::out_of_range);
}

TEST(EventProcessor, WorkerPostsRunOnTheNextPumpOfTheDefaultProcessor) {
    EventProcessor& def = EventProcessor::getDefault();
    EXPECT_STREQ("DefaultEventProcessor", def.name().c_str());
    EXPECT_EQ(&def, &EventProcessor::getDefault());
    EXPECT_STREQ("RUN", lang::event::RUN.name().c_str());
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    int runs = 0;
    lang::Thread worker([&] {
        def.enqueue(0, 0.0f, lang::event::RUN, std::function<void()>([&] {
            ranOn = std::this_thread::get_id();
            ++runs;
        }));
    }, true);
    worker.join();
    EXPECT_EQ(0, runs);
    lang::event::processEvents(0.0f);
    EXPECT_EQ(1, runs);
    EXPECT_EQ(mainThread, ranOn);
    lang::event::processEvents(0.0f);
    EXPECT_EQ(1, runs);
}

TEST(EventProcessor, ClockDrivenPumpCountsDelaysInClampedFrameSteps) {
    lang::clock::ManualClock clock(1000000000u);
    lang::event::processEvents();  // first pump at this clock: step 0
    int pumps = 0, ranAt = 0;
    auto post = [&](float delay) {
        pumps = ranAt = 0;
        EventProcessor::getDefault().enqueue(0, delay, lang::event::RUN,
                                             std::function<void()>([&] { ranAt = pumps; }));
    };
    auto pump = [&](uint64_t stepMillis) {
        clock.advanceMillis(stepMillis);
        ++pumps;
        lang::event::processEvents();
    };
    // The pump (1-based) that ran the posted call, each a step of stepMillis.
    auto pumpUntilRun = [&](uint64_t stepMillis) {
        while (ranAt == 0 && pumps < 10) pump(stepMillis);
        return ranAt;
    };
    post(0.25f);
    EXPECT_EQ(4, pumpUntilRun(100));

    // A long frame counts as 0.1 s: 0.15 -> 0.05 -> -0.05, run at the third.
    post(0.15f);
    EXPECT_EQ(3, pumpUntilRun(5000));

    // Time standing still (or going back) is a step of 0.
    post(0.01f);
    for (int i = 0; i < 3; ++i) pump(0);
    EXPECT_EQ(0, ranAt);
    pump(20);
    pump(0);
    EXPECT_EQ(5, ranAt);
}

// A dispatch finds its storage through the event's record; the storage of an
// event goes away with its last listener and a later connection makes a new one.
// A listener elsewhere keeps the link count up, so that every dispatch here
// really looks for the storage (a stale entry would be a use after free).
TEST(EventProcessor, StorageLookupFollowsListenersComingAndGoing) {
    EventProcessor p("test", "queue");
    EventProcessor other("other", "queue");
    const uint64_t linksBefore = NUMBER.linkCount();
    Ptr<Link> keepCounting = other.doListen(NUMBER, [](int) {});
    std::string order;
    Ptr<Link> a;
    a = p.doListen(NUMBER, [&](int v) {
        order += "A" + std::to_string(v);
        a = nullptr;  // the last listener leaves: the storage goes at the end
    });
    p.dispatch(NUMBER, 1);
    p.dispatch(NUMBER, 2);  // no storage any more: nothing runs, no error
    EXPECT_EQ("A1", order);

    Ptr<Link> b = p.doListen(NUMBER, [&](int v) { order += "B" + std::to_string(v); });
    p.dispatch(NUMBER, 3);
    p.dispatch(NUMBER, 4);
    EXPECT_EQ("A1B3B4", order);

    b = nullptr;  // leaves while idle: the storage goes at once
    p.dispatch(NUMBER, 5);
    Ptr<Link> c = p.doListen(NUMBER, [&](int v) { order += "C" + std::to_string(v); });
    p.dispatch(NUMBER, 6);
    EXPECT_EQ("A1B3B4C6", order);
    EXPECT_EQ(linksBefore + 2, NUMBER.linkCount());
}

// Many events, dispatched in turns and from inside each other's listeners: each
// reaches its own listeners only, also after one of them lost its storage while
// another event had made a new one.
TEST(EventProcessor, ManyEventsOnOneProcessorKeepTheirOwnListeners) {
    constexpr int EVENTS = 20;
    EventProcessor p("test", "queue");
    EventProcessor other("other", "queue");
    std::vector<Event<void(int)>> events(EVENTS);
    std::vector<Ptr<Link>> links(EVENTS), counted;
    std::vector<int> got(EVENTS, 0);
    for (int k = 0; k < EVENTS; ++k) {
        counted.push_back(other.doListen(events[k], [](int) {}));
        links[k] = p.doListen(events[k], [&got, k](int v) { got[k] += v; });
    }
    for (int round = 1; round <= 2; ++round)
        for (int k = 0; k < EVENTS; ++k) p.dispatch(events[k], k + 1);
    for (int k = 0; k < EVENTS; ++k) EXPECT_EQ(2 * (k + 1), got[k]) << k;

    // A second listener of event 0 dispatches every other event, then leaves.
    Ptr<Link> nester;
    nester = p.doListen(events[0], [&](int) {
        for (int k = 1; k < EVENTS; ++k) p.dispatch(events[k], 100);
        nester = nullptr;
    });
    std::fill(got.begin(), got.end(), 0);
    p.dispatch(events[0], 1);  // the first listener, then the nested dispatches
    p.dispatch(events[0], 1);  // the first listener only
    for (int k = 1; k < EVENTS; ++k) p.dispatch(events[k], 1);
    EXPECT_EQ(2, got[0]);
    for (int k = 1; k < EVENTS; ++k) EXPECT_EQ(101, got[k]) << k;

    // Every storage goes; a new listener of each event is the only one called.
    links.assign(EVENTS, nullptr);
    std::fill(got.begin(), got.end(), 0);
    for (int k = 0; k < EVENTS; ++k) p.dispatch(events[k], 1);
    for (int k = EVENTS - 1; k >= 0; --k) links[k] = p.doListen(events[k], [&got, k](int v) { got[k] += v * 10; });
    for (int k = 0; k < EVENTS; ++k) p.dispatch(events[k], 1);
    for (int k = 0; k < EVENTS; ++k) EXPECT_EQ(10, got[k]) << k;
}

// A run-time event belongs to some object (a timer); a listener may destroy that
// object and leave during the dispatch. The end of the dispatch does not read the
// event object any more.
TEST(EventProcessor, ListenerMayDestroyTheEventObjectItIsCalledFor) {
    EventProcessor p("test", "queue");
    auto owned = std::make_unique<Event<void()>>();
    const Event<void()> same(*owned);
    int calls = 0;
    Ptr<Link> a, b;
    a = p.doListen(*owned, [&] {
        ++calls;
        a = nullptr;
        owned.reset();
    });
    b = p.doListen(*owned, [&] { ++calls; });
    p.dispatch(*owned);
    EXPECT_EQ(2, calls);
    p.dispatch(same);  // idle again, the departed listener gone
    EXPECT_EQ(3, calls);
}

// The first listener is called through a copy of its entry: it follows the
// listener that leaves during a dispatch, the one connected in its place, and
// the compaction at the end of the dispatch.
TEST(EventProcessor, FirstListenerReplacedDuringDispatch) {
    EventProcessor p("test", "queue");
    const uint64_t linksBefore = NUMBER.linkCount();
    std::string order;
    Ptr<Link> a, b, c;
    a = p.doListen(NUMBER, [&](int v) {
        order += "A" + std::to_string(v);
        a = nullptr;
        c = p.doListen(NUMBER, [&](int w) { order += "C" + std::to_string(w); });
    });
    p.dispatch(NUMBER, 1);
    p.dispatch(NUMBER, 2);
    p.dispatchLast(NUMBER, 3);
    EXPECT_EQ("A1C2C3", order);

    b = p.doListen(NUMBER, [&](int v) {
        order += "B" + std::to_string(v);
        c = nullptr;  // the first listener, already called, leaves
    });
    p.dispatch(NUMBER, 4);
    p.dispatch(NUMBER, 5);
    p.dispatchLast(NUMBER, 6);
    EXPECT_EQ("A1C2C3C4B4B5B6", order);
    b = nullptr;
    EXPECT_EQ(linksBefore, NUMBER.linkCount());
}

// More processors alive at once than have a column of their own in the event
// records: each reaches only its own listeners, and a processor made after
// others went away finds none of theirs (a stale column would be a use after
// free).
TEST(EventProcessor, ManyProcessorsKeepTheirOwnListeners) {
    constexpr int PROCESSORS = 20;
    std::vector<std::unique_ptr<EventProcessor>> processors;
    std::vector<Ptr<Link>> links;
    std::vector<int> got(PROCESSORS, 0);
    for (int k = 0; k < PROCESSORS; ++k) {
        processors.emplace_back(new EventProcessor("test", nullptr));
        links.push_back(processors[k]->doListen(NUMBER, [&got, k](int v) { got[k] += v; }));
    }
    for (int k = 0; k < PROCESSORS; ++k) processors[k]->dispatch(NUMBER, k + 1);
    for (int k = 0; k < PROCESSORS; ++k) EXPECT_EQ(k + 1, got[k]) << k;

    // The first half goes with its listeners still connected; new processors
    // take their places and see nothing until they listen themselves.
    std::fill(got.begin(), got.end(), 0);
    for (int k = 0; k < PROCESSORS / 2; ++k) {
        processors[k].reset(new EventProcessor("again", nullptr));
        processors[k]->dispatch(NUMBER, 1000);
        links[k] = processors[k]->doListen(NUMBER, [&got, k](int v) { got[k] -= v; });
    }
    for (int k = 0; k < PROCESSORS; ++k) EXPECT_EQ(0, got[k]) << k;
    std::fill(got.begin(), got.end(), 0);
    for (int k = 0; k < PROCESSORS; ++k) processors[k]->dispatch(NUMBER, k + 1);
    for (int k = 0; k < PROCESSORS; ++k) EXPECT_EQ(k < PROCESSORS / 2 ? -(k + 1) : k + 1, got[k]) << k;
}
