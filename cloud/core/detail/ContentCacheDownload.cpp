// The road of one content-cache download: worker job, HTTP request, completion
// or failure on the owner's worker thread, recording, and the folder's cleaning.
#include <core/detail/ContentCacheState.h>

#include <algorithm>
#include <set>

#include <core/AsyncServiceBase.h>
#include <core/Exception.h>
#include <core/HttpDataWriter.h>
#include <core/Log.h>
#include <io/CacheFileSystem.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Log.h>
#include <net/AsyncHttpRequest.h>
#include <net/HttpError.h>
#include <net/HttpResponse.h>
#include <net/HttpStatusCode.h>

namespace qvs {
namespace contentcache {
namespace {

const char* const TAG = "Ads/ContentCache";
const long long TIMEOUT_MS = 120000;

#define CACHE_ERROR(...) lang::log::log(TAG, "core/ContentCache", __func__, __LINE__, lang::log::ERROR, __VA_ARGS__)
#define CACHE_DEBUG(...) qvs::log(TAG, "core/ContentCache", __func__, __LINE__, __VA_ARGS__)

using StatePtr = std::shared_ptr<ContentCache::State>;
using core::HttpDataWriter;

void removeQuietly(const std::string& path) {
    try {
        io::CacheFileSystem::remove(path);
    } catch (const io::IOException&) {
        // A missing file is not an error.
    }
}

bool isRecorded(ContentCache::State& s, const std::string& url) {
    std::lock_guard<std::recursive_mutex> g(s.lock);
    auto it = s.entries.find(url);
    return it != s.entries.end() && !it->second.path.empty();
}

void updateCacheAndNotifyListeners(ContentCache::State& s, const std::string& url, const std::string& path,
                                   bool keepData) {
    try {
        lang::Ptr<io::InputStream> in = io::CacheFileSystem::openInputStream(path);
        const std::string absolutePath = in->name();
        std::vector<uint8_t> data;
        if (keepData) {
            data.resize(in->available());
            size_t got = 0;
            while (got < data.size()) {
                const size_t n = in->read(data.data() + got, data.size() - got);
                if (n == 0) break;
                got += n;
            }
            data.resize(got);
        }
        {
            std::lock_guard<std::recursive_mutex> g(s.lock);
            // Every reference released meanwhile: no entry is made for nobody (it
            // would pin the file against cleaning); the file stays in the folder.
            auto it = s.entries.find(url);
            if (it != s.entries.end()) {
                it->second.path = path;
                it->second.absolutePath = absolutePath;
                if (!data.empty()) it->second.data = std::move(data);
            }
        }
        s.post(url, true);
    } catch (const std::exception& e) {
        CACHE_ERROR("Update to cache file-system failed: %s", e.what());
        removeQuietly(path);
        s.post(url, false);
    }
}

// Ends a download's hold on its ".tmp": the requests that waited for it go back
// to the cache's worker (a successful download makes theirs answer from the folder).
void finishInFlight(const StatePtr& state, const std::string& path) {
    std::vector<ContentCache::State::Waiting> waiting;
    {
        std::lock_guard<std::recursive_mutex> g(state->lock);
        auto it = state->inFlight.find(path);
        if (it == state->inFlight.end()) return;
        waiting.swap(it->second);
        state->inFlight.erase(it);
    }
    for (const auto& w : waiting) state->onWorker([state, w] { download(state, w.url, w.extension, w.keepData); });
}

void onComplete(const StatePtr& state, HttpDataWriter& writer, int status, const std::string& url,
                const std::string& tmp, const std::string& path, bool keepData) {
    writer.releaseStream();
    const uint64_t count = writer.bytesWritten();
    ContentCache::State& s = *state;
    try {
        if (writer.failed()) throw Exception("Write failed");
        if (status == 200 && count != 0) {
            // The stream is closed now: a lost buffer (a full disk at close) shows
            // as a file shorter than what was written.
            if (uint64_t(io::CacheFileSystem::getSize(tmp)) != count) throw Exception("Write failed");
            if (isRecorded(s, url)) {
                s.post(url, true);
                return;
            }
            io::CacheFileSystem::rename(tmp, path);
            updateCacheAndNotifyListeners(s, url, path, keepData);
            return;
        }
        if (status == 200) throw Exception("Empty response");
        throw Exception(net::toString(status), status);
    } catch (const io::IOException& e) {
        CACHE_ERROR("IOException when renaming temporary file: %s", e.what());
    } catch (const std::exception& e) {
        CACHE_ERROR("Download failed: %s", e.what());
    }
    if (isRecorded(s, url)) {
        s.post(url, true);
        return;
    }
    removeQuietly(path);
    removeQuietly(tmp);
    s.post(url, false);
}

void onFail(ContentCache::State& s, HttpDataWriter& writer, const net::HttpError& error, const std::string& url,
            const std::string& tmp, const std::string& path) {
    writer.releaseStream();
    CACHE_ERROR("Download HTTP Request failed with error '%s' and error code %d", error.message.c_str(), error.code);
    removeQuietly(path);
    removeQuietly(tmp);
    s.post(url, false);
}

void start(const StatePtr& state, const std::string& url, const std::string& extension, bool keepData);

}  // namespace

void download(const StatePtr& state, const std::string& url, const std::string& extension, bool keepData) {
    try {
        start(state, url, extension, keepData);
    } catch (const std::exception& e) {
        CACHE_ERROR("Download failed: %s", e.what());
        state->post(url, false);
    } catch (...) {
        CACHE_ERROR("Download failed: %s", "unknown exception");
        state->post(url, false);
    }
}

namespace {

// Answers from the folder, waits behind a download of the same file, or starts
// one; throws when it fails before anything would answer the request.
void start(const StatePtr& state, const std::string& url, const std::string& extension, bool keepData) {
    ContentCache::State& s = *state;
    const std::string path = makeFilePath(s.folder, url, extension);
    const std::string tmp = path + ".tmp";
    if (!io::CacheFileSystem::isDirectory(s.folder)) io::CacheFileSystem::createDirectory(s.folder, false);
    if (io::CacheFileSystem::isFile(path)) {
        updateCacheAndNotifyListeners(s, url, path, keepData);
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> g(s.lock);
        auto it = s.inFlight.find(path);
        if (it != s.inFlight.end()) {
            // Another download writes this ".tmp": wait for its end.
            it->second.push_back({url, extension, keepData});
            return;
        }
        s.inFlight[path];
    }
    try {
        clean(s);
    } catch (const std::exception& e) {
        // A folder that cannot be listed is no reason to fail the download.
        CACHE_ERROR("Cleaning the cache failed: %s", e.what());
    }
    try {
        CACHE_DEBUG("Download %s", url.c_str());
        auto writer = std::make_shared<HttpDataWriter>(io::CacheFileSystem::createOutputStream(tmp, false));
        net::AsyncHttpRequest request = net::AsyncHttpRequest::get(url, TIMEOUT_MS);
        for (const std::string& line : s.headers) request.addHeader(line);
        std::weak_ptr<ContentCache::State> weak = state;
        request.setOnReceive([writer](const void* data, unsigned long size) { writer->writeFunc(data, size); });
        request.setOnComplete([weak, writer, url, tmp, path, keepData](net::HttpResponse&& response) {
            StatePtr alive = weak.lock();
            if (!alive) {
                writer->releaseStream();
                return;
            }
            onComplete(alive, *writer, response.statusCode, url, tmp, path, keepData);
            finishInFlight(alive, path);
        });
        request.setOnFail([weak, writer, url, tmp, path](net::HttpError&& error) {
            StatePtr alive = weak.lock();
            if (!alive) {
                writer->releaseStream();
                return;
            }
            onFail(*alive, *writer, error, url, tmp, path);
            finishInFlight(alive, path);
        });
        request.submit(s.owner.queue());
    } catch (...) {
        // Nothing was submitted: the ".tmp" is free again for the waiting requests.
        finishInFlight(state, path);
        throw;
    }
}

}  // namespace

void clean(ContentCache::State& s) {
    struct File {
        std::string path;
        int64_t modified;
        int64_t size;
    };
    std::vector<File> files;
    int64_t sum = 0;
    for (const io::DirEntry& e : io::CacheFileSystem::enumerate(s.folder, "", io::DirEntry::TYPE_FILE, false)) {
        File f;
        f.path = io::PathName(s.folder, e.path).path;
        try {
            f.modified = io::CacheFileSystem::getLastModifiedTime(f.path);
            f.size = io::CacheFileSystem::getSize(f.path);
        } catch (const io::IOException&) {
            continue;  // gone since the listing (a download's ".tmp" renamed)
        }
        sum += f.size;
        files.push_back(f);
    }
    if (sum <= int64_t(s.maxBytes)) return;
    CACHE_DEBUG("Clean cache, size %zd", size_t(sum));
    std::set<std::string> inUse;
    {
        std::lock_guard<std::recursive_mutex> g(s.lock);
        for (const auto& e : s.entries)
            if (!e.second.path.empty()) inUse.insert(e.second.path);
        // The ".tmp" files of running downloads are in use too.
        for (const auto& d : s.inFlight) inUse.insert(d.first + ".tmp");
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.modified < b.modified; });
    for (const File& f : files) {
        if (sum <= int64_t(s.maxBytes)) break;
        if (inUse.count(f.path)) continue;
        CACHE_DEBUG("Delete %s", f.path.c_str());
        try {
            io::CacheFileSystem::remove(f.path);
        } catch (const io::IOException& e) {
            if (io::CacheFileSystem::isFile(f.path)) {
                CACHE_ERROR("Failed to delete file '%s': %s", f.path.c_str(), e.what());
                continue;
            }
        }
        sum -= f.size;
    }
    CACHE_DEBUG("Cache new size %zd", size_t(sum));
}

}  // namespace contentcache
}  // namespace qvs
