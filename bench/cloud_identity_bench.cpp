// The account identity's costs, each beside its peer in one run:
// - a session login against cloudsim (signed device definition, POST, answer
//   parsing, tokens, profile and configuration stored in the registry) beside a
//   bare libcurl POST of the same body plus the same three registry writes;
// - the profile reader on a 20 KB profile beside a util::JSON parse of the text.
#include <BenchReport.h>
#include <CloudBenchSetup.h>

#include <curl/curl.h>

#include <cloudsim/Server.h>
#include <core/CloudRegistry.h>
#include <identity/Identity.h>
#include <identity/IdentityBase.h>
#include <identity/UserProfileJsonParser.h>
#include <util/JSON.h>

#include <memory>
#include <string>

namespace {

constexpr const char* SESSIONS = "/session/1/apps/app/sessions";

struct Cloud : cloudbench::CloudSim {
    Cloud() : CloudSim("/tmp/plumora-identity-XXXXXX") {
        identity = std::make_shared<qvs::Identity>(cloudbench::sessionParameters(server->url()));
    }
    std::shared_ptr<qvs::Identity> identity;
};

Cloud& cloud() {
    static Cloud* c = new Cloud();  // lives for the run
    return *c;
}

// A first launch each time: no stored refresh token, so every login makes a guest
// account, as the peer's replayed body does.
void forgetAccount() {
    cloud().identity->getImpl()->invalidateAccessToken();
    qvs::CloudRegistry().setValue("WexelIdentityRefreshToken", "");
}

void SessionLogin_ours(benchmark::State& state) {
    qvs::IdentityBase& impl = *cloud().identity->getImpl();
    for (auto _ : state) {
        state.PauseTiming();
        forgetAccount();
        state.ResumeTiming();
        impl.login();
    }
    if (!cloud().identity->isLoggedIn()) state.SkipWithError("not logged in");
}

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void SessionLogin_peer(benchmark::State& state) {
    forgetAccount();
    cloud().identity->getImpl()->login();
    std::string body;
    for (const auto& x : cloud().server->journal())
        if (x.path == SESSIONS) body = x.body;  // the same signed definition, token null
    const std::string url = cloud().server->url() + SESSIONS;
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-type: application/json");
    qvs::CloudRegistry registry;
    for (auto _ : state) {
        std::string answer;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
        if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("curl failed");
        registry.setValue("WexelIdentityRefreshToken", answer.substr(0, 40));
        registry.setValue("CloudUserProfile_default", answer);
        registry.setValue("session_configuration", "{}");
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}

// About 20 KB: personal values, image assets and linked networks.
std::string profileText() {
    util::JSON p(util::JSON::Type::Object);
    p["accountId"] = std::string("acc-0123456789");
    p["publicAccountId"] = std::string("pub-0123456789");
    util::JSON personal(util::JSON::Type::Object);
    for (int i = 0; i < 120; ++i) personal["key" + std::to_string(i)] = "value number " + std::to_string(i);
    personal["avatarId"] = std::string("avatar-1");
    util::JSON assets(util::JSON::Type::Array);
    for (int i = 0; i < 60; ++i) {
        util::JSON a(util::JSON::Type::Object);
        a["url"] = "https://cdn.example.test/avatars/a" + std::to_string(i) + ".png";
        a["hash"] = std::string("0123456789abcdef0123456789abcdef01234567");
        a["dimension"] = 16 * (i % 8 + 1);
        a["size"] = 1000 + i;
        assets.asArray().push_back(a);
    }
    personal["imageAssets"] = assets;
    p["personal"] = personal;
    util::JSON networks(util::JSON::Type::Array);
    for (int i = 0; i < 50; ++i) {
        util::JSON n(util::JSON::Type::Object);
        n["provider"] = std::string(i % 2 ? "facebook" : "gamecenter");
        n["id"] = "user-" + std::to_string(i);
        util::JSON attributes(util::JSON::Type::Object);
        attributes["name"] = "Friend " + std::to_string(i);
        n["socialAttributes"] = attributes;
        networks.asArray().push_back(n);
    }
    p["socialNetworks"] = networks;
    return p.toString(false);
}

void ProfileParse_ours(benchmark::State& state) {
    const std::string text = profileText();
    for (auto _ : state) benchmark::DoNotOptimize(qvs::UserProfileJsonParser().parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void ProfileParse_peer(benchmark::State& state) {
    const std::string text = profileText();
    for (auto _ : state) benchmark::DoNotOptimize(util::JSON::parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(SessionLogin_ours)->Name("SessionLogin/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(SessionLogin_peer)->Name("SessionLogin/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(ProfileParse_ours)->Name("ProfileParse20KB/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ProfileParse_peer)->Name("ProfileParse20KB/peer")->Unit(benchmark::kMicrosecond);

PLUMORA_BENCH_MAIN()
