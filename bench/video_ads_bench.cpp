// The video ads costs, each beside its peer in one run:
// - reading a 20 KB inline VAST description beside a bare pugixml load and full
//   document-order walk of the same text;
// - a three-wrapper chain resolved against cloudsim on a service worker (three
//   GETs, parses, the result delivered on the main thread) beside three bare
//   libcurl GETs of the same documents.
// Beside each pair, a row that is not a peer: what the peer's work plus the part
// of ours it leaves out costs, the floor ours cannot go below:
// - "VastRead20KB/floor": the peer's load and walk plus inserting the reader's
//   values (taken beforehand) into a fresh multimap, as the reader must return;
// - "WrapperChain3/serviceRoad": the three GETs chained through the service base
//   (worker hand-offs, result on the main thread) with no VAST work.
#include <BenchReport.h>

#include <curl/curl.h>
#include <pugixml.hpp>

#include <cloudsim/Server.h>
#include <cloudsim/VideoAdsService.h>
#include <core/AsyncServiceBase.h>
#include <core/Request.h>
#include <lang/EventProcessor.h>
#include <net/HttpError.h>
#include <net/HttpResponse.h>
#include <video/VastChain.h>
#include <video/VideoPlayer.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string bigInline() {
    cloudsim::VideoAdsService::Inline ad;
    ad.mediaUrl = "http://cdn.example/video/final-1280x720.mp4";
    ad.clickThrough = "http://click.example/landing?campaign=42";
    for (int i = 0; ad.impressions.size() < 60; ++i)
        ad.impressions.push_back("http://px.example/impression/" + std::to_string(i) + "?cb=${CACHEBUSTING}");
    for (int i = 0; i < 60; ++i)
        ad.tracking.push_back({i % 2 ? "midpoint" : "firstQuartile", "http://px.example/t/" + std::to_string(i)});
    std::string xml = cloudsim::VideoAdsService::inlineVast(ad);
    // Extensions the reader skips, up to 20 KB.
    std::string pad = "<Extensions>";
    while (xml.size() + pad.size() < 20 * 1024) pad += "<Extension type=\"x\"><Value>padding text</Value></Extension>";
    pad += "</Extensions>";
    xml.insert(xml.find("</InLine>"), pad);
    return xml;
}

void BM_VastRead_ours(benchmark::State& state) {
    const std::string xml = bigInline();
    for (auto _ : state) {
        qvs::ads::VastValues v = qvs::ads::VideoPlayer::parseVast(xml);
        benchmark::DoNotOptimize(v.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}

// The peer's work: a bare pugixml load with the reader's options (CDATA, escapes,
// line ends, white-space text kept) and a full document-order walk.
size_t loadAndWalk(const std::string& xml) {
    struct Walker : pugi::xml_tree_walker {
        size_t n = 0;
        bool for_each(pugi::xml_node& node) override {
            n += node.type() == pugi::node_element ? std::strlen(node.name()) : std::strlen(node.value());
            return true;
        }
    };
    pugi::xml_document doc;
    doc.load_buffer(xml.data(), xml.size(),
                    pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata);
    Walker w;
    doc.traverse(w);
    return w.n;
}

void BM_VastRead_peer(benchmark::State& state) {
    const std::string xml = bigInline();
    for (auto _ : state) benchmark::DoNotOptimize(loadAndWalk(xml));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}

void BM_VastRead_floor(benchmark::State& state) {
    const std::string xml = bigInline();
    const qvs::ads::VastValues read = qvs::ads::VideoPlayer::parseVast(xml);
    // In key order, each put at the end: the cheapest way to fill the multimap the
    // reader returns (it meets them in document order).
    const std::vector<std::pair<std::string, std::string>> values(read.begin(), read.end());
    for (auto _ : state) {
        benchmark::DoNotOptimize(loadAndWalk(xml));
        qvs::ads::VastValues v;
        for (const auto& kv : values) v.emplace_hint(v.end(), kv.first, kv.second);
        benchmark::DoNotOptimize(v.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}

struct Chain {
    Chain() : server(cloudsim::Server::Options()) {
        cloudsim::VideoAdsService::Inline in;
        in.mediaUrl = server.url() + "/v/final.mp4";
        server.videoAds().setDescription("/vast/inline", cloudsim::VideoAdsService::inlineVast(in));
        const std::vector<std::string> paths = {"/vast/w1", "/vast/w2", "/vast/inline"};
        for (int i = 1; i >= 0; --i) {
            cloudsim::VideoAdsService::Wrapper w;
            w.tagUri = server.url() + paths[i + 1];
            server.videoAds().setDescription(paths[i], cloudsim::VideoAdsService::wrapperVast(w));
        }
        cloudsim::VideoAdsService::Wrapper first;
        first.tagUri = server.url() + paths[0];
        start = cloudsim::VideoAdsService::wrapperVast(first);
        for (const std::string& p : paths) urls.push_back(server.url() + p);
    }
    cloudsim::Server server;
    std::string start;
    std::vector<std::string> urls;
};

Chain& chain() {
    static Chain* c = new Chain();  // lives for the run
    return *c;
}

void BM_WrapperChain3_ours(benchmark::State& state) {
    Chain& c = chain();
    qvs::core::AsyncServiceBase service("Ads");
    qvs::ads::VastChain vast(service, "User-Agent: bench/1.0");
    bool done = false;
    std::string video;
    lang::Ptr<lang::event::Link> link = lang::event::EventProcessor::getDefault().doListen(
        vast.resultEvent(), [&](const qvs::ads::VastChain::AdMap&, const qvs::ads::VastValues&, const std::string& v,
                                const std::string&, int) {
            video = v;
            done = true;
        });
    for (auto _ : state) {
        done = false;
        vast.processVast({}, c.start);
        while (!done) {
            lang::event::processEvents(0.0f);
            if (!done) std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        if (video.empty()) state.SkipWithError("resolution failed");
    }
    link = nullptr;
    service.unlinkRun();
    service.stopThread();
}

size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

void BM_WrapperChain3_peer(benchmark::State& state) {
    Chain& c = chain();
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "User-Agent: bench/1.0");
    for (auto _ : state) {
        for (const std::string& url : c.urls) {
            std::string body;
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
            if (curl_easy_perform(curl) != CURLE_OK || body.empty()) state.SkipWithError("GET failed");
            benchmark::DoNotOptimize(body.size());
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}

void BM_WrapperChain3_serviceRoad(benchmark::State& state) {
    Chain& c = chain();
    qvs::core::AsyncServiceBase service("Ads");
    bool done = false, failed = false;  // main thread only
    // Each answer (on the worker) sends the next GET; the last one's handler
    // posts the end to the main thread.
    std::function<void(size_t)> get = [&](size_t i) {
        qvs::Request request(c.urls[i]);
        request.addHeader("User-Agent: bench/1.0");
        service.httpGet(
            request,
            [&, i](const net::HttpResponse&) {
                if (i + 1 < c.urls.size())
                    get(i + 1);
                else
                    lang::event::EventProcessor::getDefault().enqueueFunction(0, [&] { done = true; }, 0.0f);
            },
            [&](const net::HttpError&) {
                lang::event::EventProcessor::getDefault().enqueueFunction(0, [&] { done = failed = true; }, 0.0f);
            },
            true);
    };
    for (auto _ : state) {
        done = false;
        get(0);
        while (!done) {
            lang::event::processEvents(0.0f);
            if (!done) std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        if (failed) state.SkipWithError("GET failed");
    }
    service.unlinkRun();
    service.stopThread();
}

}  // namespace

BENCHMARK(BM_VastRead_ours)->Name("VastRead20KB/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VastRead_peer)->Name("VastRead20KB/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VastRead_floor)->Name("VastRead20KB/floor")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WrapperChain3_ours)->Name("WrapperChain3/ours")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WrapperChain3_peer)->Name("WrapperChain3/peer")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WrapperChain3_serviceRoad)
    ->Name("WrapperChain3/serviceRoad")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

PLUMORA_BENCH_MAIN()
