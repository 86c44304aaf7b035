// The real "AnalyticsManager": "Session_ID" stamping, the four Lua argument
// shapes, the engine dispatch before the SDK wrapper, and the SDK key setting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <GameLua/services/CloudAnalyticsManager.h>
#include <analyticssdk/AnalyticsSdk.h>
#include <io/AppFolders.h>
#include <io/ByteArrayInputStream.h>
#include <io/test/TempDir.h>
#include <lang/Analytics.h>
#include <lang/Log.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>

namespace {

using services::CloudAnalyticsManager;
using Params = std::map<std::string, std::string>;

struct Event {
    std::string name;
    Params params;
    size_t sdkEventsBefore;  // SDK events at the moment the engine dispatch saw this one
};

// Both listener lists take a raw pointer to this object, so registration spans exactly its
// lifetime: the destructor takes it out of both before the vectors go.
class Recorder : public lang::analytics::Listener, public lang::log::Listener {
public:
    Recorder() {
        lang::analytics::addAnalyticsListener(this);
        lang::log::addLogListener(this);
    }
    ~Recorder() override {
        lang::analytics::removeAnalyticsListener(this);
        lang::log::removeLogListener(this);
    }
    // Reading the SDK's event count inside the callback is what captures the order of the two
    // deliveries; by the end of a test both lists are full and the order can no longer be told.
    void onAnalyticsEvent(const lang::analytics::Record& r) override {
        events.push_back({r.name, r.params, platform::AnalyticsSdk::events().size()});
    }
    void onLog(const lang::log::Record& r) override { logs.push_back(r.message); }
    std::vector<Event> events;
    std::vector<std::string> logs;
};

class AnalyticsManagerObject : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder appends its log to the data folder: keep it out of the
        // folder the tests run in.
        io::setAppDataPath(data.path + "/");
        // The SDK's events and session key are static, and the environment belongs to the process,
        // so both are cleared before and after each test; otherwise one test's key or events would
        // show up in the next.
        platform::AnalyticsSdk::reset();
        unsetenv(CloudAnalyticsManager::API_KEY_SETTING);
    }
    void TearDown() override {
        platform::AnalyticsSdk::reset();
        unsetenv(CloudAnalyticsManager::API_KEY_SETTING);
    }
    void run(const std::string& code) {
        io::ByteArrayInputStream in(code.data(), code.size());
        lua.execute(&in, "=test", nullptr);
    }
    iotest::FolderGuard folders;
    iotest::TempDir data;
    lua::LuaState lua;
    // Declared last, so destroyed first: it stops listening before the Lua state and the temporary
    // folder go.
    Recorder recorder;
};

TEST_F(AnalyticsManagerObject, LuaShapesAreStampedAndReachTheEngineBeforeTheSdk) {
    CloudAnalyticsManager manager(nullptr, &lua, 7);
    manager.start();
    // In the 'table' call just a = '1' survives: b has a number as its value, 3 is not a string
    // key, and the stamp replaces the script's own Session_ID. A lone string becomes a key with an
    // empty value; a lone number, or three arguments after the name, add no parameters, yet the
    // event is still sent.
    run("AnalyticsManager.logEvent('alone')\n"
        "AnalyticsManager.logEvent('flag', 'seen')\n"
        "AnalyticsManager.logEvent('table', {a = '1', b = 2, [3] = 'c', Session_ID = 'mine'})\n"
        "AnalyticsManager.logEvent('pair', 'k', 'v')\n"
        "AnalyticsManager.logEvent('number', 5)\n"
        "AnalyticsManager.logEvent('four', 'a', 'b', 'c')");
    // The call returns the count after the increment, 7 + 1 = 8. Events sent earlier keep their
    // stamp of 7, and the next one carries 8.
    EXPECT_EQ(manager.incrementSessionCount(), 8);
    manager.logEvent("Session Started", "Customer_ID", "apple");
    const std::vector<std::pair<std::string, Params>> expected{
        {"alone", {{"Session_ID", "7"}}},
        {"flag", {{"Session_ID", "7"}, {"seen", ""}}},
        {"table", {{"Session_ID", "7"}, {"a", "1"}}},
        {"pair", {{"Session_ID", "7"}, {"k", "v"}}},
        {"number", {{"Session_ID", "7"}}},
        {"four", {{"Session_ID", "7"}}},
        {"Session Started", {{"Customer_ID", "apple"}, {"Session_ID", "8"}}},
    };
    // The sizes are asserted, not just expected, because the loop indexes both lists by the
    // position in the expected one.
    ASSERT_EQ(recorder.events.size(), expected.size());
    const auto& sdk = platform::AnalyticsSdk::events();
    ASSERT_EQ(sdk.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(recorder.events[i].name, expected[i].first);
        EXPECT_EQ(recorder.events[i].params, expected[i].second);
        // With one SDK event per call, event i must find i events there; had the SDK been served
        // first, it would find i + 1.
        EXPECT_EQ(recorder.events[i].sdkEventsBefore, i);  // the SDK had not seen it yet
        EXPECT_EQ(sdk[i].name, expected[i].first);
        EXPECT_EQ(sdk[i].parameters, expected[i].second);
    }
}

// The third call has a valid name but a number as the value of a pair, which raises, whereas a
// lone number after the name is tolerated. The arguments are read before anything is dispatched,
// so a failed call leaves no partial event in either list.
TEST_F(AnalyticsManagerObject, ANameThatIsNoStringRaisesTheTypedReadErrorAndSendsNothing) {
    CloudAnalyticsManager manager(nullptr, &lua, 1);
    for (const char* call : {"AnalyticsManager.logEvent()", "AnalyticsManager.logEvent({})",
                             "AnalyticsManager.logEvent('x', 'k', 3)"}) {
        SCOPED_TRACE(call);
        EXPECT_THROW(run(call), lua::LuaException);
    }
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(platform::AnalyticsSdk::events().empty());
}

TEST_F(AnalyticsManagerObject, TheSdkKeyIsASettingAndNeverLogged) {
    {
        CloudAnalyticsManager builtIn(nullptr, &lua, 1);
        builtIn.start();
        const std::string key = platform::AnalyticsSdk::sessionKey();
        EXPECT_EQ(key.size(), 20u);
        // npos here means that no character falls outside capitals and digits.
        EXPECT_EQ(key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos);
    }
    // Set before the second manager is made and started; the inner scope has already destroyed the
    // first one, which used the same Lua state.
    setenv(CloudAnalyticsManager::API_KEY_SETTING, "ZZZZ1111ZZZZ1111ZZZZ", 1);
    CloudAnalyticsManager configured(nullptr, &lua, 1);
    configured.start();
    EXPECT_EQ(platform::AnalyticsSdk::sessionKey(), "ZZZZ1111ZZZZ1111ZZZZ");
    // Finding this message shows that the session start did write to the log, so the searches for
    // the keys did not pass merely because nothing was recorded.
    bool missing = false;
    for (const auto& m : recorder.logs) {
        EXPECT_EQ(m.find("ZZZZ1111ZZZZ1111ZZZZ"), std::string::npos) << m;
        EXPECT_EQ(m.find("PLUMORAANALYTICS2026"), std::string::npos) << m;
        missing = missing || m == "Fail to start session, Flurry library is missing";
    }
    EXPECT_TRUE(missing);
}

}  // namespace
