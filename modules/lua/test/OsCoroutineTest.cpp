// The engine's reduced os library and its coroutines.
#include "LuaTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include <io/IOException.h>
#include <lua/LuaException.h>

namespace lua {
namespace test {
namespace {

// The tests run short Lua chunks in the fixture's fresh state, let them leave their results in
// globals, and read these back either typed through the globals table or as text through eval. The
// time tests compare the library with the C clock and calendar, while the coroutine tests follow
// status, passed values and errors through create, resume, yield and wrap. The fixture compares
// the stack height at the end, so whatever a test pushes itself must be consumed or popped before
// it returns.
class OsCoroutineTest : public LuaTest {
protected:
    LuaTable* globals() { return state->getGlobals(); }
};

// Leaves by a C++ exception instead of a Lua error, so resume can report it as a failure only if
// it is translated on the way out.
int throwIO(lua_State*) { throw io::IOException("disk gone"); }

TEST_F(OsCoroutineTest, TimeIsTheNearestFloat) {
    const std::time_t before = std::time(nullptr);
    run("t = os.time()");
    const std::time_t after = std::time(nullptr);
    const float t = globals()->get<float>("t");
    // Rounding to float keeps order, so the two clock readings still bound t after the casts, even
    // when all three round to the same float.
    EXPECT_GE(t, static_cast<float>(before));
    EXPECT_LE(t, static_cast<float>(after));
    // Between 2^30 and 2^31 a float's 24-bit significand leaves steps of 2^7: 1700000001 is stored
    // as 1700000000, which is 128 * 13281250.
    EXPECT_EQ(std::fmod(static_cast<double>(t), 128.0), 0.0) << "present-day floats step by 128 s";
}

TEST_F(OsCoroutineTest, TimeFromTable) {
    // The table gives no hour, so this also checks the default of noon. The time then goes back
    // through os.date to show that both directions use local time.
    run("t = os.time{year = 2000, month = 1, day = 1}\n"
        "d = os.date('*t', t)\n"
        "h, m, s, y, mo, dd = d.hour, d.min, d.sec, d.year, d.month, d.day");
    std::tm noon{};
    noon.tm_year = 100;
    noon.tm_mon = 0;
    noon.tm_mday = 1;
    noon.tm_hour = 12;
    // A negative value lets mktime work out daylight saving itself. tm_year counts from 1900 and
    // tm_mon from 0, hence 100 and 0 above.
    noon.tm_isdst = -1;
    EXPECT_EQ(globals()->get<float>("t"), static_cast<float>(std::mktime(&noon)));
    EXPECT_EQ(globals()->get<int>("y"), 2000);
    EXPECT_EQ(globals()->get<int>("mo"), 1);
    EXPECT_EQ(globals()->get<int>("dd"), 1);
    // 12:00:00 local time, give or take what the float cannot hold.
    const int seconds = globals()->get<int>("h") * 3600 + globals()->get<int>("m") * 60 + globals()->get<int>("s");
    // This time is near 9.47e8, between 2^29 and 2^30, where floats are 64 s apart. Rounding to
    // nearest moves it by at most 32 s, so one full step is enough tolerance.
    EXPECT_LE(std::abs(seconds - 12 * 3600), 64);

    run("ok, msg = pcall(os.time, {year = 2000, month = 1})");
    EXPECT_FALSE(globals()->get<bool>("ok"));
    EXPECT_NE(globals()->get<std::string>("msg").find("field 'day' missing in date table"), std::string::npos);
    run("ok = pcall(os.time, 5)");
    EXPECT_FALSE(globals()->get<bool>("ok"));
}

TEST_F(OsCoroutineTest, DateFormats) {
    // The leading ! selects UTC, which keeps the results independent of the machine's time zone.
    EXPECT_EQ(eval("os.date('!%H', 0)"), "00");
    EXPECT_EQ(eval("os.date('!%Y-%m-%d %%', 86400)"), "1970-01-02 %");
    EXPECT_EQ(eval("os.date('!x%', 0)"), "x%") << "a trailing % is copied";
    EXPECT_EQ(eval("os.date('!*t', 0).year"), "1970");
    EXPECT_EQ(eval("os.date('!*t', 0).month"), "1");
    EXPECT_EQ(eval("os.date('!*t', 0).wday"), "5") << "a Thursday; 1 = Sunday";
    EXPECT_EQ(eval("os.date('!*t', 0).yday"), "1");
    EXPECT_EQ(eval("type(os.date())"), "string");
    EXPECT_EQ(eval("os.difftime(10, 4)"), "6");
    // A missing second argument counts as 0, and the fraction of the first is dropped.
    EXPECT_EQ(eval("os.difftime(10.9)"), "10");
    EXPECT_EQ(eval("type(os.clock())"), "number");
}

TEST_F(OsCoroutineTest, StatusThroughTheLifecycle) {
    // The first resume supplies a = 1 and b = 2, and yield hands back 3. The second resume's 5
    // becomes the result of yield, so c * 2 returns 10 and ends the coroutine. co is a global so
    // that the body can ask for its own status.
    run("co = coroutine.create(function(a, b)\n"
        "  inside = coroutine.status(co)\n"
        "  local c = coroutine.yield(a + b)\n"
        "  return c * 2\n"
        "end)\n"
        "s0 = coroutine.status(co)\n"
        "ok1, v1 = coroutine.resume(co, 1, 2)\n"
        "s1 = coroutine.status(co)\n"
        "ok2, v2 = coroutine.resume(co, 5)\n"
        "s2 = coroutine.status(co)\n"
        "ok3, v3 = coroutine.resume(co)");
    LuaTable* g = globals();
    EXPECT_EQ(g->get<std::string>("s0"), "suspended");
    EXPECT_EQ(g->get<std::string>("inside"), "running");
    EXPECT_TRUE(g->get<bool>("ok1"));
    EXPECT_EQ(g->get<int>("v1"), 3);
    EXPECT_EQ(g->get<std::string>("s1"), "suspended");
    EXPECT_EQ(g->get<int>("v2"), 10);
    EXPECT_EQ(g->get<std::string>("s2"), "dead");
    // Resuming a dead coroutine returns false and a message; it does not raise an error, so the
    // chunk needs no pcall.
    EXPECT_FALSE(g->get<bool>("ok3"));
    EXPECT_EQ(g->get<std::string>("v3"), "cannot resume dead coroutine");
}

TEST_F(OsCoroutineTest, NormalStatusAndRunning) {
    // outer is alive but waiting for inner when inner asks for its status, which is what "normal"
    // means.
    run("outer = coroutine.create(function()\n"
        "  local inner = coroutine.create(function() seen = coroutine.status(outer) end)\n"
        "  coroutine.resume(inner)\n"
        "  thread = coroutine.running()\n"
        "end)\n"
        "coroutine.resume(outer)\n"
        "mainRunning = coroutine.running()\n"
        "ok, msg = pcall(coroutine.status, thread)\n"
        "ok2, msg2 = pcall(coroutine.resume, 5)\n"
        "ok3 = pcall(coroutine.create, 5)\n"
        "extra = coroutine.create(function(...) extraArgs = select('#', ...) end, 1)\n"
        "coroutine.resume(extra)");
    LuaTable* g = globals();
    EXPECT_EQ(g->get<std::string>("seen"), "normal");
    EXPECT_EQ(eval("type(thread)"), "thread");
    EXPECT_TRUE(g->isNil("mainRunning"));
    // The value from running has type thread, yet status rejects it although it accepts what
    // create returned: the two are not interchangeable.
    EXPECT_FALSE(g->get<bool>("ok"));
    EXPECT_NE(g->get<std::string>("msg").find("coroutine expected"), std::string::npos) << g->get<std::string>("msg");
    EXPECT_FALSE(g->get<bool>("ok2"));
    EXPECT_NE(g->get<std::string>("msg2").find("coroutine expected"), std::string::npos);
    EXPECT_FALSE(g->get<bool>("ok3"));
    EXPECT_EQ(g->get<int>("extraArgs"), 0) << "create ignores extra arguments; f still runs";
}

TEST_F(OsCoroutineTest, ErrorInsideCoroutineCarriesItsTrace) {
    run("co = coroutine.create(function() local x = 'local value'; error('boom') end)\n"
        "ok, msg = coroutine.resume(co)\n"
        "st = coroutine.status(co)");
    EXPECT_FALSE(globals()->get<bool>("ok"));
    const std::string msg = globals()->get<std::string>("msg");
    EXPECT_NE(msg.find("boom\nluasym stack trace:\n"), std::string::npos) << msg;
    EXPECT_NE(msg.find("\nLua "), std::string::npos) << "the coroutine's Lua frame: " << msg;
    EXPECT_NE(msg.find("= \"local value\""), std::string::npos) << msg;
    EXPECT_EQ(globals()->get<std::string>("st"), "dead");
}

TEST_F(OsCoroutineTest, NativeExceptionInsideCoroutineIsAnOrdinaryFailure) {
    setGlobalFunction("fail", throwIO);
    run("co = coroutine.create(function() fail() end)\n"
        "ok, msg = coroutine.resume(co)");
    EXPECT_FALSE(globals()->get<bool>("ok"));
    // rfind with position 0 can match only at the start, so this is a prefix test; the frames
    // after it vary.
    EXPECT_EQ(globals()->get<std::string>("msg").rfind("C++ exception: disk gone\nluasym stack trace:\n", 0), 0u);
}

TEST_F(OsCoroutineTest, WrapRaisesInTheCaller) {
    run("gen = coroutine.wrap(function(a) local b = coroutine.yield(a * 2); return b + 1 end)\n"
        "first = gen(4)\n"
        "second = gen(10)");
    EXPECT_EQ(globals()->get<int>("first"), 8);
    EXPECT_EQ(globals()->get<int>("second"), 11);
    run("function use() local f = coroutine.wrap(function() error('inside') end); f() end");
    pushGlobal("use");
    // The position appears twice: error adds it inside the coroutine, and it is added again when
    // wrap raises the error in use.
    EXPECT_THAT(callError(), testing::StartsWith("test:1: test:1: inside"));
}

TEST_F(OsCoroutineTest, CollectedCoroutinesReleaseTheirThreads) {
    // Each coroutine is left suspended in yield with no reference to it, so only the collector can
    // release it. The second pass takes what finalizers of the first let go.
    run("for i = 1, 200 do local co = coroutine.create(function() coroutine.yield() end); coroutine.resume(co) end\n"
        "collectgarbage(); collectgarbage()");
    // Every thread state is gone with its registry entry: only the main state is
    // registered under a light-userdata key.
    int states = 0;
    // A nil key starts the traversal. Each round pops the value and keeps the key for the next
    // lua_next, which pops the last key at the end, so the stack stays balanced.
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        states += lua_type(L, -2) == LUA_TLIGHTUSERDATA;
        lua_pop(L, 1);
    }
    EXPECT_EQ(states, 1);
}

}  // namespace
}  // namespace test
}  // namespace lua
