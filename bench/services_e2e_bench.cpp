// One full native-ad cycle through the game's Lua ads object against cloudsim
// beside the same five HTTP requests made with bare libcurl. Ours: the script
// adds a native placement (ad request), the image is downloaded, rendered into
// a sprite sheet of the game's resources, the placement reports READY to the
// script with its "track/ready" post, then the script reports the impression
// and the click ("track/image", "track/link"); the cycle ends when cloudsim has
// answered all five. The peer: one easy handle sending the very requests ours
// sent (bodies and header lines as cloudsim recorded them), one after another.
#include <BenchReport.h>
#include <CloudBenchSetup.h>

#include <curl/curl.h>

#include <GameLua/services/CloudConfiguration.h>
#include <GameLua/services/CloudWexelAds.h>
#include <ads/Config.h>
#include <cloudsim/AdsService.h>
#include <cloudsim/Server.h>
#include <game/Resources.h>
#include <game/test/RecordingContext.h>
#include <identity/Identity.h>
#include <io/AppFolders.h>
#include <io/ByteArrayInputStream.h>
#include <lang/EventProcessor.h>
#include <launcher/UrlLauncher.h>
#include <lua/LuaState.h>
#include <util/JSON.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* AD = "/ads/1.0/ad";
constexpr const char* CONTENT = "/ads/content";
constexpr const char* TRACK_READY = "/ads/1.0/track/ready";
constexpr const char* TRACK_IMAGE = "/ads/1.0/track/image";
constexpr const char* TRACK_LINK = "/ads/1.0/track/link";
// Cycles per run: each one adds a placement and its sprite sheet for good.
constexpr int CYCLES = 300;

// A configuration whose identity the ads object's session finder ignores.
class BenchCloud : public CloudConfiguration {
public:
    struct Id : services::Identity {
        bool isLoggedIn() const override { return true; }
    };
    std::shared_ptr<services::Identity> getIdentity() override { return identity; }
    bool pollCloudConfiguration() override { return true; }
    void clearFetched() override {}
    std::shared_ptr<services::Identity> identity = std::make_shared<Id>();
};

// The source tree: this file's folder's parent (the build names sources by
// their absolute paths).
std::string sourceFolder() {
    const std::string file = __FILE__;
    return file.substr(0, file.rfind("/bench/"));
}

// Waits on the main thread's event queue until done; false after 10 s.
bool pumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        lang::event::processEvents(0.0f);
        std::this_thread::yield();
    }
    return true;
}

struct Game {
    Game() : sim("/tmp/plumora-services-e2e-bench-XXXXXX") {
        io::setCachePath(sim.folder + "/");
        platform::UrlLauncher::setRecorder(&launched);
        std::ifstream png(sourceFolder() + "/fuzz/corpus/img_png_fuzz/rgb.png", std::ios::binary);
        if (!png) throw std::runtime_error("no sample image");
        sim.server->ads().setContent("native.png",
                                     std::string(std::istreambuf_iterator<char>(png), std::istreambuf_iterator<char>()));
        identity = std::make_shared<qvs::Identity>(cloudbench::sessionParameters(sim.server->url()));
        bool done = false;
        identity->login(qvs::Identity::LOGIN_DEVICE, [&] { done = true; }, [&](int, const std::string&) { done = true; });
        if (!pumpUntil([&] { return done; }) || !identity->isLoggedIn()) throw std::runtime_error("no login");
        context = new gametest::RecordingContext();
        resources = std::make_unique<game::Resources>(context.get());
        state = new lua::LuaState();
        services::CloudWexelAds::Cloud access{
            [this](const std::shared_ptr<services::Identity>&) {
                return std::shared_ptr<qvs::IdentitySessionBase>(identity);
            },
            [](const std::string&) { return true; }};
        ads = std::make_unique<services::CloudWexelAds>(&cloud, access, nullptr, state.ptr(), context.get(),
                                                        resources.get(), 320, 240, true, std::vector<uint8_t>());
        lua("ready = 0\n"
            "native_WexelAds.adStateChanged = function(p, s) if s == 'ready' then ready = ready + 1 end end");
        // The session's start-up posts settle before the first cycle.
        pumpUntil([&] { return sim.server->count("/ads/1.0/gameList") > 0; });
        for (int i = 0; i < 50; ++i) lang::event::processEvents(0.0f);
    }
    ~Game() { platform::UrlLauncher::setRecorder(nullptr); }

    void lua(const std::string& code) {
        io::ByteArrayInputStream in(code.data(), code.size());
        state->execute(&in, "=bench", nullptr);
    }
    int readyCount() { return state->getGlobals()->get<int>("ready"); }

    // Gives the next placement its answer (outside the timed part); its name.
    std::string nextPlacement() {
        const std::string name = "Native" + std::to_string(++placements);
        util::JSON list(util::JSON::Type::Array);
        list.asArray().push_back(util::JSON::parse(
            R"({"type":"ad","adType":"banner","contentType":"image","adId":"n1","linkId":"k1",)"
            R"("link":"https://shop.example/item","content":")" +
            sim.server->url() + R"(/ads/content?name=native.png"})"));
        sim.server->ads().setAnswers(name, list);
        // The cycle's waits count cloudsim's journal: it holds only this cycle.
        sim.server->clearJournal();
        return name;
    }
    // One full cycle for placement; false when a step did not arrive.
    bool cycle(const std::string& name) {
        cloudsim::Server& s = *sim.server;
        const size_t images = s.count(TRACK_IMAGE), links = s.count(TRACK_LINK), readies = s.count(TRACK_READY);
        const int ready = readyCount();
        lua("native_WexelAds.addPlacementNative('" + name + "', function() end)");
        if (!pumpUntil([&] { return readyCount() > ready && s.count(TRACK_READY) > readies; })) return false;
        lua("native_WexelAds.trackImpression('" + name + "')\nnative_WexelAds.click('" + name + "')");
        return pumpUntil([&] { return s.count(TRACK_IMAGE) > images && s.count(TRACK_LINK) > links; });
    }

    cloudbench::CloudSim sim;
    platform::UrlLauncher::Recorder launched;
    std::shared_ptr<qvs::Identity> identity;
    lang::Ptr<gametest::RecordingContext> context;
    std::unique_ptr<game::Resources> resources;
    lang::Ptr<lua::LuaState> state;
    BenchCloud cloud;
    std::unique_ptr<services::CloudWexelAds> ads;
    int placements = 0;
};

Game& game() {
    static Game* g = new Game();  // lives for the run
    return *g;
}

void BM_NativeAdCycle_ours(benchmark::State& state) {
    Game& g = game();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string name = g.nextPlacement();
        state.ResumeTiming();
        if (!g.cycle(name)) state.SkipWithError("a step of the cycle did not arrive");
    }
}

size_t discard(char*, size_t one, size_t n, void*) { return one * n; }

// The request cloudsim recorded last for path, replayed by one easy handle.
struct Replay {
    Replay(const cloudsim::Server& server, const std::string& path) {
        for (const cloudsim::Exchange& x : server.journal())
            if (x.path == path) sent = x;
        if (sent.path.empty()) throw std::runtime_error("nothing sent to " + path);
        url = server.url() + sent.path;
        if (!sent.query.empty()) {
            url += "?";
            for (size_t i = 0; i < sent.query.size(); ++i)
                url += (i ? "&" : "") + sent.query[i].first + "=" + sent.query[i].second;
        }
        for (const auto& h : sent.headers)
            if (h.first != "Host" && h.first != "Content-Length" && h.first != "Connection" &&
                h.first != "Accept-Encoding" && h.first != "REMOTE_ADDR" && h.first != "REMOTE_PORT" &&
                h.first != "LOCAL_ADDR" && h.first != "LOCAL_PORT")
                headers = curl_slist_append(headers, (h.first + ": " + h.second).c_str());
    }
    ~Replay() { curl_slist_free_all(headers); }
    bool perform(CURL* easy) const {
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        if (sent.method == "POST") {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, sent.body.c_str());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(sent.body.size()));
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK) return false;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        return status == 200;
    }
    cloudsim::Exchange sent;
    std::string url;
    curl_slist* headers = nullptr;
};

void BM_NativeAdCycle_peer(benchmark::State& state) {
    Game& g = game();
    // One cycle of ours first, so that there is something to replay.
    if (!g.cycle(g.nextPlacement())) {
        state.SkipWithError("no cycle to replay");
        return;
    }
    const cloudsim::Server& s = *g.sim.server;
    const Replay requests[] = {{s, AD}, {s, CONTENT}, {s, TRACK_READY}, {s, TRACK_IMAGE}, {s, TRACK_LINK}};
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
    for (auto _ : state) {
        for (const Replay& r : requests)
            if (!r.perform(easy)) state.SkipWithError(("curl failed: " + r.sent.path).c_str());
    }
    curl_easy_cleanup(easy);
}

BENCHMARK(BM_NativeAdCycle_ours)->Name("NativeAdCycle/ours")->Iterations(CYCLES)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NativeAdCycle_peer)->Name("NativeAdCycle/peer")->Iterations(CYCLES)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

PLUMORA_BENCH_MAIN()
