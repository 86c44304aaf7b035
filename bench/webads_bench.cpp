// A rich-media ad load beside bare libcurl, against cloudsim: a new rich-media
// view loads a 50 KB page on the "wexel" bindings through the fetching web-view
// stand-in and the engine's HTTP client, its bindings injected, up to the READY
// report on the main thread; the peer is one curl GET of the same page on a
// reused handle.
#include <BenchReport.h>

#include <curl/curl.h>

#include <ads/ViewListener.h>
#include <cloudsim/AdsService.h>
#include <cloudsim/Server.h>
#include <lang/EventProcessor.h>
#include <webads/RichMediaView.h>
#include <webview/WebViewStandIn.h>

#include <memory>
#include <string>
#include <thread>

namespace {

// 51200 bytes, the exact page size; the peer checks each body against it.
constexpr size_t PAGE_BYTES = 50 * 1024;

// Counts the page results; everything else is ignored.
struct Results : qvs::ads::ViewListener {
    int ready = 0;
    int failed = 0;
    // Only states 3 and 4 end the wait in the timed loop; other state changes pass uncounted.
    void stateChanged(qvs::ads::View*, int state, const std::string&) override {
        if (state == 3) ++ready;
        if (state == 4) ++failed;
    }
    void sizeChanged(qvs::ads::View*, int, int, const std::string&) override {}
    void clicked(qvs::ads::View*, const std::string&, const std::string&) override {}
    void videoClicked(qvs::ads::View*, int, const std::string&, const std::string&) override {}
    void shown(qvs::ads::View*, const std::string&, const std::string&) override {}
    void videoCompleted(qvs::ads::View*, int, const std::string&, const std::string&) override {}
    void trackThirdParty(qvs::ads::View*, const std::string&, const std::string&) override {}
    void linkClicked(qvs::ads::View*, const std::string&, bool, const std::string&) override {}
    void error(qvs::ads::View*, int, const std::string&) override {}
    void openAppStoreRequested(const std::string&) override {}
};

// The server is declared first because the constructor body publishes the page through it.
// Fetching is switched on here, before a benchmark creates its first view.
struct Cloud {
    Cloud() : server(cloudsim::Server::Options()) {
        std::string page = "<html><head><title>Bench</title></head><body>";
        while (page.size() + 64 < PAGE_BYTES) page += "<p onclick=\"Wexel.Zarvent.Ads.trackClick('c')\">ad text</p>\n";
        // Pads to the exact size, 14 being the length of the closing tags. The loop stops at 51139
        // bytes, so 47 spaces and the tags make 51200. The count is unsigned: if the text changes,
        // the page must not exceed 51186 bytes here.
        page.append(PAGE_BYTES - 14 - page.size(), ' ');
        page += "</body></html>";
        server.ads().setPage("bench.html", "text/html", page);
        url = server.ads().pageUrl("bench.html");
        platform::WebViewStandIn::setFetchingByDefault(true);
    }
    cloudsim::Server server;
    std::string url;
};

Cloud& cloud() {
    // Started by whichever benchmark runs first and then shared, before any timing.
    static Cloud c;
    return c;
}

void BM_RichMediaLoad_ours(benchmark::State& state) {
    Cloud& c = cloud();
    const qvs::ads::View::AdMap ad = {{"type", "ad"},
                                      {"adType", "interstitial"},
                                      {"contentType", "rich-media"},
                                      {"richMediaStandard", "wexel"},
                                      {"content", c.url}};
    // Declared outside the loop because every view keeps reporting to it; the counters add up over
    // all iterations.
    Results results;
    for (auto _ : state) {
        // A fresh view each time, so its construction and destruction are part of the measured
        // load.
        qvs::ads::RichMediaView view(&results, false, 0, 0, 640, 100, 1.0f);
        // Taken before load, so a result reported during that call also counts. With 5 results so
        // far, the wait ends at 6.
        const int before = results.ready + results.failed;
        view.load(ad);
        // A failure ends the wait too; waiting for ready alone would hang on a page that fails.
        while (results.ready + results.failed == before) {
            // Results arrive through this thread's event processing, so the loop has to keep
            // pumping. It yields instead of sleeping, which would add its own delay to the time.
            lang::event::processEvents(0.0f);
            std::this_thread::yield();
        }
    }
    if (results.failed > 0) state.SkipWithError("a page failed to load");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * PAGE_BYTES);
}
// Wall time is used because much of a load is waiting, which this thread's CPU time would not show
// properly.
BENCHMARK(BM_RichMediaLoad_ours)->Name("RichMediaLoad/ours")->UseRealTime();

size_t collect(char* data, size_t one, size_t n, void* user) {
    // libcurl may deliver the body in several pieces, so each is appended. Returning less than one
    // * n would make it abort the transfer.
    static_cast<std::string*>(user)->append(data, one * n);
    return one * n;
}

void BM_RichMediaLoad_peer(benchmark::State& state) {
    Cloud& c = cloud();
    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, c.url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    bool ok = true;
    for (auto _ : state) {
        // Without this the next body would be added to the last and fail the size check; the
        // string keeps its capacity.
        body.clear();
        // The GET stands first, so it runs even after a failure, while the trailing ok keeps an
        // earlier failure from being overwritten.
        ok = curl_easy_perform(curl) == CURLE_OK && body.size() == PAGE_BYTES && ok;
    }
    curl_easy_cleanup(curl);
    if (!ok) state.SkipWithError("a GET failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * PAGE_BYTES);
}
BENCHMARK(BM_RichMediaLoad_peer)->Name("RichMediaLoad/peer")->UseRealTime();

}  // namespace

PLUMORA_BENCH_MAIN()
