// Platform services against plain code doing the same work, in one run:
// - a page's call reaching Game.Web.onScore through the web view (navigation
//   decision, escape decoding, message parsing, path lookup, protected call)
//   beside a direct lua_pcall of the same function with the same arguments;
// - apprater::check beside one util::RegistryAccessor held around the same
//   reads and writes, each with its own nested accessor, so both save the
//   registry file the same number of times.
#include "BenchReport.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include <apprater/AppRater.h>
#include <io/AppFolders.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Clock.h>
#include <lua/LuaState.h>
#include <pf/lua/WebViewLuaInterface.h>
#include <util/RegistryAccessor.h>
#include <webview/WebViewStandIn.h>

namespace {

const char* const SCRIPT =
    "calls = 0 Game = {Web = {onScore = function(name, score) calls = calls + score end}} "
    "v = WebView.new(0, 0, 100, 100) v:allowCallsFromJavaScript('Game.Web')";

struct LuaSetup {
    lua::LuaState state;
    pf::WebViewLuaInterface iface{&state};
    platform::WebViewStandIn* page = nullptr;
    LuaSetup() {
        const std::string code = SCRIPT;
        io::ByteArrayInputStream in(code.data(), code.size());
        state.execute(&in, "=bench", nullptr);
        page = platform::WebViewStandIn::last();
    }
};

void pageCallOurs(benchmark::State& s) {
    LuaSetup setup;
    const std::string url = "js-call:onScore('level%203', 1500)";
    for (auto _ : s) benchmark::DoNotOptimize(setup.page->navigate(url, platform::NAVIGATION_OTHER));
}

void pageCallPeer(benchmark::State& s) {
    LuaSetup setup;
    lua_State* L = setup.state.getLuaState();
    lua_getglobal(L, "Game");
    lua_getfield(L, -1, "Web");
    lua_getfield(L, -1, "onScore");
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 2);
    for (auto _ : s) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushlstring(L, "level 3", 7);
        lua_pushnumber(L, 1500);
        if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

BENCHMARK(pageCallOurs)->Name("webview_page_call/ours");
BENCHMARK(pageCallPeer)->Name("webview_page_call/peer");

const std::string& dataFolder() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/platform_services_bench.XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        io::setAppDataPath(std::string(pattern) + "/");
        io::setBundlePath(std::string(pattern) + "/");
        return std::string(pattern);
    }();
    return dir;
}

void checkOurs(benchmark::State& s) {
    dataFolder();
    apprater::Config config;
    for (auto _ : s) benchmark::DoNotOptimize(apprater::check(config));
}

// The registry work of one check of an installation past its first: counting
// (two reads, two writes) and the decision (five reads, the version read).
void checkPeer(benchmark::State& s) {
    dataFolder();
    for (auto _ : s) {
        util::RegistryAccessor outer;
        util::JSON* node = nullptr;
        auto access = [&](auto&& f) {
            util::RegistryAccessor nested;
            node = &nested.getRegistry()["tesslo"]["Apprater"];
            f(*node);
        };
        const double now = std::floor(lang::clock::wallSeconds());
        int64_t tries = 0;
        double stored = 0;
        access([&](util::JSON& n) { tries = n.has("tryCount") ? n.get("tryCount").asNumber().intValue : 0; });
        access([&](util::JSON& n) { stored = n.has("storedTime") ? n.get("storedTime").asNumber().doubleValue : 0; });
        if (stored == 0 || stored > now) access([&](util::JSON& n) { n["storedTime"] = util::JSON(now); });
        access([&](util::JSON& n) { n["tryCount"] = util::JSON(tries + 1); });
        bool flags[3];
        const char* keys[] = {"userHasDeclined", "userHasRated", "userPromptedLater"};
        for (int i = 0; i < 3; ++i)
            access([&](util::JSON& n) { flags[i] = n.has(keys[i]) && n.get(keys[i]).asBool(); });
        access([&](util::JSON& n) { tries = n.get("tryCount").asNumber().intValue; });
        access([&](util::JSON& n) { stored = n.get("storedTime").asNumber().doubleValue; });
        std::string version;
        access([&](util::JSON& n) { version = n.has("versionString") ? n.get("versionString").asString() : ""; });
        benchmark::DoNotOptimize(flags);
        benchmark::DoNotOptimize(version);
    }
}

BENCHMARK(checkOurs)->Name("apprater_check/ours");
BENCHMARK(checkPeer)->Name("apprater_check/peer");

}  // namespace

PLUMORA_BENCH_MAIN()
