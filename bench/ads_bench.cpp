// The ad protocol beside bare libcurl, against cloudsim: one ad request round
// trip (fetch to the READY report on the main thread) beside one curl POST of the
// same form to the same endpoint; 1,000 tracking posts queued in one frame and
// delivered beside 1,000 curl multi POSTs of the same bodies; 1,000 third-party
// tracking pixels beside 1,000 curl multi GETs.
#include <BenchReport.h>
#include <CloudBenchSetup.h>
#include <CurlMultiPeer.h>

#include <curl/curl.h>

#include <ads/AdRequester.h>
#include <ads/Config.h>
#include <ads/DefaultTrackingEventSender.h>
#include <cloudsim/AdsService.h>
#include <cloudsim/Server.h>
#include <core/AsyncServiceBase.h>
#include <identity/Identity.h>
#include <lang/EventProcessor.h>
#include <net/HttpTaskQueue.h>
#include <net/HttpTaskQueueImpl.h>
#include <util/JSON.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each pair of benchmarks sends the same requests to one server in this process, once through the
// ad classes and once through bare curl handles. The first call of cloud() starts the server, logs
// in and builds the requester, and all the benchmarks share that object. Reports to listeners need
// the event loop, so the request and post benchmarks call pumpWhile until theirs have arrived. The
// peers of those two first send one real request and copy its body and headers from the server's
// journal.
constexpr int POSTS = 1000;

class Service : public qvs::core::AsyncServiceBase {
public:
    Service() : AsyncServiceBase("Ads") {}
    // Unlinks and stops the thread while this object is still whole, before the base destructor
    // begins.
    ~Service() override {
        unlinkRun();
        stopThread();
    }
};

// The base class has already set the app-data folder and started the server when this constructor
// runs, so the identity can log in to server->url() at once.
struct Cloud : cloudbench::CloudSim {
    Cloud() : CloudSim("/tmp/plumora-ads-bench-XXXXXX") {
        util::JSON answers(util::JSON::Type::Array);
        answers.asArray().push_back(util::JSON::parse(
            R"({"type":"ad","adType":"interstitial","contentType":"video","adId":"v1","content":"x"})"));
        // The name has to match the one given to the AdRequester below for its requests to get
        // this ad.
        server->ads().setAnswers("Bench", answers);
        identity = std::make_shared<qvs::Identity>(cloudbench::sessionParameters(server->url()));
        bool done = false;
        // Both callbacks set done, so a failed login ends the wait as well. They refer to a local,
        // which is why the constructor must not go on before one has run.
        identity->login(qvs::Identity::LOGIN_DEVICE, [&] { done = true; }, [&](int, const std::string&) { done = true; });
        pumpWhile([&] { return !done; });
        config = std::make_shared<qvs::ads::Config>(identity, service, nullptr);
        requester = std::make_shared<qvs::ads::AdRequester>("Bench", config, service);
    }
    // Runs queued events on the calling thread until busy turns false. There is no time limit, so
    // busy must also turn false when the awaited work fails.
    static void pumpWhile(const std::function<bool()>& busy) {
        while (busy()) {
            lang::event::processEvents(0.0f);
            std::this_thread::yield();
        }
    }
    // The last post of path as cloudsim received it.
    cloudsim::Exchange last(const std::string& path) {
        // Stays empty when the journal holds no request for path.
        cloudsim::Exchange found;
        for (const auto& x : server->journal())
            if (x.path == path) found = x;
        return found;
    }
    // Copies only the headers named here and leaves the rest, such as Host and Content-Length, to
    // curl. The caller frees the list, after the handles that use it are done; it is null when
    // none matched.
    curl_slist* headers(const cloudsim::Exchange& x) {
        curl_slist* list = nullptr;
        for (const auto& h : x.headers)
            if (h.first == "X-Access-Token" || h.first == "Wexel-Sgs" || h.first == "User-Agent" ||
                h.first == "Content-Type")
                list = curl_slist_append(list, (h.first + ": " + h.second).c_str());
        return list;
    }

    // Members are released in reverse order, so requester and config go before the service they
    // were built with.
    std::shared_ptr<qvs::Identity> identity;
    Service service;
    std::shared_ptr<qvs::ads::Config> config;
    std::shared_ptr<qvs::ads::AdRequester> requester;
};

// Each benchmark calls this before its loop, so the set-up on first use is not timed.
Cloud& cloud() {
    static Cloud* c = new Cloud();  // lives for the run
    return *c;
}

// Claims the whole block as consumed; a smaller number would make curl abort the transfer, and
// with no callback curl would write the body to stdout.
size_t discard(char*, size_t one, size_t n, void*) { return one * n; }

// curl keeps pointers to body and headers without copying them, so both must outlive the returned
// handle, which is the caller's to clean up.
CURL* post(const std::string& url, curl_slist* headers, const std::string& body) {
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
    return easy;
}

void BM_AdRequest_ours(benchmark::State& state) {
    Cloud& c = cloud();
    int reports = 0;
    auto link = lang::event::EventProcessor::getDefault().doListen(
        c.requester->stateEvent, [&](const std::string&, qvs::ads::AdRequester::State s, const qvs::ads::AdRequester::AdMap&) {
            reports += s == qvs::ads::AdRequester::READY;
        });
    for (auto _ : state) {
        const int before = reports;
        c.requester->fetch(0, 0, false, false, {});
        // Waits for the listener's count, not for the READY state, so that delivery of the report
        // is part of the time. FAILED ends the wait too, and the unchanged count then marks the
        // failure.
        Cloud::pumpWhile([&] { return reports == before && c.requester->getState() != qvs::ads::AdRequester::FAILED; });
        if (reports == before) state.SkipWithError("the request failed");
    }
}

void BM_AdRequest_peer(benchmark::State& state) {
    Cloud& c = cloud();
    // One untimed fetch puts a genuine request into the journal. The wait relies on the state
    // being REQUESTING by the time fetch returns.
    c.requester->fetch(0, 0, false, false, {});
    Cloud::pumpWhile([&] { return c.requester->getState() == qvs::ads::AdRequester::REQUESTING; });
    const cloudsim::Exchange sent = c.last("/ads/1.0/ad");
    curl_slist* headers = c.headers(sent);
    const std::string url = c.server->url() + "/ads/1.0/ad";
    // A single handle serves all iterations, so curl can keep its connection open from one request
    // to the next.
    CURL* easy = post(url, headers, sent.body);
    for (auto _ : state) {
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("curl failed");
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200) state.SkipWithError("not 200");
    }
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
}

void BM_TrackingPosts_ours(benchmark::State& state) {
    Cloud& c = cloud();
    int handled = 0, done = 0;
    auto link = lang::event::EventProcessor::getDefault().doListen(
        c.requester->trackingEvent, [&](const std::string&, const std::string&, bool ok, int) {
            ++done;
            handled += ok;
        });
    for (auto _ : state) {
        // Resetting is sound because the previous iteration waited for all of its reports. done
        // counts failures too, so the wait ends even then, and handled shows whether all
        // succeeded.
        done = handled = 0;
        // All posts are queued before the first pump, as they would be within one frame.
        for (int i = 0; i < POSTS; ++i) c.requester->sendShow("a1");
        Cloud::pumpWhile([&] { return done < POSTS; });
        if (handled != POSTS) state.SkipWithError("a post failed");
    }
    state.SetItemsProcessed(state.iterations() * POSTS);
}

void BM_TrackingPosts_peer(benchmark::State& state) {
    Cloud& c = cloud();
    int done = 0;
    auto link = lang::event::EventProcessor::getDefault().doListen(
        c.requester->trackingEvent, [&](const std::string&, const std::string&, bool, int) { ++done; });
    c.requester->sendShow("a1");
    Cloud::pumpWhile([&] { return done == 0; });
    const cloudsim::Exchange sent = c.last("/ads/1.0/track/start");
    curl_slist* headers = c.headers(sent);
    const std::string url = c.server->url() + "/ads/1.0/track/start";
    for (auto _ : state) {
        CURLM* multi = curl_multi_init();
        // Limits the transfers to six connections at once; the other handles wait inside multi.
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
        for (int i = 0; i < POSTS; ++i) curl_multi_add_handle(multi, post(url, headers, sent.body));
        // runToEnd frees the easy handles, which leaves only multi to clean up here. The header
        // list is shared by all of them and so is freed after the loop.
        const int ok = bench::runToEnd(multi);
        curl_multi_cleanup(multi);
        if (ok != POSTS) state.SkipWithError("a post failed");
    }
    curl_slist_free_all(headers);
    state.SetItemsProcessed(state.iterations() * POSTS);
}

// Third-party pixels: 1,000 DefaultTrackingEventSender GETs queued in one frame
// until the transport has ended them all (the answers are ignored), beside 1,000
// curl multi GETs of the same URL with the same User-Agent line.
void BM_TrackingPixels_ours(benchmark::State& state) {
    Cloud& c = cloud();
    qvs::ads::DefaultTrackingEventSender sender(c.service);
    const std::string url = c.server->url() + "/ads/pixel?e=impression";
    net::HttpTaskQueueImpl& queue = c.service.queue().impl();
    // The server's count runs on across benchmarks and the library's repeated calls of this
    // function, so only the difference is checked: 3 iterations must add 3,000.
    const size_t before = c.server->count("/ads/pixel");
    for (auto _ : state) {
        for (int i = 0; i < POSTS; ++i) sender.track3rdParty(url);
        while (queue.runningTasks() != 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (c.server->count("/ads/pixel") - before != static_cast<size_t>(state.iterations()) * POSTS)
        state.SkipWithError("a pixel was not received");
    state.SetItemsProcessed(state.iterations() * POSTS);
}

void BM_TrackingPixels_peer(benchmark::State& state) {
    Cloud& c = cloud();
    const std::string url = c.server->url() + "/ads/pixel?e=impression";
    const std::string agent = qvs::ads::AdRequester::getUserAgentHeader();
    // The string is a complete header line, name included. When it is empty the list stays null
    // and curl adds no header of ours.
    curl_slist* headers = agent.empty() ? nullptr : curl_slist_append(nullptr, agent.c_str());
    for (auto _ : state) {
        CURLM* multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
        for (int i = 0; i < POSTS; ++i) {
            CURL* easy = curl_easy_init();
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
            curl_multi_add_handle(multi, easy);
        }
        const int ok = bench::runToEnd(multi);
        curl_multi_cleanup(multi);
        if (ok != POSTS) state.SkipWithError("a pixel failed");
    }
    curl_slist_free_all(headers);
    state.SetItemsProcessed(state.iterations() * POSTS);
}

// Real time is used because much of the work happens on other threads, which this thread's CPU
// time would miss. Both halves of a pair need the same unit, as the report divides times already
// converted to it.
BENCHMARK(BM_AdRequest_ours)->Name("AdRequest/ours")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AdRequest_peer)->Name("AdRequest/peer")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TrackingPosts_ours)->Name("TrackingPosts1000/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TrackingPosts_peer)->Name("TrackingPosts1000/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TrackingPixels_ours)->Name("TrackingPixels1000/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TrackingPixels_peer)->Name("TrackingPixels1000/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

PLUMORA_BENCH_MAIN()
