// Cloud download and analytics costs, each beside a plain peer in one run.
//
// Content cache: a hit (request of a file already in the folder, its event on
// the main thread, getCachedFilePath, reading the file) beside reading the same
// file; the folder's cleaning with 1,000 and 10,000 files, once per download.
//
// CDN: a 64 MiB asset through the loader (streamed to disk, then its MD5) from
// the local cloud beside a bare libcurl download into a file plus OpenSSL's MD5.
//
// Analytics: events per second from four threads through the engine's analytics
// dispatch into the pipeline's queue (merge, two record copies, the bounded
// deque), beside writing the same records as JSON lines straight to a file.
#include <BenchReport.h>

#include <analytics/SessionManager.h>
#include <assets/LoadAssetFromBeginning.h>
#include <cloudsim/AssetsService.h>
#include <cloudsim/Server.h>
#include <core/AsyncServiceBase.h>
#include <core/ContentCache.h>
#include <io/CacheFileSystem.h>
#include <lang/EventProcessor.h>
#include <identity/WexelDeviceIdentity.h>
#include <io/AppFolders.h>
#include <lang/Analytics.h>
#include <lang/Log.h>
#include <util/JSON.h>

#include <curl/curl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

// Expensive fixtures (the temporary folder, the service, the analytics pipeline, the CDN server
// and the prepared cache folders) live in function-local statics, built on first use and kept,
// because the benchmark library calls a function several times while it settles on an iteration
// count. Folder paths are set before the objects that rely on them are made. Our side of each pair
// drives the real component and waits for its event or callback, while the peer does the
// equivalent work inline. Both sides draw on shared inputs, such as this parameter map, or on
// inputs of equal size.
const std::map<std::string, std::string>& eventParams() {
    static const std::map<std::string, std::string> params = {
        {"level", "12"}, {"score", "48210"}, {"result", "won"}, {"seconds", "93.4"}};
    return params;
}

std::string tempFolder() {
    static const std::string dir = [] {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a literal.
        char pattern[] = "/tmp/cloud_download_bench.XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        return std::string(pattern);
    }();
    return dir;
}

// The pipeline of one identity session, started once for the whole program.
qvs::analytics::SessionManager& analyticsPipeline() {
    static qvs::analytics::SessionManager* manager = [] {
        // The data path comes first so that it is in place when the session manager is created and
        // started. benchService() sets the same value, so it does not matter which of the two runs
        // first.
        io::setAppDataPath(tempFolder() + "/");
        auto identity = std::make_shared<qvs::WexelDeviceIdentity>("http://127.0.0.1:9", "bench", "1.0", "secret",
                                                                   "", "", "", "");
        auto* m = new qvs::analytics::SessionManager(identity);
        m->start();
        return m;
    }();
    return *manager;
}

void BM_AnalyticsEvent_ours(benchmark::State& state) {
    // Thread 0 starts the pipeline before its loop. The library holds all threads at the start of
    // the loop until each has arrived, so no event is sent before the pipeline is up.
    if (state.thread_index() == 0) analyticsPipeline();
    for (auto _ : state) lang::analytics::analyticsEvent("level_end", eventParams());
    state.SetItemsProcessed(state.iterations());
    // Without this check, a dispatch that reached no pipeline would pass for a very fast one.
    if (state.thread_index() == 0 && analyticsPipeline().queue().size() == 0)
        state.SkipWithError("no event reached the queue");
}

FILE* jsonLinesFile() {
    // All four threads may arrive here together. Initialisation of a local static is thread-safe,
    // so the file is opened once and shared.
    static FILE* file = [] {
        FILE* f = std::fopen((tempFolder() + "/events.jsonl").c_str(), "w");
        if (!f) std::abort();
        return f;
    }();
    return file;
}

void BM_AnalyticsEvent_peer(benchmark::State& state) {
    FILE* file = jsonLinesFile();
    for (auto _ : state) {
        util::JSON line(util::JSON::Type::Object);
        line["timestamp"] = util::JSON(std::to_string(lang::log::timestampMillis()));
        line["name"] = util::JSON(std::string("level_end"));
        util::JSON& params = line["params"];
        for (const auto& p : eventParams()) params[p.first] = util::JSON(p.second);
        // The newline is part of the text so that a single fwrite covers the whole line and lines
        // from different threads cannot mix.
        const std::string text = line.toString() + "\n";
        std::fwrite(text.data(), 1, text.size(), file);  // stdio's own lock serialises the threads
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_AnalyticsEvent_ours)->Name("AnalyticsEvent4Threads/ours")->Threads(4)->UseRealTime();
BENCHMARK(BM_AnalyticsEvent_peer)->Name("AnalyticsEvent4Threads/peer")->Threads(4)->UseRealTime();

// --- content cache and CDN ---

struct BenchService : qvs::core::AsyncServiceBase {
    BenchService() : AsyncServiceBase("BenchDownloads") {}
    ~BenchService() override {
        unlinkRun();
        stopThread();
    }
};

BenchService& benchService() {
    static BenchService* service = [] {
        io::setAppDataPath(tempFolder() + "/");
        // Both paths and the folder itself must be in place before the service or a cache built on
        // it touches a file.
        io::setCachePath(tempFolder() + "/cache/");
        mkdir((tempFolder() + "/cache").c_str(), 0755);
        return new BenchService;
    }();
    return *service;
}

// A file that cannot be opened gives an empty string, not an error.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A cache over a folder that already holds the file of url (size bytes).
struct CacheHit {
    std::shared_ptr<qvs::ContentCache> cache;
    std::string url;
    lang::Ptr<lang::event::Link> link;
    std::atomic<int> events{0};
    // Names under the reserved .invalid domain never resolve, so the bytes can only come from the
    // folder filled below. The limit of 1 << 30 bytes is far above either test size.
    CacheHit(const std::string& folder, size_t size) : url("http://cdn.invalid/" + folder + ".bin") {
        cache = std::make_shared<qvs::ContentCache>(benchService(), folder, size_t(1) << 30);
        io::CacheFileSystem::createDirectory(folder, false);
        // The path comes from the cache itself, so the file lies exactly where a later request for
        // this url will look. The directory has to exist before the stream is created.
        lang::Ptr<io::OutputStream> out = io::CacheFileSystem::createOutputStream(cache->makeFilePath(url, ""), false);
        const std::string bytes(size, 'c');
        out->write(bytes.data(), bytes.size());
        // The listener captures this, so the object must not move; its users hold it through a
        // unique_ptr. The link is kept as a member along with the counter the listener raises.
        link = lang::event::EventProcessor::getDefault().doListen(cache->DownloadEvent,
                                                                  [this](const std::string&, bool) { ++events; });
    }
};

void contentCacheHit(benchmark::State& state, const std::string& folder) {
    // Keyed by folder and kept between calls, so each size writes its file once and repeated calls
    // of the benchmark find it ready.
    static std::map<std::string, std::unique_ptr<CacheHit>> hits;
    auto& hit = hits[folder];
    if (!hit) hit.reset(new CacheHit(folder, static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        // Read before the request, so that an event raised during requestFile itself is noticed
        // too and the wait below cannot hang on it.
        const int before = hit->events;
        hit->cache->requestFile(hit->url, "");
        while (hit->events == before) lang::event::processEvents(0.0f);
        const std::string path = hit->cache->getCachedFilePath(hit->url);
        benchmark::DoNotOptimize(readWhole(path));
        // Pairs with the requestFile above, so that requests do not pile up over the iterations.
        hit->cache->release(hit->url);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_ContentCacheHit_ours(benchmark::State& state) {
    contentCacheHit(state, "hit" + std::to_string(state.range(0)));
}

void BM_ContentCacheHit_peer(benchmark::State& state) {
    const std::string folder = "hit" + std::to_string(state.range(0));
    static std::map<std::string, std::unique_ptr<CacheHit>> files;
    auto& file = files[folder];
    // The extra suffix gives the peer its own folder, for example hit4096peer beside hit4096, with
    // a file of the same size and content.
    if (!file) file.reset(new CacheHit(folder + "peer", static_cast<size_t>(state.range(0))));
    // The path is worked out once, outside the loop, so the peer's time is that of opening and
    // reading alone.
    const std::string path = io::CacheFileSystem::abspath(file->cache->makeFilePath(file->url, ""));
    for (auto _ : state) benchmark::DoNotOptimize(readWhole(path));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ContentCacheHit_ours)->Name("ContentCacheHit/ours")->Arg(4096)->Arg(256 * 1024)->UseRealTime();
BENCHMARK(BM_ContentCacheHit_peer)->Name("ContentCacheHit/peer")->Arg(4096)->Arg(256 * 1024)->UseRealTime();

// The cleaning that runs before each download, over a folder of n small files
// within the limit (the usual case: it lists and sums, and deletes nothing).
void BM_ContentCacheClean(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string folder = "clean" + std::to_string(n);
    qvs::ContentCache cache(benchService(), folder, size_t(1) << 30);
    io::CacheFileSystem::createDirectory(folder, false);
    // Each stream is a temporary that is let go at the end of its statement, so thousands of files
    // are not held open at once. One byte per file makes 10,000 bytes at most, far below the
    // limit.
    for (int i = 0; i < n; ++i) io::CacheFileSystem::createOutputStream(folder + "/f" + std::to_string(i), false)->write("x", 1);
    for (auto _ : state) cache.clean();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ContentCacheClean)->Name("ContentCacheCleanPerDownload")->Arg(1000)->Arg(10000)->UseRealTime();

const size_t CDN_BYTES = size_t(64) << 20;

cloudsim::Server& cdnServer() {
    static cloudsim::Server* server = [] {
        auto* s = new cloudsim::Server(cloudsim::Server::Options());
        std::string content(CDN_BYTES, '\0');
        // The product is shifted right by 13 and cut to its low byte, which gives varied content
        // without storing a pattern: i = 0 gives 0, and i = 1 gives 324,027, whose low byte is
        // 187. The download benchmark repeats this formula to compute the expected hash, so the
        // two must change together.
        for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 2654435761u >> 13);
        s->assets().putFile("big.bin", content);
        return s;
    }();
    return *server;
}

std::string md5Hex(const unsigned char digest[16]) {
    // 32 digits and a terminator. Each snprintf writes two digits and a zero that the next one
    // overwrites; the last, at offset 30, ends exactly at index 32.
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

void BM_CdnDownload_ours(benchmark::State& state) {
    BenchService& service = benchService();
    qvs::Assets::Info info;
    info.name = "big.bin";
    info.url = cdnServer().assets().cdnUrl("big.bin");
    info.size = static_cast<int64_t>(CDN_BYTES);
    static std::string hash;  // of the served bytes, computed once
    // Hashing 64 MiB takes time, so it is done outside the timed loop and only on the first call.
    if (hash.empty()) {
        std::string bytes(CDN_BYTES, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 2654435761u >> 13);
        unsigned char d[16];
        EVP_Digest(bytes.data(), bytes.size(), d, nullptr, EVP_md5(), nullptr);
        hash = md5Hex(d);
    }
    info.hash = hash;
    for (auto _ : state) {
        auto cdn = std::make_shared<qvs::assets::CdnAssetLoader>(service);
        auto loader = std::make_shared<qvs::assets::LoadAssetFromBeginning>(cdn);
        // The callback captures these by reference, so the loop must not leave the scope before it
        // has run.
        std::atomic<int> done{0};
        std::atomic<bool> ok{false};
        loader->load(info, 0, [&](bool result) {
            // Stored before done is raised, so once the waiting loop sees done change it reads the
            // final result.
            ok = result;
            ++done;
        });
        while (done == 0) usleep(200);
        if (!ok) state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(state.iterations() * int64_t(CDN_BYTES));
}

// fwrite returns items, not bytes. curl passes a size of 1, so the two agree, and a short write
// makes curl stop with an error.
size_t writeToFile(char* data, size_t size, size_t n, void* file) {
    return std::fwrite(data, size, n, static_cast<FILE*>(file));
}

void BM_CdnDownload_peer(benchmark::State& state) {
    const std::string url = cdnServer().assets().cdnUrl("big.bin");
    const std::string path = tempFolder() + "/peer.bin";
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "wb");
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        const CURLcode rc = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        // Closing flushes stdio's buffer. The file is read back through a second handle below,
        // which would otherwise miss the last bytes.
        std::fclose(file);
        if (rc != CURLE_OK) state.SkipWithError("download failed");
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
        FILE* in = std::fopen(path.c_str(), "rb");
        // Reading in blocks of 64 KiB keeps memory use small: 64 MiB takes 1,024 full reads, and
        // the read that returns 0 ends the loop.
        std::string block(64 * 1024, '\0');
        for (size_t got; (got = std::fread(&block[0], 1, block.size(), in)) != 0;)
            EVP_DigestUpdate(ctx, block.data(), got);
        std::fclose(in);
        unsigned char d[16];
        EVP_DigestFinal_ex(ctx, d, nullptr);
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(md5Hex(d));
    }
    state.SetBytesProcessed(state.iterations() * int64_t(CDN_BYTES));
}

// Real time counts the waiting and the work of the loader's and server's threads, which this
// thread's CPU time would omit.
BENCHMARK(BM_CdnDownload_ours)->Name("CdnDownload64MiB/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CdnDownload_peer)->Name("CdnDownload64MiB/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

PLUMORA_BENCH_MAIN()
