// The shared state of a qvs::ContentCache: what its worker jobs and its
// downloads' completions use. Completions hold it weakly, so a download that
// outlives its cache finds nothing to touch.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <core/ContentCache.h>

namespace qvs {

class TaskDispatcher;

namespace core {
class AsyncServiceBase;
}

struct ContentCache::State {
    struct Entry {
        std::string path;          // relative to the cache root; "" until recorded
        std::string absolutePath;  // the file's absolute path
        std::vector<uint8_t> data;  // kept bytes, until taken
        uint32_t refCount = 0;
    };
    // A request that waits while another download of the same URL writes its ".tmp".
    struct Waiting {
        std::string url, extension;
        bool keepData;
    };

    State(core::AsyncServiceBase& o, const std::string& f, size_t max, const DownloadEventType& e)
        : owner(o), folder(f), maxBytes(max), event(e) {}

    core::AsyncServiceBase& owner;
    const std::string folder;
    const size_t maxBytes;
    const DownloadEventType event;
    std::vector<std::string> headers;  // written before the first request only

    std::recursive_mutex lock;  // guards entries and inFlight
    std::map<std::string, Entry> entries;
    // Paths whose ".tmp" a download is writing, with the requests waiting for it.
    std::map<std::string, std::vector<Waiting>> inFlight;

    // The cache's worker, null once the cache is going: jobs given then are dropped.
    std::mutex workerLock;
    TaskDispatcher* worker = nullptr;  // guarded by workerLock

    void post(const std::string& url, bool success);
    void dropReference(const std::string& url);
    // Any thread: runs job on the cache's worker (one job at a time).
    void onWorker(std::function<void()> job);
};

namespace contentcache {

// The worker's job for one request: exactly one DownloadEvent for it, whatever
// fails (see ContentCacheDownload.cpp for the road).
void download(const std::shared_ptr<ContentCache::State>& state, const std::string& url,
              const std::string& extension, bool keepData);
// Worker only. Files that vanish or cannot be removed meanwhile are skipped.
void clean(ContentCache::State& state);
std::string makeFilePath(const std::string& folder, const std::string& url, const std::string& extension);

}  // namespace contentcache
}  // namespace qvs
