// The pipeline from the engine's analytics dispatch into the queue: the merge of
// the common parameters, start once, the dispatcher woken by the queue, and
// teardown with and without start.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <analytics/AnalyticsLogListener.h>
#include <analytics/EventDispatcher.h>
#include <analytics/SessionManager.h>
#include <identity/WexelDeviceIdentity.h>
#include <io/test/TempDir.h>
#include <lang/Analytics.h>

namespace {

using qvs::analytics::EventQueue;
using Params = std::map<std::string, std::string>;

// Gives each test a fresh temporary folder and an identity session. The app data path is set
// before the identity is made. The folder is declared first, so it outlives the fixture's own
// reference to the identity.
class Analytics : public ::testing::Test {
protected:
    void SetUp() override {
        io::setAppDataPath(dir.path + "/");
        identity = std::make_shared<qvs::WexelDeviceIdentity>("http://127.0.0.1:9", "app", "1.0", "secret", "",
                                                              "", "", "");
    }
    iotest::TempDir dir;
    std::shared_ptr<qvs::IdentitySessionBase> identity;
};

// Every record it is given; registered beside the pipeline.
class Probe : public lang::analytics::Listener {
public:
    void onAnalyticsEvent(const lang::analytics::Record& r) override { names.push_back(r.name); }
    std::vector<std::string> names;
};

// Calls the listener directly, so neither the engine's dispatch nor an identity is needed.
TEST(AnalyticsLogListener, MergesCommonParametersAndTheEventsValueWins) {
    EventQueue queue(30);
    qvs::analytics::AnalyticsLogListener listener(queue);
    lang::analytics::Record common;
    // Time and name are filled in to show that neither reaches the queued record.
    common.timestamp = 5;
    common.name = "common";
    common.params = {{"a", "2"}, {"b", "3"}};
    listener.setCommonRecord(common);

    lang::analytics::Record event;
    event.timestamp = 1234567890123ull;
    event.name = "level_end";
    event.params = {{"a", "1"}, {"c", "4"}};
    listener.receive(event);

    // The whole common record is replaced, not added to: the second queued event has d but no
    // longer b.
    common.params = {{"d", "5"}};
    listener.storeAnalyticsEvent(common);  // the same replacement through the base
    listener.onAnalyticsEvent(event);

    const auto held = queue.snapshot();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].timestamp, 1234567890123ull);
    EXPECT_EQ(held[0].name, "level_end");
    // Both records have a, and the event's 1 stays over the common 2; b comes from the common
    // record and c from the event.
    EXPECT_EQ(held[0].params, (Params{{"a", "1"}, {"b", "3"}, {"c", "4"}}));
    EXPECT_EQ(held[1].params, (Params{{"a", "1"}, {"c", "4"}, {"d", "5"}}));
}

TEST_F(Analytics, EventsReachTheQueueOnlyAfterStartAndOnceAfterASecondStart) {
    qvs::analytics::SessionManager manager(identity);
    // The manager's listener exists but is not yet registered, so this event is not queued, nor is
    // it delivered later by start.
    lang::analytics::analyticsEvent("before", {});
    EXPECT_EQ(manager.queue().size(), 0u);
    manager.start();
    // Returns at once because the manager is already listening; the single record below shows that
    // the event was not delivered twice.
    manager.start();
    lang::analytics::analyticsEvent("after", {{"k", "v"}});
    const auto held = manager.queue().snapshot();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].name, "after");
    EXPECT_EQ(held[0].params, (Params{{"k", "v"}}));
    // The test passes no time, so a nonzero timestamp must have been filled in by the dispatch.
    EXPECT_GT(held[0].timestamp, 0u);
}

TEST_F(Analytics, DeletingAManagerLeavesOtherListenersRegistered) {
    Probe probe;
    lang::analytics::addAnalyticsListener(&probe);
    // Covers both paths of the destructor: without start it skips the unregistering, with start it
    // must do it.
    for (bool started : {false, true}) {
        SCOPED_TRACE(started);
        {
            qvs::analytics::SessionManager manager(identity);
            if (started) manager.start();
        }
        // A manager's listener left registered would be used after deletion here.
        lang::analytics::analyticsEvent(started ? "after-started" : "after-unstarted", {});
    }
    // The probe is a local object, so it has to be unregistered before it goes out of scope.
    lang::analytics::removeAnalyticsListener(&probe);
    // One entry for each event, in order: the probe stayed registered through both teardowns and
    // was called once each time.
    EXPECT_EQ(probe.names, (std::vector<std::string>{"after-unstarted", "after-started"}));
}

TEST_F(Analytics, TheDispatcherIsWokenByTheThirtiethEventAndLeavesTheQueueAlone) {
    // Declared outside the block so that it outlives the dispatcher, whose destructor still uses
    // it.
    EventQueue queue(30);
    {
        qvs::analytics::EventDispatcher dispatcher(identity, queue, 60000, 5000000);
        EXPECT_EQ(dispatcher.name(), "Analytics");
        // 29 pushes leave the queue's counter one short of the threshold, so the signal is still
        // unset; the next push sets it.
        for (int i = 0; i < 29; ++i) queue.push(lang::analytics::Record());
        EXPECT_FALSE(dispatcher.isWakeSignalled());
        queue.push(lang::analytics::Record());
        EXPECT_TRUE(dispatcher.isWakeSignalled());
        dispatcher.onQueueNotify(7);  // ignored
        EXPECT_EQ(queue.size(), 30u);
    }
    // Unregistered: the next notification finds no dispatcher.
    for (int i = 0; i < 30; ++i) queue.push(lang::analytics::Record());
    // The 30 records from before and the 30 new ones are all still held: the dispatcher took none,
    // neither while alive nor during its destruction.
    EXPECT_EQ(queue.size(), 60u);
}

}  // namespace
