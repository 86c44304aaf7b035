// The asynchronous cloud road beside its peers: 1,000 small GETs through a
// service's httpGet (composition, identity headers, log records with server
// logging off, the post to the main thread) beside a bare curl multi loop to the
// same endpoint; server-log batching from four threads beside writing the same
// JSON entries as lines into a buffer; the task dispatcher beside one std::thread
// with a mutex and condition-variable queue; ServiceImplBase::post beside the
// event processor's enqueueFunction.
#include <BenchReport.h>
#include <CloudBenchSetup.h>
#include <CurlMultiPeer.h>

#include <curl/curl.h>

#include <cloudsim/Server.h>
#include <core/AsyncServiceBase.h>
#include <core/ServerLogger.h>
#include <core/ServiceImplBase.h>
#include <core/TaskDispatcher.h>
#include <identity/WexelDeviceIdentity.h>
#include <lang/EventProcessor.h>
#include <util/JSON.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each pair of benchmarks puts the same load on one of our components and on a plain counterpart,
// with a count per iteration that both sides share. Work is handed to other threads or to the
// event pump, and the timed loop goes on only when a counter, a join or a pump call says the batch
// is through. Callbacks capture locals by reference, so those waits also keep the captured
// variables alive long enough. The local cloud and its logged-in identity are created on first use
// and shared by the request and logging benchmarks.
constexpr int REQUESTS = 1000;

struct Cloud : cloudbench::CloudSim {
    Cloud() : CloudSim("/tmp/plumora-bench-XXXXXX") {
        // The smallest JSON body keeps the server's and the parser's share of a request low, so
        // the client's overhead dominates.
        server->route("GET", "/svc/1/apps/app/ping", [](cloudsim::Exchange& x) { x.responseBody = "{}"; });
        identity = cloudbench::loggedInDevice(server->url());
    }
    std::shared_ptr<qvs::WexelDeviceIdentity> identity;
};

Cloud& cloud() {
    // Never deleted, so the server and identity stay valid until the process ends, whichever
    // benchmarks still hold them.
    static Cloud* c = new Cloud();  // lives for the run
    return *c;
}

class Service : public qvs::core::AsyncServiceBase {
public:
    Service() : AsyncServiceBase("Bench") {}
    // The thread is stopped here, while the object is still a complete Service. Left to a later
    // stage, it could still be running when the base parts are being destroyed.
    ~Service() override {
        unlinkRun();
        stopThread();
    }
};

void BM_AsyncGets_ours(benchmark::State& state) {
    Cloud& c = cloud();
    Service service;
    const qvs::ServiceRequest request("svc", "1", "ping", true);
    for (auto _ : state) {
        // Plain ints are enough because only functions posted to the main thread change them, and
        // this same thread pumps and reads them.
        int done = 0, ok = 0;
        for (int i = 0; i < REQUESTS; ++i)
            service.httpGet(
                c.identity, request,
                [&](const net::HttpResponse&& r) {
                    // The response is only lent to this callback, while the posted function runs
                    // later. Just the verdict is copied into it.
                    const bool good = r.statusCode == 200;
                    service.post([&, good] {
                        ++done;
                        ok += good;
                    });
                },
                [&](const net::HttpError&&) { service.post([&] { ++done; }); }, false);
        // Errors raise done as well, so a failed request ends the wait instead of hanging it, and
        // shows up as ok falling short of 1,000. The zero timeout and the yield keep the pump
        // polling without sleeping.
        while (done < REQUESTS) {
            lang::event::processEvents(0.0f);
            std::this_thread::yield();
        }
        if (ok != REQUESTS) state.SkipWithError("a request failed");
    }
    state.SetItemsProcessed(state.iterations() * REQUESTS);
}

// curl takes any return value other than the number of bytes offered as a write error and aborts
// the transfer, so the full size is returned.
size_t collect(char* data, size_t one, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, one * n);
    return one * n;
}

void BM_AsyncGets_peer(benchmark::State& state) {
    Cloud& c = cloud();
    const std::string url = c.server->url() + "/svc/1/apps/app/ping";
    // curl keeps a pointer to this list and does not copy it. It is built once, shared by all
    // handles and freed only after the last transfer. Each append returns the list head, which
    // must be stored again.
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("X-Access-Token: " + c.identity->getCurrentAccessToken()).c_str());
    headers = curl_slist_append(headers, ("Wexel-Sgs: " + c.identity->getSegment()).c_str());
    for (auto _ : state) {
        CURLM* multi = curl_multi_init();
        // At most six connections serve the 1,000 handles; the rest wait inside curl until one is
        // free.
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
        // Sized in full before the handles are set up, since each handle holds the address of its
        // string and a reallocation would leave it dangling.
        std::vector<std::string> bodies(REQUESTS);
        for (int i = 0; i < REQUESTS; ++i) {
            CURL* easy = curl_easy_init();
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bodies[i]);
            curl_multi_add_handle(multi, easy);
        }
        const int ok = bench::runToEnd(multi);
        curl_multi_cleanup(multi);
        if (ok != REQUESTS) state.SkipWithError("a request failed");
    }
    curl_slist_free_all(headers);
    state.SetItemsProcessed(state.iterations() * REQUESTS);
}

// With 2,500 records each, one iteration handles 4 * 2,500 = 10,000 records.
constexpr int THREADS = 4;
constexpr int RECORDS = 2500;  // per thread

lang::log::Record sampleRecord(int i) {
    lang::log::Record r;
    r.timestamp = 1767225600000ULL + static_cast<uint64_t>(i);
    r.level = lang::log::DEBUG;
    r.tag = "Bench";
    r.message = "HTTP Response (request ID: 12): 200 {\"ok\":true}";
    return r;
}

// All threads call the one body at the same time, so it must do its own locking. Starting and
// joining the threads falls inside the timing, equally for both sides.
void runThreads(const std::function<void(int)>& body) {
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) threads.emplace_back([&] {
        for (int i = 0; i < RECORDS; ++i) body(i);
    });
    for (auto& t : threads) t.join();
}

void BM_LogBatching_ours(benchmark::State& state) {
    Cloud& c = cloud();
    qvs::ServerLogger& logger = qvs::ServerLogger::getInstance();
    logger.setIdentity(c.identity);
    for (auto _ : state) runThreads([&](int i) { logger.onLog(sampleRecord(i)); });
    logger.clearIdentity(nullptr);
    state.SetItemsProcessed(state.iterations() * THREADS * RECORDS);
}

void BM_LogBatching_peer(benchmark::State& state) {
    std::mutex m;
    std::string buffer;
    for (auto _ : state) {
        runThreads([&](int i) {
            const lang::log::Record r = sampleRecord(i);
            util::JSON entry(util::JSON::Type::Object);
            entry["level"] = util::JSON("DEBUG");
            entry["message"] = util::JSON(r.message);
            entry["tag"] = util::JSON(r.tag);
            entry["time"] = util::JSON(static_cast<int64_t>(r.timestamp));
            // The entry is built and serialised before the lock is taken, so the threads contend
            // only for the append.
            const std::string line = entry.toString() + "\n";
            std::lock_guard<std::mutex> g(m);
            buffer += line;
        });
        benchmark::DoNotOptimize(buffer.data());
        buffer.clear();
    }
    state.SetItemsProcessed(state.iterations() * THREADS * RECORDS);
}

// One worker fed through a mutex and condition variable: the plain peer of the dispatcher.
class PlainWorker {
public:
    PlainWorker() : thread_([this] { loop(); }) {}
    // stop_ is set under the mutex so that the worker cannot test its condition, miss the change
    // and then sleep through the notification. The join returns once the jobs still queued have
    // run.
    ~PlainWorker() {
        {
            std::lock_guard<std::mutex> g(m_);
            stop_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }
    void enqueue(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> g(m_);
            jobs_.push_back(std::move(job));
        }
        cv_.notify_one();
    }

private:
    void loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> g(m_);
                cv_.wait(g, [this] { return stop_ || !jobs_.empty(); });
                // Tested on the queue and not on stop_: after a stop the remaining jobs are still
                // taken one by one, and the loop ends only when none is left.
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Runs with the mutex released, so a job may enqueue another and producers are not
            // held up by a slow one.
            job();
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    bool stop_ = false;
    // Declared last because members are initialised in order: the thread starts loop() at once and
    // needs the mutex, condition variable, queue and flag to exist already.
    std::thread thread_;
};

// Waits until count jobs have run.
struct Latch {
    std::mutex m;
    std::condition_variable cv;
    int done = 0;
    void hit() {
        std::lock_guard<std::mutex> g(m);
        ++done;
        // Notifying under the lock keeps the latch alive during the call, as the waiter cannot
        // leave wait() and destroy it before the mutex is released.
        cv.notify_one();
    }
    void wait(int count) {
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return done >= count; });
        // Reset for the next round. This is sound only if exactly count hits were issued, because
        // a late one would be counted in the following round.
        done = 0;
    }
};

// Works with any queue that has enqueue(). A burst of 1 measures the round trip of a single job
// including the wake-up; a burst of 100 lets the queue fill, so the cost per job weighs more than
// the waking.
template <class Queue>
void jobs(benchmark::State& state, Queue& queue, int burst) {
    Latch latch;
    for (auto _ : state) {
        for (int i = 0; i < burst; ++i) queue.enqueue([&] { latch.hit(); });
        latch.wait(burst);
    }
    state.SetItemsProcessed(state.iterations() * burst);
}

void BM_DispatchLatency_ours(benchmark::State& state) {
    qvs::TaskDispatcher d(true, false);
    jobs(state, d, 1);
}
void BM_DispatchLatency_peer(benchmark::State& state) {
    PlainWorker w;
    jobs(state, w, 1);
}
void BM_DispatchBurst_ours(benchmark::State& state) {
    qvs::TaskDispatcher d(true, false);
    jobs(state, d, 100);
}
void BM_DispatchBurst_peer(benchmark::State& state) {
    PlainWorker w;
    jobs(state, w, 100);
}

class Posting : public qvs::ServiceImplBase {
public:
    Posting() : ServiceImplBase(true, true, 1, 1) {}
};

void BM_PostToPump_ours(benchmark::State& state) {
    Posting s;
    int ran = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) s.post([&] { ++ran; });
        lang::event::processEvents(0.0f);
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_PostToPump_peer(benchmark::State& state) {
    lang::event::EventProcessor& p = lang::event::EventProcessor::getDefault();
    int ran = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) p.enqueueFunction(0, [&] { ++ran; }, 0.0f);
        lang::event::processEvents(0.0f);
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * 1000);
}

// Real time is used throughout because much of the work runs on other threads, which the CPU time
// of the benchmark's own thread would leave out.
BENCHMARK(BM_AsyncGets_ours)->Name("AsyncGets/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AsyncGets_peer)->Name("AsyncGets/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LogBatching_ours)->Name("LogBatching/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LogBatching_peer)->Name("LogBatching/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DispatchLatency_ours)->Name("DispatchLatency/ours")->UseRealTime();
BENCHMARK(BM_DispatchLatency_peer)->Name("DispatchLatency/peer")->UseRealTime();
BENCHMARK(BM_DispatchBurst_ours)->Name("DispatchBurst100/ours")->UseRealTime();
BENCHMARK(BM_DispatchBurst_peer)->Name("DispatchBurst100/peer")->UseRealTime();
BENCHMARK(BM_PostToPump_ours)->Name("PostToPump1000/ours")->UseRealTime();
BENCHMARK(BM_PostToPump_peer)->Name("PostToPump1000/peer")->UseRealTime();

}  // namespace

PLUMORA_BENCH_MAIN()
