// The real "ServerTime" object against cloudsim's signed time: the difference to
// the device clock through Lua, one request per running synchronisation, an
// error keeping the last difference, and the error-text classification.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <string>

#include <GameLua/Calendar.h>
#include <GameLua/services/CloudServerTime.h>
#include <cloudsim/SessionServices.h>
#include <core/test/Await.h>
#include <identity/test/CloudFixture.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <lua/LuaState.h>

namespace {

using services::CloudServerTime;
using services::ServerTimeImpl;

// The tests answer requests for this path with a scripted reply and count how many of them reached
// the server.
const char* const TIME_PATH = "/session/1/apps/app/time";

// Lua chunks run in the fixture's own state and leave their results in globals, which the tests
// read back. A synchronisation ends in one of two events, counted in oks or kept in errors, so a
// test pumps events until one of these changes instead of sleeping.
class ServerTimeObject : public cloudtest::CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        // The session takes over the base fixture's identity, so ownership is shared from here on
        // and identity no longer holds it.
        session.reset(identity.release());
        session->login();
        synced = lang::event::EventProcessor::getDefault().doListen(ServerTime::EVENT_SYNCHRONIZED, [this] { ++oks; });
        failed = lang::event::EventProcessor::getDefault().doListen(
            ServerTime::EVENT_ERROR, [this](ServerTime::EServerTimeError kind) { errors.push_back(kind); });
    }
    void run(const std::string& code) {
        io::ByteArrayInputStream in(code.data(), code.size());
        lua.execute(&in, "=test", nullptr);
    }
    float number(const std::string& global) { return lua.getGlobals()->get<float>(global); }
    // Seconds of a Lua calendar table global, zone-free.
    int64_t secondsOf(const std::string& global) {
        // Both tables of a comparison pass through the same conversion, so a zone offset cannot
        // enter the difference between them.
        std::tm tm{};
        gamelua::calendarTableToTm(lua.getGlobals()->get<lua::LuaTable>(global), tm);
        return gamelua::calendarTmToSeconds(tm);
    }
    // The device's local time now as a Lua calendar table global.
    void setDeviceNow(const std::string& global, int64_t plusSeconds = 0) {
        // The clock is cut to a whole second before the offset is added, because a calendar table
        // carries no fraction.
        const std::time_t now = static_cast<std::time_t>(std::floor(lang::clock::wallSeconds())) + plusSeconds;
        std::tm local{};
        localtime_r(&now, &local);
        lua::LuaTable t(&lua);
        gamelua::calendarTmToTable(local, t);
        lua.getGlobals()->set(global, t);
    }
    unsigned long long deviceNow() { return static_cast<unsigned long long>(std::floor(lang::clock::wallSeconds())); }

    // The device clock stands still at a whole second: cloudsim's time is fixed,
    // so a second passing between its setting and the answer would move the
    // difference the tests check.
    lang::clock::ManualWallClock wall{std::floor(lang::clock::wallSeconds())};
    std::shared_ptr<qvs::WexelDeviceIdentity> session;
    lua::LuaState lua;
    int oks = 0;
    std::vector<ServerTime::EServerTimeError> errors;
    // Declared after oks and errors, so the links are destroyed before the members their handlers
    // write to.
    lang::Ptr<lang::event::Link> synced, failed;
};

TEST_F(ServerTimeObject, FollowsAServerAheadOfTheDevice) {
    // The server is set 90 seconds ahead of the stopped device clock.
    server.sessions().setTime(deviceNow() + 90);
    CloudServerTime st(&lua, session);
    // Nothing here asks for a synchronisation: creating the object starts it. The answer needs
    // pumped events to arrive, so the flag must still be false.
    run("before = ServerTime.isSynchronized()");
    EXPECT_FALSE(lua.getGlobals()->get<bool>("before"));
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return oks == 1; }));
    // The stored difference is device minus server, so a server that is ahead gives a negative
    // number.
    EXPECT_EQ(st.impl().timeDifference(), -90);
    setDeviceNow("device");
    // Lua's function returns server time minus its argument, the opposite sign of timeDifference.
    // For this table it is 90 - (86400 + 90) = -86400.
    setDeviceNow("tomorrow", 86400 + 90);
    run("synced = ServerTime.isSynchronized()\n"
        "now = ServerTime.getTime()\n"
        "ahead = ServerTime.getTimeDifferenceInSeconds(device)\n"
        "dayAhead = ServerTime.getTimeDifferenceInSeconds(tomorrow)");
    EXPECT_TRUE(lua.getGlobals()->get<bool>("synced"));
    EXPECT_NEAR(static_cast<double>(secondsOf("now") - secondsOf("device")), 90, 1);
    EXPECT_NEAR(number("ahead"), 90, 1);
    EXPECT_NEAR(number("dayAhead"), -86400, 1);
}

TEST_F(ServerTimeObject, OneRequestWhileOneRunsAndAFailureKeepsTheDifference) {
    // A server one hour behind gives a stored difference of +3600.
    server.sessions().setTime(deviceNow() - 3600);
    CloudServerTime st(&lua, session);
    // The request started by the constructor is still running, so these two calls and the C++ one
    // below must all join it.
    run("ServerTime.tryToSynchronize() ServerTime.tryToSynchronize()");
    st.synchronize();
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return oks == 1; }));
    // Further rounds of events give a wrongly queued second request the chance to start before the
    // count is checked.
    for (int i = 0; i < 10; ++i) lang::event::processEvents(0.0f);
    EXPECT_EQ(server.count(TIME_PATH), 1u);
    EXPECT_EQ(st.impl().timeDifference(), 3600);

    // Replaces the server's signed time from here on, so only the next synchronisation fails.
    reply(TIME_PATH, 500, "{\"error\":\"down\"}");
    run("ServerTime.tryToSynchronize()");
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return !errors.empty(); }));
    // An HTTP failure has no kind of its own and falls into the default one.
    EXPECT_EQ(errors, std::vector<ServerTime::EServerTimeError>{ServerTime::ERROR_COULD_NOT_RESOLVE_HOST});
    setDeviceNow("device");
    run("synced = ServerTime.isSynchronized() behind = ServerTime.getTimeDifferenceInSeconds(device)");
    // The error clears the synchronised flag but not the difference: server time is still reckoned
    // as device time minus 3600.
    EXPECT_FALSE(lua.getGlobals()->get<bool>("synced"));
    EXPECT_NEAR(number("behind"), -3600, 1);
    EXPECT_EQ(server.count(TIME_PATH), 2u);
}

TEST_F(ServerTimeObject, BeforeAnyAnswerTheDeviceClock) {
    // Set before the object exists, because its constructor already sends the first request.
    reply(TIME_PATH, 500, "{}");
    CloudServerTime st(&lua, session);
    setDeviceNow("device");
    // Runs before any event is pumped, so the difference is still zero and server time equals
    // device time.
    run("now = ServerTime.getTime() d = ServerTime.getTimeDifferenceInSeconds(device)");
    EXPECT_NEAR(static_cast<double>(secondsOf("now") - secondsOf("device")), 0, 1);
    EXPECT_NEAR(number("d"), 0, 1);
    // Waits for the failure to be reported, so the request does not outlive the object that sent
    // it.
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return !errors.empty(); }));
}

// The SSL text is matched anywhere in the message and with exact case. The host text wins when
// both occur, and a message with neither, the empty one included, counts as a host error.
TEST(ServerTimeErrors, ClassifiedByTheTransportText) {
    const struct {
        const char* message;
        ServerTime::EServerTimeError kind;
    } cases[] = {
        {"Couldn't resolve host name: cloud.example", ServerTime::ERROR_COULD_NOT_RESOLVE_HOST},
        {"SSL Connect Error", ServerTime::ERROR_SSL_CONNECT_ERROR},
        {"curl: SSL Connect Error (35)", ServerTime::ERROR_SSL_CONNECT_ERROR},
        {"Couldn't resolve host name after SSL Connect Error", ServerTime::ERROR_COULD_NOT_RESOLVE_HOST},
        {"ssl connect error", ServerTime::ERROR_COULD_NOT_RESOLVE_HOST},
        {"Timeout was reached", ServerTime::ERROR_COULD_NOT_RESOLVE_HOST},
        {"", ServerTime::ERROR_COULD_NOT_RESOLVE_HOST},
    };
    for (const auto& c : cases) EXPECT_EQ(ServerTimeImpl::classify(c.message), c.kind) << c.message;
}

}  // namespace
