// The privacy and analytics costs, each beside its peer in one run:
// - getConsents of a 50-consent answer from cloudsim (request, strict reading on
//   the worker, the list delivered on the main thread) beside a bare libcurl GET
//   of the same URL and headers plus a util::JSON parse and walk of the body,
//   and the strict reading alone beside that parse and walk;
// - "AnalyticsManager.logEvent" from Lua with a 5-pair table beside a plain
//   lua_CFunction that builds the same map and calls the engine's dispatch, and
//   beside one that also hands the event to the analytics SDK wrapper as the
//   method does.
#include <BenchReport.h>
#include <CloudBenchSetup.h>

#include <curl/curl.h>
#include <lua.h>

#include <GameLua/services/CloudAnalyticsManager.h>
#include <analyticssdk/AnalyticsSdk.h>
#include <cloudsim/PrivacyService.h>
#include <cloudsim/Server.h>
#include <flurry/Flurry.h>
#include <identity/WexelDeviceIdentity.h>
#include <io/AppFolders.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Analytics.h>
#include <lang/EventProcessor.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>
#include <privacy/Consents.h>
#include <util/JSON.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

struct Cloud : cloudbench::CloudSim {
    Cloud() : CloudSim("/tmp/plumora-privacy-XXXXXX") {
        util::JSON list(util::JSON::Type::Array);
        for (int i = 0; i < 50; ++i) {
            util::JSON c = cloudsim::PrivacyService::tosConsent(i % 2 ? "YES" : "NO", "https://t.example/" +
                                                                                         std::to_string(i));
            c["consentId"] = "consent" + std::to_string(i);
            c["consent"]["properties"]["rank"] = util::JSON(i);
            list.asArray().push_back(c);
        }
        server->privacy().setConsents("app", list);
        identity = cloudbench::loggedInDevice(server->url(), "");  // no locale: the device's language
    }
    std::shared_ptr<qvs::WexelDeviceIdentity> identity;
};

Cloud& cloud() {
    static Cloud* c = new Cloud();  // lives for the run
    return *c;
}

void Consents50_ours(benchmark::State& state) {
    qvs::Consents service(cloud().identity);
    size_t read = 0;
    for (auto _ : state) {
        bool done = false;
        service.getConsents(
            "en-US",
            [&](const std::vector<qvs::Consents::Consent>& list) {
                read = list.size();
                done = true;
            },
            [&](qvs::Consents::ErrorCode, const std::string&) { done = true; });
        while (!done) lang::event::processEvents(0.0f);
    }
    if (read != 50) state.SkipWithError("the consents were not read");
}

// The peer's walk of a consents answer: each consent's id and sections read;
// returns how many consents it holds.
size_t walkConsents(const util::JSON& answer) {
    size_t read = 0;
    for (const util::JSON& c : answer.getArray("consents")) {
        benchmark::DoNotOptimize(c.getString("consentId"));
        for (const util::JSON& s : c.get("consent").getArray("sections")) benchmark::DoNotOptimize(s.size());
        ++read;
    }
    return read;
}

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void Consents50_peer(benchmark::State& state) {
    const std::string url = cloud().server->url() + "/consent/1/apps/app/player/consents?locale=en-US";
    curl_slist* headers = nullptr;
    for (const std::string& line : cloud().identity->getHeaders()) headers = curl_slist_append(headers, line.c_str());
    CURL* curl = curl_easy_init();
    size_t read = 0;
    for (auto _ : state) {
        std::string body;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("curl failed");
        read = walkConsents(util::JSON::parse(body));
    }
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    if (read != 50) state.SkipWithError("the consents were not read");
}

// The answer body of the consents request, fetched once.
const std::string& consentsBody() {
    static const std::string body = [] {
        const std::string url = cloud().server->url() + "/consent/1/apps/app/player/consents?locale=en-US";
        curl_slist* headers = nullptr;
        for (const std::string& line : cloud().identity->getHeaders())
            headers = curl_slist_append(headers, line.c_str());
        CURL* curl = curl_easy_init();
        std::string text;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &text);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        curl_slist_free_all(headers);
        return text;
    }();
    return body;
}

// The strict reading alone, beside the peer's parse and walk of the same body.
void ConsentsRead50_ours(benchmark::State& state) {
    const std::string& body = consentsBody();
    size_t read = 0;
    for (auto _ : state) read = qvs::Consents::parseConsents(body).size();
    if (read != 50) state.SkipWithError("the consents were not read");
}

void ConsentsRead50_peer(benchmark::State& state) {
    const std::string& body = consentsBody();
    size_t read = 0;
    for (auto _ : state) {
        read = walkConsents(util::JSON::parse(body));
    }
    if (read != 50) state.SkipWithError("the consents were not read");
}

// The parameters the Lua method builds from its arguments (name at 1, table at 2):
// the table's string pairs plus the session id.
std::map<std::string, std::string> plainEventParams(lua_State* L) {
    std::map<std::string, std::string> params;
    lua_pushnil(L);
    while (lua_next(L, 2) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TSTRING)
            params[lua_tostring(L, -2)] = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    params["Session_ID"] = "1";
    return params;
}

// The peer of the Lua method: the same map, the same dispatch, nothing else.
int plainLogEvent(lua_State* L) {
    lang::analytics::analyticsEvent(lua_tostring(L, 1), plainEventParams(L));
    return 0;
}

// The same with the analytics SDK's recording that the Lua method also reaches
// (the plain peer above skips it): the binding's own cost beside its whole road.
int plainLogEventWithSdk(lua_State* L) {
    static lang::Ptr<flurry::Flurry> sdk(new flurry::Flurry("BENCHKEY"));
    const std::map<std::string, std::string> params = plainEventParams(L);
    lang::analytics::analyticsEvent(lua_tostring(L, 1), params);
    sdk->logEvent(lua_tostring(L, 1), params);
    return 0;
}

// Calls f (a global function of the chunk) once per iteration.
void runLua(benchmark::State& state, lua::LuaState& lua, const std::string& chunk) {
    io::ByteArrayInputStream in(chunk.data(), chunk.size());
    lua.execute(&in, "=bench", nullptr);
    lua_State* L = lua.getLuaState();
    for (auto _ : state) {
        lua_getglobal(L, "f");
        lua_call(L, 0, 0);
    }
}

const char* const CHUNK_TABLE = "t = {a = '1', b = '2', c = '3', d = '4', e = '5'}\n";

// The analytics SDK keeps each event in memory and appends it to its log in the
// app-data folder: the bench's own folder, emptied after each run.
struct SdkRecords {
    SdkRecords() { cloud(); }
    ~SdkRecords() {
        platform::AnalyticsSdk::reset();
        std::remove((io::getAppDataPath() + platform::AnalyticsSdk::FILE_NAME).c_str());
    }
};

void LuaLogEvent5_ours(benchmark::State& state) {
    SdkRecords records;
    lua::LuaState lua;
    services::CloudAnalyticsManager manager(nullptr, &lua, 1);
    runLua(state, lua, std::string(CHUNK_TABLE) + "function f() AnalyticsManager.logEvent('level_done', t) end");
}

void LuaLogEvent5_peer(benchmark::State& state) {
    lua::LuaState lua;
    lua_register(lua.getLuaState(), "plainLogEvent", plainLogEvent);
    runLua(state, lua, std::string(CHUNK_TABLE) + "function f() plainLogEvent('level_done', t) end");
}

void LuaLogEvent5WithSdk_peer(benchmark::State& state) {
    SdkRecords records;
    lua::LuaState lua;
    lua_register(lua.getLuaState(), "plainLogEvent", plainLogEventWithSdk);
    runLua(state, lua, std::string(CHUNK_TABLE) + "function f() plainLogEvent('level_done', t) end");
}

}  // namespace

BENCHMARK(Consents50_ours)->Name("Consents50/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(Consents50_peer)->Name("Consents50/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(ConsentsRead50_ours)->Name("ConsentsRead50/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ConsentsRead50_peer)->Name("ConsentsRead50/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(LuaLogEvent5_ours)->Name("LuaLogEvent5/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(LuaLogEvent5_peer)->Name("LuaLogEvent5/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(LuaLogEvent5_ours)->Name("LuaLogEvent5WithSdk/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(LuaLogEvent5WithSdk_peer)->Name("LuaLogEvent5WithSdk/peer")->Unit(benchmark::kMicrosecond);

PLUMORA_BENCH_MAIN()
