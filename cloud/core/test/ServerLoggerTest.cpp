// The server log uploader against cloudsim: batching by count and by the 5.0 s
// cycle, entry levels, switching on and off, refused and dropped batches, and
// records from several threads while batches go out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <cloudsim/SessionServices.h>
#include <core/CloudLogSink.h>
#include <core/ServerLogger.h>
#include <core/test/Await.h>
#include <identity/test/CloudFixture.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>

namespace {

using cloudtest::awaitTrue;
using qvs::ServerLogger;

const char* const PATH = "/tracer/1/apps/app/logs/sdk";

class ServerLogging : public cloudtest::CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        session.reset(identity.release());
        session->login();
        lang::event::processEvents();
        // The cloud log goes to the uploader, as in the product.
        qvs::setCloudLogSink(&ServerLogger::logRecord);
    }
    void TearDown() override {
        ServerLogger& l = ServerLogger::getInstance();
        l.clearIdentity(nullptr);
        l.flush(false);
        frames(6.0);  // the pending cycle step runs once more and stops
        // Answers still in flight log on the worker after this test: they must not
        // reach the capture that goes with the fixture, so the uploader (now off)
        // stays the sink.
        CloudFixture::TearDown();
    }
    void frames(double seconds) {
        for (int n = static_cast<int>(seconds * 10 + 0.5); n > 0; --n) {
            clock.advanceMillis(100);
            lang::event::processEvents();
        }
    }
    static void record(int level, const std::string& tag, const std::string& message) {
        lang::log::log(tag, "test", "record", 1, level, "%s", message.c_str());
    }
    // The entries of each upload, in order.
    std::vector<util::JSON::Array> batches() {
        std::vector<util::JSON::Array> out;
        for (const std::string& b : server.sessions().logBatches()) out.push_back(util::JSON::parse(b).getArray("logs"));
        return out;
    }
    // The messages of one batch's entries with the given tag.
    static std::vector<std::string> messages(const util::JSON::Array& batch, const std::string& tag) {
        std::vector<std::string> out;
        for (const auto& e : batch)
            if (e.getString("tag") == tag) out.push_back(e.getString("message"));
        return out;
    }

    size_t uploads() { return server.sessions().logBatches().size(); }

    lang::clock::ManualClock clock{1000000};
    std::shared_ptr<qvs::WexelDeviceIdentity> session;
};

TEST_F(ServerLogging, TenthRecordSendsTheBatchNineWaitForTheCycle) {
    ServerLogger& logger = ServerLogger::getInstance();
    logger.setIdentity(session);
    ASSERT_TRUE(ServerLogger::isEnabled());
    for (int i = 0; i < 10; ++i) record(lang::log::INFO, "Batch", "m" + std::to_string(i));
    ASSERT_TRUE(awaitTrue([&] { return uploads() == 1; }));
    std::vector<util::JSON::Array> b = batches();
    ASSERT_EQ(b[0].size(), 10u);
    EXPECT_EQ(messages(b[0], "Batch"),
              (std::vector<std::string>{"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9"}));
    const util::JSON& first = b[0][0];
    EXPECT_EQ(first.getString("level"), "INFO");
    EXPECT_EQ(first.get("time").type(), util::JSON::Type::Number);
    const std::string token = session->getCurrentAccessToken();
    const auto journal = server.journal();
    EXPECT_EQ(journal.back().header("X-Access-Token"), token);

    // Nine more wait for the cycle; the batch then also holds the first upload's
    // response record, so all nine went out together. (The record comes in when
    // the client has read the answer, which may be after the server counted it.)
    ASSERT_TRUE(awaitTrue([&] { return logger.pendingEntries() == 1; }));
    for (int i = 0; i < 9; ++i) record(lang::log::INFO, "Batch", "n" + std::to_string(i));
    ASSERT_TRUE(awaitTrue([&] {
        frames(5.0);
        return uploads() >= 2;
    }));
    b = batches();
    EXPECT_EQ(messages(b[1], "Batch").size(), 9u);
    bool responseEntry = false;
    for (const auto& e : b[1])
        responseEntry = responseEntry || (e.getString("tag") == "ServerLogger" && e.getString("level") == "DEBUG" &&
                                          e.getString("message").rfind("HTTP Response (request ID: ", 0) == 0);
    EXPECT_TRUE(responseEntry);
    // The second upload's response record makes the next step send again.
    ASSERT_TRUE(awaitTrue([&] {
        frames(5.0);
        return uploads() >= 3;
    }));
    // The uploads themselves are silent: no request records, no token anywhere.
    for (const auto& batch : batches())
        for (const auto& e : batch) {
            EXPECT_EQ(e.getString("message").rfind("Request (", 0), std::string::npos);
            EXPECT_EQ(e.getString("message").find(token), std::string::npos);
        }
}

// Engine records reach the uploader as their writers made them; what goes out
// shows no secret in any of the forms the mask knows.
TEST_F(ServerLogging, UploadedRecordsCarryNoToken) {
    ServerLogger::getInstance().setIdentity(session);
    const std::string t = "UPLOADEDTOKEN0001";
    const std::string records[] = {
        "answer {\"accessToken\": \"" + t + "\", \"expiresIn\": 60}",
        "X-Access-Token: " + t,
        "POST /x?refreshToken=" + t + "&a=1",
        "signature=" + t,
    };
    for (const auto& m : records) record(lang::log::ERROR, "Leaky", m);
    ServerLogger::getInstance().flush(false);
    ASSERT_TRUE(awaitTrue([&] { return uploads() >= 1; }));
    size_t seenRecords = 0;
    for (const auto& batch : batches()) {
        for (const std::string& m : messages(batch, "Leaky")) {
            ++seenRecords;
            EXPECT_EQ(m.find(t), std::string::npos) << m;
        }
    }
    EXPECT_EQ(seenRecords, 4u);
}

TEST_F(ServerLogging, EntryLevels) {
    ServerLogger::getInstance().setIdentity(session);
    const int levels[] = {0, 1, 2, 3, 4, 5, 7, -1, 8, 9};
    for (int level : levels) record(level, "Levels", std::to_string(level));
    ASSERT_TRUE(awaitTrue([&] { return uploads() == 1; }));
    std::vector<std::string> names;
    const auto b = batches();
    for (const auto& e : b[0]) names.push_back(e.getString("level"));
    EXPECT_EQ(names, (std::vector<std::string>{"OFF", "ERROR", "WARN", "INFO", "DEBUG", "OFF", "OFF", "OFF", "OFF",
                                               "OFF"}));
}

TEST_F(ServerLogging, SwitchingOnAndOff) {
    ServerLogger& logger = ServerLogger::getInstance();
    logger.setIdentity(session);
    auto other = std::make_shared<qvs::WexelDeviceIdentity>(server.url(), "app", "1.0", cloudtest::SECRET, "", "",
                                                             "", "");
    logger.clearIdentity(other.get());  // another identity: stays on
    EXPECT_TRUE(ServerLogger::isEnabled());
    logger.clearIdentity(session.get());
    EXPECT_FALSE(ServerLogger::isEnabled());
    record(lang::log::INFO, "Off", "ignored");
    logger.setIdentity(session);
    logger.clearIdentity(nullptr);
    EXPECT_FALSE(ServerLogger::isEnabled());

    // Refusals: 204 changes nothing, 403 switches off.
    const struct {
        int status;
        bool onAfter;
    } answers[] = {{204, true}, {403, false}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.status);
        logger.setIdentity(session);
        server.clearJournal();
        reply(PATH, a.status, "");
        for (int i = 0; i < 10; ++i) record(lang::log::INFO, "Refusal", std::to_string(i));
        ASSERT_TRUE(awaitTrue([&] { return server.count(PATH) == 1; }));
        // The answer is handled on the worker; a 403 then switches off.
        if (!a.onAfter) {
            ASSERT_TRUE(awaitTrue([&] { return !ServerLogger::isEnabled(); }));
        }
        EXPECT_EQ(ServerLogger::isEnabled(), a.onAfter);
        logger.clearIdentity(nullptr);
    }
}

TEST_F(ServerLogging, BatchOfAGoneIdentityIsDropped) {
    ServerLogger& logger = ServerLogger::getInstance();
    {
        auto shortLived = std::make_shared<qvs::WexelDeviceIdentity>(server.url(), "app", "1.0", cloudtest::SECRET,
                                                                      "", "", "", "");
        shortLived->login();
        logger.setIdentity(shortLived);
    }
    for (int i = 0; i < 10; ++i) record(lang::log::INFO, "Dropped", std::to_string(i));
    logger.setIdentity(session);
    for (int i = 0; i < 10; ++i) record(lang::log::INFO, "Kept", std::to_string(i));
    ASSERT_TRUE(awaitTrue([&] { return uploads() >= 1; }));
    const auto b = batches();
    EXPECT_TRUE(messages(b[0], "Dropped").empty());
    EXPECT_EQ(messages(b[0], "Kept").size(), 10u);
}

TEST_F(ServerLogging, RecordsFromFourThreadsWhileBatchesGoOut) {
    ServerLogger::getInstance().setIdentity(session);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) record(lang::log::DEBUG, "Four", std::to_string(t * 1000 + i));
        });
    for (int i = 0; i < 20; ++i) frames(0.5);
    for (auto& t : threads) t.join();
    ServerLogger::getInstance().flush(false);
    std::set<std::string> seen;
    ASSERT_TRUE(awaitTrue([&] {
        seen.clear();
        for (const auto& b : batches())
            for (const auto& m : messages(b, "Four")) seen.insert(m);
        return seen.size() == 400;
    }));
}

TEST(ServerLoggerFirstUse, ExpiredIdentityLeavesItOff) {
    // A fresh process: the switch-on rule depends on what earlier calls set.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            std::weak_ptr<qvs::IdentitySessionBase> expired;
            {
                auto gone = std::make_shared<qvs::WexelDeviceIdentity>("http://127.0.0.1:1", "app", "1.0", "s", "",
                                                                        "", "", "");
                expired = gone;
            }
            ServerLogger::getInstance().setIdentity(expired);
            std::_Exit(ServerLogger::isEnabled() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

// While the uploader is the sink and logging is off, cloud log lines are not
// wanted (callers skip masking bodies); a test's own sink always wants them.
TEST_F(ServerLogging, CloudLogLinesAreWantedOnlyWhileSomeoneTakesThem) {
    EXPECT_FALSE(ServerLogger::isEnabled());
    EXPECT_FALSE(qvs::isCloudLogWanted());
    ServerLogger::getInstance().setIdentity(session);
    EXPECT_TRUE(qvs::isCloudLogWanted());
    ServerLogger::getInstance().clearIdentity(nullptr);
    EXPECT_FALSE(qvs::isCloudLogWanted());
    const qvs::CloudLogSink uploader = qvs::setCloudLogSink([](const lang::log::Record&) {});
    EXPECT_TRUE(qvs::isCloudLogWanted());
    qvs::setCloudLogSink(uploader);
}

namespace {

// Log text is any bytes (an asset name from a server, a path): the upload is
// JSON, so such bytes go out as U+FFFD and the batch stays sendable.
TEST_F(ServerLogging, RecordsThatAreNotUTF8GoOutWithReplacementCharacters) {
    ServerLogger& logger = ServerLogger::getInstance();
    logger.setIdentity(session);
    record(lang::log::INFO, "Bytes\xff", "name \xc0\xaf and \xe2\x82\xac");
    for (int i = 0; i < 9; ++i) record(lang::log::INFO, "Bytes", "m" + std::to_string(i));
    ASSERT_TRUE(awaitTrue([&] { return uploads() == 1; }));
    const std::vector<util::JSON::Array> b = batches();
    EXPECT_EQ(messages(b[0], "Bytes\xef\xbf\xbd"), (std::vector<std::string>{"name \xef\xbf\xbd\xef\xbf\xbd and \xe2\x82\xac"}));
    EXPECT_EQ(messages(b[0], "Bytes").size(), 9u);
}

}  // namespace
