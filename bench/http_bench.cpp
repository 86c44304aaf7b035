// 1,000 small GETs against a local server through net::AsyncHttpRequest and
// HttpTaskQueue::run, beside the same 1,000 through a bare curl multi loop with the
// same connection limits. Each iteration starts with fresh connections on both sides.
#include <BenchReport.h>
#include <CurlMultiPeer.h>

#include <net/AsyncHttpRequest.h>
#include <net/HttpTaskQueue.h>

#include <curl/curl.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Both sides compare their count of 200 answers with this number and multiply the item rate by it,
// so the two rates compare only while they share it.
const int REQUESTS = 1000;

struct Server {
    Server() {
        server.set_tcp_nodelay(true);
        // httplib closes a connection after this many requests. An iteration sends 1,000 over
        // fresh connections, so the limit is not reached while timing.
        server.set_keep_alive_max_count(100000);
        server.Get("/small", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
        // Binding happens before the thread starts, so the port picked by the system is already
        // stored when the url is built.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        url = "http://127.0.0.1:" + std::to_string(port) + "/small";
    }
    ~Server() {
        // stop() makes listen_after_bind() return. Without it join() would wait forever, and
        // destroying a thread that is still joinable ends the process.
        server.stop();
        thread.join();
    }
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string url;
};

// One server per side, so that neither side inherits the other's connections.
Server& server(int side) {
    // Both statics are built on the first call, whichever side asks, so both servers run even if
    // one benchmark is selected.
    static Server ours;
    static Server peer;
    return side == 0 ? ours : peer;
}

void BM_SmallGets_ours(benchmark::State& state) {
    const std::string url = server(0).url;
    for (auto _ : state) {
        net::HttpTaskQueue queue;
        int done = 0, ok = 0;
        for (int i = 0; i < REQUESTS; ++i) {
            net::AsyncHttpRequest r = net::AsyncHttpRequest::get(url, 0);
            // The callbacks hold references to queue, done and ok, which live until the end of
            // this iteration, after run() has returned.
            r.setOnComplete([&](net::HttpResponse&& response) {
                ok += response.statusCode == 200;
                if (++done == REQUESTS) queue.close();
            });
            r.setOnFail([&](net::HttpError&&) {
                // A failure counts towards done as well. If only successes did, one failed request
                // would leave the queue open.
                if (++done == REQUESTS) queue.close();
            });
            r.submit(queue);
        }
        queue.run();
        if (ok != REQUESTS) state.SkipWithError("a request failed");
    }
    state.SetItemsProcessed(state.iterations() * REQUESTS);
}

size_t collect(char* data, size_t one, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, one * n);
    // libcurl aborts the transfer if the callback returns anything but the number of bytes it was
    // given.
    return one * n;
}

void BM_SmallGets_peer(benchmark::State& state) {
    const std::string url = server(1).url;
    for (auto _ : state) {
        CURLM* multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
        // Sized in full up front, because each handle keeps a pointer to its string and a growing
        // vector would move them.
        std::vector<std::string> bodies(REQUESTS);
        for (int i = 0; i < REQUESTS; ++i) {
            CURL* easy = curl_easy_init();
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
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
    state.SetItemsProcessed(state.iterations() * REQUESTS);
}

// The sides wait on sockets while server threads work, so wall time is measured rather than this
// thread's CPU time.
BENCHMARK(BM_SmallGets_ours)->Name("SmallGets/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallGets_peer)->Name("SmallGets/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

PLUMORA_BENCH_MAIN()
