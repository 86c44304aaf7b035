// The content cache against cloudsim's CDN: events, files already present, the
// status rule, the extension table, cleaning at the limit, references, a failed
// write, one ".tmp" per URL, a cache destroyed with downloads in flight, and
// exactly one answer per request when downloads overlap, also under faults.
#include <gtest/gtest.h>

#include <sys/time.h>
#include <utime.h>

#include <map>
#include <mutex>
#include <random>

#include <cloudsim/AssetsService.h>
#include <cloudsim/Server.h>
#include <core/AsyncServiceBase.h>
#include <core/ContentCache.h>
#include <core/test/Await.h>
#include <io/AppFolders.h>
#include <io/CacheFileSystem.h>
#include <io/test/TempDir.h>
#include <lang/EventProcessor.h>
#include <util/SHA1.h>

namespace {

using cloudtest::pumpUntil;
using qvs::ContentCache;

struct Owner : qvs::core::AsyncServiceBase {
    Owner() : AsyncServiceBase("ContentOwner") {}
    ~Owner() override {
        unlinkRun();
        stopThread();
    }
};

class Cache : public ::testing::Test {
protected:
    void SetUp() override { io::setCachePath(dir.path + "/"); }
    std::shared_ptr<ContentCache> make(size_t maxBytes = 1 << 20) {
        auto c = std::make_shared<ContentCache>(owner, "ads", maxBytes);
        link = lang::event::EventProcessor::getDefault().doListen(
            c->DownloadEvent, [this](const std::string& url, bool ok) { events.emplace_back(url, ok); });
        return c;
    }
    bool await(size_t n) { return pumpUntil([&] { return events.size() >= n; }); }
    std::string file(const std::string& url, const std::string& ext = "") {
        return dir / ("ads/" + util::sha1Hex(url) + (ext.empty() ? "" : "." + ext));
    }
    static void age(const std::string& path, time_t secondsAgo) {
        utimbuf t;
        t.actime = t.modtime = time(nullptr) - secondsAgo;
        utime(path.c_str(), &t);
    }

    iotest::TempDir dir;
    iotest::FolderGuard guard;
    cloudsim::Server server{cloudsim::Server::Options()};
    Owner owner;
    lang::Ptr<lang::event::Link> link;
    std::vector<std::pair<std::string, bool>> events;
};

TEST(ContentCacheNames, ExtensionTableAndFilePath) {
    const struct {
        const char* in;
        const char* ext;
    } cases[] = {
        {"http://h/video.mp4", "mp4"},   {"http://h/page.html", "html"}, {"http://h/a.b?query=12345", ""},
        {"http://h.example.com/path", ""}, {"http://h/ends.", ""},         {"noext", ""},
        {"http://h/x.jpeg", "jpeg"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.ext, ContentCache::getFileExtension(c.in)) << c.in;
    Owner owner;
    ContentCache cache(owner, "f", 10);
    const std::string sha = util::sha1Hex("http://h/video.mp4");
    EXPECT_EQ("f/" + sha + ".mp4", cache.makeFilePath("http://h/video.mp4", ""));
    EXPECT_EQ("f/" + sha + ".png", cache.makeFilePath("http://h/video.mp4", "png"));
    EXPECT_EQ("f/" + util::sha1Hex("http://h/x") , cache.makeFilePath("http://h/x", ""));
    // An extension that would name a sub-folder is not used.
    EXPECT_EQ("f/" + util::sha1Hex("http://h/a.b/c"), cache.makeFilePath("http://h/a.b/c", ""));
}

TEST_F(Cache, DownloadThenAnswerFromTheFolderWithoutRequest) {
    const std::string url = server.assets().putFile("clip.mp4", "0123456789");
    {
        auto cache = make();
        cache->requestFile(url, "");
        ASSERT_TRUE(await(1));
        EXPECT_EQ(std::make_pair(url, true), events[0]);
        EXPECT_EQ(file(url, "mp4"), cache->getCachedFilePath(url));
        EXPECT_EQ("0123456789", iotest::readFile(file(url, "mp4")));
        EXPECT_FALSE(iotest::fileExists(file(url, "mp4") + ".tmp"));
        cache->release(url);
    }
    // A new cache (a new run) finds the file: no request, no cleaning (limit 1).
    iotest::LogCapture log;
    events.clear();
    auto cache = make(1);
    cache->requestData(url);
    ASSERT_TRUE(await(1));
    EXPECT_TRUE(events[0].second);
    EXPECT_EQ(1u, server.count("/cdn/clip.mp4"));
    std::vector<uint8_t> data = cache->takeData(url);
    EXPECT_EQ("0123456789", std::string(data.begin(), data.end()));
    EXPECT_TRUE(cache->takeData(url).empty());
    EXPECT_TRUE(iotest::fileExists(file(url, "mp4")));
}

TEST_F(Cache, OnlyANonEmpty200IsKept) {
    const std::string empty = server.assets().putFile("empty", "");
    const std::string partial = server.assets().putFile("partial", "abc");
    cloudsim::Fault f;
    f.path = "/cdn/partial";
    f.kind = cloudsim::Fault::REPLY;
    f.status = 206;
    f.body = "abc";
    server.addFault(f);
    const std::string missing = server.url() + "/cdn/none";
    const std::string cut = server.assets().putFile("cut", std::string(100000, 'c'));
    cloudsim::AssetsService::CdnFault close;
    close.kind = close.CLOSE_AFTER;
    close.bytes = 5000;
    server.assets().addCdnFault("cut", close);
    auto cache = make();
    for (const std::string& url : {empty, partial, missing, cut}) {
        SCOPED_TRACE(url);
        events.clear();
        cache->requestFile(url, "");
        ASSERT_TRUE(await(1));
        EXPECT_EQ(std::make_pair(url, false), events[0]);
        EXPECT_FALSE(iotest::fileExists(file(url)));
        EXPECT_FALSE(iotest::fileExists(file(url) + ".tmp"));
        EXPECT_EQ("", cache->getCachedFilePath(url));
    }
}

TEST_F(Cache, CleaningAtTheLimitKeepsFilesInUseAndUsedFilesYoung) {
    auto cache = make(30);
    // Three files of 10 bytes: one from an earlier run, two in use, one touched.
    std::vector<std::string> urls;
    for (const char* n : {"a", "b", "c"}) urls.push_back(server.assets().putFile(n, std::string(10, *n)));
    for (const auto& u : urls) cache->requestFile(u, "");
    ASSERT_TRUE(await(3));
    age(file(urls[0]), 300);
    age(file(urls[1]), 200);
    age(file(urls[2]), 100);
    // Equal to the limit: nothing goes.
    cache->clean();
    for (const auto& u : urls) EXPECT_TRUE(iotest::fileExists(file(u)));
    // One byte over: the oldest file not in use goes, the file in use stays.
    iotest::writeFile(dir / "ads/stray", "x");
    age(dir / "ads/stray", 50);
    cache->release(urls[1]);
    cache->release(urls[2]);
    ASSERT_FALSE(cache->getCachedFilePath(urls[0]).empty());  // in use and now young
    // The touch runs on the cache's worker.
    ASSERT_TRUE(cloudtest::awaitTrue([&] { return io::CacheFileSystem::getLastModifiedTime("ads/" + util::sha1Hex(urls[0])) > time(nullptr) - 5; }));
    cache->clean();
    EXPECT_TRUE(iotest::fileExists(file(urls[0])));
    EXPECT_FALSE(iotest::fileExists(file(urls[1])));
    EXPECT_TRUE(iotest::fileExists(file(urls[2])));
    EXPECT_TRUE(iotest::fileExists(dir / "ads/stray"));
    // The touch made urls[0] the youngest once released.
    cache->release(urls[0]);
    iotest::writeFile(dir / "ads/big", std::string(15, 'b'));
    age(dir / "ads/big", 1000);
    cache->clean();  // 10 + 10 + 1 + 15 = 36: big goes first (oldest)
    EXPECT_FALSE(iotest::fileExists(dir / "ads/big"));
    cache->requestFile(urls[1], "");  // 21 before the download: nothing goes
    ASSERT_TRUE(await(4));
    iotest::writeFile(dir / "ads/big", std::string(15, 'b'));
    age(dir / "ads/big", 10);
    cache->clean();  // 46: c (100 s), stray (50 s), big (10 s) go; a, touched, and b, in use, stay
    EXPECT_FALSE(iotest::fileExists(file(urls[2])));
    EXPECT_FALSE(iotest::fileExists(dir / "ads/stray"));
    EXPECT_FALSE(iotest::fileExists(dir / "ads/big"));
    EXPECT_TRUE(iotest::fileExists(file(urls[0])));
    EXPECT_TRUE(iotest::fileExists(file(urls[1])));
}

TEST_F(Cache, PathBeforeTheEventDropsAReference) {
    const std::string url = server.assets().putFile("slow", "slowbytes");
    cloudsim::AssetsService::CdnFault slow;
    slow.kind = slow.SLOW;
    slow.bytes = 3;
    slow.ms = 100;
    server.assets().addCdnFault("slow", slow);
    auto cache = make();
    cache->requestFile(url, "");
    EXPECT_EQ("", cache->getCachedFilePath(url));  // the only reference goes
    ASSERT_TRUE(await(1));
    EXPECT_TRUE(events[0].second);
    // No entry left: the path is not handed out without a new request.
    EXPECT_EQ("", cache->getCachedFilePath(url));
    EXPECT_TRUE(iotest::fileExists(file(url)));
}

TEST_F(Cache, FailedWriteFailsTheDownload) {
    const std::string url = server.assets().putFile("big", std::string(512 * 1024, 'z'));
    auto cache = make();
    {
        iotest::FileSizeLimit limit(64 * 1024);
        cache->requestFile(url, "");
        ASSERT_TRUE(await(1));
    }
    EXPECT_EQ(std::make_pair(url, false), events[0]);
    EXPECT_FALSE(iotest::fileExists(file(url)));
    EXPECT_FALSE(iotest::fileExists(file(url) + ".tmp"));
}

TEST_F(Cache, TwoRequestsForOneUrlShareNoTemporaryFile) {
    const std::string url = server.assets().putFile("shared", std::string(3000, 's'));
    cloudsim::AssetsService::CdnFault slow;
    slow.kind = slow.SLOW;
    slow.bytes = 1000;
    slow.ms = 50;
    server.assets().addCdnFault("shared", slow);
    auto cache = make();
    cache->requestFile(url, "");
    cache->requestFile(url, "");
    ASSERT_TRUE(await(2));
    EXPECT_TRUE(events[0].second && events[1].second);
    EXPECT_EQ(1u, server.count("/cdn/shared"));  // the second was answered from the folder
    EXPECT_EQ(std::string(3000, 's'), iotest::readFile(file(url)));
}

TEST_F(Cache, DestroyedWithDownloadsInFlightAnnouncesNothing) {
    const std::string url = server.assets().putFile("late", std::string(2000, 'l'));
    cloudsim::AssetsService::CdnFault slow;
    slow.kind = slow.SLOW;
    slow.bytes = 500;
    slow.ms = 50;
    server.assets().addCdnFault("late", slow);
    {
        auto cache = make();
        cache->requestFile(url, "");
        ASSERT_TRUE(cloudtest::awaitTrue([&] { return server.count("/cdn/late") > 0; }));
    }
    // The completion arrives after the cache has gone.
    ASSERT_TRUE(cloudtest::awaitTrue([&] { return !iotest::namesStartingWith(dir / "ads", util::sha1Hex(url)).empty(); }));
    for (int i = 0; i < 30; ++i) {
        lang::event::processEvents(0.0f);
        usleep(10000);
    }
    EXPECT_TRUE(events.empty());
}

// Answers per URL once every URL of urls has as many as it was asked for.
std::map<std::string, int> answersPerUrl(const std::vector<std::pair<std::string, bool>>& events) {
    std::map<std::string, int> out;
    for (const auto& e : events) ++out[e.first];
    return out;
}

// Many downloads at once: their completions rename ".tmp" files while the
// worker lists the folder for the next download's cleaning.
TEST_F(Cache, OverlappingDownloadsAnswerEveryRequestOnce) {
    const size_t n = 400;
    std::vector<std::string> urls;
    for (size_t i = 0; i < n; ++i)
        urls.push_back(server.assets().putFile("o" + std::to_string(i), std::string(200 + i, 'o')));
    auto cache = make(size_t(1) << 30);
    for (const auto& u : urls) cache->requestFile(u, "");
    ASSERT_TRUE(pumpUntil([&] { return answersPerUrl(events).size() >= n; }, 120000))
        << answersPerUrl(events).size() << " of " << n << " URLs answered";
    const auto answers = answersPerUrl(events);
    for (const auto& u : urls) EXPECT_EQ(1, answers.count(u) ? answers.at(u) : 0) << u;
    for (const auto& e : events) EXPECT_TRUE(e.second) << e.first;
    EXPECT_EQ(n, events.size());
}

// A soak: downloads under the fault injector's failures, repeated requests and a
// limit that makes every download clean. Every request gets exactly one answer;
// a file kept holds what the CDN has.
TEST_F(Cache, EveryRequestAnsweredOnceUnderFaults) {
    std::mt19937 random(40);
    const size_t n = 120;
    std::vector<std::string> urls, contents;
    std::map<std::string, int> asked;
    for (size_t i = 0; i < n; ++i) {
        const std::string name = "f" + std::to_string(i);
        contents.push_back(std::string(300 + random() % 700, char('a' + i % 26)));
        urls.push_back(server.assets().putFile(name, contents.back()));
        const std::string path = cloudsim::AssetsService::cdnPath(name);
        cloudsim::Fault f;
        f.path = path;
        f.count = 1;
        switch (random() % 6) {
            case 0: f.kind = cloudsim::Fault::REPLY; f.status = 500; server.addFault(f); break;
            case 1: f.kind = cloudsim::Fault::RESET; server.addFault(f); break;
            case 2: f.kind = cloudsim::Fault::CLOSE_AFTER; f.bytes = 10; server.addFault(f); break;
            case 3: f.kind = cloudsim::Fault::DELAY; f.ms = 20; server.addFault(f); break;
            case 4: {
                cloudsim::AssetsService::CdnFault slow;
                slow.kind = slow.SLOW;
                slow.bytes = 100;
                slow.ms = 5;
                server.assets().addCdnFault(name, slow);
                break;
            }
            default: break;
        }
    }
    auto cache = make(4000);
    size_t requests = 0;
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < n; ++i) {
            if (random() % 3 == 0) continue;
            cache->requestFile(urls[i], "");
            ++asked[urls[i]];
            ++requests;
        }
    }
    ASSERT_TRUE(pumpUntil([&] { return events.size() >= requests; }, 120000))
        << events.size() << " of " << requests << " requests answered";
    EXPECT_EQ(asked, answersPerUrl(events));
    for (size_t i = 0; i < n; ++i) {
        const std::string path = file(urls[i]);
        if (iotest::fileExists(path)) {
            EXPECT_EQ(contents[i], iotest::readFile(path)) << urls[i];
        }
    }
    for (const auto& name : iotest::namesStartingWith(dir / "ads", ""))
        EXPECT_EQ(std::string::npos, name.find(".tmp")) << name << " left behind";
}

}  // namespace
