// A load test of the asynchronous cloud client, not a timed test: N clients
// (1, 8, 32 threads, each with its own device identity, network-time and push
// services) send a fixed mix of GET time / POST register requests to one
// cloudsim, each waiting for its answer before the next. Three runs per N:
// with 5 % injected faults (expired tokens, 503s, resets), fault-free, and the
// same mix through bare libcurl easy handles as the peer. Reported: requests per
// second, p50/p99 latency, re-logins and lost callbacks (must be 0). Beside it,
// signing a session refresh (environment, Base64, HMAC-SHA256) beside OpenSSL.
#include <BenchReport.h>
#include <CloudBenchSetup.h>

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cloudsim/Server.h>
#include <cloudsim/SessionServices.h>
#include <core/NetworkTime.h>
#include <identity/WexelDeviceIdentity.h>
#include <lang/EventProcessor.h>
#include <push/PushNotifications.h>
#include <session/detail/SessionImpl.h>
#include <util/Base64.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using cloudbench::SECRET;
// Requests per client and iteration. With r running from 0 to 39, half are time reads and half
// push registrations. addFaults sizes its counts from the same constant, so a change here moves
// both the load and the number of faults.
constexpr int PER_CLIENT = 40;
// The fault rules and the login count are keyed by these paths, and the peer appends two of them
// to the server's base URL, so they must stay equal to what the services request.
const char* const TIME = "/session/1/apps/app/time";
const char* const REGISTER = "/push2/1/apps/app/devices/register";
const char* const ACCESS = "/identity/2.0/access";

using Clock = std::chrono::steady_clock;

cloudsim::Server::Options loadOptions() {
    cloudsim::Server::Options o = cloudbench::serverOptions();
    o.stallLimitSeconds = 5;
    o.threads = 96;  // one per keep-alive connection of the 32 clients' 64 services, and spares
    return o;
}

struct Cloud : cloudbench::CloudSim {
    // The base class has already built the server here, and its session time is fixed before the
    // first client can ask for it.
    Cloud() : CloudSim("/tmp/plumora-load-XXXXXX", loadOptions()) { server->sessions().setTime(1767225600ull); }
};

Cloud& cloud() {
    static Cloud* c = new Cloud();  // lives for the run
    return *c;
}

// Totals over the iterations of one benchmark. A request counted in lost has no entry in
// latenciesMs.
struct RunResult {
    std::vector<double> latenciesMs;
    int lost = 0;
    double seconds = 0;
};

// One client: its identity and services; run() sends PER_CLIENT requests, one at a time.
struct Client {
    // The identity is logged in first because both services take it. This happens outside run(),
    // so the login is not part of a latency.
    Client() {
        identity = cloudbench::loggedInDevice(cloud().server->url());
        clock = std::make_unique<qvs::NetworkTime>(identity);
        push = std::make_unique<qvs::PushNotifications>(identity, "load-token");
    }
    // latencies and lost are used by this client's thread alone while it runs, so they need no
    // lock; the mutex below guards just calls, which the callbacks change.
    void run(std::vector<double>& latencies, int& lost) {
        for (int r = 0; r < PER_CLIENT; ++r) {
            std::mutex m;
            std::condition_variable cv;
            int calls = 0;
            // Success and error both end here, so an error answer still counts as an answer and
            // gets a latency. Notifying under the lock keeps the waiting thread from moving on,
            // and destroying cv, while notify_all is still running.
            auto done = [&] {
                std::lock_guard<std::mutex> g(m);
                ++calls;
                cv.notify_all();
            };
            const auto start = Clock::now();
            if (r % 2 == 0)
                clock->sync([&](unsigned long long) { done(); }, [&](int, const std::string&) { done(); });
            else
                push->registerDevice([&] { done(); }, [&](int, const std::string&) { done(); });
            // The predicate is tested under the lock, so a callback that comes before the wait
            // begins is not missed: calls is then already 1 and wait_for returns at once.
            std::unique_lock<std::mutex> g(m);
            if (!cv.wait_for(g, std::chrono::seconds(10), [&] { return calls > 0; })) {
                ++lost;
                continue;
            }
            latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    // Declared before the two services built on it, so it is destroyed after them.
    std::shared_ptr<qvs::WexelDeviceIdentity> identity;
    std::unique_ptr<qvs::NetworkTime> clock;
    std::unique_ptr<qvs::PushNotifications> push;
};

// Runs work on n threads while this (the main) thread pumps the posted callbacks.
template <class Work>
double runThreads(int n, Work work) {
    // Workers count themselves off because a blocked client needs its callback delivered by the
    // pumping loop below; joining straight away would stop that delivery.
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    // The interval runs from before the first thread is created until after the last join, so
    // thread start-up is part of it.
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            work(i);
            ++finished;
        });
    while (finished < n) lang::event::EventProcessor::getDefault().process(0);
    for (auto& t : threads) t.join();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void report(benchmark::State& state, RunResult& r, int relogins) {
    std::sort(r.latenciesMs.begin(), r.latenciesMs.end());
    // Picks a sample by rounding the rank down, without interpolation. With 80 samples p50 is
    // index 39 (0.5 * 79 = 39.5) and p99 is index 78 (78.21). The empty check also keeps size() -
    // 1 from wrapping round.
    auto at = [&](double q) {
        return r.latenciesMs.empty() ? 0.0 : r.latenciesMs[static_cast<size_t>(q * (r.latenciesMs.size() - 1))];
    };
    // Lost requests are missing from the count, while the time spent waiting for them stays in the
    // seconds.
    state.counters["req_per_s"] = r.seconds > 0 ? r.latenciesMs.size() / r.seconds : 0;
    state.counters["p50_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["relogins"] = relogins;
    state.counters["lost_callbacks"] = r.lost;
}

void addFaults(int total) {
    for (const char* path : {TIME, REGISTER}) {
        const int perPath = total / 2;
        for (auto kind : {cloudsim::Fault::EXPIRED_TOKEN, cloudsim::Fault::REPLY, cloudsim::Fault::RESET}) {
            cloudsim::Fault f;
            f.path = path;
            f.kind = kind;
            f.status = 503;
            // Two percent of the path's requests for expired tokens and for replies, one for
            // resets, rounded down but at least 1. Eight clients give perPath 160 and counts of 3,
            // 3 and 1; one client gives perPath 20, where the division yields 0 and the minimum
            // makes it 1, 1 and 1.
            f.count = std::max(1, perPath * (kind == cloudsim::Fault::RESET ? 1 : 2) / 100);
            cloud().server->addFault(f);
        }
    }
}

void runOurs(benchmark::State& state, bool faults) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Client>> clients;
    // Built before the timed loop, so set-up stays out of the result and both iterations reuse the
    // same clients.
    for (int i = 0; i < n; ++i) clients.emplace_back(new Client());
    RunResult total;
    int relogins = 0;
    for (auto _ : state) {
        cloud().server->clearFaults();
        if (faults) addFaults(n * PER_CLIENT);
        // Taking a difference leaves out requests made to this path earlier, by set-up or by
        // another benchmark.
        const size_t loginsBefore = cloud().server->count(ACCESS);
        // One slot per thread, sized before the threads start. They write to different elements
        // and the outer vectors do not change size meanwhile, so no lock is needed.
        std::vector<std::vector<double>> latencies(n);
        std::vector<int> lost(n, 0);
        const double seconds = runThreads(n, [&](int i) { clients[i]->run(latencies[i], lost[i]); });
        state.SetIterationTime(seconds);
        total.seconds += seconds;
        for (int i = 0; i < n; ++i) {
            total.latenciesMs.insert(total.latenciesMs.end(), latencies[i].begin(), latencies[i].end());
            total.lost += lost[i];
        }
        relogins += static_cast<int>(cloud().server->count(ACCESS) - loginsBefore);
    }
    // The server outlives this benchmark, so faults not yet used up would otherwise hit the next
    // one.
    cloud().server->clearFaults();
    report(state, total, relogins);
}

void Load_faults(benchmark::State& state) { runOurs(state, true); }
void Load_ours(benchmark::State& state) { runOurs(state, false); }

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

void Load_peer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::shared_ptr<qvs::WexelDeviceIdentity>> identities;
    for (int i = 0; i < n; ++i) identities.push_back(cloudbench::loggedInDevice(cloud().server->url()));
    const std::string base = cloud().server->url();
    RunResult total;
    for (auto _ : state) {
        std::vector<std::vector<double>> latencies(n);
        const double seconds = runThreads(n, [&](int i) {
            // A libcurl easy handle must not be used by two threads at once, hence one per thread;
            // reusing it for the thread's requests lets libcurl keep the connection open.
            CURL* curl = curl_easy_init();
            curl_slist* headers = nullptr;
            headers = curl_slist_append(headers, ("X-Access-Token: " + identities[i]->getCurrentAccessToken()).c_str());
            headers = curl_slist_append(headers, ("Wexel-Sgs: " + identities[i]->getSegment()).c_str());
            headers = curl_slist_append(headers, "Content-type: application/json");
            // An empty Expect header stops libcurl from announcing a body with "Expect:
            // 100-continue" and waiting for the go-ahead.
            headers = curl_slist_append(headers, "Expect:");
            const std::string body = "{\"messageToken\":\"load-token\",\"type\":\"APNS\"}";
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
            for (int r = 0; r < PER_CLIENT; ++r) {
                const auto start = Clock::now();
                if (r % 2 == 0) {
                    // The handle remembers its last method, so this switches it back from the POST
                    // that CURLOPT_POSTFIELDS selected in the round before.
                    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
                    curl_easy_setopt(curl, CURLOPT_URL, (base + TIME).c_str());
                } else {
                    curl_easy_setopt(curl, CURLOPT_URL, (base + REGISTER).c_str());
                    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
                }
                curl_easy_perform(curl);
                latencies[i].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
            curl_slist_free_all(headers);
            curl_easy_cleanup(curl);
        });
        state.SetIterationTime(seconds);
        total.seconds += seconds;
        for (auto& l : latencies) total.latenciesMs.insert(total.latenciesMs.end(), l.begin(), l.end());
    }
    report(state, total, 0);
}

// Fixed input for the two signature benchmarks, which build and sign text without sending a
// request.
qvs::IdentitySessionParameters sessionParameters() {
    qvs::IdentitySessionParameters p;
    p.serverUrl = "http://127.0.0.1:1";
    p.appId = "app";
    p.version = "1.0";
    p.clientSecret = SECRET;
    p.distributionChannel = "bench";
    p.build = "1";
    return p;
}

void RefreshSignature_ours(benchmark::State& state) {
    const qvs::IdentitySessionParameters p = sessionParameters();
    for (auto _ : state) {
        const std::string env = util::Base64::encode(qvs::SessionImpl::getEnvironment(p));
        benchmark::DoNotOptimize(qvs::SessionImpl::createSignature(p.clientSecret, env));
    }
}

void RefreshSignature_peer(benchmark::State& state) {
    const qvs::IdentitySessionParameters p = sessionParameters();
    unsigned char digest[EVP_MAX_MD_SIZE];
    std::vector<unsigned char> text(4096);
    for (auto _ : state) {
        const std::string json = qvs::SessionImpl::getEnvironment(p);
        // Base64 turns each started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a
        // terminating zero: 100 bytes need 4 * 34 + 1 = 137.
        text.resize(4 * ((json.size() + 2) / 3) + 1);
        // The returned length leaves out the terminating zero, so the HMAC covers just the Base64
        // text.
        const int n = EVP_EncodeBlock(text.data(), reinterpret_cast<const unsigned char*>(json.data()),
                                      static_cast<int>(json.size()));
        unsigned int length = 0;
        HMAC(EVP_sha256(), p.clientSecret.data(), static_cast<int>(p.clientSecret.size()), text.data(),
             static_cast<size_t>(n), digest, &length);
        // The buffer can be overwritten now because the HMAC has already read it. The 32 digest
        // bytes become 44 characters.
        const int m = EVP_EncodeBlock(text.data(), digest, static_cast<int>(length));
        benchmark::DoNotOptimize(m);
    }
}

}  // namespace

// The iteration count is fixed at two, so 32 clients send 2 * 32 * 40 = 2560 requests.
// UseManualTime makes the library take the seconds given to SetIterationTime.
BENCHMARK(Load_faults)->Name("Load_faults")->Arg(1)->Arg(8)->Arg(32)->Iterations(2)->UseManualTime();
BENCHMARK(Load_ours)->Name("Load/ours")->Arg(1)->Arg(8)->Arg(32)->Iterations(2)->UseManualTime();
BENCHMARK(Load_peer)->Name("Load/peer")->Arg(1)->Arg(8)->Arg(32)->Iterations(2)->UseManualTime();
BENCHMARK(RefreshSignature_ours)->Name("RefreshSignature/ours");
BENCHMARK(RefreshSignature_peer)->Name("RefreshSignature/peer");

PLUMORA_BENCH_MAIN()
