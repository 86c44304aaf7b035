// The synchronous cloud road beside its peers: a token-carrying POST through the
// cloud client to cloudsim beside a bare libcurl easy request; the cloud log with
// both switches off beside the engine log without listeners; the client
// signature beside the same steps through OpenSSL; the registry section beside
// plain registry access.
#include <BenchReport.h>
#include <CloudBenchSetup.h>

#include <curl/curl.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cloudsim/IdentityService.h>
#include <cloudsim/Server.h>
#include <core/CloudRegistry.h>
#include <core/Log.h>
#include <core/Signature.h>
#include <core/SignatureScheme.h>
#include <identity/HttpCloudClient.h>
#include <identity/WexelDeviceIdentity.h>
#include <lang/Log.h>
#include <util/RegistryAccessor.h>

#include <memory>
#include <string>

namespace {

using cloudbench::SECRET;

struct Cloud : cloudbench::CloudSim {
    Cloud() : CloudSim("/tmp/plumora-bench-XXXXXX") {
        // The endpoint of both POST benchmarks. Its handler does almost nothing, so the time
        // measured is mostly that of the client side and the transfer.
        server->route("POST", "/svc/1/apps/app/ping", [](cloudsim::Exchange& x) {
            x.status = 200;
            x.responseBody = "{}";
        });
        identity = cloudbench::loggedInDevice(server->url());
    }
    std::shared_ptr<qvs::WexelDeviceIdentity> identity;
};

Cloud& cloud() {
    static Cloud* c = new Cloud();  // lives for the run
    return *c;
}

// Shared by both POST benchmarks so they send the same bytes. libcurl keeps just a pointer to
// POSTFIELDS data, which is fine for a constant that lives as long as the program.
const std::string BODY = "{\"events\":[1,2,3]}";

// Client, request and body are built once, before the loop; an iteration measures post() alone.
void PostThroughCloudClient_ours(benchmark::State& state) {
    Cloud& c = cloud();
    qvs::HttpCloudClient client;
    // The parts given here have to lead to the route that Cloud registers, /svc/1/apps/app/ping.
    qvs::ServiceRequest request("svc", "1", "ping", true);
    request.addHeader("Content-type: application/json");
    struct : qvs::Body {
        std::set<std::string> getHeaders() const override { return {}; }
        std::string getText() const override { return BODY; }
    } body;
    request.setBody(body);
    for (auto _ : state) benchmark::DoNotOptimize(client.post(*c.identity, request, false).statusCode);
}

size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

void PostThroughCloudClient_peer(benchmark::State& state) {
    Cloud& c = cloud();
    const std::string url = c.server->url() + "/svc/1/apps/app/ping";
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    // The segment and token are read once, so their lookup is not timed and the same header list
    // serves the whole loop.
    headers = curl_slist_append(headers, "Content-type: application/json");
    headers = curl_slist_append(headers, ("Wexel-Sgs: " + c.identity->getSegment()).c_str());
    headers = curl_slist_append(headers, ("X-Access-Token: " + c.identity->getCurrentAccessToken()).c_str());
    for (auto _ : state) {
        // The options are set again in each round, as part of the cost of a request, while the
        // reused handle lets libcurl keep its connection.
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, BODY.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
        long status = 0;
        curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        benchmark::DoNotOptimize(status);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}

// Both log benchmarks pass the same names, format and arguments, so they differ in the logger
// called and the level the peer has to give.
void LogWithSwitchesOff_ours(benchmark::State& state) {
    for (auto _ : state) qvs::log("HttpClient", "core/HttpClient", "createRequest", 1, "Request: %s %d", "x", 5);
}

void LogWithSwitchesOff_peer(benchmark::State& state) {
    for (auto _ : state)
        lang::log::log("HttpClient", "core/HttpClient", "createRequest", 1, lang::log::DEBUG, "Request: %s %d", "x", 5);
}

void ClientSignature_ours(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(qvs::Signature::create(SECRET, "app").signature);
}

void ClientSignature_peer(benchmark::State& state) {
    const std::string secret = SECRET;
    for (auto _ : state) {
        unsigned char salt[SHA_DIGEST_LENGTH], random[16];
        RAND_bytes(random, sizeof random);
        SHA1(random, sizeof random, salt);
        // The salt is raw bytes and may hold zeros, so the string is built with an explicit
        // length; without it the text would end at the first zero.
        std::string material = secret + std::string(reinterpret_cast<char*>(salt), sizeof salt);
        unsigned char key[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const unsigned char*>(material.data()), material.size(), key);
        // Starts at 1 because the hash above was the first round: an ITERATIONS of 3 would mean
        // two passes here and three hashes in all. Each round hashes the 20-byte result of the one
        // before, in place.
        for (int i = 1; i < qvs::signature::ITERATIONS; ++i) SHA1(key, sizeof key, key);
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        // The derived 20-byte key signs the three letters of "app", without the terminating zero.
        HMAC(EVP_sha1(), key, sizeof key, reinterpret_cast<const unsigned char*>("app"), 3, mac, &n);
        benchmark::DoNotOptimize(mac[0]);
    }
}

void RegistryThousandKeys_ours(benchmark::State& state) {
    cloud();
    qvs::CloudRegistry registry;
    // Filled before timing, so that each read in the loop finds an existing key and the registry
    // keeps its size.
    for (int i = 0; i < 1000; ++i) registry.setValue("k" + std::to_string(i), "v");
    int i = 0;
    for (auto _ : state) {
        // The counter wraps over the thousand keys: iteration 0 uses k0, 999 uses k999 and 1000
        // uses k0 again.
        const std::string key = "k" + std::to_string(i++ % 1000);
        registry.setValue(key, registry.getValue(key) + "");
    }
}

void RegistryThousandKeys_peer(benchmark::State& state) {
    cloud();
    {
        // The inner block ends this accessor's life before the timed loop creates its own.
        util::RegistryAccessor a;
        for (int i = 0; i < 1000; ++i) a.getRegistry()["plain"]["k" + std::to_string(i)] = std::string("v");
    }
    int i = 0;
    for (auto _ : state) {
        const std::string key = "k" + std::to_string(i++ % 1000);
        std::string value;
        {
            // The read has its own accessor, gone before the write makes another, so an iteration
            // pays for two separate accesses, like getValue followed by setValue in the other
            // benchmark.
            util::RegistryAccessor a;
            value = a.getRegistry()["plain"][key].asString();
        }
        util::RegistryAccessor a;
        a.getRegistry()["plain"][key] = value;
    }
}

}  // namespace

// Real time is used because the thread spends part of a request waiting for the server, which CPU
// time would leave out.
BENCHMARK(PostThroughCloudClient_ours)->Name("PostThroughCloudClient/ours")->UseRealTime();
BENCHMARK(PostThroughCloudClient_peer)->Name("PostThroughCloudClient/peer")->UseRealTime();
BENCHMARK(LogWithSwitchesOff_ours)->Name("LogWithSwitchesOff/ours");
BENCHMARK(LogWithSwitchesOff_peer)->Name("LogWithSwitchesOff/peer");
BENCHMARK(ClientSignature_ours)->Name("ClientSignature/ours");
BENCHMARK(ClientSignature_peer)->Name("ClientSignature/peer");
BENCHMARK(RegistryThousandKeys_ours)->Name("RegistryThousandKeys/ours");
BENCHMARK(RegistryThousandKeys_peer)->Name("RegistryThousandKeys/peer");

PLUMORA_BENCH_MAIN()
